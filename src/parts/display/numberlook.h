#pragma once
// What the numeric display and the numeric input share when they show a device value: the
// look their first matching colour range gives them, the blinking of their text, the limits
// that hide the number and the painting of fill and frame.
#include "parts/display/partframe.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <Qt>
#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QPainter;
struct LimitBlock;

namespace partframe {

using ColorRange = std::array<uint8_t, kColorRangeEntrySize>;

// The blinking of a part's text: after every period ticks the text is blanked or shown again.
struct TextBlink {
    // offPeriod: the period a stop (mode 0) leaves behind; the numeric display reports 8, the input 0.
    explicit TextBlink(uint8_t offPeriod = 0) : offPeriod(offPeriod) {}

    uint8_t offPeriod;
    bool on = false;
    uint8_t period = 0;
    uint32_t counter = 0;
    bool blanked = false;
    QString savedText;

    // Mode 0 stops, 2 blinks at 4 ticks, 3 at 2, any other at 8.
    void set(uint8_t mode);
    void step(QLabel &label);
};

// The colours and fill of a number part: its own text colour until a colour range holds the value.
struct NumberLook {
    uint32_t defaultColor = 0;
    uint32_t textColor = 0;
    uint32_t fillBackColor = 0;
    uint32_t fillPatternColor = 0;
    uint8_t fillCode = 0;

    // Takes the colours, fill and blink mode of match; with none, back to the default colour,
    // no fill and no blink period. True when the look changed and the text must be drawn again;
    // fillCountsWithoutMatch also counts dropping a leftover fill as a change.
    bool take(const ColorRange *match, TextBlink &blink, bool fillCountsWithoutMatch);
};

// The first range whose head holds value (bounds divided by divisor), or none.
const ColorRange *firstMatchingRange(const std::vector<ColorRange> &ranges, double value, uint8_t format,
                                     bool is32Bit, double divisor);

// Reads the bounds the limit block takes from devices (divided by divisor) over lower and upper;
// true when value lies outside them and the number is hidden.
bool outsideLimits(LimitBlock &limit, double value, uint8_t format, bool is32Bit, double divisor,
                   double &lower, double &upper);

// The panel font with the part's letter spacing; pixelSize 0 keeps the font's own size.
QFont numberFont(int letterSpacing, int pixelSize);
// The plain or patterned fill a colour range gives, inside area.
void paintRangeFill(QPainter &painter, const QRect &area, const NumberLook &look, int alpha);
// The border line round whole, mitered at the corners over a picture.
void paintFrameLine(QPainter &painter, const QRect &whole, uint32_t color, int alpha, int width,
                    Qt::PenStyle style, bool mitered);

} // namespace partframe
