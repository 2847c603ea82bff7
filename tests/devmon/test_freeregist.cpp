// The free registration list: the rows a registration adds, the commands it posts to the
// polling thread's mailbox and the list the thread builds from them, deletion, the on-line
// rule, and the device tables behind the channel choice.
#include "core/devicemonitormailbox.h"
#include "core/globals.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "devmon/devicetables.h"
#include "devmon/freeregistdevlist.h"
#include "support/testenv.h"
#include "sysmenu/specialspinbox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <cstring>

namespace {

// Builds a zero-filled tag, so every field not set here, offset included, starts at 0. The name is
// copied with strncpy, bounded by the size of the name buffer.
DeviceTag tag(const char *name, int32_t address, uint8_t kind, uint16_t flags) {
    DeviceTag t{};
    std::strncpy(t.name, name, sizeof t.name);
    t.address = address;
    t.kind = kind;
    t.flags = flags;
    return t;
}

// Flag words passed as the tag's flags. kBitFlags is for single bits, and the tests OR a start bit
// such as 14 into its low bits. kWord16 and kWord32 are for 16- and 32-bit words, whose steps of
// one and two addresses show up in registeringPoints.
constexpr uint16_t kBitFlags = 0x0420, kWord16 = 0x1820, kWord32 = 0x2830;

// All three positions read the same PANEL and DI200 sections. M and D both run 0-7999, and DI200
// gives M a base offset of 1000 and D one of 4000, the bases every offset checked below is built
// on. The number after the semicolon is the radix, as radixKeys shows with octal S (;8) and
// decimal M (;10).
DeviceTables tables() {
    DeviceTableWants w;
    w.communication = {"PANEL", "PANEL", "PANEL"};
    w.address = {"DI200", "DI200", "DI200"};
    return parseDeviceTables(w, "[PANEL]\nBIT=M\nWORD=D\nM=0-7999;10\nD=0-7999;10\n",
                             "[DI200]\nB=M\nW=D\nN=2\nM=1000\nD=4000\n");
}

// Like tables(), with two more devices for the dialog tests. S is octal, only 0-20, with base
// 3000. W has base 6000 and two ranges, 0-99 and 200-299, leaving a gap that rangeChecks aims at.
DeviceTables dialogTables() {
    DeviceTableWants w;
    w.communication = {"PANEL", "PANEL", "PANEL"};
    w.address = {"DI200", "DI200", "DI200"};
    return parseDeviceTables(
        w, "[PANEL]\nBIT=M,S\nWORD=D,W\nM=0-7999;10\nS=0-20;8\nD=0-7999;10\nW=0-99,200-299;10\n",
        "[DI200]\nB=M,S\nW=D,W\nN=4\nM=1000\nS=3000\nD=4000\nW=6000\n");
}

// Returns the selector index of a device name, or -1 when the current type does not offer it.
// dialogRanges uses the -1 to show that S is dropped for 32-bit words.
qsizetype nameIndex(const FreeRegistDevList &f, const char *name) {
    for (int i = 0; i < f.nameSelector()->count(); ++i)
        if (f.nameSelector()->itemText(i) == QLatin1String(name)) return i;
    return -1;
}

// Collects the Device column's text row by row, the form the row expectations are written in.
QStringList deviceColumn(const FreeRegistDevList &list) {
    QStringList out;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        out << list.model()->item(row, DevListBaseInf::DeviceCol)->text();
    return out;
}

// Address of each tag in order, used on the thread's list and on the mailbox mirror.
QList<int> addresses(const std::vector<DeviceTag> &tags) {
    QList<int> out;
    for (const DeviceTag &t : tags)
        out << t.address;
    return out;
}

// The byte offset each row is read from, in row order.
QList<int> offsets(const std::vector<WriteRequest> &records) {
    QList<int> out;
    for (const WriteRequest &r : records)
        out << r.tag.offset;
    return out;
}

// Each test's list starts from an empty mailbox, off-line, with tables() installed and the window
// built as the list type. The destructor puts the mode back to off-line because
// onLineRuleAndOffLineReplacement switches it on.
struct List {
    FreeRegistDevList list;
    List() {
        deviceMonitorMailbox().clear();
        simulationMode = SimOffline;
        list.setDeviceTables(tables());
        list.freeWinCreat(FreeRegistDevList::kListType);
    }
    ~List() { simulationMode = SimOffline; }
    // Registers as the dialog would: store the first device, the point count and the mode. Then
    // getFreeRegistDeviceInfo(0) appends the rows and posts the command that the checks take from
    // the mailbox.
    void regist(const DeviceTag &first, uint8_t points, uint8_t mode = 0) {
        list.setRegistration(first, points, mode);
        list.getFreeRegistDeviceInfo(0);
    }
};

} // namespace

class FreeRegistTest : public QObject {
    Q_OBJECT
private slots:
    // Each test gets fresh core globals and the shared segments the list works through. cleanup
    // resets the globals again so nothing carries into the next test.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    void registeringPoints() {
        List l;
        l.regist(tag("M", 10, kKindBit, kBitFlags), 5);
        QCOMPARE(deviceColumn(l.list), (QStringList{"M10", "M11", "M12", "M13", "M14"}));
        // All five bit rows share byte offset 1001: base 1000 plus address / 8, and 10 to 14 all
        // fall in byte 1. The word cases below follow base + 2 x address: D100 gives 4200 and D2
        // gives 4004. M16 read as words gives 1000 + 16 / 8 = 1002.
        QCOMPARE(offsets(l.list.rowRecords()), (QList<int>{1001, 1001, 1001, 1001, 1001}));
        // The list type keeps the object column hidden.
        QVERIFY(l.list.tableView()->isColumnHidden(DevListBaseInf::ObjectCol));
        // One append command covers the whole run. Its argument is the point count, and its tag
        // carries the device's base offset rather than the first row's offset; the thread derives
        // the rows itself.
        const MailboxCommand c = deviceMonitorMailbox().take();
        QCOMPARE(int(c.command), int(MailboxAppend));
        QCOMPARE(int(c.argument), 5);
        QCOMPARE(c.tag.offset, 1000); // the device's base: the offset of address 0
        std::vector<DeviceTag> thread;
        std::size_t cursor = 0;
        // Feeding the command to the thread's apply step expands it into five consecutive
        // addresses, starting from the tag's address 10.
        applyMonitorCommand(thread, cursor, c);
        QCOMPARE(addresses(thread), (QList<int>{10, 11, 12, 13, 14}));

        // Bits of a word run on into the next word.
        l.regist(tag("D", 100, kKindWord, kBitFlags | 14), 3, FreeRegistDevList::BitsOfWord);
        // From bit 14 of D100, three points give bits 14 and 15, then bit 0 of D101, whose offset
        // is 4202.
        QCOMPARE(deviceColumn(l.list).mid(5), (QStringList{"D100 Bit14", "D100 Bit15", "D101 Bit0"}));
        QCOMPARE(offsets(l.list.rowRecords()).mid(5), (QList<int>{4200, 4200, 4202}));

        // 32-bit words step two addresses and four bytes.
        l.regist(tag("D", 0, kKindWord, kWord32), 2);
        // Two 32-bit points from D0 list D0 and D2, four bytes apart.
        QCOMPARE(deviceColumn(l.list).mid(8), (QStringList{"D0", "D2"}));
        QCOMPARE(offsets(l.list.rowRecords()).mid(8), (QList<int>{4000, 4004}));

        // A bit device as 16-bit words: 16 points a step.
        l.regist(tag("M", 0, kKindBit, kWord16), 2, FreeRegistDevList::BitDeviceAsWords);
        // Two points of M0 read as 16-bit words step 16 addresses: M0, then M16.
        QCOMPARE(deviceColumn(l.list).mid(10), (QStringList{"M0", "M16"}));
        QCOMPARE(offsets(l.list.rowRecords()).mid(10), (QList<int>{1000, 1002}));

        // The thread's list (from the mirror of every command) has one entry per row.
        QCOMPARE(deviceMonitorMailbox().registered().size(), l.list.rowRecords().size());

        // A device the tables give no base offset is not registered.
        l.regist(tag("X", 0, kKindBit, kBitFlags), 1);
        // Still the 5 + 3 + 2 + 2 rows from before: X has no base in tables(), so its registration
        // adds nothing.
        QCOMPARE(l.list.model()->rowCount(), 12);
    }

    void deleting() {
        List l;
        l.regist(tag("D", 0, kKindWord, kWord16), 3);
        // While running with the monitor word at 1, each getDevice call moves the refresh position
        // on by one, so two calls leave it at 2.
        setRunState(RunRunning);
        setDeviceMonitorWord(1);
        l.list.getDevice();
        l.list.getDevice();
        setDeviceMonitorWord(0);
        QCOMPARE(l.list.refreshPosition(), 2);
        l.list.tableView()->setCurrentIndex(l.list.model()->index(0, DevListBaseInf::DeviceCol));
        // Deleting row 0 shifts D1 and D2 up. The refresh position drops from 2 to 1 so it keeps
        // pointing at D2.
        l.list.deleteFreeRegist();
        QCOMPARE(deviceColumn(l.list), (QStringList{"D1", "D2"}));
        QCOMPARE(l.list.rowRecords().size(), size_t(2));
        QCOMPARE(l.list.refreshPosition(), 1);
        // The mailbox mirror drops the same entry, and the posted remove command names the deleted
        // row index, 0.
        QCOMPARE(addresses(deviceMonitorMailbox().registered()), (QList<int>{1, 2}));
        const MailboxCommand c = deviceMonitorMailbox().take();
        QCOMPARE(int(c.command), int(MailboxRemove));
        QCOMPARE(int(c.argument), 0);

        // Delete All empties the table and posts a single clear command.
        l.list.deleteAllFreeRegist();
        QCOMPARE(l.list.model()->rowCount(), 0);
        QCOMPARE(int(deviceMonitorMailbox().take().command), int(MailboxClear));
        // Delete All on an empty table posts nothing.
        l.list.deleteAllFreeRegist();
        // Delete All on an already empty table leaves no command waiting.
        QCOMPARE(int(deviceMonitorMailbox().pending()), int(MailboxIdle));
        // Delete with no rows posts nothing either.
        l.list.deleteFreeRegist();
        QCOMPARE(int(deviceMonitorMailbox().pending()), int(MailboxIdle));
    }

    void pendingValueFollowsItsRow() {
        List l;
        FreeRegistDevList &f = l.list;
        l.regist(tag("D", 0, kKindWord, kWord16), 3);
        setRunState(RunRunning);
        setDeviceMonitorWord(1);
        // Opens the value edit on row 2 (D2) in the change column. Typing 77 and calling
        // devValueInputKeyPad(19) leaves a write pending for that row.
        f.setDeviceListEdit(f.model()->index(2, DevListBaseInf::ChangeCol));
        f.keypadEntry()->setText(QStringLiteral("77"));
        f.devValueInputKeyPad(19);
        QVERIFY(f.writePending());
        f.tableView()->setCurrentIndex(f.model()->index(0, DevListBaseInf::DeviceCol));
        f.deleteFreeRegist();
        // Deleting a row above the edited one moves the edit row from 2 to 1 along with its
        // device, and the write stays pending.
        QCOMPARE(f.editRow(), 1); // still D2
        QVERIFY(f.writePending());
        f.tableView()->setCurrentIndex(f.model()->index(1, DevListBaseInf::DeviceCol));
        // Deleting the edited row itself drops the pending write.
        f.deleteFreeRegist();
        QVERIFY(!f.writePending()); // its device is no longer listed
        setDeviceMonitorWord(0);
    }

    void onLineRuleAndOffLineReplacement() {
        List l;
        // On-line, a registration is refused while the previous command still waits in the
        // mailbox.
        simulationMode = SimOnline;
        l.regist(tag("D", 0, kKindWord, kWord16), 1);
        l.regist(tag("D", 5, kKindWord, kWord16), 1); // refused: the first waits
        QCOMPARE(deviceColumn(l.list), (QStringList{"D0"}));
        l.list.tableView()->setCurrentIndex(l.list.model()->index(0, DevListBaseInf::DeviceCol));
        // Delete and Delete All are refused in the same state, so the table keeps its one row.
        l.list.deleteFreeRegist();
        l.list.deleteAllFreeRegist();
        QCOMPARE(l.list.model()->rowCount(), 1);
        std::vector<DeviceTag> thread;
        std::size_t cursor = 0;
        // Once the thread takes the waiting command and applies it, the mailbox is free and the
        // next registration goes through.
        applyMonitorCommand(thread, cursor, deviceMonitorMailbox().take());
        l.regist(tag("D", 5, kKindWord, kWord16), 1); // taken: the next one goes out
        QCOMPARE(deviceColumn(l.list), (QStringList{"D0", "D5"}));

        // Off-line a command replaces the waiting one; the thread takes the whole list then.
        simulationMode = SimOffline;
        // Off-line, the D9 append replaces whatever is waiting instead of being refused.
        l.regist(tag("D", 9, kKindWord, kWord16), 2);
        QCOMPARE(deviceColumn(l.list), (QStringList{"D0", "D5", "D9", "D10"}));
        // takeRebuild hands the thread the whole list of rows, addresses 0, 5, 9 and 10, in one
        // step rather than one command, and leaves nothing pending.
        QVERIFY(deviceMonitorMailbox().takeRebuild(thread));
        QCOMPARE(addresses(thread), (QList<int>{0, 5, 9, 10}));
        QCOMPARE(int(deviceMonitorMailbox().pending()), int(MailboxIdle));
    }

    void deviceTables() {
        DeviceTableWants w;
        // Position 1 reads the FXPLC and FX sections and COM1 is on, so the channels are HMI and
        // COM1. COM2 stays off.
        w.communication = {"PANEL", "FXPLC", "PANEL"};
        w.address = {"DI200", "FX", "DI200"};
        w.com1 = true;
        const DeviceTables t = parseDeviceTables(
            w,
            "[PANEL]\nWORD=D\nBIT=M\nM=0-7999;10\nD=0-7999;10\n"
            "[FXPLC]\nBIT=X,Y,M\nWORD=D,M\nX=0-377;8\nY=0-377;8\nM=0-7679;10\nD=0-7999,8000-8511;10\nEXTRA="
            "1\n",
            "[DI200]\nB=M\nW=D\nN=2\nM=1000\nD=4000\n[FX]\nB=X,Y,M\nW=D\nK=3\nN=2\nX=0\nD=128\n");
        QCOMPARE(t.channels, (QStringList{"HMI", "COM1"}));
        QCOMPARE(t.positions[0].bitText, QStringLiteral("M"));
        // X, Y and M are bit names; D and M are word names. M is in both lists but counts as one
        // attribute, giving 4.
        QCOMPARE(t.positions[1].attributes.size(), 4); // X, Y, M, D: M counts once
        QCOMPARE(t.positions[1].baseOffset("D").value_or(-1), 128);
        // With COM2 off, position 2 takes COM1's tables, so D's base is FX's 128, not DI200's
        // 4000.
        QCOMPARE(t.positions[2].baseOffset("D").value_or(-1), 128); // shared from COM1
        // Name texts are the bit names joined by commas, followed by the word names.
        QCOMPARE(t.positions[1].nameTexts, (QStringList{"X,Y,M", "D"}));
        // Position 0 knows no X, so baseOffset returns an empty optional.
        QVERIFY(!t.positions[0].baseOffset("X"));

        // A section that two positions want fills both; a missing file leaves all empty.
        w.com1 = w.com2 = true;
        w.address = {"DI200", "DI200", "DI200"};
        // With an empty communication text, the address section all three positions want still
        // fills each of them. Turning COM2 on adds a third channel.
        const DeviceTables both = parseDeviceTables(w, "", "[DI200]\nB=M\nW=D\nN=1\nM=1000\n");
        QCOMPARE(both.positions[2].baseOffset("M").value_or(-1), 1000);
        QCOMPARE(both.channels, (QStringList{"HMI", "COM1", "COM2"}));
        // A null communication text gives no channels. That is what the file reader in
        // shippedTablesFollowTheInternalMemoryMap returns when a file won't open.
        QVERIFY(parseDeviceTables(w, QString(), "x").channels.isEmpty());

        FreeRegistDevList list;
        list.setDeviceTables(t);
        // Installing tables with two channels leaves COM1 as the selected channel.
        QCOMPARE(list.channelSelector()->currentText(), QStringLiteral("COM1"));
    }

    void dialogRanges() {
        List l;
        FreeRegistDevList &f = l.list;
        f.setDeviceTables(dialogTables());
        f.showRegistDevDlg();
        QVERIFY(f.registDialog()->isVisible());
        // D is offered twice, once as a word and once for its bits, which makes four names.
        QCOMPARE(f.nameSelector()->count(), 4); // position 1 (the shared HMI tables): M, S, D and D's bits
        // Bit type on a word device: bits 0-15 and the device text ends in "  bit" and the bit.
        f.deviceNameSelect(int(nameIndex(f, "D")));
        QVERIFY(f.bitPosition()->isEnabled());
        // A word device under the bit type enables the bit position selector with its 16 bits.
        QCOMPARE(f.bitPosition()->count(), 16);
        f.devicePositionSetting(3);
        f.setDeviceSetupLineEdit(0);
        QCOMPARE(f.deviceField()->text(), QStringLiteral("D0  bit3,")); // position 1 holds no channel here

        struct Case {
            int type;
            const char *name;
            const char *range;
        };
        // The range shown is the span a first point may start in. M as 16-bit words (type 1) needs
        // 16 bits, so 7999 - 15 = 7984; as 32-bit words (type 2) it needs 32, so 7999 - 31 = 7968.
        // D takes one address per 16-bit word, giving 0-7999, and two per 32-bit word, giving
        // 0-7998.
        for (const Case &c : {Case{1, "M", "0-7984"}, Case{2, "M", "0-7968"}, Case{1, "D", "0-7999"},
                              Case{2, "D", "0-7998"}}) {
            f.deviceTypeSelect(c.type);
            f.deviceNameSelect(int(nameIndex(f, c.name)));
            QCOMPARE(f.rangeField()->text(), QString::fromLatin1(c.range));
        }
        // S ends at 20: offered as 16-bit words, not as 32-bit ones.
        f.deviceTypeSelect(1);
        // S spans 21 points, 0 to 20: enough for 16 bits from S0, too few for 32.
        QVERIFY(nameIndex(f, "S") >= 0);
        f.deviceTypeSelect(2);
        QCOMPARE(nameIndex(f, "S"), qsizetype(-1));
    }

    void radixKeys() {
        List l;
        FreeRegistDevList &f = l.list;
        f.setDeviceTables(dialogTables());
        f.showRegistDevDlg();
        f.deviceNameSelect(int(nameIndex(f, "S"))); // octal
        // With octal S selected, only keys 0-7 are enabled and the number box counts in base 8.
        for (int k = 0; k < 16; ++k)
            QCOMPARE(f.numberKey(k)->isEnabled(), k < 8);
        QCOMPARE(f.numberBox()->radix(), 8);
        f.deviceNameSelect(int(nameIndex(f, "M"))); // decimal
        // Decimal M enables key 9, but not key 10 or above.
        QVERIFY(f.numberKey(9)->isEnabled());
        QVERIFY(!f.numberKey(10)->isEnabled());
    }

    void rangeChecks() {
        List l;
        FreeRegistDevList &f = l.list;
        f.setDeviceTables(dialogTables());
        f.showRegistDevDlg();
        f.deviceTypeSelect(1);
        f.showDevSetupDlg();
        // 150 falls in the gap between W's two ranges.
        f.deviceNameSelect(int(nameIndex(f, "W"))); // 0-99 and 200-299
        f.numberBox()->setValue(150);
        f.devSetupOkButton();
        // The error box appears, and the setting dialog stays open for another try.
        QVERIFY(f.messageBox()->isVisible());
        QCOMPARE(f.messageBox()->text(), QStringLiteral("Device No. is out of range"));
        QVERIFY(f.settingDialog()->isVisible());
        f.messageBox()->hide();
        // A run that leaves its range, even into the next one, is refused.
        f.numberBox()->setValue(95);
        // 95 lies in 0-99, so the number is accepted and the setting dialog closes.
        f.devSetupOkButton();
        QVERIFY(!f.settingDialog()->isVisible());
        f.pointBox()->setValue(10);
        // Ten points from W95 run to W104, past 99. The registration is refused even though
        // 200-299 exists, and no row is added.
        f.regDevOkButton();
        QCOMPARE(f.messageBox()->text(), QStringLiteral("Device point is out of range"));
        QCOMPARE(f.model()->rowCount(), 0);
        f.messageBox()->hide();

        // Word(32), 10 points from 7990 of D: the last point starts at 8008.
        f.deviceTypeSelect(2);
        f.showDevSetupDlg();
        f.deviceNameSelect(int(nameIndex(f, "D")));
        f.numberBox()->setValue(7990);
        f.devSetupOkButton();
        // Each 32-bit point takes two addresses, so the ninth step lands 18 past 7990. The start
        // number itself is in range, so no box appears until OK is pressed.
        QVERIFY(!f.messageBox()->isVisible());
        f.regDevOkButton();
        QCOMPARE(f.messageBox()->text(), QStringLiteral("Device point is out of range"));
        f.messageBox()->hide();

        // Bits from 14: 4 points reach the next word, which must be in the range.
        f.deviceTypeSelect(0);
        f.showDevSetupDlg();
        f.deviceNameSelect(int(nameIndex(f, "D")));
        f.devicePositionSetting(14);
        f.numberBox()->setValue(7999);
        f.devSetupOkButton();
        // Four bits from bit 14 of D7999 need bits 0 and 1 of D8000, which is out of range, so
        // nothing is added.
        f.devicePointsSet(4);
        f.regDevOkButton();
        QCOMPARE(f.model()->rowCount(), 0);
        f.messageBox()->hide();
        f.devicePointsSet(2);
        // Two bits stay inside D7999, and both rows are added.
        f.regDevOkButton();
        QCOMPARE(deviceColumn(f), (QStringList{"D7999 Bit14", "D7999 Bit15"}));
    }

    void shippedTablesFollowTheInternalMemoryMap() {
        // Reads an asset file below PANELSIM_SOURCE_DIR. A file that won't open gives a null
        // string rather than an error here; the counts below then fail.
        auto text = [](const char *name) {
            QFile f(qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/") +
                    QLatin1String(name));
            return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
        };
        DeviceTableWants w;
        w.communication = {"ZV-406-GS", "ZR-310-CT", "ZV-410-CT"};
        w.address = {"DI200", "DI200", "DI200"};
        const DeviceTables t =
            parseDeviceTables(w, text("CommunicationDevice.mgr"), text("DeviceAddress.mgr"));
        for (const DeviceTablePosition &p : t.positions) {
            // Each of the three positions, whatever its communication section, ends up with the
            // same seven devices, the same name texts and the bases listed in map.
            QCOMPARE(p.attributes.size(), 7);
            QCOMPARE(p.nameTexts, (QStringList{"HX,HY,HM,HB", "HD,HDR,HW"}));
            const std::pair<const char *, int> map[] = {{"HX", 0},    {"HY", 32},     {"HM", 64},
                                                        {"HD", 8256}, {"HDR", 73790}, {"HB", 74302},
                                                        {"HW", 82494}};
            for (const auto &[name, offset] : map)
                QCOMPARE(p.baseOffset(QLatin1String(name)).value_or(-1), offset);
        }
    }

    void cancelledNameChangeIsRegistered() {
        List l;
        FreeRegistDevList &f = l.list;
        f.setDeviceTables(dialogTables());
        f.showRegistDevDlg();
        f.showDevSetupDlg();
        f.deviceNameSelect(int(nameIndex(f, "S")));
        // Cancelling the setup dialog after choosing S does not undo the choice. OK then registers
        // S0 from S's base of 3000.
        f.devSetupCancelButton();
        f.regDevOkButton();
        QCOMPARE(deviceColumn(f), (QStringList{"S0"}));
        QCOMPARE(f.rowRecords()[0].tag.offset, 3000);
    }
};

// QTEST_MAIN builds a full application object, which the dialogs and table views need.
QTEST_MAIN(FreeRegistTest)
#include "test_freeregist.moc"
