/*
 * Builds a numeric input from a fixed-offset payload, then serves two paths. On each refresh event
 * it reads the device, applies the mask, shift and formula, formats the number, checks the limits
 * and picks a colour range. A touch passes the condition, keypad, backlight and security checks,
 * then attaches this input to its layer's keypad state or opens a keypad window. The keypad ends
 * in commitEdit or cancelEdit: commitEdit parses, range-checks, unscales and writes the value,
 * then refreshes. While m_editing is set, refresh does nothing, so device values never overwrite
 * the typed text.
 */
#include "parts/operating/hmi_numinput.h"

#include "core/globals.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "parts/display/hmi_numdisplay.h"
#include "parts/operating/hmi_keypad.h"
#include "parts/operating/keypadglobals.h"
#include "parts/operating/payloadfield.h"
#include "parts/operating/presscontext.h"
#include "parts/valuecast.h"
#include "platform/beep.h"
#include "screen/hmi_messagebox.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QFrame>
#include <QPainter>
#include <QPixmap>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using payloadfield::at;

// Reinterprets the 32 device bits as an IEEE float; memcpy avoids the aliasing a pointer cast
// would break.
float floatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Narrows to float and returns its bits, so 1.5 becomes 0x3FC00000.
uint32_t floatBits(double d) {
    const float f = static_cast<float>(d);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The whole part of a double as the 32 bits a C cast through 64 bits keeps.
uint32_t truncated32(double d) {
    // NaN and infinities have no integer part, so they give 0 rather than an undefined cast.
    if (!std::isfinite(d)) return 0;
    // Values beyond the int64 range would make the cast undefined, so they also give 0. Inside it,
    // -1.7 truncates to -1 and keeps 0xFFFFFFFF.
    if (d >= 9.2e18 || d <= -9.2e18) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

// Shifting a 32-bit value by 32 or more is undefined in C++, so such counts give 0, as if every
// bit had moved out.
uint32_t shiftLogical(uint32_t v, bool right, unsigned count) {
    if (count >= 32) return 0;
    return right ? v >> count : v << count;
}

} // namespace

// With a null payload the label keeps its defaults. Otherwise every field is read at a fixed byte
// offset.
HMI_NumInput::HMI_NumInput(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("numinput"));
    setAutoFillBackground(false);
    setIndent(0);
    setMargin(0);
    if (!payload) return;
    // Width and height come from the two 16-bit fields at 797 and 799.
    resize(at<uint16_t>(payload, 797), at<uint16_t>(payload, 799));
    m_options = at<uint16_t>(payload, 73);
    // Option bit 0x40 draws a one-pixel plain panel frame around the label.
    if (m_options & 0x40) {
        setFrameStyle(QFrame::Panel | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(0);
        setLineWidth(0);
    }
    m_look.defaultColor = at<uint32_t>(payload, 59);
    m_look.textColor = m_look.defaultColor;
    m_frameColor = at<uint32_t>(payload, 63);
    m_alpha = partframe::alphaOf(m_frameColor);
    m_info.displayLevel = uint8_t(payload[69]);
    m_info.operateLevel = uint8_t(payload[70]);
    // The security gate uses the display level; operating needs m_info.operateLevel, which touch
    // checks.
    m_gate.level = m_info.displayLevel;
    m_inputId = at<uint16_t>(payload, 76);
    m_keypadOption = uint8_t(payload[78]);
    m_keypadNumber = at<uint16_t>(payload, 79);
    // The blocks are copied byte for byte, so their struct layouts must match the payload layout.
    std::memcpy(&m_block, payload + 81, sizeof m_block);
    std::memcpy(&m_visibilityTag, payload + 167, sizeof m_visibilityTag);
    std::memcpy(&m_condition, payload + 188, sizeof m_condition);
    std::memcpy(&m_operations, payload + 453, sizeof m_operations);
    // This must follow the copy of m_block: setNumberFormat reads the block's tag format and limit
    // constants.
    setNumberFormat(uint8_t(payload[71]), uint8_t(payload[58]), uint8_t(payload[72]), m_options);
    setFontAndAlignment(uint8_t(payload[55]), uint8_t(payload[57]));
    setBorder(uint8_t(payload[67]), uint8_t(payload[68]));
}

HMI_NumInput::~HMI_NumInput() = default;

// Packs the format bits into m_info and derives the digit count and scaled limits. Example: 5
// digits in format 4 need 6 characters. A lower constant of 1000 with 2 decimals on an integer
// device becomes the limit 10.0.
void HMI_NumInput::setNumberFormat(uint8_t digits, uint8_t spacing, uint8_t decimals, uint16_t options) {
    m_info.zeroPad = (options & 0x20) ? 1 : 0;
    m_info.decimals = decimals;
    // The stored spacing is one more than the payload value.
    m_info.spacing = uint8_t(spacing + 1);
    m_info.picture = (options & 0x10) ? 1 : 0;
    m_info.displayFormat = uint8_t(options & 0x0F);
    // Room for the decimal point.
    const bool point = m_info.displayFormat == 4 || dataFormat() == kFormatFloat;
    m_digits = uint8_t(digits + (point ? 1 : 0));
    m_info.maxChars = m_digits;
    m_lower = m_block.lowerConstant;
    m_upper = m_block.upperConstant;
    if (scalesByDecimals()) {
        m_lower /= divisor();
        m_upper /= divisor();
    }
}

void HMI_NumInput::setFontAndAlignment(uint8_t size, uint8_t alignment) {
    m_fontSize = size;
    m_info.fontSize = size;
    m_info.alignment = alignment;
    setAlignment(partframe::alignmentFromCode(alignment));
}

void HMI_NumInput::setBorder(uint8_t style, uint8_t width) {
    m_borderWidth = width;
    partframe::mapBorderStyle(style, m_borderStyle);
}

// Replaces every earlier range with count empty entries, which setColorRange fills one by one.
void HMI_NumInput::allocateColorRanges(uint16_t count) {
    m_ranges.assign(count, {});
}

void HMI_NumInput::setColorRange(uint16_t index, const char *entry) {
    // An index past the allocated count or a null entry is ignored.
    if (index >= m_ranges.size() || !entry) return;
    std::memcpy(m_ranges[index].data(), entry, partframe::kColorRangeEntrySize);
}

void HMI_NumInput::allocatePictureData(uint32_t length) {
    // The buffer is zero-filled for the caller to write through pictureData. A length of 0 leaves
    // it empty, so no picture is drawn.
    m_picture = QByteArray(qsizetype(length), '\0');
}

bool HMI_NumInput::scalesByDecimals() const {
    // Only integer devices shown in format 4 are scaled; a float device already carries its own
    // point.
    return m_info.displayFormat == 4 && dataFormat() != kFormatFloat;
}

double HMI_NumInput::divisor() const {
    // For example, 3 decimals give 1000.
    return std::pow(10.0, m_info.decimals);
}

QString HMI_NumInput::parentName() const {
    return parentWidget() ? parentWidget()->objectName() : QString();
}

void HMI_NumInput::setInputText(const QString &text) {
    setText(text);
    update();
}

void HMI_NumInput::showText(const QString &shown) {
    // A masked entry never shows its digits, only as many stars.
    setText((m_options & 0x200) ? QString(shown.size(), QLatin1Char('*')) : shown);
    update();
}

// Skipped while editing, so the keypad's text stays on the label. Works on a copy of the tag, so
// the stored block is unchanged.
void HMI_NumInput::refresh() {
    if (m_editing) return;
    DeviceTag tag = m_block.tag;
    plcAccess.readDevice(tag);
    const uint8_t format = dataFormat();
    const bool wide = is32Bit();
    const bool isFloat = format == kFormatFloat;
    uint32_t v = uint32_t(tag.value);
    if (m_operations.maskMode())
        v = uint32_t(
            ValueHelpers::applyMask(int32_t(v), m_operations.maskMode(), int32_t(m_operations.maskConstant)));
    // Shift mode 1 shifts right and mode 2 shifts left, both logical.
    if (m_operations.shiftMode() == 1) v = shiftLogical(v, true, m_operations.shiftCount());
    if (m_operations.shiftMode() == 2) v = shiftLogical(v, false, m_operations.shiftCount());
    // Operands of kind 1 take this device's value and kind 3 reads another device. A float device
    // reinterprets the bits instead of converting the integer.
    if (m_operations.pattern() != 0) {
        for (FormulaOperand &op : m_operations.operands) {
            if (op.kind == 1) {
                op.value = isFloat ? double(floatFromBits(v)) : double(v);
            } else if (op.kind == 3) {
                DeviceTag t = op.tag;
                plcAccess.readDevice(t);
                op.value = isFloat ? double(floatFromBits(uint32_t(t.value))) : double(uint32_t(t.value));
            }
        }
        v = uint32_t(ValueHelpers::evalFormula(m_operations));
    }
    double value = ValueHelpers::toDouble(format, wide ? 1 : 0, int32_t(v));
    const NumberTextFormat nf = NumberTextFormat::of(m_block.tag, m_info.displayFormat, m_digits,
                                                     m_info.decimals, m_info.zeroPad != 0);
    QString shown = HMI_NumDisplay::numberText(nf, value, int32_t(v));

    // Limits and colour ranges are compared in display units, so integer devices scaled by
    // decimals divide by the same factor.
    const double scale = scalesByDecimals() ? divisor() : 1.0;
    // Limits read from devices become the limits the next Enter is checked against.
    if (partframe::outsideLimits(m_block, value, format, wide, scale, m_lower, m_upper)) {
        // An out-of-range value shows an empty label in the default colour. m_lastText is left as
        // it was, but the empty text forces a redraw once the value returns.
        m_look.textColor = m_look.defaultColor;
        setText(QString());
        return;
    }

    // A fill left from the last matching range counts too: the input repaints to drop it.
    if (m_look.take(partframe::firstMatchingRange(m_ranges, value, format, wide, scale), m_blink, true))
        m_dirty = true;

    // Upper case makes hexadecimal digits print as A to F.
    shown = shown.toUpper();
    // The label is rewritten only when the text changed, is empty, or its colour changed.
    // Otherwise each refresh would repaint needlessly.
    if (shown != m_lastText || text().isEmpty() || m_dirty) {
        m_dirty = false;
        m_lastText = shown;
        showText(shown);
    }
}

void HMI_NumInput::setBlink(uint8_t code) {
    m_blink.set(code);
}

void HMI_NumInput::blinkStep() {
    m_blink.step(*this);
}

// The security gate sees every event first and may swallow it before any refresh or touch runs.
bool HMI_NumInput::event(QEvent *e) {
    if (m_gate.consumes(*this)) return true;
    if (e->type() == PartRefreshEvent) {
        // Option 0x100 ties visibility to a bit. Without 0x400 the part hides while the bit is on;
        // with 0x400 it hides while the bit is off. A hidden part does not read its device.
        if (m_options & 0x100) {
            const bool on = ValueHelpers::bitEquals(m_visibilityTag, 1);
            const bool hidden = (m_options & 0x400) ? !on : on;
            if (hidden) {
                setVisible(false);
                return true;
            }
        }
        setVisible(true);
        refresh();
        return true;
    }
    if (e->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    // The press is taken here, so QLabel's own mouse handling never runs.
    if (e->type() == QEvent::MouseButtonPress) {
        touch();
        return true;
    }
    return QLabel::event(e);
}

// Each check returns early and silently, in order: a blocking condition, then an already open
// keypad window. The beep comes before the backlight wake, so a waking touch still beeps but does
// nothing else.
void HMI_NumInput::touch() {
    if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) return;
    if (keypadOpenFlag && keypadWindow) return;
    if (systemValues.touchSound != 0) platform::beep(4000, 150);
    if (presshooks::wakeBacklight()) return;
    // Too low a level asks for a login at the operate level instead of opening the keypad.
    if (securityStore.currentLevel() < m_info.operateLevel) {
        presshooks::requestLevel(*this, m_info.operateLevel);
        return;
    }
    const QString layerName = parentName();
    KeypadEditState *layer = keypad::layerState(layerName);
    // The layer's edit state gets this input and its raw format block, so keypad entry goes back
    // through the KeypadInput overrides.
    if (layer) {
        layer->attachInput(this);
        layer->setInputInfo(reinterpret_cast<const uint8_t *>(&m_info));
    }
    // Bit 0x02 uses the keypad already on the layer: no window is made, and the earlier completion
    // flag is cleared for a new entry.
    if (m_keypadOption & 0x02) {
        keypadMaskedEntry = (m_options & 0x200) ? 1 : 0;
        keypadBusy = 1;
        if (keypad::inputComplete()) keypad::setInputComplete(false);
        return;
    }
    // Options 4 and up open the user keypad with the given number; lower options use keypad 0 and
    // the display format set at 392.
    const bool user = m_keypadOption >= 4;
    const uint16_t number = user ? m_keypadNumber : 0;
    const QPointer<HMI_NumInput> self(this);
    // The QPointer is checked after the security check, so the code stops if the check destroyed
    // this part.
    if (!screenLoader.checkKeypadSecurity("number_keypad", number) || !self) return;

    // The window has no parent; the global keypadWindow reference marks it as open for later
    // touches and releaseKeypad.
    auto *pad = new HMI_Keypad(nullptr, layerName);
    keypadWindow = pad;
    pad->setObjectName(QStringLiteral("number_keypad"));
    if (!user) screenLoader.setKeypadNumberFormat(m_info.displayFormat);
    pad->setup(number, m_keypadOption & 0x01);
    keypadMaskedEntry = (m_options & 0x200) ? 1 : 0;
    pad->setWindowTitle(QString());
    keypadBusy = 1;
    HMI_Keypad::present(pad, m_keypadOption & 0x01);
}

// An open keypad window is released through its layer name. Otherwise only the layer state's link
// to this input is dropped.
void HMI_NumInput::releaseKeypad() {
    if (keypadOpenFlag && keypadWindow) {
        keypad::releaseWindow(parentName());
        return;
    }
    if (KeypadEditState *layer = keypad::layerState(parentName())) layer->detachInput();
}

// Formats 0, 2 and 3 read hexadecimal, octal and binary; 1 and 4 read decimal. Any other format
// accepts the text as 0. Text with no digit of the format returns false.
bool HMI_NumInput::parse(const char *text, double &value) const {
    const uint8_t format = m_info.displayFormat;
    auto any = [text](auto isDigit) {
        for (const char *p = text; *p; ++p)
            if (isDigit(*p)) return true;
        return false;
    };
    value = 0;
    switch (format) {
    case 0:
    case 2: {
        const bool hex = format == 0;
        if (!any([hex](char c) { return hex ? std::isxdigit(uchar(c)) != 0 : (c >= '0' && c <= '7'); }))
            return false;
        // strtoull stops at the first character that is not a digit, so "1G" in hexadecimal reads
        // as 1.
        uint64_t v = std::strtoull(text, nullptr, hex ? 16 : 8);
        value = double(v);
        break;
    }
    case 3: {
        if (!any([](char c) { return c == '0' || c == '1'; })) return false;
        uint64_t v = 0;
        // Every character other than '1' counts as a 0 bit, so "101" and "1x1" both give 5.
        for (const char *p = text; *p; ++p)
            v = (v << 1) | (*p == '1' ? 1u : 0u);
        value = double(v);
        break;
    }
    case 1:
    case 4:
        if (!any([](char c) { return c >= '0' && c <= '9'; })) return false;
        // Decimal text returns here, so the signed folding below applies only to hexadecimal,
        // octal and binary.
        value = std::strtod(text, nullptr);
        return true;
    default:
        return true;
    }
    // Hexadecimal, octal and binary texts are the device's own bits: signed devices read them back signed.
    if (dataFormat() == kFormatSigned) {
        // For example, FFFF on a 16-bit signed device becomes -1, and FFFFFFFF on a 32-bit one
        // also becomes -1.
        if (is32Bit()) {
            if (value > 2147483647.0) value -= 4294967296.0;
        } else if (value > 32767.0) {
            value -= 65536.0;
        }
    }
    return true;
}

// Turns the display value into device bits. The steps run in order: decimal scaling, BCD, macro
// formula, shift, mask merge, float bits. Example: 12.34 with 2 decimals becomes 1234 before the
// later steps.
uint32_t HMI_NumInput::unscale(double value) {
    const uint8_t format = dataFormat();
    const bool isFloat = format == kFormatFloat;
    if (scalesByDecimals()) value *= divisor();
    if (format == kFormatBcd)
        value = double(uint32_t(ValueHelpers::binaryToBcd(int32_t(truncated32(value)))));
    // Any of bits 16 to 19 in the mode word runs the macro formula. The operands are filled in a
    // copy, so m_operations keeps its values.
    if (m_operations.modeWord & 0x000F0000u) {
        MacroFormulaSection section;
        std::memcpy(&section, &m_operations, sizeof section);
        for (FormulaOperand &op : section.operands) {
            if (op.kind == 1) {
                op.value = value;
            } else if (op.kind == 3) {
                DeviceTag t = op.tag;
                plcAccess.readDevice(t);
                op.value = isFloat ? double(floatFromBits(uint32_t(t.value))) : double(uint32_t(t.value));
            }
        }
        const int32_t raw = ValueHelpers::evalMacroFormula(section);
        value = ValueHelpers::toDouble(format, is32Bit() ? 1 : 0, raw);
    }
    bool bitsTaken = false;
    if (m_operations.shiftMode() != 0) {
        value = ValueHelpers::applyShift(truncated32(value), m_operations.shiftMode(),
                                         m_operations.shiftCount(), is32Bit() ? 1 : 0);
        bitsTaken = true;
    }
    // Merging needs the device's current value. For example, mask mode 1 with mask 0x00FF, typed
    // 0x1234 and device 0xAB00 writes 0xAB34.
    if (m_operations.maskMode() != 0) {
        const uint32_t typed = truncated32(value);
        const uint32_t mask = m_operations.maskConstant;
        DeviceTag current = m_block.tag;
        plcAccess.readDevice(current);
        const uint32_t device = uint32_t(current.value);
        uint32_t merged = typed;
        switch (m_operations.maskMode()) {
        case 1: // only the bits the mask shows come from the entry
            merged = (typed & mask) | (device & ~mask);
            break;
        case 2: // the bits the mask forces on stay the device's own
            merged = (typed & ~mask) | (device & mask);
            break;
        case 3:
            merged = typed ^ mask;
            break;
        default:
            break;
        }
        value = merged;
        bitsTaken = true;
    }
    // A float device with no bit operation gets the IEEE bits of the value, so 1.5 is written as
    // 0x3FC00000. After a shift or mask the value already holds raw bits.
    if (!bitsTaken && isFloat) value = floatBits(value);
    return uint32_t(ValueHelpers::printedInt32(value));
}

// Clearing both texts makes the next refresh redraw the device value. Without a global message box
// nothing is shown.
void HMI_NumInput::warnOutOfRange() {
    setText(QString());
    m_lastText.clear();
    if (!globalMessageBox) return;
    // Format 4 prints the limits with up to 6 significant digits; other formats print whole
    // numbers.
    const bool point = m_info.displayFormat == 4;
    auto limit = [point](double v) {
        return point ? QString::number(v, 'g', 6) : QString::number(v, 'f', 0);
    };
    globalMessageBox->setText(
        QStringLiteral("Input Range: %1 \n~ %2 Out Of Range!").arg(limit(m_lower), limit(m_upper)), true);
    // The button size is scaled by the screen factors sx and sy.
    globalMessageBox->setButtonSize(uint16_t(60 * sx), uint16_t(20 * sy));
    globalMessageBox->setTitle(QStringLiteral("Warning!!"));
    globalMessageBox->show();
}

// The keypad is released and editing cleared first, so the refresh at the end reads the device
// again. Null or empty text writes nothing.
void HMI_NumInput::commitEdit(const char *text) {
    releaseKeypad();
    m_editing = false;
    if (!text || !*text) return;
    double value = 0;
    const bool parsed = parse(text, value);
    // A text without a single digit is no number: refused like a value out of range.
    if (!parsed ||
        ValueHelpers::compareWithLimits(value, m_upper, m_lower, m_block.secondCode, m_block.firstCode)) {
        warnOutOfRange();
        return;
    }
    const uint32_t raw = unscale(value);
    WriteRequest request;
    // The write request is filled from the leading bytes of the limit block, including its tag.
    std::memcpy(&request, &m_block, sizeof request);
    plcAccess.writeDeviceRecord(request, int32_t(raw), parentName().toLatin1(), "numinput", 0);
    // Clearing the last text forces refresh to redraw even if the written value formats the same.
    m_lastText.clear();
    refresh();
}

void HMI_NumInput::cancelEdit() {
    releaseKeypad();
    // Nothing is written: the next refresh shows the device's own value again.
    setText(QString());
    m_lastText.clear();
}

// Decodes the picture bytes on every paint and skips the picture if decoding fails. Then the
// layers are drawn in order: picture, range fill, frame line, text.
void HMI_NumInput::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(partframe::numberFont(m_info.spacing, m_fontSize));
    const QRect whole = rect();
    const int b = m_borderWidth;
    const QRect inner = whole.adjusted(b, b, -b, -b);
    const bool picture = m_info.picture != 0;
    // A picture without option 0x40 fills the whole rect and gets no frame line.
    const bool framed = !picture || (m_options & 0x40);
    const QRect area = framed ? inner : whole;
    if (picture && !m_picture.isEmpty()) {
        QPixmap pixmap;
        if (pixmap.loadFromData(reinterpret_cast<const uchar *>(m_picture.constData()),
                                uint(m_picture.size())))
            p.drawPixmap(area, pixmap);
    }
    partframe::paintRangeFill(p, area, m_look, m_alpha);
    // A border width of 0 still draws the frame: a zero-width pen is one pixel wide.
    if (framed)
        partframe::paintFrameLine(p, whole, m_frameColor, m_alpha, m_borderWidth, m_borderStyle, picture);
    // The text uses the frame colour's alpha, so it fades with the frame.
    p.setPen(partframe::colorWithAlpha(m_look.textColor, m_alpha));
    p.drawText(area, int(alignment()), text());
}
