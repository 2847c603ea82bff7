// The bit-triggered action lists: one entry per tick round robin, the level check before the
// trigger is read, the interlock modes, the trigger bit, and every visit of an ON entry
// running its actions press then release through the hidden button.
#include "core/coretables.h"
#include "core/globals.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/operating/bittriggeractions.h"
#include "parts/operating/hmi_button.h"
#include "parts/operating/presscontext.h"
#include "screen/bittriggerservice.h"
#include "support/actionlistrecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QtTest>

using partdev::get;
using partdev::put;

namespace {

// One write seen by the recorder: the device name cut to at most four characters, the address and
// the value.
struct Write {
    QByteArray device;
    int address;
    int32_t value;
};

// An entry triggered by bit 0 of HM<trigger>, whose action steps HD<word> up by one on press
// and pulses HM<pulse> (momentary).
actionrec::TriggerEntry counting(int trigger, int word, int pulse) {
    // Each visit while HM<trigger> is ON therefore raises HD<word> by one and writes HM<pulse> as
    // 1 and then 0.
    actionrec::TriggerEntry e;
    e.trigger = partdev::hm(trigger);
    actionrec::Action step;
    step.device = partdev::hd(word);
    step.wordFlags = 0x60; // add the constant
    step.constant = 1;
    e.actions << step << actionrec::bitAction(partdev::hm(pulse), 2);
    return e;
}

void load(const QList<actionrec::TriggerEntry> &entries) {
    // Clearing first makes each load replace the lists. Each entry becomes a record group whose
    // members are its actions' bytes in order, and the present flag marks the table as holding
    // lists.
    bitTriggerEntries.clear();
    for (const actionrec::TriggerEntry &e : entries) {
        RecordGroup group;
        group.record = e.entry();
        for (const actionrec::Action &a : e.actions)
            group.members.push_back(a.bytes());
        bitTriggerEntries.push_back(group);
    }
    bitTriggerActionsPresent = 1;
}

// Sets or clears bit HM<address>, leaving the other bits of its byte.
void setBit(int address, int on) {
    const devrec::Tag t = partdev::hm(address);
    // For address 13 the bit is 1 << 5, which is 32, ORed into or masked out of the value read
    // back.
    const int32_t bit = 1 << (address & 7);
    put(t, on ? (get(t) | bit) : (get(t) & ~bit));
}

// One scan stands for one page tick and visits one entry of the lists.
void tick(int n = 1) {
    for (int i = 0; i < n; ++i)
        bittriggerservice::service().scan();
}

} // namespace

class BitTriggerTest : public QObject {
    Q_OBJECT

    QList<Write> writes;

private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        securityStore.resetAll();
        resetPressContext();
        resetCoreTables();
        writes.clear();
        // Every device write goes through this recorder, so the tests can check the order and
        // values of writes. qstrnlen keeps the name read within four bytes.
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &r, int32_t value, QAnyStringView, QAnyStringView) {
                writes << Write{QByteArray(r.tag.name, int(qstrnlen(r.tag.name, 4))), r.tag.address, value};
            });
    }
    void cleanup() {
        // The lists built from the loaded table are dropped, so the next test builds its own.
        bittriggers::releaseLists();
        resetCoreTables();
        resetPressContext();
        resetCoreGlobals(4242);
    }

    // With one entry, every tick visits it. 20 ticks give HD100 a value of 20 and 40 HM30 writes
    // alternating 1 and 0, which leaves the bit released. Once HM10 is OFF, five ticks write
    // nothing.
    void onForOneSecondRunsEveryFiftyMillisecondTick() {
        load({counting(10, 100, 30)});
        QVERIFY(bittriggerservice::service().hasActionLists());
        setBit(10, 1);
        tick(20); // one second of 50 ms page ticks
        QCOMPARE(get(partdev::hd(100)), 20);
        // Each visit wrote the momentary bit's press value and then its release value.
        int pulses = 0;
        for (int i = 0; i < writes.size(); ++i) {
            if (writes[i].device != "HM" || writes[i].address != 30) continue;
            QCOMPARE(writes[i].value, pulses % 2 == 0 ? 1 : 0);
            ++pulses;
        }
        QCOMPARE(pulses, 40);
        QCOMPARE(partdev::bit(partdev::hm(30)), 0);

        setBit(10, 0);
        writes.clear();
        tick(5);
        QVERIFY(writes.isEmpty());
        QCOMPARE(get(partdev::hd(100)), 20);
    }

    // Tick k visits entry (k - 1) mod 3, so each counter rises every third tick in the staircase
    // listed. After five ticks the next turn is entry 2. With HM11 cleared, the next three ticks
    // visit entries 2, 0 and 1, and entry 1's turn passes without a count.
    void eachOfThreeEntriesIsVisitedEveryThirdTick() {
        load({counting(10, 100, 30), counting(11, 101, 31), counting(12, 102, 32)});
        for (int bit : {10, 11, 12})
            setBit(bit, 1);
        const QList<QList<int>> expected{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 1, 1}, {2, 2, 1}};
        for (const QList<int> &counts : expected) {
            tick();
            QCOMPARE((QList<int>{get(partdev::hd(100)), get(partdev::hd(101)), get(partdev::hd(102))}),
                     counts);
        }
        // An OFF entry still takes its turn.
        setBit(11, 0);
        tick(3); // visits 2, 0, 1 from here
        QCOMPARE((QList<int>{get(partdev::hd(100)), get(partdev::hd(101)), get(partdev::hd(102))}),
                 (QList<int>{3, 2, 2}));
    }

    void triggerIsTheTagsOwnBit_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("bitOn");
        QTest::addColumn<int>("bitOff");
        // A bit device's bit lies in its byte; a power of the address would miss past bit 7.
        QTest::newRow("address 3: bit 3 (value 8)") << 3 << 3 << 2;
        QTest::newRow("address 13: bit 5") << 13 << 5 << 4;
    }
    void triggerIsTheTagsOwnBit() {
        QFETCH(int, address);
        QFETCH(int, bitOn);
        QFETCH(int, bitOff);
        actionrec::TriggerEntry e = counting(0, 100, 30);
        e.trigger = partdev::hm(address);
        load({e});
        // The trigger bit is bit address & 7 of the byte at address & ~7. For address 13 that byte
        // is HM8, where 1 << 4 must not trigger and 1 << 5 must.
        const devrec::Tag byteOf = partdev::hm(address & ~7);
        put(byteOf, 1 << bitOff);
        tick();
        QCOMPARE(get(partdev::hd(100)), 0);
        put(byteOf, 1 << bitOn);
        tick();
        QCOMPARE(get(partdev::hd(100)), 1);
    }

    // The level is checked before the trigger. At user level 3, a level-5 entry with its bit ON
    // does nothing for four ticks; it runs on the first tick at level 5.
    void entryAboveTheUserLevelIsSkipped() {
        actionrec::TriggerEntry e = counting(10, 100, 30);
        e.level = 5;
        load({e});
        setBit(10, 1);
        securityStore.setCurrentLevel(3);
        tick(4);
        QCOMPARE(get(partdev::hd(100)), 0);
        securityStore.setCurrentLevel(5);
        tick();
        QCOMPARE(get(partdev::hd(100)), 1);
    }

    void interlockModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("interlockBit");
        QTest::addColumn<bool>("runs");
        QTest::newRow("1: blocked while OFF") << 1 << 0 << false;
        QTest::newRow("1: runs while ON") << 1 << 1 << true;
        QTest::newRow("2: blocked while ON") << 2 << 1 << false;
        QTest::newRow("2: runs while OFF") << 2 << 0 << true;
        QTest::newRow("5: an edge mode never blocks a list") << 5 << 0 << true;
        QTest::newRow("7: the interval mode never blocks a list") << 7 << 0 << true;
    }
    // Modes 1 and 2 gate the list on HM20 being ON or OFF. Edge mode 5 and interval mode 7 leave
    // it running whatever the bit.
    void interlockModes() {
        QFETCH(int, mode);
        QFETCH(int, interlockBit);
        QFETCH(bool, runs);
        actionrec::TriggerEntry e = counting(10, 100, 30);
        e.interlock = actionrec::bitCondition(uint8_t(mode), partdev::hm(20));
        load({e});
        setBit(10, 1);
        setBit(20, interlockBit);
        tick();
        QCOMPARE(get(partdev::hd(100)), runs ? 1 : 0);
    }

    void pageChangeActsOnTheReleaseSideOfEveryVisit() {
        QList<QPair<int, int>> calls; // side (0 press, 1 release), page
        // The screen function is recorded rather than run. Three visits give three release-side
        // calls for page 7 and none on the press side.
        pressContext.screenFunction = [&calls](TouchActionEngine &engine, ActionSide side) {
            calls << qMakePair(side == ActionSide::Press ? 0 : 1, int(engine.function().target));
        };
        actionrec::TriggerEntry e;
        e.trigger = partdev::hm(10);
        e.actions << actionrec::functionAction(0, 1, 7);
        load({e});
        setBit(10, 1);
        tick(3);
        QCOMPARE(calls, (QList<QPair<int, int>>{{1, 7}, {1, 7}, {1, 7}}));
    }

    // Only HM11 is ON, so of four ticks visiting entries 0, 1, 0 and 1, only the two turns of
    // entry 1 count: HD101 is 2 and HD100 stays 0.
    void listsComeFromTheProjectsSystemAlm() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "system.alm",
                          actionrec::systemAlmWithTriggers({counting(10, 100, 30), counting(11, 101, 31)})));
        loadSystemAlarm();
        QVERIFY(bittriggerservice::service().hasActionLists());
        setBit(11, 1);
        tick(4);
        QCOMPARE(get(partdev::hd(100)), 0);
        QCOMPARE(get(partdev::hd(101)), 2);
    }

    // resetCoreTables drops the lists. The new table holds only the HM11 entry, so the next tick
    // counts HD101. HD100, whose entry is gone, stays at 1 even though HM10 is still ON.
    void aNewTableBuildsNewLists() {
        load({counting(10, 100, 30)});
        setBit(10, 1);
        setBit(11, 1);
        tick();
        QCOMPARE(get(partdev::hd(100)), 1);
        resetCoreTables();
        QVERIFY(!bittriggerservice::service().hasActionLists());
        load({counting(11, 101, 31)});
        tick();
        QCOMPARE(get(partdev::hd(100)), 1);
        QCOMPARE(get(partdev::hd(101)), 1);
    }
};

QTEST_MAIN(BitTriggerTest)
#include "test_bittriggers.moc"
