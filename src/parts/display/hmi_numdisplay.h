#pragma once
// HMI_NumDisplay owns the number text of one word device: read on every refresh, run through
// the value pipeline, formatted, hidden outside its limits and coloured by its first matching
// colour range, with blinking and an interlock that freezes it.
#include "core/conditions.h"
#include "core/valuehelpers.h"
#include "parts/display/numberlook.h"
#include "parts/display/partframe.h"

#include <QLabel>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <vector>

// The settings that turn a device value into its number text (shared with the numeric input).
struct NumberTextFormat {
    uint8_t displayFormat = 1; // 0 hex, 1 decimal, 2 octal, 3 binary, 4 decimal with decimals
    uint8_t digits = 0;
    uint8_t decimals = 0;
    bool zeroFill = false;
    uint8_t dataFormat = 0; // of the device
    bool is32Bit = false;   // words per value = 2
    uint16_t tagFlags = 0;

    // The settings of a part showing tag's value; the data format, size and flags come from the tag.
    static NumberTextFormat of(const DeviceTag &tag, uint8_t displayFormat, uint8_t digits, uint8_t decimals,
                               bool zeroFill);
};

class HMI_NumDisplay : public QLabel {
public:
    static constexpr int kPayloadSize = 775;

    HMI_NumDisplay(QWidget *parent, const char *payload);
    ~HMI_NumDisplay() override;

    void setNumberFormat(uint8_t digits, uint8_t spacing, uint8_t decimals, uint8_t formatBits);
    void setLimits(const char *limitBlock);
    void setColors(uint32_t textColor, uint32_t frameColor);
    void setFontAndAlignment(uint8_t size, uint8_t alignment);
    void setBorder(uint8_t style, uint8_t width);
    void setConditionBlock(const char *block);
    void setValueOperations(const char *block);
    void allocateColorRanges(uint16_t count);
    void setColorRange(uint16_t index, const char *entry);
    void setBackground(const QPixmap &picture);

    void refresh();
    void setBlink(uint8_t mode);
    void blinkStep();

    // The number text of a value; for display format 4 the value comes back divided by
    // 10^decimals (unless the device holds a float), as the limits compare it.
    static QString numberText(const NumberTextFormat &format, double &value, int32_t raw);

    // For tests and the numeric input.
    uint8_t digits() const { return m_digits; }
    double lowerLimit() const { return m_lower; }
    double upperLimit() const { return m_upper; }
    uint32_t currentTextColor() const { return m_look.textColor; }
    uint8_t fillCode() const { return m_look.fillCode; }
    bool blinkOn() const { return m_blink.on; }
    uint8_t blinkPeriod() const { return m_blink.period; }
    const partframe::SecurityGate &gate() const { return m_gate; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool interlocked();
    double decimalsDivisor() const;
    bool scalesByDecimals() const;
    NumberTextFormat textFormat() const;

    partframe::SecurityGate m_gate;
    QString m_lastText;
    LimitBlock m_limit{};
    double m_lower = 0;
    double m_upper = 0;
    partframe::NumberLook m_look;
    uint32_t m_frameColor = 0;
    QPixmap m_background;
    std::vector<partframe::ColorRange> m_ranges;
    uint16_t m_fontSize = 0;
    uint8_t m_alignment = 0;
    uint8_t m_spacing = 1;
    uint8_t m_digits = 0;
    uint8_t m_decimals = 0;
    uint8_t m_displayFormat = 1;
    bool m_zeroFill = false;
    bool m_pictureFlag = false;
    bool m_frameFlag = false;
    uint8_t m_borderWidth = 0;
    Qt::PenStyle m_borderStyle = Qt::SolidLine;
    ConditionBlock m_condition{};
    ValueOperationBlock m_operations{};
    int m_alpha = 0;
    partframe::TextBlink m_blink{8};
    int32_t m_lastRaw = 0;
    bool m_shownOnce = false;
    bool m_alwaysEvaluate = false;
    bool m_dirty = false;
};
