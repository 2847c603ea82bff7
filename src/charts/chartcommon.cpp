/*
 * Gives the chart parts their shared helpers. These cover colour words, pen and brush codes and
 * bar drawing, and a device value read through mask, shift, formula and a BCD guard. Values are
 * mapped to pixels and scale steps, and label text and font are set. There is also the payload
 * head, repaint routing to pop-up windows, and range loading and following. Most functions keep no
 * state; readChartValue writes into the tag and the operands it is given. SamplingClock,
 * SamplingCondition and EdgeTrigger carry state from one call to the next.
 */
#include "charts/chartcommon.h"

#include "core/clock.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "parts/display/partframe.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/screenstate.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace charts {

namespace {
constexpr uint8_t kFormatBcd = 2;
constexpr uint8_t kFormatFloat = 3;

// Format 3 reads the 32 bits as an IEEE float, and every other format as an unsigned integer:
// 0x3F800000 gives 1.0 as a float and 1065353216 otherwise.
double operandValue(uint32_t bits, uint8_t format) {
    if (format == kFormatFloat) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    }
    return double(bits);
}
} // namespace

QColor rgbWithAlpha(uint32_t word, int alpha) {
    // Red sits in the low byte, then green, then blue in bits 16..23: 0x00336699 gives red 0x99,
    // green 0x66, blue 0x33.
    return QColor(int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF), alpha);
}

QColor colourWord(uint32_t word) {
    return rgbWithAlpha(word, int(word >> 24));
}

void applyLineStyle(QPen &pen, uint8_t code) {
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine};
    if (code < 5) pen.setStyle(styles[code]);
}

void applyFillPattern(QBrush &brush, uint8_t code) {
    static constexpr Qt::BrushStyle styles[] = {Qt::NoBrush,          Qt::HorPattern,    Qt::VerPattern,
                                                Qt::FDiagPattern,     Qt::BDiagPattern,  Qt::CrossPattern,
                                                Qt::DiagCrossPattern, Qt::Dense2Pattern, Qt::Dense3Pattern,
                                                Qt::Dense4Pattern,    Qt::Dense5Pattern, Qt::Dense6Pattern};
    // The table starts at NoBrush for code 1, so it is indexed one below the code.
    if (code >= 1 && code <= 12) brush.setStyle(styles[code - 1]);
}

void drawBarBody(QPainter &painter, const QRect &rect, uint8_t pattern, uint32_t a, uint32_t b, uint32_t c,
                 int alpha) {
    const QColor colourA = rgbWithAlpha(a, alpha);
    const QColor colourB = rgbWithAlpha(b, alpha);
    // Codes 8..12 lay colour B as the ground and colour A as the pattern, while codes 1..7 do the
    // reverse. Code 0 fills nothing and leaves only the outline.
    if (pattern >= 8 && pattern <= 12) {
        painter.fillRect(rect, colourB);
        QBrush brush(colourA);
        applyFillPattern(brush, pattern);
        painter.fillRect(rect, brush);
    } else if (pattern >= 1) {
        // Codes above 12 name no pattern: the bar stays solid in colour A.
        painter.fillRect(rect, colourA);
        if (pattern <= 7) {
            QBrush brush(colourB);
            applyFillPattern(brush, pattern);
            painter.fillRect(rect, brush);
        }
    }
    QPen outline(rgbWithAlpha(c, alpha));
    outline.setWidth(1);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

// The tag is read into tag.value, then mask, shift and formula apply in that order.
uint32_t readChartValue(DeviceTag &tag, ValueOperationBlock &ops, uint8_t format) {
    plcAccess.readDevice(tag);
    uint32_t raw = uint32_t(tag.value);
    if (ops.maskMode())
        raw = uint32_t(ValueHelpers::applyMask(int32_t(raw), ops.maskMode(), int32_t(ops.maskConstant)));
    if (ops.shiftMode()) raw = ValueHelpers::applyShift(raw, ops.shiftMode(), ops.shiftCount(), format);
    if (ops.pattern()) {
        // Kind 1 operands take the value after mask and shift, and kind 3 operands read their own
        // device; any other kind keeps its stored value.
        for (FormulaOperand &operand : ops.operands) {
            if (operand.kind == 1) {
                operand.value = operandValue(raw, format);
            } else if (operand.kind == 3) {
                DeviceTag device = operand.tag;
                plcAccess.readDevice(device);
                operand.value = operandValue(uint32_t(device.value), format);
            }
        }
        raw = uint32_t(ValueHelpers::evalFormula(ops));
    }
    if (format == kFormatBcd) {
        // A hexadecimal digit above 9 is no BCD digit: such a value reads as 0.
        for (int shift = 0; shift < 32; shift += 4)
            if (((raw >> shift) & 0xF) > 9) return 0;
    }
    return raw;
}

// Offsets run down from the maximum: maximum 100, span 100, plotH 200 and value 25 give trunc(75 ×
// 200 / 100) = 150, so y = plotY + 150.
int valueToY(double value, double maximum, int plotY, int plotH, double span) {
    const double offset = std::trunc((maximum - value) * plotH / span);
    // Far beyond the range the offset would not fit an int; the plot edges clamp it anyway.
    return plotY + int(std::clamp(offset, -1.0e6, 1.0e6));
}

// The same mapping, measured leftwards from the right edge: a value at the maximum sits at plotX +
// plotW.
int valueToXFromRight(double value, double maximum, int plotX, int plotW, double span) {
    const double offset = std::trunc((maximum - value) * plotW / span);
    return plotX + plotW - int(std::clamp(offset, -1.0e6, 1.0e6));
}

// Positions split length into count − 1 steps: origin 10, length 100, count 5, i 2 gives 10 + 25 ×
// 2 = 60.
int scalePosition(int origin, int length, int count, int i) {
    if (count <= 1) return origin;
    return int(std::trunc(origin + double(length) / (count - 1) * i));
}

// first 0, last 50, count 6 and i 3 give 0 + 10 × 3 = 30.
double scaleLabelValue(double first, double last, int count, int i) {
    if (count <= 1) return first;
    return first + (last - first) / (count - 1) * i;
}

QString labelText(double value) {
    // The 9e18 check keeps the int64 cast defined: 3.0 prints with no decimals and 2.5 with one.
    const bool whole = std::isfinite(value) && std::fabs(value) < 9.0e18 && value == double(int64_t(value));
    return QString::fromLatin1(ValueHelpers::printFixed(value, whole ? 0 : 1));
}

void setLabelFont(QPainter &painter, uint16_t fontSize) {
    QFont font(QString::fromLatin1(partframe::kPanelFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // The pixel size is held at 1 or more, which setPixelSize needs.
    font.setPixelSize(std::max(1, partframe::scaledFontPixels(fontSize)));
    painter.setFont(font);
}

void applyPayloadHead(QWidget &part, partframe::SecurityGate &gate, const char *payload, int securityAt) {
    uint16_t width = 0, height = 0;
    // Width and height are copied with memcpy because the payload gives no alignment.
    std::memcpy(&width, payload + 47, sizeof width);
    std::memcpy(&height, payload + 49, sizeof height);
    part.resize(width, height);
    gate.level = uint8_t(payload[securityAt]);
}

void requestRepaint(QWidget &part) {
    QWidget *holder = part.parentWidget();
    const QString name = holder ? holder->objectName() : QString();
    // overlay1 is tested first, so a name holding both goes to slot 0.
    for (int slot = 0; slot < 2; ++slot) {
        if (!name.contains(slot == 0 ? QLatin1String("overlay1") : QLatin1String("overlay2"))) continue;
        // A matching holder repaints the slot's window when the slot holds one, otherwise the
        // holder itself; the part gets no separate update.
        if (QWidget *window = popupSlotWindow[std::size_t(slot)].data())
            window->update();
        else
            holder->update();
        return;
    }
    // A part with no parent, or whose parent's name contains neither overlay name, repaints only
    // itself.
    part.update();
}

void loadRange(RangeBlock &range, const char *block, double &minimum, double &maximum, double &span) {
    std::memcpy(&range, block, sizeof range);
    minimum = range.minimum;
    maximum = range.maximum;
    // Equal bounds give a zero span and reversed bounds a negative one, and the value-to-pixel
    // mappings need a positive span.
    span = maximum - minimum;
}

bool boundsRedrawn(double minimum, double maximum, double &drawnMinimum, double &drawnMaximum) {
    // The bounds are compared exactly, so any change at all counts as redrawn.
    if (maximum == drawnMaximum && minimum == drawnMinimum) return false;
    drawnMaximum = maximum;
    drawnMinimum = minimum;
    return true;
}

bool followRange(RangeBlock &range, double &minimum, double &maximum, uint8_t format, uint8_t size) {
    bool changed = false;
    // Flag 0x10 reads the minimum device and 0x20 the maximum, so flags 0x30 read both. A bound
    // counts as changed only when the value read differs.
    if (range.flags & 0x10) {
        const double v = ValueHelpers::readValue(format, size, range.minimumTag);
        if (v != minimum) {
            minimum = v;
            changed = true;
        }
    }
    if (range.flags & 0x20) {
        const double v = ValueHelpers::readValue(format, size, range.maximumTag);
        if (v != maximum) {
            maximum = v;
            changed = true;
        }
    }
    return changed;
}

bool SamplingClock::step() {
    const int now = clk::hourMillis();
    // The distance is taken as an absolute value because the clock wraps each hour. last 3599500
    // and now 200 give 3599300, so a wrap starts a sample early instead of stalling.
    if (uint32_t(std::abs(now - last)) < intervalMs) return false;
    last = now;
    sampleDue = true;
    display = true;
    return true;
}

void SamplingCondition::setSeconds(uint16_t s) {
    seconds = s;
    block.delay = s;
}

void SamplingCondition::setMode(uint8_t code) {
    // Code 3 gives the word 0x0700, the mode 7 that setDevice and stops test.
    block.modeWord = uint16_t((code + 4) << 8);
}

// setSeconds must run first for mode 7 to take its seconds into the clock's interval.
void SamplingCondition::setDevice(const DeviceTag &tag, SamplingClock &clock) {
    static_assert(offsetof(ConditionBlock, limit) + 3 == 13);
    // The tag is written at byte 13 of the block, three bytes past limit as the assert checks, and
    // spans sizeof(DeviceTag) bytes.
    std::memcpy(reinterpret_cast<char *>(&block) + 13, &tag, sizeof tag);
    // Held in 32 bits, so intervals beyond a minute work as given.
    if (block.mode() == 7) clock.intervalMs = uint32_t(seconds) * 1000u;
}

bool SamplingCondition::stops() {
    // Modes 0 and 7 never stop; every other mode stops while the condition is blocked.
    if (block.mode() == 0) return false;
    return ValueHelpers::conditionBlocked(block) && block.mode() != 7;
}

bool EdgeTrigger::fires() {
    // The read goes into a copy, so the stored tag stays unchanged.
    DeviceTag device = tag;
    plcAccess.readDevice(device);
    // Kind 1 takes the bit within its byte, and every other kind takes the bit number.
    const unsigned shift = device.kind == 1 ? device.bitInByte() : device.bitNumber();
    const bool on = (uint32_t(device.value) >> shift) & 1u;
    // Rising mode fires on a 0-to-1 change and rearms on 1-to-0, and falling mode is the mirror.
    // Since state starts false, a bit already on at the first call fires at once when rising, but
    // only arms when falling.
    if (!falling) {
        if (!state && on) {
            state = true;
            return true;
        }
        if (state && !on) state = false;
        return false;
    }
    if (state && !on) {
        state = false;
        return true;
    }
    if (!state && on) state = true;
    return false;
}

} // namespace charts
