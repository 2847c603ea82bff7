// Keypad windows: the default keypads read at project load, the keypad each input gets and
// its security check, user keypads from the keypad table, and the parts a keypad window holds.
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/pagetables.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "screen/hmi_userpage.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/devicerecords.h"
#include "support/screenfixture.h"

#include <QFile>
#include <QtTest>

using namespace screenfile;

namespace {
// The order is the index into screenLoader.defaultKeypads and also sets each file's width in
// writeDefaults.
const QStringList kDefaultNames{"ascii.pad", "number.pad", "number2.pad", "number8.pad", "number16.pad"};

// Each default keypad is 100 + 10 x its place wide, so the window's width tells which one
// was loaded; level 3 on "number.pad", 9 on "number16.pad", 1 elsewhere.
bool writeDefaults(const QString &missing = {}) {
    // Widths come out as 100, 110, 120, 130 and 140 for the five files in order, so a window's
    // width names the file it came from.
    for (int i = 0; i < kDefaultNames.size(); ++i) {
        // Skipping one file lets the tests check how the loader handles a single missing default.
        if (kDefaultNames[i] == missing) continue;
        const uint8_t level = i == 1 ? 3 : i == 4 ? 9 : 1;
        if (!ScreenFileWriter()
                 .size(uint16_t(100 + 10 * i), 60)
                 .securityLevel(level)
                 .writeTo(projectFolder + kDefaultNames[i]))
            return false;
    }
    return true;
}

// Keypad table: number 7 at index 1, number 9 at index 2, number 11 at index 3 (no file).
bool start(ScreenFixture &f, const QString &missing = {}) {
    // Clears keypad control set by an earlier test in the same process, since the device test rows
    // turn it on.
    resetScreenControl();
    // Keypad numbers map to imageN.pad by their index: 7 reads image1.pad (level 2), 9 reads
    // image2.pad (level 4), and 11 would read image3.pad, which is never written.
    f.project.page({1, 1, 0, 0, 0, 0}).keypad(7, 1).keypad(9, 2).keypad(11, 3);
    f.writePage(1, ScreenFileWriter().size(800, 600));
    ScreenFileWriter().size(201, 61).securityLevel(2).writeTo(projectFolder + "image1.pad");
    ScreenFileWriter().size(222, 62).securityLevel(4).writeTo(projectFolder + "image2.pad");
    if (!writeDefaults(missing) || !f.load()) return false;
    // The defaults are read after the project loads and before any page is shown.
    if (!screenLoader.loadDefaultKeypads()) return false;
    return screenLoader.changeScreen(1, 0);
}
} // namespace

class KeypadWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void defaultNumberKeypadByFormat_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("width");
        // Format 0 asks for number16.pad, 140 wide; formats 1 and 4 both fall back to number.pad,
        // 110 wide.
        QTest::newRow("0 hexadecimal: number16") << 0 << 140;
        QTest::newRow("1 signed decimal: number") << 1 << 110;
        QTest::newRow("2 octal: number8") << 2 << 130;
        QTest::newRow("3 binary: number2") << 3 << 120;
        QTest::newRow("4 with point: number") << 4 << 110;
    }
    void defaultNumberKeypadByFormat() {
        QFETCH(int, format);
        QFETCH(int, width);
        ScreenFixture f;
        QVERIFY(start(f));
        screenLoader.setKeypadNumberFormat(uint16_t(format));
        QWidget keypad;
        QVERIFY(screenLoader.loadKeypad(&keypad, "number.pad"));
        QCOMPARE(keypad.size(), QSize(width, 60));
        QWidget ascii;
        QVERIFY(screenLoader.loadKeypad(&ascii, "ascii.pad"));
        // The ASCII keypad does not depend on the number format and stays 100 wide.
        QCOMPARE(ascii.width(), 100);
    }

    void missingDefaultKeypads_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("emptyFrom"); // first block left empty
        // A missing ascii.pad leaves only block 0 empty and loading still succeeds; a missing
        // number keypad makes the load fail and stop there.
        QTest::newRow("ascii.pad") << "ascii.pad" << true << 0;
        QTest::newRow("number.pad") << "number.pad" << false << 1;
        QTest::newRow("number8.pad") << "number8.pad" << false << 3;
        QTest::newRow("number16.pad") << "number16.pad" << false << 4;
    }
    void missingDefaultKeypads() {
        QFETCH(QString, missing);
        QFETCH(bool, loads);
        QFETCH(int, emptyFrom);
        ScreenFixture f;
        QVERIFY(writeDefaults(missing));
        QCOMPARE(screenLoader.loadDefaultKeypads(), loads);
        QVERIFY(screenLoader.defaultKeypads[std::size_t(emptyFrom)].isEmpty());
        for (int i = 0; i < emptyFrom; ++i)
            QVERIFY(!screenLoader.defaultKeypads[std::size_t(i)].isEmpty());
        if (!loads) {
            // Reading stops at the first missing number keypad, so every later block stays empty
            // even when its file exists.
            for (int i = emptyFrom; i < 5; ++i) // the ones after it are not read
                QVERIFY(screenLoader.defaultKeypads[std::size_t(i)].isEmpty());
            return;
        }
        // The ASCII keypad is refused rather than read from an empty block.
        QVERIFY(!screenLoader.checkKeypadSecurity("ascii_keypad", 0));
        QWidget keypad;
        QVERIFY(!screenLoader.loadKeypad(&keypad, "ascii.pad"));
        // A user keypad number is checked against its own file, so it still passes with the ASCII
        // block empty.
        QVERIFY(screenLoader.checkKeypadSecurity("number_keypad", 7));
    }

    void keypadChoiceAndItsLevel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("deviceValue"); // -1: keypad control off
        QTest::addColumn<int>("userLevel");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("required"); // -1: left unchanged
        // Each row gives the keypad name and number, an optional keypad device value, the user's
        // level, whether the check passes and the level it must leave in requiredSecurityLevel.
        QTest::newRow("number keypad, any format: number.pad's level")
            << "number_keypad" << 0 << -1 << 3 << true << 3;
        QTest::newRow("number keypad refused") << "number_keypad" << 0 << -1 << 2 << false << 3;
        QTest::newRow("ascii keypad") << "ascii_keypad" << 0 << -1 << 1 << true << 1;
        // A keypad number in the table outranks the name: 9 reads image2.pad's level 4, above the
        // user's 3, so the check fails and asks for 4.
        QTest::newRow("user keypad 9: image2.pad") << "number_keypad" << 9 << -1 << 3 << false << 4;
        QTest::newRow("user keypad 7: image1.pad") << "ascii_keypad" << 7 << -1 << 2 << true << 2;
        // Number 8 is not in the keypad table, so no file is read and requiredSecurityLevel keeps
        // its sentinel.
        QTest::newRow("not in the table: no check") << "number_keypad" << 8 << -1 << 0 << true << -1;
        // Number 11 is in the table but image3.pad is missing, so even level 15 is refused and no
        // level is stored.
        QTest::newRow("in the table, file missing") << "number_keypad" << 11 << -1 << 15 << false << -1;
        // Device value 7 picks user keypad 7, whose level 2 is above the user's 1.
        QTest::newRow("keypad device 7") << "number_keypad" << 0 << 7 << 1 << false << 2;
        QTest::newRow("keypad device 0: default") << "number_keypad" << 0 << 0 << 3 << true << 3;
        // The input's own number 9 wins over device value 7, so image2.pad's level 4 is what is
        // checked.
        QTest::newRow("own number before the device") << "number_keypad" << 9 << 7 << 4 << true << 4;
    }
    void keypadChoiceAndItsLevel() {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(int, deviceValue);
        QFETCH(int, userLevel);
        QFETCH(bool, allowed);
        QFETCH(int, required);
        ScreenFixture f;
        QVERIFY(start(f));
        if (deviceValue >= 0) {
            BinWriter r(135);
            // Builds a 135-byte control record that turns keypad control on and points it at
            // internal HD address 200.
            r.u8(5, 1).bytes(112, devrec::tagBytes(devrec::internal("HD", 200, devrec::flags(2, 1))));
            screenControl.setControlOptions(reinterpret_cast<const uint8_t *>(r.data().constData()));
            // Byte offset 400 matches HD address 200 at two bytes per address, so the stored value
            // is what the control record reads.
            storeField<uint16_t>(images::view(ConnInternal).data, imem::kHD + 400, uint16_t(deviceValue));
        }
        screenLoader.setKeypadNumberFormat(0); // hexadecimal: still number.pad's level
        securityStore.setCurrentLevel(uint8_t(userLevel));
        // A sentinel no keypad uses, so the comparison below shows whether the check wrote a
        // required level.
        requiredSecurityLevel = 99;
        QCOMPARE(screenLoader.checkKeypadSecurity(name.toLatin1().constData(), uint16_t(number)), allowed);
        QCOMPARE(int(requiredSecurityLevel), required < 0 ? 99 : required);
    }

    void userKeypadFileBuildsTheWindow() {
        ScreenFixture f;
        QVERIFY(start(f));
        QWidget keypad;
        QVERIFY(screenLoader.loadKeypad(&keypad,
                                        ScreenLoader::projectFilePath("/image2.pad").toUtf8().constData()));
        // The window takes its size from the file: 222 x 62, as written in start.
        QCOMPARE(keypad.size(), QSize(222, 62));
        QWidget missing;
        QVERIFY(!screenLoader.loadKeypad(&missing,
                                         ScreenLoader::projectFilePath("/image3.pad").toUtf8().constData()));
    }

    void keypadPartsUpToTheFirstUnhandledType() {
        ScreenFixture f;
        QVERIFY(start(f));
        // Part type 17 is one the keypad loader does not build, placed between key2 and key3.
        PartRecordWriter button(17, payloadSize(17));
        ScreenFileWriter()
            .size(300, 200)
            .colour(10, 20, 30)
            .add(ScreenFixture::testPart(1, 2, "key1"))
            .add(ScreenFixture::testPart(30, 2, "key2"))
            .add(button.bytes())
            .add(ScreenFixture::testPart(60, 2, "key3"))
            .writeTo(projectFolder + "image1.pad");
        QWidget keypad;
        QVERIFY(screenLoader.loadKeypad(&keypad,
                                        ScreenLoader::projectFilePath("/image1.pad").toUtf8().constData()));
        QCOMPARE(keypad.size(), QSize(300, 200));
        QCOMPARE(keypad.palette().color(QPalette::Window), QColor(10, 20, 30));
        QVERIFY(keypad.autoFillBackground());
        QStringList names;
        for (QObject *child : keypad.children())
            names << child->objectName();
        // Loading stops at the first part type it does not handle but still succeeds, so key3
        // after it is never added.
        QCOMPARE(names, (QStringList{"key1", "key2"}));
    }

    void shortFilesHaveNoLevel() {
        ScreenFixture f;
        QVERIFY(start(f));
        QFile short2(projectFolder + "image2.pad");
        QVERIFY(short2.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 100 bytes are too short to hold a security level, so this file fails both the check and
        // the load, even at level 15.
        short2.write(QByteArray(100, '\x05'));
        short2.close();
        securityStore.setCurrentLevel(15);
        QVERIFY(!screenLoader.checkKeypadSecurity("number_keypad", 9));
        QWidget keypad;
        QVERIFY(!screenLoader.loadKeypad(&keypad,
                                         ScreenLoader::projectFilePath("/image2.pad").toUtf8().constData()));
        // A 40-byte block is also too short for a level, so the default number keypad is refused
        // the same way.
        screenLoader.defaultKeypads[1] = QByteArray(40, '\x01');
        QVERIFY(!screenLoader.checkKeypadSecurity("number_keypad", 0));
    }
};

QTEST_MAIN(KeypadWindowsTest)
#include "test_keypadwindows.moc"
