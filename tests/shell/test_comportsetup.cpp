// The serial port options dialog: loading a port's keys with their fallbacks, what OK writes,
// what Cancel leaves, and which port's keys an id edits.
#include "core/globals.h"
#include "core/params.h"
#include "shell/optioncomportsetup.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Slot offsets of a port's keys from its BAUDRATE key.
enum : int { Baud = 0, DataLength = 1, Parity = 3, Select = 6, StopBit = 7 };

// Writes the five port keys at their offsets from firstKey. Keys at the other offsets are left as
// they are.
void storePort(int firstKey, const char *baud, const char *parity, const char *dataLength,
               const char *stopBit, const char *select) {
    SystemParameters[firstKey + Baud].set(baud);
    SystemParameters[firstKey + Parity].set(parity);
    SystemParameters[firstKey + DataLength].set(dataLength);
    SystemParameters[firstKey + StopBit].set(stopBit);
    SystemParameters[firstKey + Select].set(select);
}

// Returns values in the data rows' order (baud, parity, data length, stop bit, select), not in
// slot order.
QStringList portValues(int firstKey) {
    return {SystemParameters[firstKey + Baud].value(), SystemParameters[firstKey + Parity].value(),
            SystemParameters[firstKey + DataLength].value(), SystemParameters[firstKey + StopBit].value(),
            SystemParameters[firstKey + Select].value()};
}

// Looks a list up by object name. A wrong name gives null, and the test dereferences it.
QComboBox *list(OptionComPortSetup &dialog, const char *name) {
    return dialog.findChild<QComboBox *>(QLatin1String(name));
}

// A user's choice: the list's entry and its activated signal, as a click would give.
void choose(QComboBox *box, int index) {
    // setCurrentIndex does not emit activated, so the signal is sent by hand. The dialog's change
    // mask follows activated.
    box->setCurrentIndex(index);
    emit box->activated(index);
}
} // namespace

class ComPortSetupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. Panel type 8 makes OK save to systemInf/system8.ini.
    void init() {
        resetCoreGlobals();
        panelTypeNumber = QStringLiteral("8");
    }

    void storedTextsPickEntriesWithFallbacks_data() {
        QTest::addColumn<QStringList>("stored");  // baud, parity, data length, stop bit, select
        QTest::addColumn<QList<int>>("shown");    // current index of the five lists
        QTest::addColumn<QStringList>("written"); // after OK with one other row changed

        QTest::newRow("all known") << QStringList{"19200", "Odd", "7", "2", "CR&LF"}
                                   << QList<int>{5, 2, 0, 1, 3}
                                   << QStringList{"19200", "Odd", "7", "2", "CR&LF"};
        // 300 is not a baud entry, so the list shows index 4, 9600. Because any change writes all
        // five values, 9600 is stored.
        QTest::newRow("300 baud reads 9600")
            << QStringList{"300", "None", "8", "1", "CR"} << QList<int>{4, 0, 1, 0, 1}
            << QStringList{"9600", "None", "8", "1", "CR"};
        QTest::newRow("empty baud reads 9600")
            << QStringList{"", "Even", "8", "1", "LF"} << QList<int>{4, 1, 1, 0, 2}
            << QStringList{"9600", "Even", "8", "1", "LF"};
        // Lower-case "odd" is not matched, so the list shows Even and Even is written.
        QTest::newRow("lower-case odd reads Even")
            << QStringList{"9600", "odd", "8", "1", "None"} << QList<int>{4, 1, 1, 0, 0}
            << QStringList{"9600", "Even", "8", "1", "None"};
        QTest::newRow("unknown select reads None")
            << QStringList{"4800", "Even", "7", "1", "CRLF"} << QList<int>{3, 1, 0, 0, 0}
            << QStringList{"4800", "Even", "7", "1", "None"};
        // Data length 5 matches no entry, so the list has no current item, yet the stored 5 is
        // written back unchanged.
        QTest::newRow("data length 5 kept")
            << QStringList{"9600", "Even", "5", "1", "None"} << QList<int>{4, 1, -1, 0, 0}
            << QStringList{"9600", "Even", "5", "1", "None"};
        // "3x" matches no stop bit entry, and it comes back written as "3".
        QTest::newRow("stop bit text 3 kept")
            << QStringList{"9600", "Even", "8", "3x", "None"} << QList<int>{4, 1, 1, -1, 0}
            << QStringList{"9600", "Even", "8", "3", "None"};
    }
    void storedTextsPickEntriesWithFallbacks() {
        QFETCH(QStringList, stored);
        QFETCH(QList<int>, shown);
        QFETCH(QStringList, written);
        TempCwd cwd;
        Recorder rec;
        QVERIFY(QDir().mkpath("systemInf"));
        storePort(COM1_BAUDRATE, qPrintable(stored[0]), qPrintable(stored[1]), qPrintable(stored[2]),
                  qPrintable(stored[3]), qPrintable(stored[4]));
        OptionComPortSetup dialog;
        // The title comes from the text argument and the port from the id: id 0 edits COM1 though
        // the title reads COM4.
        dialog.showOptionComPort("COM4", 0);
        QCOMPARE(dialog.windowTitle(), QString("COM4"));
        QCOMPARE(dialog.portNumber(), uint8_t(1));
        const char *names[] = {"baudList", "parityList", "dataLengthList", "stopBitList", "crLfList"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(list(dialog, names[i])->currentIndex(), shown[i]);
        // Loading sets no change bits.
        QCOMPARE(dialog.changeMask(), uint8_t(0));

        // Choosing the current CR/LF entry again counts as a change: all five values are written.
        choose(list(dialog, "crLfList"), list(dialog, "crLfList")->currentIndex());
        // Each list owns one mask bit in the order baudList to crLfList, so CR/LF alone is 0x10
        // and all five are 0x1F.
        QCOMPARE(dialog.changeMask(), uint8_t(0x10));
        QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QCOMPARE(portValues(COM1_BAUDRATE), written);
        // OK writes the keys, clears the mask, hides the dialog and saves the file with CR LF line
        // ends. No message box is shown.
        QCOMPARE(dialog.changeMask(), uint8_t(0));
        QVERIFY(!dialog.isVisible());
        QVERIFY(cwd.read("systemInf/system8.ini").contains("COM1_BAUDRATE=" + written[0].toUtf8() + "\r\n"));
        QVERIFY(rec.boxes.empty());
    }

    void idSelectsThePortKeys_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("firstKey");
        QTest::addColumn<int>("port");
        QTest::newRow("0 is COM1") << 0 << int(COM1_BAUDRATE) << 1;
        QTest::newRow("1 is COM2") << 1 << int(COM2_BAUDRATE) << 2;
        QTest::newRow("2 is COM3") << 2 << int(COM3_BAUDRATE) << 3;
        // Ids outside 0 to 2, high or negative, fall back to COM1.
        QTest::newRow("7 is COM1") << 7 << int(COM1_BAUDRATE) << 1;
        QTest::newRow("-1 is COM1") << -1 << int(COM1_BAUDRATE) << 1;
    }
    void idSelectsThePortKeys() {
        QFETCH(int, id);
        QFETCH(int, firstKey);
        QFETCH(int, port);
        TempCwd cwd;
        Recorder rec;
        QVERIFY(QDir().mkpath("systemInf"));
        for (int key : {int(COM1_BAUDRATE), int(COM2_BAUDRATE), int(COM3_BAUDRATE)})
            storePort(key, "9600", "Even", "8", "1", "None");
        OptionComPortSetup dialog;
        dialog.showOptionComPort("COM9", id);
        QCOMPARE(dialog.portNumber(), uint8_t(port));
        // Index 8 of the baud list is 115200. Parity 2 is Odd, data length 0 is 7, stop bit 1 is 2
        // and CR/LF 3 is CR&LF.
        choose(list(dialog, "baudList"), 8);
        choose(list(dialog, "parityList"), 2);
        choose(list(dialog, "dataLengthList"), 0);
        choose(list(dialog, "stopBitList"), 1);
        choose(list(dialog, "crLfList"), 3);
        QCOMPARE(dialog.changeMask(), uint8_t(0x1F));
        // Calling setComPortParameter directly writes as OK does, and only the selected port's
        // keys change.
        dialog.setComPortParameter();
        for (int key : {int(COM1_BAUDRATE), int(COM2_BAUDRATE), int(COM3_BAUDRATE)}) {
            const QStringList expected = key == firstKey ? QStringList{"115200", "Odd", "7", "2", "CR&LF"}
                                                         : QStringList{"9600", "Even", "8", "1", "None"};
            QCOMPARE(portValues(key), expected);
        }
    }

    // With an empty mask no key is written, but the file is still saved, holding the stored "odd"
    // and not the Even the list showed.
    void okWithoutChoiceWritesNothingButSaves() {
        TempCwd cwd;
        Recorder rec;
        QVERIFY(QDir().mkpath("systemInf"));
        storePort(COM2_BAUDRATE, "300", "odd", "5", "1", "x");
        OptionComPortSetup dialog;
        dialog.showOptionComPort("COM2", 1);
        dialog.setComPortParameter();
        // The fallbacks shown are not written back without a change.
        QCOMPARE(portValues(COM2_BAUDRATE), QStringList({"300", "odd", "5", "1", "x"}));
        QVERIFY(cwd.read("systemInf/system8.ini").contains("COM2_PARITY=odd\r\n"));
    }

    void cancelWritesNothingAndTheNextShowingReloads() {
        TempCwd cwd;
        Recorder rec;
        QVERIFY(QDir().mkpath("systemInf"));
        storePort(COM1_BAUDRATE, "2400", "None", "8", "1", "None");
        OptionComPortSetup dialog;
        dialog.showOptionComPort("COM1", 0);
        choose(list(dialog, "baudList"), 0);
        // Cancel hides the dialog without writing a key or saving the file.
        QTest::mouseClick(dialog.findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(SystemParameters[COM1_BAUDRATE].value(), QString("2400"));
        QVERIFY(!QFile::exists("systemInf/system8.ini"));

        // Showing again reloads from the keys, so the discarded choice is gone and the mask is 0.
        dialog.showOptionComPort("COM1", 0);
        QCOMPARE(dialog.changeMask(), uint8_t(0));
        QCOMPARE(list(dialog, "baudList")->currentText(), QString("2400"));
        dialog.setComPortParameter();
        QCOMPARE(SystemParameters[COM1_BAUDRATE].value(), QString("2400"));
    }

    // The dialog is built hidden, as a drawer, with nine baud entries starting at 600.
    void layoutAndTexts() {
        OptionComPortSetup dialog;
        QCOMPARE(dialog.size(), QSize(200, 265));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.windowType(), Qt::Drawer);
        QCOMPARE(list(dialog, "baudList")->count(), 9);
        QCOMPARE(list(dialog, "baudList")->itemText(0), QString("600"));
        QCOMPARE(list(dialog, "crLfList")->geometry(), QRect(105, 173, 80, 25));
        QCOMPARE(dialog.findChild<QPushButton *>("okButton")->text(), QString("Ok"));
        QCOMPARE(dialog.findChild<QPushButton *>("cancelButton")->geometry(), QRect(115, 220, 60, 30));
    }
};

QTEST_MAIN(ComPortSetupTest)
#include "test_comportsetup.moc"
