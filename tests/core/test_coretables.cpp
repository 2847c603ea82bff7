// The project tables the core reads at load: framing, counts, presence marks and what a file
// that is missing or ends before its counts leaves behind.
#include "core/coretables.h"
#include "core/globals.h"
#include "core/statereport.h"
#include "support/projectwriter.h"
#include "support/testenv.h"

#include <QDir>
#include <QtTest>

namespace {
// Appends little-endian fields one after another, as the tables are laid out.
class Seq {
public:
    // Each helper returns *this, so a table can be written as one chain in the same order the
    // loader reads it.
    Seq &u8(uint8_t v) { return raw(QByteArray(1, char(v))); }
    // Low byte first: u16(0x0102) appends 02 01. Every count in these tables uses this order.
    Seq &u16(uint16_t v) {
        QByteArray b(2, '\0');
        b[0] = char(v & 0xFF);
        b[1] = char(v >> 8);
        return raw(b);
    }
    // A record of `size` bytes filled with `fill`, with `head` over its first bytes.
    Seq &record(int size, char fill, const QByteArray &head = {}) {
        QByteArray r(size, fill);
        // Only head.size() bytes from the start are overwritten; an empty head leaves the record
        // as all `fill`.
        r.replace(0, head.size(), head);
        return raw(r);
    }
    // A record whose byte (or u16 when wide) at `at` holds a count.
    Seq &counted(int size, char fill, int at, uint16_t count, bool wide = false) {
        QByteArray r(size, fill);
        // The low byte goes at `at` and, when wide, the high byte at at+1, so a wide count needs
        // at <= size-2. For example, counted(514, 'G', 512, 2, true) ends the record with 02 00.
        r[at] = char(count & 0xFF);
        if (wide) r[at + 1] = char(count >> 8);
        return raw(r);
    }
    Seq &raw(const QByteArray &b) {
        m_bytes += b;
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }
    // Drops the last `drop` bytes to make a file that ends early; three.cut(2) keeps only "hel" of
    // "hello".
    QByteArray cut(int drop) const { return m_bytes.left(m_bytes.size() - drop); }

private:
    QByteArray m_bytes;
};

bool writeTable(const QString &name, const QByteArray &bytes) {
    // The folder is created first because each test starts in an empty working directory. The name
    // is appended to projectFolder with no separator added.
    QDir().mkpath(projectFolder);
    QFile file(projectFolder + name);
    // True only when the file opened and every byte was written, so a short write fails the
    // QVERIFY at the call site.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The banner section with two messages, bit triggers with 2 entries (1 and 2 actions).
Seq systemAlmHead() {
    Seq s;
    // Two zero bytes and presence byte 1, then the 87-byte banner record with its message count as
    // a u16 in bytes 85-86, then that many 95-byte messages: 280 bytes in all.
    s.u16(0).u8(1).counted(87, 'B', 85, 2, true).record(95, 'm').record(95, 'n');
    // Trigger section: two zero bytes, presence byte 1, then the bytes 0 and 2 ahead of the
    // entries; the test expects 2 entries.
    s.u16(0).u8(1).u8(0).u8(2);
    // Each entry is 288 bytes with its action count in its last byte, followed by that many
    // 67-byte actions. The head ends at byte 1062, on the last action.
    s.counted(288, 'E', 287, 1).record(67, 'a');
    s.counted(288, 'F', 287, 2).record(67, 'b').record(67, 'c');
    return s;
}

QByteArray controlOptions(bool on, uint16_t macros) {
    // 135 bytes, zero except where set: byte 3 marks the record on, and bytes 133-134 hold the
    // simple macro count, low byte first.
    QByteArray r(135, '\0');
    if (on) r[3] = 1;
    r[133] = char(macros & 0xFF);
    r[134] = char(macros >> 8);
    return r;
}

QByteArray reportRecord(uint32_t flags, int32_t address, int32_t offset) {
    // 25 bytes: the flag word in bytes 0-3, low byte first, then the 21-byte device tag from
    // internalWordTag in bytes 4-24.
    QByteArray r(25, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char((flags >> (8 * i)) & 0xFF);
    r.replace(4, 21, internalWordTag("HDW", address, offset));
    return r;
}
} // namespace

class CoreTablesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> m_cwd;
    QList<QByteArray> m_controlOptions;

private slots:
    void init() {
        // Each test gets its own working directory and freshly reset globals, tables and state
        // reports, so no file or loaded table carries over into the next test.
        m_cwd = std::make_unique<TempCwd>();
        resetCoreGlobals(4242);
        resetCoreTables();
        resetStateReports();
        m_controlOptions.clear();
        // Every control-options record the loader hands over is copied (135 bytes), so tests can
        // check both how many calls were made and with what.
        coreTableHooks().setControlOptions = [this](const uint8_t *record) {
            m_controlOptions << QByteArray(reinterpret_cast<const char *>(record), 135);
        };
    }
    void cleanup() {
        // The hooks are cleared before the test object goes away, because the lambda captures
        // this.
        coreTableHooks() = {};
        resetCoreTables();
        resetStateReports();
        m_cwd.reset();
    }

    void asciiCommandList_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("texts");
        Seq three;
        // Count 3, then length-prefixed texts: 3 "ABC", 0 with no text, and 5 "hello".
        three.u16(3).u16(3).raw("ABC").u16(0).u16(5).raw("hello");
        QTest::newRow("three in order") << three.bytes() << QStringList{"ABC", "", "hello"};
        QTest::newRow("count 0") << Seq().u16(0).bytes() << QStringList{};
        // cut(2) leaves the third record 2 bytes short of its length 5, so only the two whole
        // records are kept.
        QTest::newRow("count larger than the file") << three.cut(2) << QStringList{"ABC", ""};
        Seq tooLong;
        // The second record claims 257 bytes, more than a record holds. Loading keeps the first
        // record and stops there, even though all the bytes are present.
        tooLong.u16(2).u16(1).raw("x").u16(257).raw(QByteArray(257, 'y'));
        QTest::newRow("longer than a record") << tooLong.bytes() << QStringList{"x"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void asciiCommandList() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, texts);
        QVERIFY(writeTable("AsciiCommand.dat", file));
        loadAsciiCommands();
        // The loaded count must match the records actually kept, not the count written in the
        // file.
        QCOMPARE(int(asciiCommandCount), texts.size());
        QCOMPARE(int(::asciiCommands.size()), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            const AsciiCommandRecord &r = ::asciiCommands[size_t(i)];
            QCOMPARE(QString::fromLatin1(r.text, r.length), texts[i]);
        }
    }

    void missingAsciiCommandFileLeavesTheListEmpty() {
        loadAsciiCommands();
        QCOMPARE(asciiCommandCount, uint16_t(0));
        QVERIFY(::asciiCommands.empty());
    }

    void advanceAlarmsAllSections() {
        Seq s;
        // Flags 7 sets three section bits: bit 0 brings the 65-byte general record, bit 1 the
        // 1332-byte popup record, and bit 2 the u16 group count.
        s.u8(7).u16(0).record(65, 'g').record(1332, 'p').u16(2);
        // Each group is 514 bytes with its member count as a u16 in its last two bytes, followed
        // by that many 105-byte members. The second group has none.
        s.counted(514, 'G', 512, 2, true).record(105, '1').record(105, '2');
        s.counted(514, 'H', 512, 0, true);
        QVERIFY(writeTable("AdvanceAlarm.dat", s.bytes()));
        loadAdvanceAlarms();
        QCOMPARE(advanceAlarmTables.general, QByteArray(65, 'g'));
        QCOMPARE(advanceAlarmTables.popupRecord, QByteArray(1332, 'p'));
        QCOMPARE(advanceAlarmPopupPresent, uint8_t(1));
        QCOMPARE(int(advanceAlarmTables.groups.size()), 2);
        QCOMPARE(advanceAlarmTables.groups[0].record.left(3), QByteArray("GGG"));
        QCOMPARE(int(advanceAlarmTables.groups[0].members.size()), 2);
        QCOMPARE(advanceAlarmTables.groups[0].members[1], QByteArray(105, '2'));
        QVERIFY(advanceAlarmTables.groups[1].members.empty());
        QCOMPARE(advanceAlarmTables.enabled, uint8_t(1));
    }

    void advanceAlarmEnabledMark_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("enabled"); // starting from 1
        QTest::addColumn<int>("groups");
        QTest::newRow("missing file") << false << QByteArray() << 0 << 0;
        // Flags 0 switches the table off: enabled drops from 1 to 0 and no group is read.
        QTest::newRow("flags 0") << true << Seq().u8(0).u16(0).bytes() << 0 << 0;
        QTest::newRow("groups section absent")
            << true << Seq().u8(1).u16(0).record(65, 'g').bytes() << 1 << 0;
        // Flags 4 (bit 2 only) skips the general record, so the u16 after the two zero bytes is
        // the group count, here 0.
        QTest::newRow("group count 0") << true << Seq().u8(4).u16(0).u16(0).bytes() << 1 << 0;
        Seq cut;
        cut.u8(4)
            .u16(0)
            .u16(2)
            .counted(514, 'G', 512, 1, true)
            .record(105, 'i')
            .counted(514, 'H', 512, 3, true);
        // The second group claims 3 members but the file ends after its record. Every group is
        // discarded, including the complete first one, while enabled stays 1.
        QTest::newRow("items past the end") << true << cut.bytes() << 1 << 0;
    }
    void advanceAlarmEnabledMark() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(int, enabled);
        QFETCH(int, groups);
        if (exists) QVERIFY(writeTable("AdvanceAlarm.dat", file));
        // Set to 1 first so each row shows whether the load clears it; a missing file does.
        advanceAlarmTables.enabled = 1;
        loadAdvanceAlarms();
        QCOMPARE(int(advanceAlarmTables.enabled), enabled);
        QCOMPARE(int(advanceAlarmTables.groups.size()), groups);
    }

    void systemAlarmAllSections() {
        Seq s = systemAlmHead();
        // Section three: two zero bytes, presence byte 1, the control record (on, one macro), then
        // two more zero bytes.
        s.u16(0).u8(1).raw(controlOptions(true, 1)).u16(0);
        // The single macro: a 524-byte record with its member count in its last byte, then two
        // 383-byte members.
        s.counted(524, 'M', 523, 2).record(383, 's').record(383, 't');
        // Base word 100, byte offset 8456, flags 0x0B.
        s.raw(reportRecord(0x0B, 100, 8456));
        // The explicit length keeps the three zero bytes after 01 07 that a plain literal would
        // lose.
        s.record(26, '\0', QByteArray("\x01\x07\x00\x00\x00", 5));
        QVERIFY(writeTable("system.alm", s.bytes()));
        loadSystemAlarm();

        QCOMPARE(floatingBannerPresent, uint8_t(1));
        QCOMPARE(floatingBannerTable.record.size(), 87);
        QCOMPARE(int(floatingBannerTable.messages.size()), 2);
        QCOMPARE(floatingBannerTable.messages[1], QByteArray(95, 'n'));
        QCOMPARE(bitTriggerActionsPresent, uint8_t(1));
        QCOMPARE(int(bitTriggerEntries.size()), 2);
        QCOMPARE(int(bitTriggerEntries[1].members.size()), 2);
        QCOMPARE(bitTriggerEntries[1].members[1], QByteArray(67, 'c'));
        // Cleared first, then the file's record because one of its first six bytes is set.
        QCOMPARE(m_controlOptions, (QList<QByteArray>{QByteArray(135, '\0'), controlOptions(true, 1)}));
        QCOMPARE(simpleMacrosPresent, uint8_t(1));
        QCOMPARE(int(simpleMacros.size()), 1);
        QCOMPARE(int(simpleMacros[0].members.size()), 2);
        // Flags 0x0B: the page to the word after the base, pop-up 1 to the one after that.
        QCOMPARE(stateReportDevice(StateReport::Screen).address, 101);
        QCOMPARE(stateReportDevice(StateReport::Popup1).address, 102);
        // Popup1 sits two words past the base, so its offset is 8456 + 2*2 = 8460.
        QCOMPARE(stateReportDevice(StateReport::Popup1).offset, 8460);
        QCOMPARE(int(standByRecord[0]), 1);
        QCOMPARE(int(standByRecord[1]), 7);
    }

    void systemAlarmWithoutSectionThreeStillReadsTheStandByRecord() {
        Seq s;
        // All three presence bytes are 0, so the 26-byte standby record follows directly; the
        // literal gives it a 2-byte head, 01 05.
        s.u16(0).u8(0).u16(0).u8(0).u16(0).u8(0).record(26, '\0', "\x01\x05");
        QVERIFY(writeTable("system.alm", s.bytes()));
        loadSystemAlarm();
        // Even with section three absent, the control options are cleared once with a zero record.
        QCOMPARE(m_controlOptions, QList<QByteArray>{QByteArray(135, '\0')});
        QCOMPARE(int(standByRecord[1]), 5);
        QCOMPARE(floatingBannerPresent, uint8_t(0));
        QCOMPARE(bitTriggerActionsPresent, uint8_t(0));
        QVERIFY(!stateReportEnabled(StateReport::Screen));
    }

    void controlRecordOffKeepsItsSimpleMacros() {
        Seq s;
        // Section three is present, but the control record is off (its first six bytes are zero)
        // with a macro count of 1.
        s.u16(0).u8(0).u16(0).u8(0).u16(0).u8(1).raw(controlOptions(false, 1)).u16(0);
        s.counted(524, 'M', 523, 0).raw(reportRecord(0, 0, 0)).record(26, '\0');
        QVERIFY(writeTable("system.alm", s.bytes()));
        loadSystemAlarm();
        // Only the clearing call is made; a record that is off is not handed to the hook.
        QCOMPARE(m_controlOptions, QList<QByteArray>{QByteArray(135, '\0')});
        // The macro count inside the off record still sets how many macros are read.
        QCOMPARE(int(simpleMacros.size()), 1);
        QCOMPARE(simpleMacrosPresent, uint8_t(1));
    }

    void missingOrCutSystemAlarm_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("banner");
        QTest::addColumn<int>("triggers");
        QTest::newRow("missing") << false << QByteArray() << 0 << 0;
        // cut(10) ends inside the last 67-byte action: the banner is kept, but the trigger section
        // is dropped entirely, entries and mark alike.
        QTest::newRow("cut inside the triggers") << true << systemAlmHead().cut(10) << 1 << 0;
        // The first 120 bytes hold the 90-byte banner head and record plus 30 bytes of the first
        // message, so the banner mark is not set either.
        QTest::newRow("cut inside the banner") << true << systemAlmHead().bytes().left(120) << 0 << 0;
    }
    void missingOrCutSystemAlarm() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(int, banner);
        QFETCH(int, triggers);
        if (exists) QVERIFY(writeTable("system.alm", file));
        // Filled with 0x5A so the final check shows the standby record was left untouched.
        standByRecord.fill(0x5A);
        loadSystemAlarm();
        QCOMPARE(int(floatingBannerPresent), banner);
        QCOMPARE(int(bitTriggerActionsPresent), triggers);
        QVERIFY(bitTriggerEntries.empty());
        // Neither a missing nor a cut file reaches the control section, so the hook is never
        // called, not even to clear.
        QVERIFY(m_controlOptions.isEmpty());
        QCOMPARE(int(standByRecord[0]), 0x5A);
    }

    void timedTables_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("enabled"); // starting from 1
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("control");
        Seq time;
        // Two zero bytes, presence byte 1 with a 64-byte control record, then entry flag 1 and a
        // u16 count of 3 written as the bytes 3 and 0.
        time.u16(0).u8(1).record(64, 'c').u8(1).u8(3).u8(0);
        // Three 139-byte entries, each filled with its own digit so the last one can be
        // recognised.
        time.record(139, '1').record(139, '2').record(139, '3');
        QTest::newRow("time actions") << "TimeAction.dat" << true << time.bytes() << 1 << 3 << 64;
        QTest::newRow("time actions missing") << "TimeAction.dat" << false << QByteArray() << 0 << 0 << 0;
        // Both presence bytes are 0: the file exists, so enabled stays 1, but there is no control
        // record and no entry.
        QTest::newRow("time: no actions")
            << "TimeAction.dat" << true << Seq().u16(0).u8(0).u8(0).bytes() << 1 << 0 << 0;
        QTest::newRow("time: count 0")
            << "TimeAction.dat" << true << Seq().u16(0).u8(0).u8(1).u8(0).u8(0).bytes() << 1 << 0 << 0;
        // One byte short of the third entry: every entry is dropped, while the control record read
        // earlier stays.
        QTest::newRow("time: cut") << "TimeAction.dat" << true << time.cut(1) << 1 << 0 << 64;
        Seq sound;
        // Two zero bytes, a byte 1, a u16 count of 2 and two 59-byte entries; no row gives this
        // table a control record.
        sound.u16(0).u8(1).u16(2).record(59, 'a').record(59, 'b');
        QTest::newRow("sounds") << "SoundSetup.dat" << true << sound.bytes() << 1 << 2 << 0;
        QTest::newRow("sounds missing") << "SoundSetup.dat" << false << QByteArray() << 0 << 0 << 0;
        QTest::newRow("sounds: count 0")
            << "SoundSetup.dat" << true << Seq().u16(0).u8(1).u16(0).bytes() << 1 << 0 << 0;
        // cut(30) ends inside the second entry, so no entry is kept.
        QTest::newRow("sounds: cut") << "SoundSetup.dat" << true << sound.cut(30) << 1 << 0 << 0;
    }
    void timedTables() {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(int, enabled);
        QFETCH(int, entries);
        QFETCH(int, control);
        if (exists) QVERIFY(writeTable(name, file));
        const bool time = name.startsWith("Time");
        TimedTable &table = time ? timeActionTable : soundTable;
        table.enabled = 1;
        time ? loadTimeActions() : loadSoundSetup();
        QCOMPARE(int(table.enabled), enabled);
        QCOMPARE(int(table.entries.size()), entries);
        QCOMPARE(int(table.control.size()), control);
        // The last entry must be the file's last record, '3' or 'b', which shows that entries keep
        // file order.
        if (entries > 0) QCOMPARE(table.entries.back().at(0), time ? '3' : 'b');
    }

    void resetForgetsEverything() {
        // A loaded sound table with one entry, plus a banner mark set by hand, gives the reset
        // something to clear in two different tables.
        QVERIFY(writeTable("SoundSetup.dat", Seq().u16(0).u8(1).u16(1).record(59, 'a').bytes()));
        loadSoundSetup();
        floatingBannerPresent = 1;
        resetCoreTables();
        QCOMPARE(soundTable.enabled, uint8_t(0));
        QVERIFY(soundTable.entries.empty());
        QCOMPARE(floatingBannerPresent, uint8_t(0));
    }
};

QTEST_MAIN(CoreTablesTest)
#include "test_coretables.moc"
