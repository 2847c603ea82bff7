// The keypad window's placement on the panel and the value and range labels' texts.
#include "core/conditions.h"
#include "core/globals.h"
#include "core/segments.h"
#include "parts/operating/hmi_keypad.h"
#include "parts/operating/hmi_rangedisplay.h"
#include "parts/operating/hmi_valuedisplay.h"
#include "parts/operating/inputinfo.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstring>

class KeypadWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Every test starts from freshly reset core globals with the shared segments created again,
    // and cleanup resets once more, so no device value or segment from one test is seen by the
    // next.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    void placement_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QSize>("keypad");
        // The rows pass the requested point (-5, 40) to placement; a row that expects (-1, -1)
        // checks that the output point was left untouched.
        QTest::addColumn<QPoint>("expected"); // (-1, -1): not moved
        // For the centre code the x is (800 - 200) / 2 = 300. Mode 0, and code 0 of mode 1, both
        // return the requested point (-5, 40) unchanged. Mode 3, and code 9 of mode 1, move
        // nothing.
        QTest::newRow("centre") << 1 << 4 << QSize(800, 600) << QSize(200, 150) << QPoint(300, 211);
        QTest::newRow("bottom right") << 1 << 8 << QSize(320, 240) << QSize(100, 80) << QPoint(212, 128);
        QTest::newRow("at x, y") << 0 << 7 << QSize(800, 600) << QSize(200, 150) << QPoint(-5, 40);
        QTest::newRow("code 0 of mode 1") << 1 << 0 << QSize(800, 600) << QSize(200, 150) << QPoint(-5, 40);
        QTest::newRow("no move") << 3 << 4 << QSize(800, 600) << QSize(200, 150) << QPoint(-1, -1);
        QTest::newRow("unknown code") << 1 << 9 << QSize(800, 600) << QSize(200, 150) << QPoint(-1, -1);
    }
    void placement() {
        QFETCH(int, mode);
        QFETCH(int, code);
        QFETCH(QSize, panel);
        QFETCH(QSize, keypad);
        QFETCH(QPoint, expected);
        // Starting at (-1, -1) is what lets the "no move" and "unknown code" rows tell a skipped
        // write from a written point.
        QPoint at(-1, -1);
        // placement is static: it takes mode, code, the requested x and y, the panel size and the
        // keypad size, and reports the result only through `at`.
        HMI_Keypad::placement(uint8_t(mode), uint8_t(code), -5, 40, panel.width(), panel.height(),
                              keypad.width(), keypad.height(), at);
        QCOMPARE(at, expected);
    }

    void valueText_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Format 0 with mode 1 shows the typed hex in upper case, mode 0 shows it as decimal (ff
        // is 255), and mode 2 shows it exactly as typed.
        QTest::newRow("hex as hex") << 0 << 0 << 1 << "ff"
                                    << "FF";
        QTest::newRow("hex as decimal") << 0 << 0 << 0 << "ff"
                                        << "255";
        QTest::newRow("hex as typed") << 0 << 0 << 2 << "ff"
                                      << "ff";
        // For format 1, an empty text and a lone minus sign both show as 0.
        QTest::newRow("empty decimal") << 1 << 0 << 0 << ""
                                       << "0";
        QTest::newRow("lone minus") << 1 << 0 << 0 << "-"
                                    << "0";
        // Format 4 with two decimals pads "12." to "12.00". With zero decimals the trailing point
        // stays as it was typed.
        QTest::newRow("point kept") << 4 << 2 << 0 << "12."
                                    << "12.00";
        QTest::newRow("point shown") << 4 << 0 << 0 << "12."
                                     << "12.";
        QTest::newRow("no point") << 4 << 0 << 0 << "12"
                                  << "12";
        QTest::newRow("text") << 5 << 0 << 1 << "abc"
                              << "abc";
        // Display mode 7 gives an empty text whatever was typed.
        QTest::newRow("mode 7") << 1 << 0 << 7 << "12"
                                << "";
        // Binary "101" shows as 5 and octal "17" as 15.
        QTest::newRow("binary") << 3 << 0 << 0 << "101"
                                << "5";
        QTest::newRow("octal") << 2 << 0 << 0 << "17"
                               << "15";
    }
    void valueText() {
        QFETCH(int, format);
        QFETCH(int, decimals);
        QFETCH(int, mode);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(HMI_ValueDisplay::valueText(uint8_t(format), uint8_t(decimals), uint8_t(mode), typed),
                 shown);
    }

    void rangeText_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("dataFormat");
        QTest::addColumn<int>("lowerCode");
        QTest::addColumn<int>("upperCode");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QString>("text");
        // Code 2 includes a bound in the text, and upper code 0 drops the "<= 100" part. Lower
        // code 0 keeps the lower number but drops its operator, which leaves two spaces before $W.
        QTest::newRow("both") << 0 << 1 << 0 << 2 << 2 << 0.0 << 100.0 << "0 <= $W <= 100";
        QTest::newRow("lower only") << 0 << 1 << 0 << 2 << 0 << 0.0 << 100.0 << "0 <= $W";
        QTest::newRow("lower code 0") << 0 << 1 << 0 << 0 << 2 << 0.0 << 100.0 << "0  $W <= 100";
        // A large bound prints with six significant digits: 1234567 becomes 1.23457e+06.
        QTest::newRow("general") << 0 << 1 << 0 << 2 << 2 << 0.0 << 1234567.0 << "0 <= $W <= 1.23457e+06";
        QTest::newRow("hex") << 1 << 1 << 0 << 2 << 2 << 0.0 << 255.0 << "0 <= $W <= ff";
        // With format 4 and two decimals, 10000 shows as 100. With data format 3 in the tag, the
        // same bound shows unscaled as 10000.
        QTest::newRow("scaled") << 0 << 4 << 0 << 2 << 2 << 0.0 << 10000.0 << "0 <= $W <= 100";
        QTest::newRow("float unscaled") << 0 << 4 << 3 << 2 << 2 << 0.0 << 10000.0 << "0 <= $W <= 10000";
    }
    void rangeText() {
        QFETCH(int, mode);
        QFETCH(int, format);
        QFETCH(int, dataFormat);
        QFETCH(int, lowerCode);
        QFETCH(int, upperCode);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(QString, text);
        // All 103 payload bytes are zero except byte 70, which carries the row's mode.
        QByteArray payload(103, '\0');
        payload[70] = char(mode);
        HMI_RangeDisplay label(nullptr, payload.constData());
        devrec::Limit l;
        // The tag carries the row's data format, which is what separates the "scaled" row from the
        // "float unscaled" row.
        l.tag = partdev::hd(100, dataFormat, 2, dataFormat == 3 ? 2 : 0);
        l.firstCode = uint8_t(lowerCode);
        l.secondCode = uint8_t(upperCode);
        l.lowerConstant = lower;
        l.upperConstant = upper;
        const QByteArray block = devrec::limitBytes(l);
        // InputInfo is zero-initialised, so only the display format and the two decimals differ
        // from zero. It reaches showRange as raw bytes beside the serialised limit block.
        InputInfo info{};
        info.displayFormat = uint8_t(format);
        info.decimals = 2;
        label.showRange(reinterpret_cast<const uint8_t *>(block.constData()),
                        reinterpret_cast<const uint8_t *>(&info));
        QCOMPARE(label.text(), text);
    }
};

QTEST_MAIN(KeypadWindowTest)
#include "test_keypadwindow.moc"
