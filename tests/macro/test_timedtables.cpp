// The time actions on a set clock (once per matching second at start and end, weekdays with
// Sunday bit 0, word bits, additions, PLC control of a schedule) and the sound table (one
// sound at a time, stop modes, trigger polarity), and how the macro engine takes both over
// from the tables the project load read.
#include "core/clock.h"
#include "core/coretables.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "macro/hmi_script.h"
#include "macro/macrosystem.h"
#include "macro/simplemacro.h"
#include "macro/soundmanager.h"
#include "macro/timeaction.h"
#include "screen/timedservices.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QtTest>
#include <memory>

namespace {
// 2026-03-02 is a Monday, 2026-03-03 a Tuesday.
QDateTime monday(int h, int m, int s, int ms = 0) {
    return QDateTime(QDate(2026, 3, 2), QTime(h, m, s, ms));
}
QDateTime tuesday(int h, int m, int s, int ms = 0) {
    return QDateTime(QDate(2026, 3, 3), QTime(h, m, s, ms));
}

struct Entry {
    uint16_t id = 1;
    uint16_t options = 0;
    QList<uint16_t> start{8, 0, 0};
    QList<uint16_t> end{8, 0, 5};
    uint16_t weekdays = 0x02; // Monday
    devrec::Tag schedule;
    devrec::Tag bitTarget;
    devrec::Tag wordTarget;
    devrec::Tag startSource;
    devrec::Tag endSource;
    double startValue = 0;
    double endValue = 0;
};
QByteArray entryBytes(const Entry &e) {
    BinWriter w(139);
    w.u16(0, e.id);
    w.u16(2, e.options);
    for (int k = 0; k < 3; ++k) {
        w.u16(4 + 2 * k, e.start[k]);
        w.u16(10 + 2 * k, e.end[k]);
    }
    w.u16(16, e.weekdays);
    w.bytes(18, devrec::tagBytes(e.schedule));
    w.bytes(39, devrec::tagBytes(e.bitTarget));
    w.bytes(60, devrec::tagBytes(e.wordTarget));
    w.bytes(81, devrec::tagBytes(e.startSource));
    w.bytes(102, devrec::tagBytes(e.endSource));
    partdev::f64(w, 123, e.startValue);
    partdev::f64(w, 131, e.endValue);
    return w.data();
}

QByteArray controlBytes(int selector, int command, int status) {
    BinWriter w(64);
    w.u8(0, 1);
    w.bytes(1, devrec::tagBytes(partdev::hd(selector)));
    w.bytes(22, devrec::tagBytes(partdev::hd(command)));
    w.bytes(43, devrec::tagBytes(partdev::hd(status)));
    return w.data();
}

void fill(TimeActionTable &t, const QList<Entry> &entries) {
    t.allocEntries(int(entries.size()));
    for (int i = 0; i < entries.size(); ++i)
        t.setEntry(i, entryBytes(entries[i]));
    t.setEnabled(true);
}

// One bit device per image byte: a store writes the whole byte.
devrec::Tag bitDevice(int address) {
    devrec::Tag t = partdev::hm(address);
    t.kind = 1;
    return t;
}

int32_t word(int address) {
    return partdev::get(partdev::hd(address));
}

QByteArray soundBytes(uint16_t mode, const devrec::Tag &trigger) {
    BinWriter w(59);
    w.u16(34, mode);
    w.bytes(38, devrec::tagBytes(trigger));
    return w.data();
}

class RecordingPlayer : public SoundPlayer {
public:
    QStringList calls;
    void play(int entry) override { calls << QStringLiteral("play %1").arg(entry); }
    void stop(int entry) override { calls << QStringLiteral("stop %1").arg(entry); }
};
} // namespace

class TestTimedTables : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    std::unique_ptr<clk::ManualClock> clock;
    int writeCount = 0;

    // Checks at the given instant.
    void checkAt(TimeActionTable &t, const QDateTime &when) {
        clock->set(when);
        t.checkActions();
    }

private slots:
    void init() {
        resetCoreGlobals();
        createSharedSegments();
        cwd = std::make_unique<TempCwd>();
        clock = std::make_unique<clk::ManualClock>(monday(7, 0, 0));
        writeCount = 0;
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &, int32_t, QAnyStringView, QAnyStringView source) {
                QCOMPARE(source.toString(), QStringLiteral("timeaction"));
                ++writeCount;
            });
    }
    void cleanup() {
        macrosystem::releaseProject();
        plcAccess.setWriteRecorder({});
        clock.reset();
        cwd.reset();
        resetCoreGlobals();
    }

    // M10 from 08:00:00 to 08:00:05 on Mondays: on at the start second and off at the end
    // second, once each however many checks fall in the second; nothing on a Tuesday.
    void mondayBitAction() {
        Entry e;
        e.options = 0x04;
        e.bitTarget = bitDevice(10);
        TimeActionTable t;
        fill(t, {e});
        checkAt(t, monday(7, 59, 59, 600));
        QCOMPARE(writeCount, 0);
        checkAt(t, monday(8, 0, 0, 100));
        QCOMPARE(partdev::bit(partdev::hm(10)), 1);
        QVERIFY(t.startMatched());
        checkAt(t, monday(8, 0, 0, 600));
        QCOMPARE(writeCount, 1);
        checkAt(t, monday(8, 0, 5, 0));
        checkAt(t, monday(8, 0, 5, 500));
        QCOMPARE(partdev::bit(partdev::hm(10)), 0);
        QCOMPARE(writeCount, 2);

        checkAt(t, tuesday(8, 0, 0, 100));
        checkAt(t, tuesday(8, 0, 5, 100));
        QCOMPARE(writeCount, 2);
        QVERIFY(!t.startMatched());
    }

    // An addition acts once in its second even with two checks in it.
    void additionOncePerSecond() {
        Entry e;
        e.options = 0x10;
        e.startSource = partdev::hd(20, 1);
        e.wordTarget = partdev::hd(20, 1);
        e.startValue = 5;
        partdev::put(partdev::hd(20), 10);
        TimeActionTable t;
        fill(t, {e});
        checkAt(t, monday(8, 0, 0, 0));
        checkAt(t, monday(8, 0, 0, 500));
        QCOMPARE(word(20), 15);
        // The next day's start second acts again.
        checkAt(t, monday(8, 0, 0).addDays(7));
        QCOMPARE(word(20), 20);
    }

    // Two entries with the same start: only the one allowed today acts; Sunday is bit 0.
    void weekdays() {
        Entry monday1;
        monday1.options = 0x08;
        monday1.wordTarget = partdev::hd(1);
        monday1.startValue = 11;
        Entry tuesdayOnly = monday1;
        tuesdayOnly.weekdays = 0x04;
        tuesdayOnly.wordTarget = partdev::hd(2);
        Entry sunday = monday1;
        sunday.weekdays = 0x01;
        sunday.wordTarget = partdev::hd(3);
        TimeActionTable t;
        fill(t, {monday1, tuesdayOnly, sunday});
        checkAt(t, monday(8, 0, 0));
        QCOMPARE(word(1), 11);
        QCOMPARE(word(2), 0);
        QCOMPARE(word(3), 0);
        checkAt(t, monday(8, 0, 0).addDays(-1));
        QCOMPARE(word(3), 11);
    }

    // End days of their own (options bit 0): bits 8-14.
    void ownEndDays() {
        Entry e;
        e.options = 0x01 | 0x08;
        e.weekdays = 0x0400; // ends on Tuesday only
        e.wordTarget = partdev::hd(4);
        e.endValue = 9;
        TimeActionTable t;
        fill(t, {e});
        checkAt(t, monday(8, 0, 5));
        QCOMPARE(word(4), 0);
        checkAt(t, tuesday(8, 0, 5));
        QCOMPARE(word(4), 9);
    }

    // A bit of a word: the stored word keeps the change between on and off.
    void wordBitTarget() {
        Entry e;
        e.options = 0x04;
        e.bitTarget = partdev::hd(12, 0, 1, 0, 3);
        e.bitTarget.value = 0x0100;
        TimeActionTable t;
        fill(t, {e});
        checkAt(t, monday(8, 0, 0));
        QCOMPARE(word(12), 0x0108);
        QCOMPARE(t.entry(0).bitTarget.value, 0x0108);
        checkAt(t, monday(8, 0, 5));
        QCOMPARE(word(12), 0x0100);
    }

    // Word actions: 12.5 on a BCD target writes 0x12; a time of 00:00:07 compares as 7.
    void wordActions() {
        Entry bcd;
        bcd.options = 0x08;
        bcd.wordTarget = partdev::hd(30, 2);
        bcd.startValue = 12.5;
        Entry early = bcd;
        early.start = {0, 0, 7};
        early.end = {0, 0, 9};
        early.wordTarget = partdev::hd(31);
        early.startValue = -3;
        TimeActionTable t;
        fill(t, {bcd, early});
        checkAt(t, monday(8, 0, 0));
        QCOMPARE(word(30), 0x12);
        checkAt(t, monday(0, 0, 7));
        QCOMPARE(word(31), 0xFFFD);
    }

    // A word action's value is the integer "%.0f" prints (ties to the even neighbour, 32 bits
    // kept); a BCD target takes the digits of the integer part.
    void wordActionValues_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("written");
        QTest::newRow("0.5") << 0 << 0.5 << 0;
        QTest::newRow("1.5") << 0 << 1.5 << 2;
        QTest::newRow("2.5") << 0 << 2.5 << 2;
        QTest::newRow("-2.5") << 0 << -2.5 << -2;
        QTest::newRow("1e10") << 1 << 1e10 << int(0x540BE400);
        QTest::newRow("BCD 2.5") << 2 << 2.5 << 0x2;
    }
    void wordActionValues() {
        QFETCH(int, format);
        QFETCH(double, value);
        QFETCH(int, written);
        Entry e;
        e.options = 0x08;
        e.wordTarget = partdev::hd(32, format, 2, 2);
        e.startValue = value;
        TimeActionTable t;
        fill(t, {e});
        checkAt(t, monday(8, 0, 0));
        QCOMPARE(partdev::get(e.wordTarget), written);
    }

    // PLC control: nothing for an entry without option bit 1; command 3 writes the schedule
    // (bit 0 wins) and status 1; command 2 reads it back and status 2.
    void plcControl() {
        Entry e;
        e.id = 7;
        e.options = 0x01;
        e.weekdays = 0x7F;
        e.start = {9, 30, 15};
        e.end = {10, 45, 20};
        e.schedule = partdev::hd(210);
        e.wordTarget = partdev::hd(250);
        TimeActionTable t;
        fill(t, {e});
        t.setPlcControl(controlBytes(200, 201, 202));
        partdev::put(partdev::hd(200), 7);
        partdev::put(partdev::hd(201), 3);
        partdev::put(partdev::hd(202), 99);
        checkAt(t, monday(7, 0, 0));
        QCOMPARE(writeCount, 0);
        QCOMPARE(word(202), 99);

        e.options = 0x03;
        fill(t, {e});
        checkAt(t, monday(7, 0, 1));
        QList<int32_t> schedule;
        for (int k = 0; k < 8; ++k)
            schedule << word(210 + k);
        QCOMPARE(schedule, (QList<int32_t>{1, 0x7F, 9, 30, 15, 10, 45, 20}));
        QCOMPARE(word(202), 1);

        partdev::put(partdev::hd(201), 2);
        partdev::put(partdev::hd(210), 0);
        partdev::put(partdev::hd(212), 7);
        partdev::put(partdev::hd(213), 5);
        checkAt(t, monday(7, 0, 2));
        QCOMPARE(word(202), 2);
        QCOMPARE(t.entry(0).options, uint16_t(0x02));
        QCOMPARE(t.entry(0).startHour, uint16_t(7));
        QCOMPARE(t.entry(0).startMinute, uint16_t(5));

        partdev::put(partdev::hd(201), 0);
        checkAt(t, monday(7, 0, 3));
        QCOMPARE(word(202), 0);
    }

    // ON trigger, stop mode 0: starts at the check after the bit goes on, stops after it
    // goes off; a second entry waits for the first to stop.
    void soundStartAndStop() {
        RecordingPlayer player;
        HMI_SoundManager s;
        s.setPlayer(&player);
        s.allocEntries(2);
        s.setEntry(0, soundBytes(0, bitDevice(40)));
        s.setEntry(1, soundBytes(0, bitDevice(48)));
        s.setEnabled(true);
        s.checkTriggers();
        QCOMPARE(player.calls, QStringList{});
        partdev::put(bitDevice(40), 1);
        partdev::put(bitDevice(48), 1);
        s.checkTriggers();
        s.checkTriggers();
        QCOMPARE(player.calls, QStringList{"play 0"});
        QCOMPARE(s.soundingEntry(), 0);
        partdev::put(bitDevice(40), 0);
        s.checkTriggers();
        QCOMPARE(player.calls, (QStringList{"play 0", "stop 0", "play 1"}));
        // Entry 0 starts again only after its bit comes back on and entry 1 stopped.
        partdev::put(bitDevice(40), 1);
        partdev::put(bitDevice(48), 0);
        s.checkTriggers();
        QCOMPARE(player.calls.mid(3), QStringList{"stop 1"});
        s.checkTriggers();
        QCOMPARE(player.calls.mid(3), (QStringList{"stop 1", "play 0"}));
    }

    // Stop mode 1 keeps sounding after the trigger clears and blocks every other entry; OFF
    // polarity sounds while the bit is off.
    void soundStopModeAndPolarity() {
        RecordingPlayer player;
        HMI_SoundManager s;
        s.setPlayer(&player);
        s.allocEntries(2);
        s.setEntry(0, soundBytes(0x10, bitDevice(56)));
        s.setEntry(1, soundBytes(0x40, bitDevice(64)));
        s.setEnabled(true);
        partdev::put(bitDevice(56), 1);
        partdev::put(bitDevice(64), 1);
        s.checkTriggers();
        partdev::put(bitDevice(56), 0);
        partdev::put(bitDevice(64), 0);
        s.checkTriggers();
        s.checkTriggers();
        QCOMPARE(player.calls, QStringList{"play 0"});

        HMI_SoundManager off;
        off.setPlayer(&player);
        off.allocEntries(1);
        off.setEntry(0, soundBytes(0x40, bitDevice(64)));
        off.setEnabled(true);
        player.calls.clear();
        off.checkTriggers();
        partdev::put(bitDevice(64), 1);
        off.checkTriggers();
        QCOMPARE(player.calls, (QStringList{"play 0", "stop 0"}));
    }

    // The engine takes the tables the project load read at its first tick; a disabled
    // table checks nothing.
    void engineTakesTables() {
        plcAccess.setWriteRecorder({}); // the simple macro writes as "button"
        timeActionTable.entries = {entryBytes(Entry{})};
        timeActionTable.enabled = 1;
        soundTable.entries = {soundBytes(0, bitDevice(72)), soundBytes(0, bitDevice(80))};
        soundTable.enabled = 1;
        BinWriter header(524);
        header.u8(523, 1);
        BinWriter count(383); // adds 1 to HD90
        count.u8(0, 1);
        count.u8(13, 0x62);
        count.bytes(16, devrec::tagBytes(partdev::hd(90, 1)));
        partdev::f64(count, 58, 1);
        simpleMacros = {RecordGroup{header.data(), {count.data()}}, RecordGroup{header.data(), {}}};
        simpleMacrosPresent = 1;
        macrosystem::createForProject();
        QVERIFY(macrosystem::timeActionTable());
        QVERIFY(macrosystem::timeActionTable()->enabled());
        QCOMPARE(macrosystem::timeActionTable()->entryCount(), 1);
        QCOMPARE(macrosystem::soundManager()->entryCount(), 2);
        QVERIFY(macrosystem::simpleMacroTable());
        QCOMPARE(macrosystem::simpleMacroTable()->macroCount(), 2);
        // A start of the page tick with no compiled macro runs one simple macro on the
        // scheduler thread.
        timedservices::service().startPeriodicMacro();
        timedservices::service().startNextMacro();
        macrosystem::script()->wait();
        QCOMPARE(word(90), 1);
        QCOMPARE(macrosystem::simpleMacroTable()->nextIndex(), 1);
        macrosystem::releaseProject();
        QVERIFY(!macrosystem::simpleMacroTable());

        resetCoreTables();
        macrosystem::createForProject();
        QVERIFY(!macrosystem::timeActionTable()->enabled());
        QVERIFY(!macrosystem::simpleMacroTable());
    }
};

QTEST_MAIN(TestTimedTables)
#include "test_timedtables.moc"
