#pragma once
// The keypad edit state a page or a pop-up window keeps for its own input parts: the attached
// input, the text typed so far and the input's keypad block, and the key operations on them.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

class QWidget;

inline constexpr int kInputInfoSize = 27;
inline constexpr int kInputInfoMaxChars = 19; // most characters that may be typed
inline constexpr int kInputInfoFormat = 23;   // 0 hex, 1 signed decimal, 2 octal, 3 binary, 4 with point
inline constexpr int kKeypadBufferSize = 64;  // zero-terminated, so 63 characters

// What the input parts ("numinput", "asciiinput") offer their keypad host.
class KeypadInput {
public:
    virtual ~KeypadInput() = default;
    virtual uint8_t operateLevel() const = 0;
    virtual void setEditingMark(bool on) = 0;
    virtual QString inputText() const = 0;
    // Shows the text on the input and repaints it.
    virtual void setInputText(const QString &text) = 0;
    virtual void cancelEdit() = 0;
    virtual void commitEdit(const QByteArray &text) = 0;
    // The 86-byte input block (device and limits) a range display reads; null when none.
    virtual const uint8_t *inputBlock() const { return nullptr; }
};

// What the keypad's value and range displays ("valuedisplay", "rangedisplay") offer.
class KeypadDisplay {
public:
    virtual ~KeypadDisplay() = default;
    virtual void showValue(const uint8_t *inputInfo, const QString &text) = 0;
    virtual void showRange(const uint8_t *inputBlock, const uint8_t *inputInfo) = 0;
    virtual void clearLabelText() = 0;
    // Shows a text as it is (the input's own text when a keypad window opens).
    virtual void setLabelText(const QString &text) = 0;
};

class KeypadEditState {
public:
    // A page masks the echo of masked entries and blanks its displays on clear; a pop-up
    // window keeps its editing marks on detach and clear-text and lets the minus key take the
    // input's text.
    enum class Host { Page, Window };

    KeypadEditState(QWidget *host, Host kind) : m_host(host), m_kind(kind) {}

    void setInputInfo(const uint8_t *info);
    // input must be a QWidget that implements KeypadInput.
    void attachInput(QWidget *input);
    void detachInput();
    QWidget *input() const { return m_input.data(); }
    QByteArray buffer() const { return m_buffer; }
    const std::array<uint8_t, kInputInfoSize> &inputInfo() const { return m_info; }

    void inputChar(char ch);
    void backSpace();
    void clear();
    void clearInputText();
    void decrement() { step(-1); }
    void increment() { step(+1); }
    void toggleSign();
    void negative();
    void cancel();
    void enter();

private:
    KeypadInput *part() const;
    bool isNumInput() const;
    bool isAsciiInput() const;
    bool levelReached() const;
    bool accepts(char ch) const;
    // What the input and the displays may show of the text: stars for a masked entry.
    QString echo(const QString &text) const;
    void showOnInput(const QString &text);
    void showOnValueDisplays(const QString &text);
    void clearDisplays(bool ranges);
    void step(int delta);
    // For the sign keys: false when there is nothing to sign.
    bool takeInputTextIfEmpty();
    void setBuffer(const QByteArray &text);

    QWidget *m_host;
    Host m_kind;
    QPointer<QWidget> m_input;
    QByteArray m_buffer;
    std::array<uint8_t, kInputInfoSize> m_info{};
};
