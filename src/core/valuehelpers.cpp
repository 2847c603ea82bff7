/*
 * Value arithmetic shared across the panel: converting raw device values by data format, BCD
 * packing, the mask/shift/formula pipeline, and rounding and printing that match printf. A part's
 * raw value goes through applyPipeline: mask, then shift, then operand fill (the current value or
 * a fresh device read), then evaluate. evaluate combines up to five operands in one of eight fixed
 * tree shapes and returns either float bits or a rounded 32-bit integer. The rounding helpers
 * reproduce a print-then-read-back through std::to_chars and from_chars, so the process locale
 * does not affect them. Small whole-file and buffer-copy helpers sit alongside.
 */
#include "core/valuehelpers.h"

#include "core/plcaccess.h"

#include <QFile>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Upper bound for readWholeFile, 256 MiB; larger files are refused with code 2.
constexpr qint64 kMaxWholeFile = 256 * 1024 * 1024;

// Reinterprets the 32 raw bits as an IEEE float through memcpy rather than a pointer cast.
float floatFromBits(int32_t raw) {
    float f;
    std::memcpy(&f, &raw, 4);
    return f;
}

// Converts to float bits, mapping magnitudes beyond float range to signed infinity and NaN to a
// quiet NaN instead of narrowing them directly.
int32_t bitsFromFloat(double d) {
    float f;
    if (std::isnan(d))
        f = std::numeric_limits<float>::quiet_NaN();
    else if (d > std::numeric_limits<float>::max())
        f = std::numeric_limits<float>::infinity();
    else if (d < -std::numeric_limits<float>::max())
        f = -std::numeric_limits<float>::infinity();
    else
        f = static_cast<float>(d);
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A double's integer part through 64 bits, clamped rather than overflowing.
int64_t truncTo64(double d) {
    if (std::isnan(d)) return 0;
    constexpr double limit = 9223372036854774784.0; // largest double below 2^63
    if (d >= limit) return std::numeric_limits<int64_t>::max();
    // The negative limit returns min()+1, so the two saturated results mirror each other around
    // zero.
    if (d <= -limit) return std::numeric_limits<int64_t>::min() + 1;
    return static_cast<int64_t>(d);
}

// Codes 0 to 4 are add, subtract, multiply, divide and remainder. Division or remainder by zero,
// and any unknown code, give 0.
double apply(uint8_t op, double a, double b) {
    switch (op) {
    case 0:
        return a + b;
    case 1:
        return a - b;
    case 2:
        return a * b;
    case 3:
        return b == 0 ? 0 : a / b;
    case 4: {
        // Remainder of the integer parts as printed with five decimals.
        const int64_t x = truncTo64(ValueHelpers::roundTo5(a));
        const int64_t y = truncTo64(ValueHelpers::roundTo5(b));
        // Both integer parts are made non-negative first, so the remainder is never negative: -7
        // and 3 give 1.
        const int64_t ax = x < 0 ? -x : x;
        const int64_t ay = y < 0 ? -y : y;
        return ay == 0 ? 0 : static_cast<double>(ax % ay);
    }
    default:
        return 0;
    }
}

// Only the signed format reinterprets. A 32-bit value above 2^31-1 wraps down (4294967295 becomes
// -1), and a 16-bit one keeps its low 16 bits as int16 (65535 becomes -1). Other formats pass
// through unchanged.
double operandValue(double v, uint8_t format, bool is32Bit) {
    if (format != kFormatSigned) return v;
    if (is32Bit) return v > 2147483647.0 ? v - 4294967296.0 : v;
    return static_cast<int16_t>(static_cast<uint16_t>(truncTo64(v) & 0xFFFF));
}

// The pattern picks how up to five operands and four operators are bracketed. For example, pattern
// 2 is x0 o0 (x1 o1 x2) and pattern 3 is (x0 o0 x1) o1 x2. Any other pattern, 0 included, gives 0.
int32_t evaluate(uint8_t pattern, const uint8_t *o, const FormulaOperand *operands, uint8_t format,
                 bool is32Bit) {
    double x[5];
    for (int k = 0; k < 5; ++k)
        x[k] = operandValue(operands[k].value, format, is32Bit);
    double r;
    switch (pattern) {
    case 1:
        r = apply(o[0], x[0], x[1]);
        break;
    case 2:
        r = apply(o[0], x[0], apply(o[1], x[1], x[2]));
        break;
    case 3:
        r = apply(o[1], apply(o[0], x[0], x[1]), x[2]);
        break;
    case 4:
        r = apply(o[0], x[0], apply(o[2], apply(o[1], x[1], x[2]), x[3]));
        break;
    case 5:
        r = apply(o[0], x[0], apply(o[1], x[1], apply(o[2], x[2], x[3])));
        break;
    case 6:
        r = apply(o[2], apply(o[1], apply(o[0], x[0], x[1]), x[2]), apply(o[3], x[3], x[4]));
        break;
    case 7:
        r = apply(o[1], apply(o[0], x[0], x[1]), apply(o[3], apply(o[2], x[2], x[3]), x[4]));
        break;
    case 8:
        r = apply(o[3], apply(o[1], apply(o[0], x[0], x[1]), apply(o[2], x[2], x[3])), x[4]);
        break;
    default:
        return 0;
    }
    // The float format returns the result's float bits. Other formats round half away from zero
    // into 32 bits.
    if (format == kFormatFloat) return bitsFromFloat(r);
    return ValueHelpers::roundToInt32(r);
}

} // namespace

// Prints with five fixed decimals and parses the text back, so 1.234567 becomes 1.23457. If
// printing fails, the value passes through unchanged.
double ValueHelpers::roundTo5(double v) {
    char text[400];
    const auto printed = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 5);
    if (printed.ec != std::errc()) return v;
    double back = 0;
    std::from_chars(text, printed.ptr, back);
    return back;
}

// std::round rounds ties away from zero, and truncTo64 saturates. The uint32 cast keeps only the
// low 32 bits, so 4294967297.0 becomes 1.
int32_t ValueHelpers::roundToInt32(double v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(truncTo64(std::round(v)))));
}

namespace {
// std::to_chars with a precision prints as printf does in the C locale.
QByteArray printC(double v, std::chars_format form, int precision) {
    char text[400];
    const auto printed = std::to_chars(text, text + sizeof text, v, form, precision);
    if (printed.ec != std::errc()) return QByteArray();
    return QByteArray(text, printed.ptr - text);
}
} // namespace

QByteArray ValueHelpers::printFixed(double v, int decimals) {
    return printC(v, std::chars_format::fixed, decimals);
}

QByteArray ValueHelpers::printGeneral(double v, int digits) {
    return printC(v, std::chars_format::general, digits).toUpper();
}

// The integer "%.0f" would print, with ties to even: 2.5 gives 2 and 3.5 gives 4.
int64_t ValueHelpers::printedInt64(double v) {
    if (std::isnan(v)) return 0;
    // Beyond 64 bits the read-back saturates; from 2^53 on a double is whole already.
    if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    // Magnitudes of 2^53 or more have no fraction and, below 2^63, fit int64, so they are cast
    // directly instead of printed.
    if (std::fabs(v) >= 9007199254740992.0) return static_cast<int64_t>(v);
    const QByteArray text = printFixed(v, 0);
    int64_t whole = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), whole);
    return whole;
}

int32_t ValueHelpers::printedInt32(double v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(printedInt64(v))));
}

// The digits are parsed as base 16. For example, 10000 reads as 0x10000, which is above 0x9999, so
// it is refused for 16-bit data.
bool ValueHelpers::printedBcd(double v, bool is32Bit, uint32_t &pattern) {
    QByteArray text = printFixed(v, 0);
    if (text == "-0") text = "0"; // a small negative value prints as minus zero
    bool ok = false;
    const qulonglong hex = text.toULongLong(&ok, 16);
    if (!ok || hex > (is32Bit ? 0x99999999ull : 0x9999ull)) return false;
    pattern = static_cast<uint32_t>(hex);
    return true;
}

// BCD raw values are decoded digit by digit, and unsigned ones as uint32. Any other format is
// signed: with size 0 only the low 16 bits count, so 0xFFFF gives -1.
double ValueHelpers::toDouble(uint8_t format, uint8_t size, int32_t raw) {
    switch (format) {
    case kFormatFloat:
        return floatFromBits(raw);
    case kFormatBcd:
        return bcdToBinary(raw);
    case kFormatUnsigned:
        return static_cast<uint32_t>(raw);
    default:
        return size == 0 ? static_cast<int16_t>(static_cast<uint16_t>(raw)) : raw;
    }
}

// Reads the device into tag.value first, so the caller's tag is updated, then converts that value.
double ValueHelpers::readValue(uint8_t format, uint8_t size, DeviceTag &tag) {
    plcAccess.readDevice(tag);
    return toDouble(format, size, tag.value);
}

int32_t ValueHelpers::bcdToBinary(int32_t value) {
    // The hexadecimal digits read as a decimal number, up to the first one above 9.
    const uint32_t v = static_cast<uint32_t>(value);
    // Leading zero nibbles are skipped from the top. For example, 0x1234 starts at shift 12 and
    // gives 1234, while 0x12A4 stops at A and gives 12.
    int shift = 28;
    while (shift > 0 && ((v >> shift) & 0xF) == 0)
        shift -= 4;
    int32_t result = 0;
    for (; shift >= 0; shift -= 4) {
        const uint32_t digit = (v >> shift) & 0xF;
        if (digit > 9) break;
        result = result * 10 + static_cast<int32_t>(digit);
    }
    return result;
}

// For example, 1234 prints "1234" and packs to 0x1234. A negative value prints as its uint32 form,
// and a ten-digit number keeps only its low eight digit nibbles.
int32_t ValueHelpers::binaryToBcd(int32_t value) {
    // The unsigned decimal digits read as hexadecimal.
    char text[16];
    const auto printed = std::to_chars(text, text + sizeof text, static_cast<uint32_t>(value));
    uint64_t result = 0;
    for (const char *p = text; p < printed.ptr; ++p)
        result = (result << 4) | static_cast<uint64_t>(*p - '0');
    return static_cast<int32_t>(static_cast<uint32_t>(result));
}

int32_t ValueHelpers::applyMask(int32_t value, uint8_t mode, int32_t constant) {
    switch (mode) {
    case 1:
        return value & constant;
    case 2:
        return value | constant;
    case 3:
        return value ^ constant;
    default:
        return value;
    }
}

// The count is taken modulo 32. Mode 1 shifts left with no width limit, mode 2 shifts right, and
// any other mode returns the value unchanged.
uint32_t ValueHelpers::applyShift(uint32_t value, uint8_t mode, uint16_t count, uint8_t is32Bit) {
    const unsigned n = count % 32;
    if (mode == 1) return value << n;
    if (mode != 2) return value;
    uint32_t result = value >> n;
    if (!is32Bit && n > 0) {
        // 16-bit data: the bits shifted in at the top of the word are cleared, nothing else.
        const unsigned low = n >= 16 ? 0 : 16 - n;
        const uint32_t vacated = (0xFFFFu >> low) << low;
        result &= ~vacated;
    }
    return result;
}

int32_t ValueHelpers::evalFormula(const ValueOperationBlock &block) {
    return evaluate(block.pattern(), block.operators, block.operands, block.format(), block.is32Bit());
}

// The macro section keeps its pattern in bits 16 to 19 rather than 20 to 23, so the fields are
// unpacked here instead of through accessors.
int32_t ValueHelpers::evalMacroFormula(const MacroFormulaSection &section) {
    const uint32_t mode = section.modeWord;
    return evaluate((mode >> 16) & 0x0F, section.operators, section.operands, (mode >> 24) & 0x03,
                    (mode >> 26) & 1);
}

// Mask and shift run only when their mode is nonzero, and pattern 0 returns the masked and shifted
// value with no formula. The operand fill writes into the block, so each operand keeps the last
// value filled.
int32_t ValueHelpers::applyPipeline(ValueOperationBlock &block, uint32_t raw) {
    uint32_t v = raw;
    if (block.maskMode())
        v = static_cast<uint32_t>(
            applyMask(static_cast<int32_t>(v), block.maskMode(), static_cast<int32_t>(block.maskConstant)));
    if (block.shiftMode()) v = applyShift(v, block.shiftMode(), block.shiftCount(), block.is32Bit());
    if (block.pattern() == 0) return static_cast<int32_t>(v);
    for (FormulaOperand &op : block.operands) {
        if (op.kind == 1) {
            // Kind 1 takes the masked and shifted value, and kind 3 a fresh device read. Constants
            // keep their stored value.
            op.value = v;
        } else if (op.kind == 3) {
            DeviceTag tag = op.tag;
            plcAccess.readDevice(tag);
            op.value = static_cast<uint32_t>(tag.value);
        }
    }
    return evalFormula(block);
}

// An a of 6666 passes unconditionally. Otherwise a must be below b and not above b + c, and a + 8n
// must stay below b. 64-bit arithmetic keeps both sums from overflowing.
bool ValueHelpers::spanCheck(int32_t a, uint8_t n, int32_t b, int32_t c) {
    if (a == 6666) return true;
    const int64_t a64 = a, b64 = b;
    return a64 < b64 && a64 <= b64 + c && a64 + 8 * int64_t(n) < b64;
}

int ValueHelpers::readWholeFile(const QString &path, QByteArray &buffer, qint64 &size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    size = file.size();
    // On code 2, size has already been set to the file's reported size.
    if (size < 0 || size > kMaxWholeFile) return 2;
    buffer.resize(size);
    if (file.read(buffer.data(), size) != size) return 3;
    return 0;
}

// A null source or a non-positive count gives an empty array instead of a copy.
QByteArray ValueHelpers::copyBlock(const char *source, qsizetype count) {
    if (!source || count <= 0) return {};
    return QByteArray(source, count);
}
