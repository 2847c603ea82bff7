/*
 * Shared look and blink logic for number parts. firstMatchingRange finds the first colour range
 * holding the value, and take copies its colours, fill and blink mode into the look or falls back
 * to the default colour. step blanks and restores a QLabel's text on ticks. outsideLimits
 * refreshes device bounds and tests the value against them, and the paint helpers draw the range
 * fill and the frame line.
 */
#include "parts/display/numberlook.h"

#include "core/conditions.h"
#include "core/valuehelpers.h"

#include <QLabel>
#include <QPainter>
#include <cstring>

namespace partframe {

void TextBlink::set(uint8_t mode) {
    on = mode != 0;
    // Mode 0 switches blinking off yet still sets the period to offPeriod, which callers may read.
    period = mode == 0 ? offPeriod : mode == 2 ? 4 : mode == 3 ? 2 : 8;
}

void TextBlink::step(QLabel &label) {
    if (!on || period == 0) return;
    savedText = label.text();
    const uint32_t before = counter++;
    // The text flips only after the counter reaches the period: with period 2 it flips on every
    // third step.
    if (before < period) return;
    if (blanked) {
        label.setText(savedText);
        blanked = false;
    } else {
        label.setText(QString());
        blanked = true;
    }
    counter = 0;
}

// Colour range layout: fill code at byte 62, back colour at 63, pattern colour at 67, text colour
// at 71, blink mode in the low nibble of byte 75.
bool NumberLook::take(const ColorRange *match, TextBlink &blink, bool fillCountsWithoutMatch) {
    bool changed = false;
    if (match) {
        const uint8_t *e = match->data();
        uint32_t text, back, pattern;
        std::memcpy(&text, e + 71, sizeof text);
        std::memcpy(&back, e + 63, sizeof back);
        std::memcpy(&pattern, e + 67, sizeof pattern);
        const uint8_t fill = e[62];
        changed =
            text != textColor || back != fillBackColor || pattern != fillPatternColor || fill != fillCode;
        textColor = text;
        fillBackColor = back;
        fillPatternColor = pattern;
        fillCode = fill;
        blink.set(e[75] & 0x0F);
    } else {
        // The fill colours are kept, but fill code 0 stops paintRangeFill from drawing them.
        changed = textColor != defaultColor || (fillCountsWithoutMatch && fillCode != 0);
        textColor = defaultColor;
        fillCode = 0;
        blink.period = 0;
    }
    return changed;
}

const ColorRange *firstMatchingRange(const std::vector<ColorRange> &ranges, double value, uint8_t format,
                                     bool is32Bit, double divisor) {
    for (const ColorRange &range : ranges) {
        if (rangeHeadMatches(range.data(), value, format, is32Bit, divisor)) return &range;
    }
    return nullptr;
}

bool outsideLimits(LimitBlock &limit, double value, uint8_t format, bool is32Bit, double divisor,
                   double &lower, double &upper) {
    // Device bounds are divided by divisor, while constant bounds keep the values the caller
    // passed in.
    if (limit.lowerIsDevice()) lower = ValueHelpers::readValue(format, is32Bit, limit.lowerTag) / divisor;
    if (limit.upperIsDevice()) upper = ValueHelpers::readValue(format, is32Bit, limit.upperTag) / divisor;
    return ValueHelpers::compareWithLimits(value, upper, lower, limit.secondCode, limit.firstCode);
}

QFont numberFont(int letterSpacing, int pixelSize) {
    QFont font(QString::fromLatin1(kPanelFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    return font;
}

void paintRangeFill(QPainter &painter, const QRect &area, const NumberLook &look, int alpha) {
    // The back colour is laid first, then the pattern over it for codes 2–12; other codes give a
    // plain fill.
    if (look.fillCode == 0) return;
    painter.fillRect(area, colorWithAlpha(look.fillBackColor, alpha));
    const Qt::BrushStyle pattern = fillPatternStyle(look.fillCode);
    if (pattern != Qt::NoBrush)
        painter.fillRect(area, QBrush(colorWithAlpha(look.fillPatternColor, alpha), pattern));
}

void paintFrameLine(QPainter &painter, const QRect &whole, uint32_t color, int alpha, int width,
                    Qt::PenStyle style, bool mitered) {
    // The pen is twice width, so a width of 1 gives a 2-pixel pen with one pixel inside the part.
    QPen pen(colorWithAlpha(color, alpha), 2 * width, style);
    if (mitered) pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A wide line is centred on the rectangle's outline, so half of it lies inside on every
    // side. The one-pixel line of width 0 lies right of and below the outline: drawn on the
    // outline it would lose its right and bottom sides outside the part.
    painter.drawRect(width == 0 ? whole.adjusted(0, 0, -1, -1) : whole);
}

} // namespace partframe
