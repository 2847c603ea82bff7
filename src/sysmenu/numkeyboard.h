#pragma once
// The one numeric keypad of the system menu. A page that needs a number, a time or a password
// sends its limits through keyBoardInputInf and takes the typed text from enterPress; the
// keypad knows nothing of the pages, which connect and disconnect around each request.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

class QButtonGroup;
class QLineEdit;
class QPushButton;

class NumKeyBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKeyCount = 14;
    static constexpr int kBackSpace = 10;
    static constexpr int kClear = 11;
    static constexpr int kExit = 12;
    static constexpr int kEnter = 13;

    // A top-level window (no parent) sized for the panel screen's width; it becomes the keypad
    // every page reaches through numKeyBoardWindow().
    explicit NumKeyBoard(int screenWidth);
    ~NumKeyBoard() override;

    QLineEdit *display() const { return m_display; }
    QPushButton *key(int id) const;
    int typedFlag() const { return m_typed; }
    int numMin() const { return m_numMin; }
    int numMax() const { return m_numMax; }
    int byteNum() const { return m_byteNum; }
    int keyType() const { return m_keyType; }

    // A password request hides every character the display shows; the answer slot switches it
    // back to plain digits.
    void setPasswordEcho(bool masked);

public slots:
    void keyBoardInputInf(int numMin, int numMax, int byteNum, char keyType);
    void numInput(int id);
    void setTextButton(QString str);

signals:
    void enterPress(QString Str);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void typeDigit(const QString &text, int digit);

    QLineEdit *m_display = nullptr;
    QButtonGroup *m_group = nullptr;
    std::array<QPushButton *, kKeyCount> m_keys{};
    int m_typed = 0;
    int m_numMin = 0;
    int m_numMax = 0;
    int m_byteNum = 0;
    int m_keyType = 0;
    QString m_maxText;
    float m_k = 1;
};

// The keypad of the panel screen (null while none exists).
NumKeyBoard *numKeyBoardWindow();
