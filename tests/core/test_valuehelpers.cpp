// Value conversion and the mask, shift and formula pipeline.
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/valuehelpers.h"
#include "support/devicerecords.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstdio>

namespace {

// Kind as the pipeline test below uses it: 0 keeps value, 1 takes the masked and shifted current
// value, and 3 reads the tag's device.
struct Operand {
    uint8_t kind = 0;
    double value = 0;
    devrec::Tag tag;
};

// A 316-byte value operation block at its documented offsets.
QByteArray operationBlock(uint32_t modeWord, uint32_t mask, const QByteArray &ops,
                          const QList<Operand> &operands) {
    // Mode word at 0, mask at 4, four operator bytes at 162, then up to five 30-byte operands from
    // 166. The last operand ends at 166 + 5 × 30 = 316.
    BinWriter w(316);
    // leftJustified with truncation makes ops exactly 4 bytes, padding with zeros or cutting
    // extras.
    w.u32(0, modeWord).u32(4, mask).bytes(162, ops.leftJustified(4, '\0', true));
    for (int k = 0; k < operands.size() && k < 5; ++k) {
        const int at = 166 + 30 * k;
        uint64_t bits;
        std::memcpy(&bits, &operands[k].value, 8);
        // Per operand: kind at +0, tag bytes from +1, and the double's bit pattern as 8 bytes at
        // +22.
        w.u8(at, operands[k].kind)
            .bytes(at + 1, devrec::tagBytes(operands[k].tag))
            .i64(at + 22, int64_t(bits));
    }
    return w.data();
}

uint32_t formulaMode(int pattern, int format, bool wide) {
    // Pattern in bits 20-23, result format in bits 24-25 and the 32-bit operand flag in bit 26:
    // pattern 1, format 3 gives 0x03100000.
    return uint32_t(pattern) << 20 | uint32_t(format) << 24 | (wide ? 1u << 26 : 0u);
}

int floatBits(float f) {
    int bits;
    // The float's bits as an int, the form a float-format formula result is compared in.
    std::memcpy(&bits, &f, 4);
    return bits;
}

} // namespace

class ValueHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals();
        createSharedSegments();
    }

    void toDouble_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("expected");
        // Format 0 is signed and size 1 is 32 bits: 0x8000 is -32768 at 16 bits but 32768 at 32
        // bits.
        QTest::newRow("signed 16") << 0 << 0 << 0x8000 << -32768.0;
        QTest::newRow("signed 16 of 0xFFFF") << 0 << 0 << 0xFFFF << -1.0;
        QTest::newRow("signed 32") << 0 << 1 << 0x8000 << 32768.0;
        QTest::newRow("unsigned 32") << 1 << 0 << int(0xFFFFFFFF) << 4294967295.0;
        QTest::newRow("float") << 3 << 0 << 0x3F800000 << 1.0;
        QTest::newRow("bcd") << 2 << 0 << 0x0250 << 250.0;
        // BCD reads nibbles from the top and stops at a non-decimal one: 0x12A4 yields 1, 2, then
        // stops at A, giving 12. 0xF123 stops at once, giving 0.
        QTest::newRow("bcd stops at a letter") << 2 << 0 << 0x12A4 << 12.0;
        QTest::newRow("bcd of a leading letter") << 2 << 0 << int(0xF123) << 0.0;
    }
    void toDouble() {
        QFETCH(int, format);
        QFETCH(int, size);
        QFETCH(int, raw);
        QFETCH(double, expected);
        QCOMPARE(ValueHelpers::toDouble(uint8_t(format), uint8_t(size), raw), expected);
    }

    void bcdBothWays_data() {
        QTest::addColumn<int>("binary");
        QTest::addColumn<int>("bcd");
        QTest::newRow("59") << 59 << 0x59;
        QTest::newRow("1234") << 1234 << 0x1234;
        QTest::newRow("0") << 0 << 0;
        // The eight-digit maximum: 99999999 is all nibbles at 9.
        QTest::newRow("99999999") << 99999999 << int(0x99999999);
    }
    void bcdBothWays() {
        QFETCH(int, binary);
        QFETCH(int, bcd);
        QCOMPARE(ValueHelpers::binaryToBcd(binary), bcd);
        QCOMPARE(ValueHelpers::bcdToBinary(bcd), binary);
    }

    void maskAndShift_data() {
        QTest::addColumn<uint32_t>("value");
        QTest::addColumn<int>("maskMode");
        QTest::addColumn<uint32_t>("constant");
        QTest::addColumn<int>("shiftMode");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<uint32_t>("expected");
        // Mask modes: 1 AND, 2 OR, 3 XOR with the constant, e.g. 0x1234 AND 0x0FF0 = 0x0230; mode
        // 4 leaves the value unchanged.
        QTest::newRow("and") << 0x1234u << 1 << 0x0FF0u << 0 << 0 << false << 0x0230u;
        QTest::newRow("or") << 0x1234u << 2 << 0x0FF0u << 0 << 0 << false << 0x1FF4u;
        QTest::newRow("xor") << 0x1234u << 3 << 0x0FF0u << 0 << 0 << false << 0x1DC4u;
        QTest::newRow("unknown mask mode") << 0x1234u << 4 << 0x0FF0u << 0 << 0 << false << 0x1234u;
        QTest::newRow("16-bit 0x8000 >> 1") << 0x8000u << 0 << 0u << 2 << 1 << false << 0x4000u;
        QTest::newRow("32-bit 0x80000000 >> 1") << 0x80000000u << 0 << 0u << 2 << 1 << true << 0x40000000u;
        // The 32-bit value shifts right by 4 to 0x0FFFF800, then bits 12-15, the vacated top of
        // the low 16-bit half, are cleared: 0x0FFF0800.
        QTest::newRow("16-bit clears only vacated bits")
            << 0xFFFF8000u << 0 << 0u << 2 << 4 << false << 0x0FFF0800u;
        QTest::newRow("16-bit >> 16") << 0xFFFFu << 0 << 0u << 2 << 16 << false << 0u;
        // Mode 1 shifts left, and a count of 33 acts as 33 mod 32 = 1, so 1 becomes 2.
        QTest::newRow("left shift count modulo 32") << 1u << 0 << 0u << 1 << 33 << false << 2u;
        QTest::newRow("unknown shift mode") << 0x8000u << 0 << 0u << 3 << 1 << false << 0x8000u;
        // 0x1234 AND 0xFF00 = 0x1200, then >> 8 gives 0x12.
        QTest::newRow("mask then shift") << 0x1234u << 1 << 0xFF00u << 2 << 8 << false << 0x12u;
    }
    void maskAndShift() {
        QFETCH(uint32_t, value);
        QFETCH(int, maskMode);
        QFETCH(uint32_t, constant);
        QFETCH(int, shiftMode);
        QFETCH(int, count);
        QFETCH(bool, wide);
        QFETCH(uint32_t, expected);
        // Mask mode in bits 0-3, shift mode in bits 4-7, count in bits 8-15 and the 32-bit flag in
        // bit 26.
        const uint32_t mode = uint32_t(maskMode) | uint32_t(shiftMode) << 4 | uint32_t(count & 0xFF) << 8 |
                              (wide ? 1u << 26 : 0u);
        auto block = devrec::as<ValueOperationBlock>(operationBlock(mode, constant, {}, {}));
        QCOMPARE(uint32_t(ValueHelpers::applyPipeline(block, value)), expected);
        // applyShift is checked on its own only when no mask is applied, because otherwise
        // expected includes the mask.
        if (maskMode == 0)
            QCOMPARE(ValueHelpers::applyShift(value, uint8_t(shiftMode), uint16_t(count), wide), expected);
    }

    void formula_data() {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<QByteArray>("ops");
        QTest::addColumn<QList<double>>("x");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("expected");
        using L = QList<double>;
        // Operator codes: 0 add, 1 subtract, 2 multiply, 3 divide, 4 remainder; each pattern fixes
        // the bracketing shown in the row name.
        const QByteArray add("\0", 1), sub("\1", 1), mul("\2", 1), div("\3", 1), mod("\4", 1);
        QTest::newRow("1: x0 + x1") << 1 << add << L{2, 3} << 0 << false << 5;
        QTest::newRow("2: 10 - (4 x 2)") << 2 << sub + mul << L{10, 4, 2} << 0 << false << 2;
        QTest::newRow("3: (10 - 4) x 2") << 3 << sub + mul << L{10, 4, 2} << 0 << false << 12;
        QTest::newRow("4: 100 - ((2 + 3) x 4)")
            << 4 << sub + add + mul << L{100, 2, 3, 4} << 0 << false << 80;
        QTest::newRow("5: 100 - (2 x (3 + 4))")
            << 5 << sub + mul + add << L{100, 2, 3, 4} << 0 << false << 86;
        QTest::newRow("6: ((1 + 2) x 3) - (4 x 5)")
            << 6 << add + mul + sub + mul << L{1, 2, 3, 4, 5} << 0 << false << -11;
        QTest::newRow("7: (10 - 2) x ((3 + 1) / 2)")
            << 7 << sub + mul + add + div << L{10, 2, 3, 1, 2} << 0 << false << 16;
        QTest::newRow("8: ((1 + 2) x (3 + 4)) - 5")
            << 8 << add + mul + add + sub << L{1, 2, 3, 4, 5} << 0 << false << 16;
        QTest::newRow("unknown pattern") << 9 << add << L{2, 3} << 0 << false << 0;
        QTest::newRow("unknown operator") << 1 << QByteArray("\7", 1) << L{2, 3} << 0 << false << 0;
        // Format 0 rounds halves away from zero: 5 / 2 = 2.5 gives 3 and -5 / 2 gives -3.
        QTest::newRow("2.5 rounds to 3") << 1 << div << L{5, 2} << 0 << false << 3;
        QTest::newRow("-2.5 rounds to -3") << 1 << div << L{-5, 2} << 0 << false << -3;
        QTest::newRow("1.49 rounds to 1") << 1 << div << L{149, 100} << 1 << false << 1;
        QTest::newRow("float result keeps its bits") << 1 << div << L{5, 2} << 3 << false << floatBits(2.5f);
        QTest::newRow("divide by zero") << 1 << div << L{5, 0} << 0 << false << 0;
        // Both operands are cut to integers first: 7 % -3 = 1. With 0.4 the divisor becomes 0 and
        // the result is 0.
        QTest::newRow("remainder of integer parts") << 1 << mod << L{7.9, -3.2} << 1 << false << 1;
        QTest::newRow("remainder by zero") << 1 << mod << L{7, 0.4} << 1 << false << 0;
        // Without the wide flag an operand is taken as signed 16 bits: 40000 − 65536 = -25536, and
        // 3.7 becomes 3.
        QTest::newRow("16-bit operand 40000") << 1 << add << L{40000, 0} << 0 << false << -25536;
        QTest::newRow("16-bit operand truncated") << 1 << mul << L{3.7, 1} << 0 << false << 3;
        // With the wide flag 4294967295 is 0xFFFFFFFF as signed 32 bits, i.e. -1.
        QTest::newRow("32-bit operand above 2^31") << 1 << add << L{4294967295.0, 0} << 0 << true << -1;
        QTest::newRow("result beyond 32 bits keeps the low bits")
            << 1 << add << L{3000000000.0, 0} << 1 << false << int(3000000000u);
        // 1e310 is clamped to INT64_MAX rather than overflowing; its low 32 bits are 0xFFFFFFFF,
        // which is -1 as int.
        QTest::newRow("huge result does not overflow")
            << 1 << mul << L{1e300, 1e10} << 1 << false << int(uint32_t(uint64_t(INT64_MAX)));
    }
    void formula() {
        QFETCH(int, pattern);
        QFETCH(QByteArray, ops);
        QFETCH(QList<double>, x);
        QFETCH(int, format);
        QFETCH(bool, wide);
        QFETCH(int, expected);
        QList<Operand> operands;
        for (double v : x)
            operands.append({0, v, {}});
        const auto block = devrec::as<ValueOperationBlock>(
            operationBlock(formulaMode(pattern, format, wide), 0, ops, operands));
        QCOMPARE(ValueHelpers::evalFormula(block), expected);

        // The macro data step's section: pattern in bits 16-19, operators at 8, operands from 12.
        BinWriter m(162);
        // The same formula packed in the macro layout must give the same result; operand kinds
        // stay 0, so every operand is a constant.
        m.u32(0, uint32_t(pattern) << 16 | uint32_t(format) << 24 | (wide ? 1u << 26 : 0u));
        m.bytes(8, ops.leftJustified(4, '\0', true));
        for (int k = 0; k < x.size(); ++k) {
            uint64_t bits;
            std::memcpy(&bits, &x[k], 8);
            m.i64(12 + 30 * k + 22, int64_t(bits));
        }
        QCOMPARE(ValueHelpers::evalMacroFormula(devrec::as<MacroFormulaSection>(m.data())), expected);
    }

    // Every value the panel prints with no decimals and reads back goes through one helper,
    // whose text is C's printf on this platform: ties go to the even neighbour.
    void printedAsPrintfPrints_data() {
        // The expected integer is the printed "%.0f" text as a 32-bit value: 2.5 prints 2, -0.5
        // prints -0 giving 0, and 1e10 = 2 × 4294967296 + 0x540BE400 leaves 0x540BE400.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("integer");
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("-0.5") << -0.5 << 0;
        QTest::newRow("3.5") << 3.5 << 4;
        QTest::newRow("1e10 keeps its low 32 bits") << 1e10 << int(0x540BE400);
        // 2^52 − 0.5 ties to the even 2^52, whose low 32 bits are 0.
        QTest::newRow("2^52 - 0.5 ties to 2^52") << 4503599627370495.5 << 0;
        QTest::newRow("-1 wraps") << -1.0 << -1;
        QTest::newRow("1e300 saturates") << 1e300 << -1;
        QTest::newRow("-1e300 saturates") << -1e300 << 0;
        QTest::newRow("NaN") << qQNaN() << 0;
    }
    void printedAsPrintfPrints() {
        QFETCH(double, value);
        QFETCH(int, integer);
        QCOMPARE(ValueHelpers::printedInt32(value), integer);
        char text[512];
        for (int decimals : {0, 2, 6}) {
            // printFixed must match snprintf's text exactly at 0, 2 and 6 decimals, and
            // printGeneral must match "%.10G".
            std::snprintf(text, sizeof text, "%.*f", decimals, value);
            QCOMPARE(ValueHelpers::printFixed(value, decimals), QByteArray(text));
        }
        std::snprintf(text, sizeof text, "%.10G", value);
        QCOMPARE(ValueHelpers::printGeneral(value, 10), QByteArray(text));
        // 1.125 is exact in binary, so it is a true tie and goes to the even 1.12.
        QCOMPARE(ValueHelpers::printFixed(1.125, 2), QByteArray("1.12"));
    }

    // A BCD constant is its "%.0f" digits read as hexadecimal, refused past the target's digits.
    void printedBcd_data() {
        // A 16-bit target takes four digits and a 32-bit target eight.
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("is32");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<uint32_t>("pattern");
        QTest::newRow("12") << 12.0 << false << true << 0x12u;
        QTest::newRow("2.5 prints 2") << 2.5 << false << true << 0x2u;
        // 9999.5 prints "10000", five digits, refused at 16 bits but 0x10000 at 32 bits.
        QTest::newRow("9999.5 prints 10000") << 9999.5 << false << false << 0u;
        QTest::newRow("9999.5 on 32 bits") << 9999.5 << true << true << 0x10000u;
        QTest::newRow("negative") << -2.0 << true << false << 0u;
        // "-0" is accepted as 0, while -2 is refused.
        QTest::newRow("-0.4 prints -0") << -0.4 << false << true << 0u;
        QTest::newRow("1e10 is eleven digits") << 1e10 << true << false << 0u;
        // 4294967308 is ten digits and refused, not wrapped to its low 32 bits, which would give
        // 12.
        QTest::newRow("2^32 + 12 is not 12") << 4294967308.0 << true << false << 0u;
    }
    void printedBcd() {
        QFETCH(double, value);
        QFETCH(bool, is32);
        QFETCH(bool, fits);
        QFETCH(uint32_t, pattern);
        uint32_t got = 0;
        QCOMPARE(ValueHelpers::printedBcd(value, is32, got), fits);
        QCOMPARE(got, pattern);
    }

    void pipelineFillsCurrentValueAndDeviceOperands() {
        // (raw AND 0xFF00) >> 8, then current x HD5.
        devrec::Tag hd5 = devrec::internal("HD", 5, devrec::flags(2));
        DeviceTag tag = devrec::as<DeviceTag>(devrec::tagBytes(hd5));
        tag.value = 3;
        plcAccess.storeDevice(tag);
        // AND mask, right shift by 8, then formula pattern 1: 0x1234 AND 0xFF00 = 0x1200, >> 8 =
        // 0x12 = 18, × 3 from HD5 = 54.
        const uint32_t mode = 1u | 2u << 4 | 8u << 8 | formulaMode(1, 0, false);
        // Both stored 999s are ignored: kind 1 takes the shifted value and kind 3 reads HD5.
        auto block = devrec::as<ValueOperationBlock>(
            operationBlock(mode, 0xFF00, QByteArray("\2", 1), {{1, 999, {}}, {3, 999, hd5}}));
        QCOMPARE(ValueHelpers::applyPipeline(block, 0x1234), 0x12 * 3);
        // A constant operand keeps its stored value.
        block = devrec::as<ValueOperationBlock>(
            operationBlock(mode, 0xFF00, QByteArray("\0", 1), {{1, 0, {}}, {0, 100, hd5}}));
        // Kind 0 keeps 100 even with a tag present: 18 + 100 = 118.
        QCOMPARE(ValueHelpers::applyPipeline(block, 0x1234), 0x12 + 100);
    }

    void spanCheck_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<bool>("expected");
        // Value 6666 passes whatever the other arguments are.
        QTest::newRow("6666 always") << 6666 << 200 << 0 << -100000 << true;
        QTest::newRow("inside") << 10 << 1 << 20 << 5 << true;
        // 10 + 8 × 1 = 18 stays below 20, but 10 + 8 × 2 = 26 reaches it; the next row fails
        // because 10 is above 20 − 15 = 5.
        QTest::newRow("a + 8n reaches b") << 10 << 2 << 20 << 5 << false;
        QTest::newRow("a above b") << 30 << 0 << 20 << 5 << false;
        QTest::newRow("a above b + c") << 10 << 0 << 20 << -15 << false;
        // INT_MAX + INT_MAX would overflow int, yet the check must still say true.
        QTest::newRow("no overflow") << INT_MIN << 0 << INT_MAX << INT_MAX << true;
    }
    void spanCheck() {
        QFETCH(int, a);
        QFETCH(int, n);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(bool, expected);
        QCOMPARE(ValueHelpers::spanCheck(a, uint8_t(n), b, c), expected);
    }

    void readWholeFile() {
        TempCwd cwd;
        QVERIFY(cwd.write("macro.bin", QByteArray("\x01\x02\x00\x03", 4)));
        QByteArray buffer;
        qint64 size = -1;
        // Returns 0 and the byte count on success, keeping the embedded zero byte. A missing file
        // returns 1.
        QCOMPARE(ValueHelpers::readWholeFile("macro.bin", buffer, size), 0);
        QCOMPARE(size, qint64(4));
        QCOMPARE(buffer, QByteArray("\x01\x02\x00\x03", 4));
        QCOMPARE(ValueHelpers::readWholeFile("missing.bin", buffer, size), 1);
        // copyBlock returns the first 2 bytes of the buffer.
        QCOMPARE(ValueHelpers::copyBlock(buffer.constData(), 2), QByteArray("\x01\x02", 2));
    }
};

QTEST_GUILESS_MAIN(ValueHelpersTest)
#include "test_valuehelpers.moc"
