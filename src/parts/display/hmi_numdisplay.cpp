/*
 * Shows a device value as formatted text whose colour follows the first matching colour range. The
 * constructor reads the size, security level and an always-evaluate flag; the setters load the
 * rest. setNumberFormat must come before setLimits, because setLimits widens the digit count and
 * scales the limit constants by the format and decimals already set. On a refresh event, refresh
 * reads the device, runs the value pipeline and formats the text with numberText. It blanks the
 * text when the value is outside the limits and sets it only when the text or colour changed. Tick
 * events step the blink unless the part is interlocked.
 */
#include "parts/display/hmi_numdisplay.h"

#include "core/plcaccess.h"
#include "parts/valuecast.h"
#include "screen/partevents.h"

#include <QFrame>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace {

template <typename T> T at(const char *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

// Gives the bit pattern of the value as a single-precision float, so hex, octal and binary views
// of a float device show its stored bits.
uint32_t floatBits(double d) {
    const float f = static_cast<float>(d);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

HMI_NumDisplay::HMI_NumDisplay(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("numdisplay"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(false);
    setIndent(0);
    setMargin(0);
    if (!payload) return;
    resize(at<uint16_t>(payload, 769), at<uint16_t>(payload, 771));
    m_gate.level = uint8_t(payload[69]);
    m_alwaysEvaluate = payload[73] != 0;
}

HMI_NumDisplay::~HMI_NumDisplay() = default;

void HMI_NumDisplay::setNumberFormat(uint8_t digits, uint8_t spacing, uint8_t decimals, uint8_t formatBits) {
    m_digits = digits;
    // The spacing code is kept one larger than given; paintEvent passes it to the number font.
    m_spacing = uint8_t(spacing + 1);
    m_decimals = decimals;
    // Low nibble: 0 hex, 1 integer, 2 octal, 3 binary, 4 fixed decimals. Bits 4-6 are the picture,
    // zero-fill and frame flags.
    m_displayFormat = formatBits & 0x0F;
    m_pictureFlag = formatBits & 0x10;
    m_zeroFill = formatBits & 0x20;
    m_frameFlag = formatBits & 0x40;
}

void HMI_NumDisplay::setLimits(const char *limitBlock) {
    std::memcpy(&m_limit, limitBlock, sizeof m_limit);
    const bool isFloat = m_limit.tag.format() == kFormatFloat;
    // Room for the decimal point.
    if (m_displayFormat == 4 || isFloat) m_digits = uint8_t(m_digits + 1);
    m_lower = m_limit.lowerConstant;
    m_upper = m_limit.upperConstant;
    // Example: format 4, two decimals and an integer tag turn a lower constant of 1000 into 10.0,
    // which is on the scale of the shown number.
    if (scalesByDecimals()) {
        m_lower /= decimalsDivisor();
        m_upper /= decimalsDivisor();
    }
}

void HMI_NumDisplay::setColors(uint32_t textColor, uint32_t frameColor) {
    m_look.defaultColor = textColor;
    m_look.textColor = textColor;
    m_frameColor = frameColor;
    m_alpha = partframe::alphaOf(frameColor);
}

void HMI_NumDisplay::setFontAndAlignment(uint8_t size, uint8_t alignment) {
    m_fontSize = size;
    m_alignment = alignment;
    setAlignment(partframe::alignmentFromCode(alignment));
}

void HMI_NumDisplay::setBorder(uint8_t style, uint8_t width) {
    m_borderWidth = width;
    partframe::mapBorderStyle(style, m_borderStyle);
}

void HMI_NumDisplay::setConditionBlock(const char *block) {
    std::memcpy(&m_condition, block, sizeof m_condition);
}

void HMI_NumDisplay::setValueOperations(const char *block) {
    std::memcpy(&m_operations, block, sizeof m_operations);
}

void HMI_NumDisplay::allocateColorRanges(uint16_t count) {
    // Ranges start zeroed; setColorRange fills them and ignores indexes beyond the count.
    m_ranges.assign(count, {});
}

void HMI_NumDisplay::setColorRange(uint16_t index, const char *entry) {
    if (index >= m_ranges.size() || !entry) return;
    std::memcpy(m_ranges[index].data(), entry, partframe::kColorRangeEntrySize);
}

void HMI_NumDisplay::setBackground(const QPixmap &picture) {
    m_background = picture;
}

bool HMI_NumDisplay::scalesByDecimals() const {
    return m_displayFormat == 4 && m_limit.tag.format() != kFormatFloat;
}

double HMI_NumDisplay::decimalsDivisor() const {
    return std::pow(10.0, m_decimals);
}

NumberTextFormat NumberTextFormat::of(const DeviceTag &tag, uint8_t displayFormat, uint8_t digits,
                                      uint8_t decimals, bool zeroFill) {
    NumberTextFormat f;
    f.displayFormat = displayFormat;
    f.digits = digits;
    f.decimals = decimals;
    f.zeroFill = zeroFill;
    f.dataFormat = tag.format();
    f.is32Bit = tag.wordsPerValue() == 2;
    f.tagFlags = tag.flags;
    return f;
}

NumberTextFormat HMI_NumDisplay::textFormat() const {
    return NumberTextFormat::of(m_limit.tag, m_displayFormat, m_digits, m_decimals, m_zeroFill);
}

QString HMI_NumDisplay::numberText(const NumberTextFormat &f, double &d, int32_t) {
    const bool isFloat = f.dataFormat == kFormatFloat;
    QString text;
    switch (f.displayFormat) {
    case 0:
    case 2:
    case 3: {
        uint32_t v = isFloat ? floatBits(d) : uint32_t(valuecast::truncToInt32(d));
        // A one-word integer keeps only its low 16 bits, so -1 shows as FFFF once refresh
        // upper-cases it.
        if (!isFloat && !f.is32Bit) v &= 0xFFFF;
        const int base = f.displayFormat == 0 ? 16 : f.displayFormat == 2 ? 8 : 2;
        text = QString::number(v, base);
        if (f.zeroFill) text = text.rightJustified(f.digits, QLatin1Char('0'));
        break;
    }
    case 1:
        text = f.zeroFill ? QStringLiteral("%1").arg(d, f.digits, 'f', 0, QLatin1Char('0'))
                          : QString::number(d, 'f', 0);
        break;
    case 4:
        // Integer values are scaled in place, so 1234 with two decimals becomes 12.34, and the
        // caller goes on with the scaled value.
        if (!isFloat) d /= std::pow(10.0, f.decimals);
        text = f.zeroFill ? QStringLiteral("%1").arg(d, f.digits, 'f', f.decimals, QLatin1Char('0'))
                          : QString::number(d, 'f', f.decimals);
        break;
    default:
        // An unknown display format gives empty text.
        return {};
    }
    // Text that is too long keeps its rightmost characters: with 4 digits, 12345 shows as 2345 and
    // -12345 as -2345.
    if (text.size() > f.digits) {
        text = text.right(f.digits);
        // A cut number keeps its sign, whatever the decimal format.
        if ((f.displayFormat == 1 || f.displayFormat == 4) && d < 0 && !text.startsWith(QLatin1Char('-')))
            text.prepend(QLatin1Char('-'));
    }
    return text;
}

bool HMI_NumDisplay::interlocked() {
    return m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition);
}

void HMI_NumDisplay::refresh() {
    // While interlocked, the last text stays as it is.
    if (interlocked()) return;
    plcAccess.readDevice(m_limit.tag);
    const int32_t raw = m_limit.tag.value;
    // If the raw value is unchanged and text is shown, the whole pass is skipped unless the
    // always-evaluate flag is set.
    if (m_shownOnce && raw == m_lastRaw && !text().isEmpty() && !m_alwaysEvaluate) return;
    m_lastRaw = raw;
    m_shownOnce = true;

    const NumberTextFormat format = textFormat();
    const int32_t working =
        partframe::runValuePipeline(m_operations, uint32_t(raw), format.dataFormat, format.is32Bit);
    double value = ValueHelpers::toDouble(format.dataFormat, format.is32Bit ? 1 : 0, working);
    QString shown = numberText(format, value, working);

    double lower = m_lower;
    double upper = m_upper;
    const double divisor = scalesByDecimals() ? decimalsDivisor() : 1.0;
    // Outside the limits the text is cleared and the colour goes back to the default.
    if (partframe::outsideLimits(m_limit, value, format.dataFormat, format.is32Bit, divisor, lower, upper)) {
        m_look.textColor = m_look.defaultColor;
        setText(QString());
        return;
    }

    const partframe::ColorRange *match =
        partframe::firstMatchingRange(m_ranges, value, format.dataFormat, format.is32Bit, divisor);
    // A changed look forces setText even when the digits are the same.
    if (m_look.take(match, m_blink, false)) m_dirty = true;

    // Upper-cased so that hex digits show as capitals.
    shown = shown.toUpper();
    if (shown != m_lastText || text().isEmpty() || m_dirty) {
        m_dirty = false;
        m_lastText = shown;
        setText(shown);
        update();
    }
}

void HMI_NumDisplay::setBlink(uint8_t mode) {
    m_blink.set(mode);
}

void HMI_NumDisplay::blinkStep() {
    m_blink.step(*this);
}

bool HMI_NumDisplay::event(QEvent *event) {
    if (m_gate.consumes(*this)) return true;
    if (event->type() == PartRefreshEvent) {
        // A zero head[2] turns refresh off, and the event goes on to QLabel.
        if (m_limit.head[2] == 0) return QLabel::event(event);
        setVisible(true);
        refresh();
        return true;
    }
    if (event->type() == PartTickEvent) {
        // Blinking halts while interlocked.
        if (!interlocked()) blinkStep();
        return true;
    }
    return QLabel::event(event);
}

void HMI_NumDisplay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(partframe::numberFont(m_spacing, partframe::scaledFontPixels(m_fontSize)));

    const QRect whole = rect();
    const int b = m_borderWidth;
    const QRect content = whole.adjusted(b, b, -b, -b);
    // A picture without the frame flag fills the whole rect. Otherwise the content stays inside
    // the border and the frame line is drawn.
    const bool framed = !m_pictureFlag || m_frameFlag;
    const QRect area = framed ? content : whole;

    // Drawing order is picture, range fill, frame, then text, each using the frame colour's alpha.
    if (m_pictureFlag && !m_background.isNull()) p.drawPixmap(area, m_background);
    partframe::paintRangeFill(p, area, m_look, m_alpha);
    if (framed)
        partframe::paintFrameLine(p, whole, m_frameColor, m_alpha, m_borderWidth, m_borderStyle,
                                  m_pictureFlag);
    p.setPen(partframe::colorWithAlpha(m_look.textColor, m_alpha));
    p.drawText(area, int(alignment()), text());
}
