// The device list base: rows made from listed devices, the one-row refresh while the
// simulation runs with monitoring on, value changes by the Change cell, in place and by the
// value keypad, and the radix change of the Value column.
#include "core/globals.h"
#include "core/segments.h"
#include "devmon/devlistbaseinf.h"
#include "support/panelfont.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <algorithm>

namespace {

// TestList lifts addDeviceRow, clearRows and fillRowTexts into public access so the tests can add
// rows, clear them and fill their texts directly.
class TestList : public DevListBaseInf {
public:
    using DevListBaseInf::addDeviceRow;
    using DevListBaseInf::clearRows;
    using DevListBaseInf::fillRowTexts;
};

// Defaults give object type 22, kind 5 and position (10, 40000), which rowsOfListedDevices shows
// as "Numerical Display", "Monitor Device" and "10, 40000". DeviceListEntry::make takes x and y
// before kind, in a different order from this helper's parameters.
DeviceListEntry entryOf(const devrec::Tag &t, uint16_t objectType = 22, uint8_t kind = 5, uint16_t x = 10,
                        uint16_t y = 40000) {
    return DeviceListEntry::make(partdev::tag(t), objectType, x, y, kind);
}

QString cell(const DevListBaseInf &list, int row, int column) {
    QStandardItem *item = list.model()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// Monitoring counts as on only when the run state is running and the monitor word is 1 together;
// oneRowPerTickWhileMonitoring shows that either one alone refreshes nothing.
void monitoringOn(bool on) {
    setRunState(on ? RunRunning : RunStopped);
    setDeviceMonitorWord(on ? 1 : 0);
}

} // namespace

class DevListBaseTest : public QObject {
    Q_OBJECT
private slots:
    // Both init and cleanup call resetCoreGlobals with the same argument, so each test begins and
    // ends from the same global state.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    void rowsOfListedDevices() {
        TestList list;
        // Judging by the expected rows below, the columns are: object, x and y, device kind,
        // device, port, type, Value at 6 and the Change cell at 7.
        QCOMPARE(list.model()->columnCount(), 8);
        QCOMPARE(list.model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Value"));

        // An empty device name adds nothing at all.
        devrec::Tag empty = partdev::hd(5);
        // With the name cleared, addDeviceRow keeps nothing: no model row, no row record and no
        // row code.
        empty.name.clear();
        list.addDeviceRow(entryOf(empty));
        QCOMPARE(list.model()->rowCount(), 0);
        QVERIFY(list.rowRecords().empty());
        QVERIFY(list.rowCodes().empty());

        devrec::Tag word = partdev::hd(100, 0, 2, 2); // 32-bit
        word.value = 5;
        // The fifth argument 3 selects bit 3 of the word. The hexadecimal flag makes the address
        // print as "HD1f Bit3", and connection 4 leaves the port cell empty, while the word row's
        // default connection gives "HMI".
        devrec::Tag bitInWord = partdev::hd(0x1F, 0, 1, 0, 3);
        bitInWord.flags |= 1 << 8; // hexadecimal address
        bitInWord.connection = 4;  // no port name
        devrec::Tag bit = partdev::hm(9);
        // With the octal flag, address 9 prints as "HM11", since 9 = 1*8 + 1, and connection 2
        // gives "COM2".
        bit.flags |= 2 << 8; // octal address
        bit.connection = 2;
        list.addDeviceRow(entryOf(word, 22, 5));
        list.addDeviceRow(entryOf(bitInWord, 62, 88));
        list.addDeviceRow(entryOf(bit, 67, 1, 0, 0));
        QCOMPARE(list.model()->rowCount(), 3);
        // Object, Device Kind, Com Port and Type wait for fillRowTexts.
        QCOMPARE(cell(list, 0, 0), QString());
        // After this single call, every row's texts are filled, rows 1 and 2 included. Each Value
        // cell shows the tag's value field, so the word row shows 5.
        list.fillRowTexts(0);
        const QStringList expected[] = {
            {"Numerical Display", "10, 40000", "Monitor Device", "HD100", "HMI", "Word(32)", "5", ""},
            {"SlideSwitch", "10, 40000", "X-Y Coordinate Device", "HD1f Bit3", "", "Bit", "0", ""},
            {"LoggingDataList", "0, 0", "Write Device(Bit)", "HM11", "COM2", "Bit", "0", ""},
        };
        // Each row is compared as one list of all eight cells, so a failure prints the whole row.
        for (int row = 0; row < 3; ++row) {
            QStringList texts;
            for (int c = 0; c < 8; ++c)
                texts << cell(list, row, c);
            QCOMPARE(texts, expected[row]);
        }
        // Only the Value cell can be edited; the others are enabled and nothing else.
        QCOMPARE(list.model()->item(0, 6)->flags(),
                 Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        QCOMPARE(list.model()->item(0, 3)->flags(), Qt::ItemIsEnabled);
        // Row records: write mode from the flags, spare bytes 0 and 1, the tag whole.
        const WriteRequest &r = list.rowRecords()[1];
        QCOMPARE(int(r.writeMode), 1);
        QCOMPARE(int(r.reserved[0]), 0);
        QCOMPARE(int(r.reserved[1]), 1);
        QCOMPARE(r.tag.address, 0x1F);

        // With the view disabled only the record is added.
        list.tableView()->setEnabled(false);
        list.addDeviceRow(entryOf(partdev::hd(7)));
        QCOMPARE(list.model()->rowCount(), 3);
        QCOMPARE(list.rowRecords().size(), size_t(4));
        QCOMPARE(list.rowCodes().size(), size_t(3));
    }

    void oneRowPerTickWhileMonitoring() {
        TestList list;
        // a is 16-bit and b is 32-bit. Storing 0xFFFF and -1 lets the unsigned display show 65535
        // and 4294967295.
        const devrec::Tag a = partdev::hd(10), b = partdev::hd(11, 0, 2, 2);
        partdev::put(a, 0xFFFF);
        partdev::put(b, -1);
        list.addDeviceRow(entryOf(a));
        list.addDeviceRow(entryOf(b));
        QSignalSpy ticks(&list, &DevListBaseInf::updateDevListInf);

        // These are the two half-on states, stopped with word 1 and running with word 0. Neither
        // emits updateDevListInf or touches the Value cells.
        for (bool run : {false, true}) {
            setRunState(run ? RunRunning : RunStopped);
            setDeviceMonitorWord(run ? 0 : 1);
            list.getDevice();
        }
        QCOMPARE(ticks.count(), 0);
        QCOMPARE(cell(list, 0, 6), QStringLiteral("0"));

        monitoringOn(true);
        // Each getDevice with monitoring on refreshes one row and emits one tick. The first call
        // reads row 0 only, the second reads row 1, and after two rows refreshPosition is back at
        // 0.
        list.getDevice();
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(cell(list, 0, 6), QStringLiteral("65535"));
        // A word row's Change cell reads "Input", while bit rows read "ON" or "OFF".
        QCOMPARE(cell(list, 0, 7), QStringLiteral("Input"));
        QCOMPARE(cell(list, 1, 6), QStringLiteral("0")); // not read yet
        list.getDevice();
        QCOMPARE(cell(list, 1, 6), QStringLiteral("4294967295"));
        QCOMPARE(list.refreshPosition(), 0);

        // The radix change rewrites every Value cell; a cell that is no number becomes 0.
        list.model()->item(0, 6)->setText(QStringLiteral("xyz"));
        // manageDeviceValueShow(from, to) reads each Value cell in the old radix and writes it in
        // the new one. "xyz" does not parse, so it becomes 0, and 4294967295 becomes upper-case
        // "FFFFFFFF". Going from radix 10 to 10 leaves the text as it was.
        list.manageDeviceValueShow(10, 16);
        QCOMPARE(cell(list, 0, 6), QStringLiteral("0"));
        QCOMPARE(cell(list, 1, 6), QStringLiteral("FFFFFFFF"));
        list.manageDeviceValueShow(16, 10);
        QCOMPARE(cell(list, 1, 6), QStringLiteral("4294967295"));
        list.manageDeviceValueShow(10, 10);
        QCOMPARE(cell(list, 1, 6), QStringLiteral("4294967295"));
    }

    void changeCellTogglesABit() {
        TestList list;
        const devrec::Tag bit = partdev::hm(13);
        const devrec::Tag wordBit = partdev::hd(20, 0, 1, 0, 4);
        // Storing 1 << 5 sets HM13, since 13 = 8 + 5. For wordBit, 0x0031 has bit 4 (0x10) set, so
        // both rows read ON.
        partdev::put(bit, 1 << 5); // HM13 is bit 5 of its byte
        partdev::put(wordBit, 0x0031);
        list.addDeviceRow(entryOf(bit));
        list.addDeviceRow(entryOf(wordBit));
        monitoringOn(true);
        list.getDevice();
        list.getDevice();
        QCOMPARE(cell(list, 0, 7), QStringLiteral("ON"));
        QCOMPARE(cell(list, 1, 7), QStringLiteral("ON"));

        // Off-line presses do nothing.
        monitoringOn(false);
        // With monitoring off, a press on the Change cell queues nothing.
        list.setDeviceListEdit(list.model()->index(0, 7));
        QVERIFY(!list.writePending());
        monitoringOn(true);

        // A press on a bit row queues the opposite of the shown state: ON queues 0. The write
        // happens on the next getDevice, before that tick's refresh.
        list.setDeviceListEdit(list.model()->index(0, 7));
        QVERIFY(list.writePending());
        QCOMPARE(list.pendingValue(), 0);
        list.getDevice(); // writes, then refreshes row 0
        QCOMPARE(partdev::bit(bit), 0);
        QCOMPARE(cell(list, 0, 7), QStringLiteral("OFF"));

        // For a bit inside a word, the queued value is the whole word with that bit flipped:
        // 0x0031 without 0x10 is 0x0021, and the other bits are kept. The next tick's refresh
        // lands on row 1, after row 0 was refreshed last time.
        list.setDeviceListEdit(list.model()->index(1, 7));
        QCOMPARE(list.pendingValue(), 0x0021);
        list.getDevice();
        QCOMPARE(partdev::get(wordBit), 0x0021);
        QCOMPARE(cell(list, 1, 7), QStringLiteral("OFF"));
    }

    void pendingWriteIsDroppedWithTheRows() {
        TestList list;
        const devrec::Tag first = partdev::hm(1), other = partdev::hm(2);
        list.addDeviceRow(entryOf(first));
        monitoringOn(true);
        list.setDeviceListEdit(list.model()->index(0, 7));
        QVERIFY(list.writePending());
        // clearRows also drops the write queued for HM1. Otherwise the next tick would have set
        // HM1 to 1, or written through the new row 0 to HM2.
        list.clearRows();
        list.addDeviceRow(entryOf(other));
        list.getDevice();
        QCOMPARE(partdev::bit(other), 0);
        QCOMPARE(partdev::bit(first), 0);
    }

    void inPlaceEdit() {
        TestList list;
        const devrec::Tag word = partdev::hd(30);
        list.show(); // the editor opens only on a shown view
        list.addDeviceRow(entryOf(word));
        monitoringOn(true);
        list.getDevice();
        list.tableView()->setCurrentIndex(list.model()->index(0, 6));
        // setDeviceListEdit on the Value column starts an in-place edit. The next change to the
        // cell's text is taken as the entered value.
        list.setDeviceListEdit(list.model()->index(0, 6));
        list.model()->item(0, 6)->setText(QStringLiteral("12a"));
        // "12a" is refused, so nothing is written and the cell goes back to the device value "0".
        QCOMPARE(partdev::get(word), 0); // not a decimal number: refused, the cell shows the device
        QCOMPARE(cell(list, 0, 6), QStringLiteral("0"));

        list.setDeviceListEdit(list.model()->index(0, 6));
        list.model()->item(0, 6)->setText(QStringLiteral("1234"));
        QCOMPARE(partdev::get(word), 1234);
        // The refresh's own change to the cell is never an edit.
        partdev::put(word, 77);
        list.getDevice();
        QCOMPARE(partdev::get(word), 77);
    }

    void valueKeypad_data() {
        QTest::addColumn<int>("radix");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("value");
        // A 16-bit device accepts -32768 through 65535. A 32-bit device accepts -2147483648
        // through 4294967295, and 4294967295 is stored as -1. Twelve characters are refused even
        // though they spell 1, as are "12G" and empty text.
        QTest::newRow("65535") << 10 << false << "65535" << true << 65535;
        QTest::newRow("65536") << 10 << false << "65536" << false << 0;
        QTest::newRow("-32768") << 10 << false << "-32768" << true << -32768;
        QTest::newRow("-32769") << 10 << false << "-32769" << false << 0;
        QTest::newRow("32-bit high") << 10 << true << "4294967295" << true << -1;
        QTest::newRow("32-bit above") << 10 << true << "4294967296" << false << 0;
        QTest::newRow("32-bit low") << 10 << true << "-2147483648" << true << int(0x80000000);
        QTest::newRow("32-bit below") << 10 << true << "-2147483649" << false << 0;
        QTest::newRow("12 decimal characters") << 10 << true << "000000000001" << false << 0;
        QTest::newRow("not a number") << 10 << false << "12G" << false << 0;
        QTest::newRow("empty") << 10 << false << "" << false << 0;
    }
    void valueKeypad() {
        QFETCH(int, radix);
        QFETCH(bool, wide);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, value);
        Q_UNUSED(radix);
        TestList list;
        // The fourth argument, 2, makes the device 32-bit. With 0, the device is 16-bit.
        const devrec::Tag word = partdev::hd(40, 0, 2, wide ? 2 : 0);
        list.addDeviceRow(entryOf(word));
        list.fillRowTexts(0);
        monitoringOn(true);
        // On a word row, the Change cell opens the value keypad instead of toggling anything.
        list.setDeviceListEdit(list.model()->index(0, 7));
        QVERIFY(list.valueKeypad()->isVisible());
        list.keypadEntry()->setText(text);
        // Key 19 enters the typed text. If it is accepted, the keypad hides and a write is queued.
        // If it is refused, the keypad stays open and nothing is pending.
        list.devValueInputKeyPad(19);
        QCOMPARE(list.valueKeypad()->isVisible(), !accepted);
        QCOMPARE(list.writePending(), accepted);
        if (accepted) {
            list.getDevice();
            // For 16-bit devices only the low 16 bits are compared. This way, -32768 and its
            // stored form 0x8000 count as equal.
            QCOMPARE(partdev::get(word) & (wide ? -1 : 0xFFFF), value & (wide ? -1 : 0xFFFF));
        }
        list.valueKeypad()->close();
    }

    void keypadKeysFollowTheRadix() {
        TestList list;
        list.addDeviceRow(entryOf(partdev::hd(1)));
        monitoringOn(true);
        list.setDeviceListEdit(list.model()->index(0, 7));
        // Radix 10 without a monitor window: 0-9 and +/-.
        for (int id = 0; id < 16; ++id)
            QCOMPARE(list.keypadKey(id)->isEnabled(), id < 10);
        QVERIFY(list.keypadKey(18)->isEnabled());
        list.keypadEntry()->clear();
        // Digit keys append to the entry, 18 toggles a leading minus, 16 removes the last
        // character, 17 clears the entry, and 20 closes the keypad without queuing a write.
        list.devValueInputKeyPad(1);
        list.devValueInputKeyPad(2);
        list.devValueInputKeyPad(18);
        QCOMPARE(list.keypadEntry()->text(), QStringLiteral("-12"));
        list.devValueInputKeyPad(18);
        QCOMPARE(list.keypadEntry()->text(), QStringLiteral("12"));
        list.devValueInputKeyPad(16);
        QCOMPARE(list.keypadEntry()->text(), QStringLiteral("1"));
        list.devValueInputKeyPad(17);
        QCOMPARE(list.keypadEntry()->text(), QString());
        list.devValueInputKeyPad(20);
        QVERIFY(!list.valueKeypad()->isVisible());
        QVERIFY(!list.writePending());
    }

    // Every column holds its texts and header, the last one takes the rest of the width, and
    // the Value column keeps up with the values the refresh shows.
    void columnsHoldTheirTexts_data() {
        // The rows vary the font pixel size and use the longest object and kind names the list can
        // show.
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("objectType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("kindText");
        QTest::newRow("14 px") << 14 << 21 << 5 << "Character Input"
                               << "Monitor Device";
        QTest::newRow("28 px") << 28 << 21 << 5 << "Character Input"
                               << "Monitor Device";
        QTest::newRow("longest names") << 14 << 59 << 72 << "Switching Screen/Switching Station No."
                                       << "Log File Terminal Processing Notification Signal Device";
    }
    void columnsHoldTheirTexts() {
        QFETCH(int, pixels);
        QFETCH(int, objectType);
        QFETCH(int, kind);
        QFETCH(QString, object);
        QFETCH(QString, kindText);
        const PanelFontScope font(pixels);
        TestList list;
        const devrec::Tag word = partdev::hd(100, 0, 2, 2);
        partdev::put(word, -1);
        list.addDeviceRow(entryOf(word, uint16_t(objectType), uint8_t(kind)));
        list.addDeviceRow(entryOf(partdev::hm(5), 22, 1));
        list.fillRowTexts(0);
        QCOMPARE(cell(list, 0, 0), object);
        QCOMPARE(cell(list, 0, 2), kindText);
        QAbstractItemView *view = list.tableView();
        QHeaderView *header = list.tableView()->horizontalHeader();
        // The window is wide enough for every column. The last column must then absorb the
        // remaining width, so the header length equals the viewport width.
        list.resize(2400, 300);
        view->setGeometry(list.rect());
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        // The first column too narrow for its texts or its header, or a stripe left of the view.
        auto misfit = [&] {
            for (int c = 0; c < list.model()->columnCount(); ++c)
                if (header->sectionSize(c) < std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c)))
                    return QStringLiteral("column %1").arg(c);
            if (header->length() != view->viewport()->width())
                return QStringLiteral("%1 of %2 px used").arg(header->length()).arg(view->viewport()->width());
            return QString();
        };
        QVERIFY2(misfit().isEmpty(), qPrintable(misfit()));
        monitoringOn(true);
        // After two ticks the Value cell grows to "4294967295", and in radix 2 it grows to 32
        // ones. In each case the Value column must widen to fit.
        list.getDevice();
        list.getDevice();
        QCOMPARE(cell(list, 0, 6), QStringLiteral("4294967295"));
        QVERIFY2(misfit().isEmpty(), qPrintable(misfit()));
        list.manageDeviceValueShow(10, 2);
        QCOMPARE(cell(list, 0, 6), QString(32, QLatin1Char('1')));
        QVERIFY2(misfit().isEmpty(), qPrintable(misfit()));
    }

    void closingIsRefused() {
        TestList list;
        list.show();
        QSignalSpy closes(&list, &DevListBaseInf::closeEmit);
        // close() returns false and emits closeEmit once, carrying the list itself. The widget
        // stays visible.
        QVERIFY(!list.close());
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes.first().first().value<QWidget *>(), &list);
        QVERIFY(list.isVisible());
    }
};

// QTEST_MAIN supplies main for the test, and the moc include compiles the slots of
// DevListBaseTest.
QTEST_MAIN(DevListBaseTest)
#include "test_devlistbase.moc"
