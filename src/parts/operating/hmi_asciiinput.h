/*
 * Declares a label that also serves as a KeypadInput, so the keypad reads the shown text through
 * inputText and replaces it through setInputText. The keypad ends an edit through commitEdit or
 * cancelEdit. m_editing marks an edit in progress: setEditingMark sets it and endEdit clears it.
 * The format block m_info supplies both the operate level the keypad checks and the character
 * count.
 */
#pragma once
// HMI_AsciiInput shows the character string held in consecutive words of a device and lets the
// operator replace it through the ASCII keypad; Enter writes the typed text as one block.
#include "core/conditions.h"
#include "parts/display/partframe.h"
#include "parts/operating/asciitext.h"
#include "parts/operating/inputinfo.h"
#include "screen/keypadedit.h"

#include <QByteArray>
#include <QLabel>
#include <array>
#include <cstdint>

class HMI_AsciiInput : public QLabel, public KeypadInput {
    Q_OBJECT
    Q_PROPERTY(int inputId READ inputId)
public:
    static constexpr int kPayloadSize = 417;

    HMI_AsciiInput(QWidget *parent, const char *payload);
    ~HMI_AsciiInput() override;

    void setFontAndAlignment(uint8_t size, uint8_t alignment);
    void setBorder(uint8_t style, uint8_t width);
    void allocatePictureData(uint32_t length);
    // Null until m_picture holds bytes, so a caller never gets a pointer into an empty array.
    char *pictureData() { return m_picture.isEmpty() ? nullptr : m_picture.data(); }

    // Option bit 0x04 gates the id: options 0x05 with id 12 report 12, while options 0x01 report 0
    // whatever m_inputId holds.
    int inputId() const { return (m_options & 0x04) ? m_inputId : 0; }
    const InputInfo &formatBlock() const { return m_info; }
    bool editing() const { return m_editing; }
    int characterCount() const { return m_info.maxChars; }

    void refresh();
    void commitEdit(const char *text);
    void endEdit() { m_editing = false; }
    void redraw() { repaint(); }

    // KeypadInput
    uint8_t operateLevel() const override { return m_info.operateLevel; }
    void setEditingMark(bool on) override { m_editing = on; }
    QString inputText() const override { return text(); }
    void setInputText(const QString &text) override;
    void cancelEdit() override;
    // The keypad's byte-array commit forwards through constData, so both commit paths end in the
    // same method.
    void commitEdit(const QByteArray &text) override { commitEdit(text.constData()); }

signals:
    void enterID(int option);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void touch();
    void releaseKeypad();
    QString parentName() const;

    partframe::SecurityGate m_gate;
    uint16_t m_inputId = 0;
    bool m_editing = false;
    bool m_lowByteFirst = false;
    QByteArray m_picture;
    asciitext::Look m_look;
    InputInfo m_info{};
    ConditionBlock m_condition{};
    DeviceTag m_tag{};
    DeviceTag m_visibilityTag{};
    uint8_t m_options = 0;
    uint8_t m_keypadOption = 0;
    uint16_t m_keypadNumber = 0;
    std::array<uint16_t, 6> m_stored{};
};
