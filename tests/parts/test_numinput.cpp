// The numeric input's display side and its commit: parse by format, range check, unscale,
// reverse formula, shift and mask, and the device write or the range warning.
#include "core/globals.h"
#include "core/segments.h"
#include "parts/operating/hmi_numinput.h"
#include "screen/hmi_messagebox.h"
#include "support/inputrecords.h"
#include "support/partdevices.h"
#include "support/pixelprobe.h"
#include "support/testenv.h"

#include <QtTest>
#include <memory>
#include <utility>

namespace {
// Sentinel for the "written" column; commit() compares against it by text and then expects the
// device to keep the value it was seeded with.
const char *kNoWrite = "unchanged";
}

// Each commit row builds a one-device numeric input record, seeds the device, commits a typed
// buffer and checks both the device value and whether a range warning appeared.
class NumInputTest : public QObject {
    Q_OBJECT
private slots:
    // The message box is created once and lives across all tests, so its text is cleared here;
    // otherwise a warning from an earlier row would make commit() see warned as true.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        if (!globalMessageBox) globalMessageBox = new HMI_MessageBox();
        globalMessageBox->setText(QString(), false);
    }
    // Globals are reset after each test as well, so device values and settings from one row do not
    // carry into the next.
    void cleanup() { resetCoreGlobals(4242); }
    // Deletes the one message box that init() created for the whole run.
    void cleanupTestCase() { delete globalMessageBox.data(); }

    // Each row describes the record (display format, decimals, device data format and size,
    // limits, operation word, mask), the device's starting value, the typed text and the expected
    // outcome.
    void commit_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("dataFormat");
        QTest::addColumn<int>("words");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<uint>("operation");
        QTest::addColumn<uint>("mask");
        QTest::addColumn<int>("device");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("written"); // a number, or "unchanged"
        QTest::addColumn<bool>("warned");

        // Operation word with 1 in bits 4 to 7 and 4 in bits 8 to 11. In "shift undone" the entry
        // "123" is read as hex 0x123 and written shifted left by 4, giving 0x1230 = 4656.
        const uint shift14 = (1u << 4) | (4u << 8);
        // With two decimals the entry is scaled up: 5.5 × 100 = 550. The limits apply to that
        // stored integer, so 999 allows entries up to 9.99 and "15" (1500) is refused.
        QTest::newRow("point, scaled")
            << 4 << 2 << 0 << 0 << -999.0 << 999.0 << 0u << 0u << -123 << QByteArray("5.5") << "550" << false;
        QTest::newRow("point, out of range") << 4 << 2 << 0 << 0 << -999.0 << 999.0 << 0u << 0u << -123
                                             << QByteArray("15") << kNoWrite << true;
        // "FFFF" in hex on a signed one-word device counts as -1 for the range check, which lies
        // in -10..10, so the raw 65535 is written.
        QTest::newRow("hex on a signed word is checked as -1")
            << 0 << 0 << 0 << 0 << -10.0 << 10.0 << 0u << 0u << 0 << QByteArray("FFFF") << "65535" << false;
        // Only '1' sets a bit: "1012" becomes binary 1010 = 10.
        QTest::newRow("binary: other characters are 0 bits")
            << 3 << 0 << 0 << 0 << 0.0 << 100.0 << 0u << 0u << 0 << QByteArray("1012") << "10" << false;
        // This row and the next show the rounding cutoff: one millionth beyond the limit is
        // accepted and written as 100, one hundred-thousandth is refused and the device keeps 7.
        QTest::newRow("100.000001 rounds into the limit") << 4 << 0 << 0 << 0 << 0.0 << 100.0 << 0u << 0u << 0
                                                          << QByteArray("100.000001") << "100" << false;
        QTest::newRow("100.00001 is out of range") << 4 << 0 << 0 << 0 << 0.0 << 100.0 << 0u << 0u << 7
                                                   << QByteArray("100.00001") << kNoWrite << true;
        // AND mask 0xFF on device 0x1234 with entry 0x56: the low byte comes from the entry and
        // the high byte from the device, giving 0x1256 = 4694.
        QTest::newRow("reverse AND mask merges the device's bits")
            << 0 << 0 << 1 << 0 << 0.0 << 65535.0 << 1u << 0xFFu << 0x1234 << QByteArray("56") << "4694"
            << false;
        // OR mask 0xF0: the device's masked bits (0x1234 & 0xF0 = 0x30) are joined with the entry
        // 5, giving 0x35 = 53. The device's other bits are dropped.
        QTest::newRow("reverse OR mask keeps the device's masked bits")
            << 0 << 0 << 1 << 0 << 0.0 << 65535.0 << 2u << 0xF0u << 0x1234 << QByteArray("5") << "53"
            << false;
        // XOR mask: the entry is XORed with the mask alone, 0x12 ^ 0xFF = 0xED = 237, whatever the
        // device held.
        QTest::newRow("reverse XOR mask") << 0 << 0 << 1 << 0 << 0.0 << 65535.0 << 3u << 0xFFu << 0x1234
                                          << QByteArray("12") << "237" << false;
        QTest::newRow("shift undone") << 0 << 0 << 1 << 0 << 0.0 << 65535.0 << shift14 << 0u << 0x1230
                                      << QByteArray("123") << "4656" << false;
        // The reverse shift takes the device's size: a 32-bit word keeps its high bits whatever
        // its data format, a 16-bit word has the bits that enter at its top cleared.
        const uint shiftRight4 = (2u << 4) | (4u << 8);
        // Both words hold a 4 in bits 8 to 11 and differ only in the code in bits 4 to 7.
        const uint shiftLeft4 = (1u << 4) | (4u << 8);
        // 0x123450 shifted right by 4 is 0x12345.
        QTest::newRow("right shift, signed 32-bit")
            << 0 << 0 << 0 << 2 << -2147483648.0 << 2147483647.0 << shiftRight4 << 0u << 0
            << QByteArray("123450") << QString::number(0x12345) << false;
        // 0x80000010 shifted right by 4 gives 0x08000001.
        QTest::newRow("right shift, unsigned 32-bit")
            << 0 << 0 << 1 << 2 << 0.0 << 4294967295.0 << shiftRight4 << 0u << 0 << QByteArray("80000010")
            << QString::number(0x08000001) << false;
        // 0xFFF0 on a signed one-word device becomes 0x0FFF: no sign bits enter at the top.
        QTest::newRow("right shift, signed 16-bit clears the top")
            << 0 << 0 << 0 << 0 << -32768.0 << 32767.0 << shiftRight4 << 0u << 0 << QByteArray("FFF0")
            << QString::number(0x0FFF) << false;
        QTest::newRow("right shift, unsigned 16-bit")
            << 0 << 0 << 1 << 0 << 0.0 << 65535.0 << shiftRight4 << 0u << 0 << QByteArray("8010")
            << QString::number(0x0801) << false;
        // A left shift on commit: 0x1234567 becomes 0x12345670.
        QTest::newRow("left shift, signed 32-bit")
            << 0 << 0 << 0 << 2 << -2147483648.0 << 2147483647.0 << shiftLeft4 << 0u << 0
            << QByteArray("1234567") << QString::number(0x12345670) << false;
        // For the float data format the typed 5.5 is stored unscaled, as its IEEE 754
        // single-precision bit pattern 0x40B00000, despite the two decimals.
        QTest::newRow("float bit pattern") << 4 << 2 << 3 << 2 << -999.0 << 999.0 << 0u << 0u << 0
                                           << QByteArray("5.5") << QString::number(0x40B00000) << false;
        // A decimal entry on a BCD device puts each digit in its own nibble: 1234 becomes 0x1234.
        QTest::newRow("BCD converted once") << 1 << 0 << 2 << 0 << 0.0 << 9999.0 << 0u << 0u << 0
                                            << QByteArray("1234") << QString::number(0x1234) << false;
        // The entry is written as the integer "%.0f" prints: ties go to the even neighbour.
        const std::pair<const char *, const char *> halves[] = {{"0.5", "0"}, {"1.5", "2"}, {"2.5", "2"}, {"-2.5", "-2"}};
        // Each half is written on a signed two-word device with limits wide enough that only
        // rounding decides the result, e.g. 2.5 prints as 2 and 1.5 as 2.
        for (const auto &[text, whole] : halves)
            QTest::newRow(qPrintable(QStringLiteral("%.0f ") + text))
                << 4 << 0 << 0 << 2 << -1e11 << 1e11 << 0u << 0u << 7 << QByteArray(text) << whole << false;
        // 10^10 is 0x2540BE400. On an unsigned two-word device only the low 32 bits, 0x540BE400,
        // remain.
        QTest::newRow("%.0f 1e10") << 4 << 0 << 1 << 2 << 0.0 << 1e11 << 0u << 0u << 7
                                   << QByteArray("10000000000") << QString::number(0x540BE400) << false;
        // On the BCD path 2.5 is cut to 2 rather than rounded.
        QTest::newRow("%.0f BCD 2.5 is truncated first") << 4 << 0 << 2 << 0 << 0.0 << 9999.0 << 0u << 0u << 7
                                                         << QByteArray("2.5") << "2" << false;
        // An empty buffer is treated as no entry: no write and no warning. A lone sign or point,
        // by contrast, is refused with a warning.
        QTest::newRow("empty buffer writes nothing")
            << 1 << 0 << 0 << 0 << -100.0 << 100.0 << 0u << 0u << 9 << QByteArray() << kNoWrite << false;
        QTest::newRow("a lone minus is no number")
            << 1 << 0 << 0 << 0 << -100.0 << 100.0 << 0u << 0u << 9 << QByteArray("-") << kNoWrite << true;
        QTest::newRow("a lone point is no number")
            << 4 << 2 << 0 << 0 << -999.0 << 999.0 << 0u << 0u << 9 << QByteArray(".") << kNoWrite << true;
    }

    void commit() {
        QFETCH(int, format);
        QFETCH(int, decimals);
        QFETCH(int, dataFormat);
        QFETCH(int, words);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(uint, operation);
        QFETCH(uint, mask);
        QFETCH(int, device);
        QFETCH(QByteArray, typed);
        QFETCH(QString, written);
        QFETCH(bool, warned);

        // The record's limit block refers to the same tag as the device, so the write lands where
        // partdev::get reads back.
        const devrec::Tag tag = partdev::hd(100, dataFormat, 2, words);
        inputrec::NumInput in;
        in.options = uint16_t(format);
        // Ten digits is enough to accept every row's entry, including the eleven-character
        // "100.000001" and the ten-digit 10^10.
        in.digits = 10;
        in.decimals = uint8_t(decimals);
        in.limit.tag = tag;
        in.limit.firstCode = 2;
        in.limit.secondCode = 2;
        in.limit.lowerConstant = lower;
        in.limit.upperConstant = upper;
        in.operationMode = operation;
        in.maskConstant = mask;
        const QByteArray payload = in.payload();
        // The input is built from the raw record bytes. The device is seeded only afterwards, so
        // commitEdit sees the seeded value when it merges masked bits.
        HMI_NumInput input(nullptr, payload.constData());
        partdev::put(tag, device);

        input.commitEdit(typed.constData());
        // Rows that expect no write compare against the seeded value; the others compare against
        // their number, which is parsed through long long so values such as 10^10's low word fit.
        const int32_t expected = written == QLatin1String(kNoWrite) ? device : int32_t(written.toLongLong());
        // A one-word device reads back as its unsigned 16 bits.
        QCOMPARE(partdev::get(tag), words == 2 ? expected : expected & 0xFFFF);
        // A warning counts as shown exactly when the shared message box has text, which relies on
        // init() having cleared it.
        QCOMPARE(!globalMessageBox->text().isEmpty(), warned);
    }

    void borderZeroDrawsOnePixelFrame() {
        inputrec::NumInput in;
        in.x = 0;
        in.y = 0;
        QByteArray payload = in.payload();
        payload[67] = 0; // solid line
        payload[68] = 0; // border width 0
        QWidget page;
        makeWhitePage(page, 200, 100);
        auto *input = new HMI_NumInput(&page, payload.constData());
        input->move(10, 10);
        page.show();
        const QImage image = pageImage(page);
        const QColor black(Qt::black);
        // The frame line is one pixel on the input's left and top edges, and nothing inside it.
        QVERIFY(near(image.pixelColor(10, 30), black, 40));
        QVERIFY(near(image.pixelColor(70, 10), black, 40));
        QVERIFY(near(image.pixelColor(12, 30), QColor(Qt::white), 40));
        QVERIFY(near(image.pixelColor(70, 12), QColor(Qt::white), 40));
    }

    void warningTextAndDisplay() {
        const devrec::Tag tag = partdev::hd(100);
        inputrec::NumInput in;
        in.options = 4;
        in.digits = 5;
        in.decimals = 2;
        in.limit.tag = tag;
        in.limit.firstCode = 2;
        in.limit.secondCode = 2;
        in.limit.lowerConstant = -999;
        in.limit.upperConstant = 999;
        const QByteArray payload = in.payload();
        HMI_NumInput input(nullptr, payload.constData());
        partdev::put(tag, -123);
        // The refresh reads -123 from the device and shows it with the two record decimals as
        // -1.23.
        input.refresh();
        QCOMPARE(input.text(), QStringLiteral("-1.23"));
        // With five digits the format block admits six characters.
        QCOMPARE(int(input.formatBlock().maxChars), 6);
        input.commitEdit("15");
        // The warning shows the stored limits scaled down by the decimals: -999 and 999 appear as
        // -9.99 and 9.99.
        QCOMPARE(globalMessageBox->text(), QStringLiteral("Input Range: -9.99 \n~ 9.99 Out Of Range!"));
        // A refused commit leaves the field empty until the next refresh puts the device value
        // back.
        QCOMPARE(input.text(), QString());
        input.refresh();
        QCOMPARE(input.text(), QStringLiteral("-1.23"));
        // While an entry is being typed the refresh leaves the text alone.
        input.setEditing(true);
        input.setInputText(QStringLiteral("7"));
        input.refresh();
        QCOMPARE(input.text(), QStringLiteral("7"));
        // Cancel writes nothing.
        input.cancelEdit();
        // The device still holds -123, read back as its unsigned 16 bits.
        QCOMPARE(partdev::get(tag), -123 & 0xFFFF);
    }

    void shiftedDisplayAndWholeLimitsText() {
        const devrec::Tag tag = partdev::hd(100, 1);
        inputrec::NumInput in;
        in.options = 0;
        in.limit.tag = tag;
        in.limit.firstCode = 2;
        in.limit.secondCode = 2;
        in.limit.upperConstant = 4000;
        // Bits 4 to 7 hold 1 and bits 8 to 11 hold 4. On display 0x1230 comes out as hex "123".
        in.operationMode = (1u << 4) | (4u << 8);
        const QByteArray payload = in.payload();
        HMI_NumInput input(nullptr, payload.constData());
        partdev::put(tag, 0x1230);
        input.refresh();
        QCOMPARE(input.text(), QStringLiteral("123"));
        // The limits are whole numbers here, so the warning prints them without a point. The lower
        // limit is left at the record default, which the message shows as 0.
        input.commitEdit("FFFF");
        QCOMPARE(globalMessageBox->text(), QStringLiteral("Input Range: 0 \n~ 4000 Out Of Range!"));
    }

    void inputIdNeedsItsOption() {
        inputrec::NumInput in;
        in.inputId = 7;
        QByteArray payload = in.payload();
        // inputId is left at 0 unless option bit 0x80 is set, even when the record carries an id.
        QCOMPARE(HMI_NumInput(nullptr, payload.constData()).property("inputId").toInt(), 0);
        in.options |= 0x80;
        payload = in.payload();
        QCOMPARE(HMI_NumInput(nullptr, payload.constData()).property("inputId").toInt(), 7);
    }
};

QTEST_MAIN(NumInputTest)
#include "test_numinput.moc"
