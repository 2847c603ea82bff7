/*
 * Declares the numeric input part and the KeypadInput overrides the keypad uses to mark, fill,
 * commit or cancel an entry. The constructor reads the payload; setNumberFormat, the range setters
 * and the picture buffer then complete the look; refresh and event keep it in step with the
 * device.
 */
#pragma once
// HMI_NumInput owns a numeric input: the device value shown as the numeric display shows it,
// the touch that opens its keypad, and the commit that parses, unscales, range-checks and
// writes the typed value back through the device service.
#include "core/conditions.h"
#include "core/valuehelpers.h"
#include "parts/display/numberlook.h"
#include "parts/display/partframe.h"
#include "parts/operating/inputinfo.h"
#include "screen/keypadedit.h"

#include <QByteArray>
#include <QLabel>
#include <array>
#include <cstdint>
#include <vector>

// A QLabel whose text is the shown value. KeypadInput lets keypad code edit that text without
// knowing the part type.
class HMI_NumInput : public QLabel, public KeypadInput {
    Q_OBJECT
    Q_PROPERTY(int inputId READ inputId)
public:
    // The constructor reads fields up to byte 801.
    static constexpr int kPayloadSize = 803;

    HMI_NumInput(QWidget *parent, const char *payload);
    ~HMI_NumInput() override;

    void setNumberFormat(uint8_t digits, uint8_t spacing, uint8_t decimals, uint16_t options);
    void setFontAndAlignment(uint8_t size, uint8_t alignment);
    void setBorder(uint8_t style, uint8_t width);
    void allocateColorRanges(uint16_t count);
    void setColorRange(uint16_t index, const char *entry);
    void allocatePictureData(uint32_t length);
    // Null until allocatePictureData has made a non-empty buffer.
    char *pictureData() { return m_picture.isEmpty() ? nullptr : m_picture.data(); }

    const LimitBlock &limitBlock() const { return m_block; }
    const InputInfo &formatBlock() const { return m_info; }
    // Reports its id only when option bit 0x80 is set; otherwise 0.
    int inputId() const { return (m_options & 0x80) ? m_inputId : 0; }
    uint8_t securityLevel() const { return m_info.displayLevel; }
    void setEditing(bool on) { m_editing = on; }
    bool editing() const { return m_editing; }

    void commitEdit(const char *text);
    void refresh();
    void setBlink(uint8_t code);
    void blinkStep();

    // For tests.
    double lowerLimit() const { return m_lower; }
    double upperLimit() const { return m_upper; }
    QString lastText() const { return m_lastText; }
    uint32_t currentTextColor() const { return m_look.textColor; }

    // KeypadInput
    uint8_t operateLevel() const override {
        return m_info.displayLevel;
    } // the echo follows the display level
    void setEditingMark(bool on) override { setEditing(on); }
    QString inputText() const override { return text(); }
    void setInputText(const QString &text) override;
    void cancelEdit() override;
    void commitEdit(const QByteArray &text) override { commitEdit(text.constData()); }
    // Exposes the limit block as raw bytes in LimitBlock layout.
    const uint8_t *inputBlock() const override { return reinterpret_cast<const uint8_t *>(&m_block); }

signals:
    void enterID(int option);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void touch();
    void releaseKeypad();
    bool scalesByDecimals() const;
    double divisor() const;
    // Device data format from the tag; kFormatFloat, kFormatSigned and kFormatBcd change parsing
    // and writing.
    uint8_t dataFormat() const { return m_block.tag.format(); }
    // A value of two words is 32 bits wide; otherwise it is 16 bits.
    bool is32Bit() const { return m_block.tag.wordsPerValue() == 2; }
    QString parentName() const;
    // Parses the typed text by the display format; false when it holds no digit at all.
    bool parse(const char *text, double &value) const;
    uint32_t unscale(double value);
    void warnOutOfRange();
    void showText(const QString &text);

    partframe::SecurityGate m_gate;
    LimitBlock m_block{};
    DeviceTag m_visibilityTag{};
    ConditionBlock m_condition{};
    ValueOperationBlock m_operations{};
    InputInfo m_info{};
    // Limits in display units, already divided by 10 to the power of decimals when
    // scalesByDecimals holds.
    double m_lower = 0;
    double m_upper = 0;
    // Low nibble is the display format. 0x10 picture, 0x20 zero pad, 0x40 frame, 0x80 id, 0x100
    // visibility bit, 0x200 masked, 0x400 inverts the bit.
    uint16_t m_options = 0;
    uint16_t m_inputId = 0;
    // Bit 0x01 goes to the keypad's setup and present; 0x02 uses the layer keypad; 4 and up picks
    // the user keypad number.
    uint8_t m_keypadOption = 0;
    uint16_t m_keypadNumber = 0;
    uint8_t m_digits = 0;
    partframe::NumberLook m_look;
    uint32_t m_frameColor = 0;
    int m_alpha = 0;
    uint8_t m_borderWidth = 0;
    Qt::PenStyle m_borderStyle = Qt::SolidLine;
    uint16_t m_fontSize = 0;
    bool m_editing = false;
    // Last text shown. Clearing it forces the next refresh to repaint.
    QString m_lastText;
    bool m_dirty = false;
    partframe::TextBlink m_blink;
    std::vector<partframe::ColorRange> m_ranges;
    QByteArray m_picture;
};
