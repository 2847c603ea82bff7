// Advance alarm manager: records of history and fixed groups, the full modes, reset and delete,
// the value conditions with their five-decimal comparison, the near-full bit, the counters and
// the one-group-per-tick scan.
#include "support/advancealarmrig.h"

#include <QtTest>

using partdev::hd;
using partdev::hm;
using partdev::put;

namespace {
// Copies the float's four bytes into an int32 with memcpy rather than a pointer cast, so put
// stores the exact float bit pattern that the float-mode conditions in valueBounds read back.
void putFloat(const devrec::Tag &tag, float v) {
    int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(tag, bits);
}
} // namespace

// Each test builds a fresh AdvanceAlarmRig and drives the global advanceAlarmManager through it.
// scans(n) runs n scans, each one second later on the rig's clock, as the occur and restore times
// below show: an alarm set before the first scan gets occurTime start + 1.
class AdvanceAlarmManagerTest : public QObject {
    Q_OBJECT
private slots:
    void secondOccurrence_data() {
        QTest::addColumn<uint16_t>("kind");
        QTest::newRow("history") << uint16_t(0);
        QTest::newRow("fixed") << uint16_t(1);
    }
    void secondOccurrence() {
        QFETCH(uint16_t, kind);
        AdvanceAlarmRig rig;
        aarec::Group g = historyGroup(2, 5);
        // kind goes into the low bits of options, next to the bits 0x40 and 0x20; rows 0 and 1 are
        // the history and fixed kinds.
        g.options = kind | 0x40 | 0x20;
        g.items[1].level = 7;
        g.items[1].alarmGroup = 3;
        // The active and record counts are written to HD200 and HD201, and the test reads those
        // words back to see what the manager wrote.
        g.activeCount = hd(200);
        g.recordCount = hd(201);
        rig.load({g});
        const int64_t start = rig.now();
        setBit(hm(1), 1);
        rig.scans(3);
        // A history group stores records from slot 0 in order of occurrence, while a fixed group
        // gives each item its own slot, so item 1's record is at slot 0 or slot 1.
        const int first = kind == 0 ? 0 : 1;
        QCOMPARE(advanceAlarmManager.activeCount(0), 1);
        QCOMPARE(rec(0, first).item, 1);
        QCOMPARE(rec(0, first).occurTime, start + 1);
        QCOMPARE(rec(0, first).active, 1);
        QCOMPARE(rec(0, first).level, 7);
        QCOMPARE(rec(0, first).alarmGroup, 3);
        if (kind == 0) QCOMPARE(advanceAlarmManager.storedCount(0), 1);
        QCOMPARE(partdev::get(hd(200)), 1);

        setBit(hm(1), 0);
        rig.scans(1); // four seconds in alarm
        QCOMPARE(rec(0, first).active, 0);
        QCOMPARE(rec(0, first).restoreTime, start + 4);
        // lastDuration 3 is restoreTime start + 4 minus occurTime start + 1.
        QCOMPARE(rec(0, first).lastDuration, 3);
        QCOMPARE(partdev::get(hd(200)), 0);
        // Second occurrence: raised on the fifth scan at start + 5 and cleared before the sixth,
        // so it lasts 1 second; the seventh scan changes nothing.
        setBit(hm(1), 1);
        rig.scans(1);
        setBit(hm(1), 0);
        rig.scans(2);
        if (kind == 0) {
            // History: the second occurrence takes a new slot, 1, beside the restored first record
            // in slot 0, and HD201 now counts 2 records.
            QCOMPARE(advanceAlarmManager.storedCount(0), 2);
            QCOMPARE(rec(0, 1).item, 1);
            QCOMPARE(rec(0, 1).displayNumber, 1);
            QCOMPARE(rec(0, 1).occurTime, start + 5);
            QCOMPARE(partdev::get(hd(201)), 2);
        } else {
            // One slot per item: counted, with both durations accumulated.
            QCOMPARE(rec(0, 1).count, 2u);
            QCOMPARE(rec(0, 1).occurTime, start + 5);
            // 3 seconds from the first occurrence plus 1 second from the second.
            QCOMPARE(rec(0, 1).accumulated, 3 + 1);
            QCOMPARE(rec(0, 1).displayNumber, 1);
            // Slot 0 belongs to item 0, which never went into alarm, so it stays empty.
            QCOMPARE(rec(0, 0).occurTime, 0);
            // A fixed group keeps no record count of its own.
            QVERIFY(rig.writesTo(hd(201)).isEmpty());
        }
        // Every write seen during the run, including those to HD200 and HD201, names the manager
        // as its writer.
        for (const auto &w : rig.writes)
            QCOMPARE(w.writer, QStringLiteral("Advance Alarm"));
    }

    void fullModes_data() {
        QTest::addColumn<uint16_t>("fullMode");
        QTest::newRow("clear and restart") << uint16_t(0);
        QTest::newRow("stop when full") << uint16_t(1);
    }
    void fullModes() {
        QFETCH(uint16_t, fullMode);
        AdvanceAlarmRig rig;
        aarec::Group g = historyGroup(4, 3);
        // fullMode goes into options from bit 2 up. The group keeps 3 records and has 4 items, so
        // raising item 3 after items 0 to 2 finds the group full.
        g.options = uint16_t(fullMode << 2) | 0x200;
        g.clearedBit = hm(50);
        rig.load({g});
        for (int i = 0; i < 3; ++i)
            setBit(hm(i), 1);
        rig.scans(1);
        QCOMPARE(advanceAlarmManager.storedCount(0), 3);
        setBit(hm(3), 1);
        rig.scans(1);
        // Mode 0 clears the full group and then stores only the new alarm, item 3, at slot 0.
        // Items 0 to 2 are still set, but they are not new occurrences, so they are not recorded
        // again.
        if (fullMode == 0) {
            QCOMPARE(advanceAlarmManager.storedCount(0), 1);
            QCOMPARE(rec(0, 0).item, 3);
            QCOMPARE(rec(0, 0).displayNumber, 0);
            // Pulsed within the one scan.
            QCOMPARE(rig.writesTo(hm(50)), (QList<int32_t>{1, 0}));
            QCOMPARE(AdvanceAlarmRig::retainedCount(aarec::kRegion), 1);
        } else {
            QCOMPARE(advanceAlarmManager.storedCount(0), 3);
            QVERIFY(rig.writesTo(hm(50)).isEmpty());
            // Mode 1 drops the fourth alarm. Clearing HM0 and deleting slot 0 frees one slot and
            // moves the other two records down, and the next scan stores item 3, still in alarm,
            // at slot 2.
            setBit(hm(0), 0);
            // deleteRecord's first argument is the 1-based group number: 1 addresses group index
            // 0, matching how indexOfGroupId counts in oneGroupPerTick.
            advanceAlarmManager.deleteRecord(1, raw(0, 0));
            rig.scans(1);
            QCOMPARE(advanceAlarmManager.storedCount(0), 3);
            QCOMPARE(rec(0, 2).item, 3);
        }
    }

    void resetWhileInAlarm() {
        AdvanceAlarmRig rig;
        aarec::Group g = historyGroup(1, 5);
        g.options = 0x100 | 0x200;
        g.resetTrigger = hm(40);
        g.clearedBit = hm(41);
        rig.load({g});
        setBit(hm(0), 1);
        rig.scans(2);
        QCOMPARE(advanceAlarmManager.storedCount(0), 1);
        // first is the time of the first scan; every later time below counts from it in scans of
        // one second.
        const int64_t first = rec(0, 0).occurTime;
        // The edge clears the group and the same scan records the alarm that is still there.
        setBit(hm(40), 1);
        rig.scans(1);
        QCOMPARE(advanceAlarmManager.storedCount(0), 1);
        // first + 2 is the third scan, the one that saw the reset edge on HM40.
        QCOMPARE(rec(0, 0).occurTime, first + 2);
        QCOMPARE(rig.writesTo(hm(41)), (QList<int32_t>{1, 0}));
        // Held: no further reset.
        rig.scans(3);
        QCOMPARE(rec(0, 0).occurTime, first + 2);
        // The display parts' reset: the next scan records the alarm again.
        advanceAlarmManager.resetGroup(1);
        // resetGroup empties the records and the retained count at once, before any scan runs.
        QCOMPARE(advanceAlarmManager.storedCount(0), 0);
        QCOMPARE(AdvanceAlarmRig::retainedCount(aarec::kRegion), 0);
        rig.scans(1);
        QCOMPARE(advanceAlarmManager.storedCount(0), 1);
        // first + 6 is the seventh scan: two scans before the edge, the edge scan, three held
        // scans, then this one.
        QCOMPARE(rec(0, 0).occurTime, first + 6);
    }

    void deleteRenumbers() {
        AdvanceAlarmRig rig;
        rig.load({historyGroup(3, 5)});
        // One new alarm per scan, so slots 0 to 2 hold items 0 to 2 with occur times one second
        // apart.
        for (int i = 0; i < 3; ++i) {
            setBit(hm(i), 1);
            rig.scans(1);
        }
        QCOMPARE(advanceAlarmManager.recordCount(0), 3);
        AdvanceAlarmRecord unknown = raw(0, 1);
        unknown.occurTime += 100;
        // The record is matched by its contents, so a copy whose occurTime is off by 100 deletes
        // nothing.
        advanceAlarmManager.deleteRecord(1, unknown);
        QCOMPARE(advanceAlarmManager.storedCount(0), 3);

        advanceAlarmManager.deleteRecord(1, raw(0, 1));
        // Deleting slot 1 moves item 2 down from slot 2, renumbers it 1, empties slot 2 and
        // rewrites the retained slots to match.
        QCOMPARE(advanceAlarmManager.storedCount(0), 2);
        QCOMPARE(advanceAlarmManager.recordCount(0), 2);
        QCOMPARE(rec(0, 1).item, 2);
        QCOMPARE(rec(0, 1).displayNumber, 1);
        QCOMPARE(rec(0, 2).occurTime, 0);
        QCOMPARE(AdvanceAlarmRig::retainedCount(aarec::kRegion), 2);
        QCOMPARE(AdvanceAlarmRig::retainedSlot(aarec::kRegion, 1).item, 2);
        QCOMPARE(AdvanceAlarmRig::retainedSlot(aarec::kRegion, 1).occur, rec(0, 1).occurTime);

        // Check: the time is set and retained; the record stays active.
        advanceAlarmManager.checkRecord(1, 1);
        QCOMPARE(rec(0, 1).checkTime, rig.now());
        QCOMPARE(rec(0, 1).active, 1);
        QCOMPARE(AdvanceAlarmRig::retainedSlot(aarec::kRegion, 1).check, rig.now());
        advanceAlarmManager.checkRecord(1, 2); // beyond the list: nothing
        QCOMPARE(rec(0, 2).checkTime, 0);
    }

    void fixedDeleteStopsAtZero() {
        AdvanceAlarmRig rig;
        // History size 0 with options 1 is the fixed kind of secondOccurrence, where slots follow
        // items and item 1's record is slot 1.
        aarec::Group g = historyGroup(2, 0);
        g.options = 1;
        rig.load({g});
        setBit(hm(1), 1);
        rig.scans(1);
        advanceAlarmManager.deleteRecord(1, raw(0, 1));
        // The count drops from 1 to 0, and slot 1 is emptied both in memory and in the retained
        // region.
        QCOMPARE(advanceAlarmManager.recordCount(0), 0);
        QCOMPARE(rec(0, 1).occurTime, 0);
        QCOMPARE(AdvanceAlarmRig::retainedSlot(aarec::kRegion, 1).occur, 0);
    }

    void valueBounds_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("inAlarm");
        // The rows straddle both bounds. 10 passes lowerCompare 2, so equality counts there, while
        // 20 fails upperCompare 1, a strict test. 9.999996 rounds to 10.00000 at five decimals and
        // counts as 10; 9.99998 stays below.
        QTest::newRow("10") << 10.0 << true;
        QTest::newRow("19.99999") << 19.99999 << true;
        QTest::newRow("20") << 20.0 << false;
        QTest::newRow("9.999996 rounds to 10") << 9.999996 << true;
        QTest::newRow("9.99998") << 9.99998 << false;
    }
    void valueBounds() {
        QFETCH(double, value);
        QFETCH(bool, inAlarm);
        AdvanceAlarmRig rig;
        aarec::Group g;
        g.historySize = 5;
        g.condition = 3 | (2 << 2); // float, 32-bit
        aarec::Item it;
        it.observed = hd(10, 3, 2, 2);
        it.lowerCompare = 2;
        it.lowerConstant = 10;
        it.upperCompare = 1;
        it.upperConstant = 20;
        g.items.append(it);
        // The same bounds from devices.
        it.observed = hd(20, 3, 2, 2);
        it.sources = 1 | (1 << 2);
        it.lower = hd(30, 3, 2, 2);
        it.upper = hd(40, 3, 2, 2);
        it.lowerConstant = it.upperConstant = 0;
        g.items.append(it);
        rig.load({g});
        putFloat(hd(10, 3, 2, 2), float(value));
        putFloat(hd(20, 3, 2, 2), float(value));
        putFloat(hd(30, 3, 2, 2), 10.0f);
        putFloat(hd(40, 3, 2, 2), 20.0f);
        rig.scans(1);
        // Both items see the same value against the same bounds, one taking them from constants
        // and one from HD30 and HD40, so they must agree: 2 records or none.
        QCOMPARE(advanceAlarmManager.storedCount(0), inAlarm ? 2 : 0);
    }

    void conditionWidths_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int32_t>("raw");
        QTest::addColumn<bool>("inAlarm");
        // Bounds: -80000 < value < -60000, or -2 < value < 0.
        QTest::newRow("32-bit signed") << 2 << int32_t(-70000) << true;
        // The low half of 0x1FFFF is 0xFFFF, which read as signed 16-bit is -1, inside -2 < value
        // < 0.
        QTest::newRow("16-bit reads the low half signed") << 1 << int32_t(0x1FFFF) << true;
        // Read as 32 bits, the same value is 131071, outside both ranges.
        QTest::newRow("32-bit of the same bytes") << 2 << int32_t(0x1FFFF) << false;
        QTest::newRow("mode 3 is 16-bit") << 3 << int32_t(0x1FFFF) << true;
    }
    void conditionWidths() {
        QFETCH(int, mode);
        QFETCH(int32_t, raw);
        QFETCH(bool, inAlarm);
        AdvanceAlarmRig rig;
        aarec::Group g;
        g.historySize = 5;
        g.condition = uint16_t(mode << 2);
        aarec::Item it;
        it.observed = hd(10, 0, 2, 2);
        it.lowerCompare = 1;
        it.upperCompare = 1;
        it.lowerConstant = -80000;
        it.upperConstant = -60000;
        g.items.append(it);
        it.lowerConstant = -2;
        it.upperConstant = 0;
        g.items.append(it);
        // A comparison code above 3 never puts an item in alarm.
        it.lowerCompare = 4;
        g.items.append(it);
        rig.load({g});
        put(hd(10, 0, 2, 2), raw);
        rig.scans(1);
        // At most one record: the third item shares the second's bounds, but its comparison code 4
        // keeps it out, and no value fits both of the first two ranges.
        QCOMPARE(advanceAlarmManager.storedCount(0), inAlarm ? 1 : 0);
    }

    void disabled_data() {
        QTest::addColumn<QByteArray>("file");
        // Three ways to load nothing: an 80-byte file of zeros, no file at all, and a valid
        // one-group file cut to 700 bytes.
        QTest::newRow("flags 0") << QByteArray(80, '\0');
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("cut inside the groups") << aarec::advanceAlarmDat({historyGroup(3, 5)}).left(700);
    }
    void disabled() {
        QFETCH(QByteArray, file);
        AdvanceAlarmRig rig;
        if (!file.isEmpty()) rig.cwd.write(projectFolder + QStringLiteral("AdvanceAlarm.dat"), file);
        setBit(hm(0), 1);
        // HM0 is set before the reload, so any group that did load would record it on the first
        // scan.
        rig.reload();
        QCOMPARE(advanceAlarmManager.enabled(), 0);
        QCOMPARE(advanceAlarmManager.groupCount(), 0);
        rig.scans(3);
        QVERIFY(rig.writes.isEmpty());
        QCOMPARE(advanceAlarmManager.records(0), nullptr);
    }

    void oneGroupPerTick() {
        AdvanceAlarmRig rig;
        aarec::Group a = historyGroup(1, 5, 0);
        a.id = 7;
        aarec::Group b = historyGroup(1, 5, 1);
        b.id = 9;
        rig.load({a, b});
        // indexOfGroupId maps an id to a 1-based position and returns 0 for an id that no group
        // has.
        QCOMPARE(advanceAlarmManager.indexOfGroupId(9), 2);
        QCOMPARE(advanceAlarmManager.indexOfGroupId(8), 0);
        setBit(hm(0), 1);
        setBit(hm(1), 1);
        // One scan handles one group: the first scan covers group 0 only, and group 1's alarm
        // waits for the second.
        rig.scans(1);
        QCOMPARE(advanceAlarmManager.storedCount(0), 1);
        QCOMPARE(advanceAlarmManager.storedCount(1), 0);
        rig.scans(1);
        QCOMPARE(advanceAlarmManager.storedCount(1), 1);
        // A record carries the 0-based index of its group.
        QCOMPARE(rec(1, 0).group, 1);
        // currentGroup reads 2 after the second scan and 1 after the third, cycling through the
        // two groups.
        QCOMPARE(advanceAlarmManager.currentGroup(), 2);
        rig.scans(1);
        QCOMPARE(advanceAlarmManager.currentGroup(), 1);
    }

    void nearFull_data() {
        QTest::addColumn<bool>("valueGroup");
        QTest::addColumn<QList<int32_t>>("writesAfterNinth");
        // A bit group sets the bit only at exactly the threshold, a value group at or below it.
        QTest::newRow("bit group") << false << QList<int32_t>{1, 0, 1};
        QTest::newRow("value group") << true << QList<int32_t>{1, 0, 1, 1};
    }
    void nearFull() {
        QFETCH(bool, valueGroup);
        QFETCH(QList<int32_t>, writesAfterNinth);
        AdvanceAlarmRig rig;
        aarec::Group g = historyGroup(10, 10);
        g.options = 0x80;
        // The threshold is 2 free slots out of 10, so the bit concerns the eighth record and
        // beyond.
        g.nearFullThreshold = 2;
        g.nearFullBit = hm(60);
        if (valueGroup) {
            g.condition = 1 << 2;
            for (int i = 0; i < 10; ++i) {
                g.items[i].observed = hd(100 + i);
                g.items[i].lowerConstant = 1; // value = 1
            }
        }
        rig.load({g});
        auto raise = [&](int i) {
            if (valueGroup)
                put(hd(100 + i), 1);
            else
                setBit(hm(i), 1);
            rig.scans(1);
        };
        // Seven records leave three of ten slots free, more than the threshold, so HM60 stays 0.
        for (int i = 0; i < 7; ++i)
            raise(i);
        QCOMPARE(partdev::bit(hm(60)), 0);
        // The eighth record leaves exactly two free and sets HM60, which is written once.
        raise(7);
        QCOMPARE(partdev::bit(hm(60)), 1);
        QCOMPARE(rig.writesTo(hm(60)), (QList<int32_t>{1}));
        // Two free: still on; three free: off.
        advanceAlarmManager.deleteRecord(1, raw(0, 7));
        rig.scans(1);
        QCOMPARE(partdev::bit(hm(60)), 1);
        QCOMPARE(advanceAlarmManager.storedCount(0), 8); // the item, still in alarm, came back
        if (valueGroup)
            put(hd(107), 0);
        else
            setBit(hm(7), 0);
        // Item 7 is now out of alarm, so the deleted record stays gone: seven stored, three free,
        // bit off.
        advanceAlarmManager.deleteRecord(1, raw(0, 7));
        rig.scans(1);
        QCOMPARE(advanceAlarmManager.storedCount(0), 7);
        QCOMPARE(partdev::bit(hm(60)), 0);
        // Back to 8 of 10, then the bit is written 0 from outside.
        raise(7);
        QCOMPARE(partdev::bit(hm(60)), 1);
        setBit(hm(60), 0);
        // The ninth record leaves one slot free. The bit group writes nothing, since one is not
        // the threshold; the value group, now below it, writes 1 again over the outside 0.
        raise(8);
        QCOMPARE(rig.writesTo(hm(60)), writesAfterNinth);
    }
};

QTEST_MAIN(AdvanceAlarmManagerTest)
#include "test_advancealarmmanager.moc"
