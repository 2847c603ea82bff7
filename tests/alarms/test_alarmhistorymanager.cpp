// Alarm history manager: records and their file mirror, numbering and trimming, display order,
// the load checks, accumulate mode, restore tracking, deletion, the group condition, the
// archive view and the temporary files of a rewrite.
#include "alarms/alarmhistorymanager.h"
#include "support/alarmhistoryrig.h"

#include <QtTest>

using ahrec::Group;
using ahrec::History;

namespace {

// kBit0 and kBit1 are the alarm bits watched by the groups under test; kCondition serves only as
// the group-condition bit in aBlockedGroupRecordsNothing.
const devrec::Tag kBit0 = partdev::hm(20);
const devrec::Tag kBit1 = partdev::hm(21);
const devrec::Tag kCondition = partdev::hm(30);

// One occurrence and its restore.
void pulse(AlarmHistoryRig &rig, const devrec::Tag &bit) {
    // Each pass moves the rig clock one second and scans once, so an occurrence and its restore
    // land one second apart, as first and first + 1 show in the first test.
    setAlarmBit(bit, 1);
    rig.passes();
    setAlarmBit(bit, 0);
    rig.passes();
}

// The occur time is 1700000000 plus the sequence, so after any renumbering a record's occurTime
// still tells which sequence it began as; sequence 61, for example, gives 1700000061.
QList<History> numbered(const QList<int32_t> &sequences, uint16_t group = 0) {
    QList<History> records;
    for (int32_t s : sequences) {
        History h;
        h.sequence = s;
        // The caller sets the group field, so rewritesKeepOrSetTheGroupIndex can write a group 1
        // file whose records carry 0.
        h.group = group;
        h.occur = 1700000000 + s;
        records.append(h);
    }
    return records;
}

} // namespace

class AlarmHistoryManagerTest : public QObject {
    Q_OBJECT
private slots:
    void occurrencesAreNumberedAndTrimmedAtTheLimit() {
        AlarmHistoryRig rig;
        rig.load({bitGroup({kBit0, kBit1})});
        // The first pulse's occurrence is scanned one second after now, so its occurTime is now +
        // 1 and its restore comes one second later.
        const int64_t first = rig.now() + 1;
        pulse(rig, kBit0);
        pulse(rig, kBit1);
        // Each occurrence takes the group's next sequence, 1 for the kBit0 record and 2 for kBit1;
        // the device field is the device's index in the group.
        QCOMPARE(rig.fileSequences(0), (QList<int32_t>{1, 2}));
        const QList<AlarmHistoryFileRecord> file = rig.fileRecords(0);
        QCOMPARE(file[0].device, uint16_t(0));
        QCOMPARE(file[0].occurTime, first);
        QCOMPARE(file[0].restoreTime, first + 1);
        QCOMPARE(file[0].active, uint8_t(0));
        QCOMPARE(file[0].commentNumber, uint16_t(1));
        QCOMPARE(file[1].device, uint16_t(1));
        QCOMPARE(file[1].actionNumber, uint16_t(11));

        // A full group of 1024: the next occurrence drops the 60 oldest, renumbers, appends 965.
        QList<int32_t> full;
        for (int i = 1; i <= 1024; ++i)
            full.append(i);
        // Records numbered 1 to 1024 fill the group, so 1024 − 60 + 1 = 965 records remain after
        // the next occurrence.
        rig.writeHistory(0, numbered(full));
        rig.reload();
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(1024));
        setAlarmBit(kBit0, 1);
        rig.passes();
        const QList<int32_t> after = rig.fileSequences(0);
        QCOMPARE(after.size(), 965);
        for (int i = 0; i < 965; ++i)
            QCOMPARE(after[i], i + 1);
        // The oldest survivor was sequence 61 before renumbering, so its occurTime is 1700000000 +
        // 61.
        QCOMPARE(rig.fileRecords(0)[0].occurTime, int64_t(1700000000 + 61));
        QCOMPARE(rig.listSequences(0).first(), 1);
        QCOMPARE(rig.listSequences(0).last(), 965);
        // The device's own sequence follows the renumbering and points at the new record, 965, not
        // 1025.
        QCOMPARE(alarmHistoryManager.deviceSequence(0, 0), 965);
        // The rewrite left no temporary file behind.
        QCOMPARE(rig.historyFolder(), QStringList{"ah_np0"});
    }

    void newestFirstListsKeepTheFileOldestFirst() {
        AlarmHistoryRig rig;
        Group g = bitGroup({kBit0, kBit1});
        // Bit 10 of optionA orders the list newest first; the file's order and numbering do not
        // change.
        g.optionA = 1u << 10;
        rig.load({g});
        pulse(rig, kBit0);
        pulse(rig, kBit1);
        pulse(rig, kBit0);
        QCOMPARE(rig.listSequences(0), (QList<int32_t>{3, 2, 1}));
        QCOMPARE(rig.fileSequences(0), (QList<int32_t>{1, 2, 3}));
        rig.reload();
        QCOMPARE(rig.listSequences(0), (QList<int32_t>{3, 2, 1}));
        // After the reload the newest record, from the third pulse on kBit0, is again at the
        // front.
        QCOMPARE(alarmHistoryManager.records(0).front()->device, uint16_t(0));
    }

    void loadChecksEveryFileOnItsOwn_data() {
        QTest::addColumn<QList<int32_t>>("sequences");
        QTest::addColumn<bool>("accepted");
        // A gap or a first sequence other than 1 rejects the file; a repeated sequence is accepted
        // as it stands.
        QTest::newRow("gap") << QList<int32_t>{1, 2, 4} << false;
        QTest::newRow("repeat") << QList<int32_t>{1, 2, 2, 3} << true;
        QTest::newRow("not from 1") << QList<int32_t>{2, 3} << false;
    }
    void loadChecksEveryFileOnItsOwn() {
        QFETCH(QList<int32_t>, sequences);
        QFETCH(bool, accepted);
        AlarmHistoryRig rig;
        // Group 0 gets a good file, so the test can show that a rejected file affects only its own
        // group.
        rig.writeHistory(0, numbered({1, 2, 3}, 0));
        rig.writeHistory(1, numbered(sequences, 1));
        rig.load({bitGroup({kBit0}, 0), bitGroup({kBit1}, 1)});
        // Group 0's numbering is its own, whatever group 1's file holds.
        QCOMPARE(rig.listSequences(0), (QList<int32_t>{1, 2, 3}));
        if (accepted) {
            QCOMPARE(rig.listSequences(1), sequences);
            QVERIFY(QFile::exists(rig.historyPath(1)));
        } else {
            QVERIFY(rig.listSequences(1).isEmpty());
            // The failing file is kept aside, never deleted; the group starts empty.
            QVERIFY(!QFile::exists(rig.historyPath(1)));
            QFile bad(rig.historyPath(1) + ".bad");
            QVERIFY(bad.open(QIODevice::ReadOnly));
            // The .bad file holds the rejected records unchanged, at 64 bytes each.
            QCOMPARE(bad.size(), qint64(64 * sequences.size()));
        }
    }

    void twoGroupsKeepTheirFilesAcrossAReload() {
        AlarmHistoryRig rig;
        rig.load({bitGroup({kBit0}, 0), bitGroup({kBit1}, 1)});
        // Each group numbers its records from 1 on its own: one kBit0 record in group 0 and two
        // kBit1 records in group 1.
        pulse(rig, kBit0);
        pulse(rig, kBit1);
        pulse(rig, kBit1);
        rig.reload();
        QCOMPARE(rig.listSequences(0), (QList<int32_t>{1}));
        QCOMPARE(rig.listSequences(1), (QList<int32_t>{1, 2}));
        QCOMPARE(rig.fileSequences(1), (QList<int32_t>{1, 2}));
    }

    void anAlarmActiveAtCloseStaysActive() {
        AlarmHistoryRig rig;
        rig.load({bitGroup({kBit0})});
        setAlarmBit(kBit0, 1);
        rig.passes();
        // After the reload the device's previous state is 1 again, so the bit that is still set
        // counts as continuing and the three extra passes add no second occurrence.
        rig.reload();
        QCOMPARE(alarmHistoryManager.previousState(0, 0), uint8_t(1));
        rig.passes(3);
        QCOMPARE(rig.fileSequences(0), (QList<int32_t>{1}));
        setAlarmBit(kBit0, 0);
        rig.passes();
        // Clearing the bit stamps the restore on the record opened before the reload.
        QCOMPARE(rig.fileRecords(0)[0].restoreTime, rig.now());
        QCOMPARE(rig.fileRecords(0)[0].active, uint8_t(0));
    }

    void accumulateModeRevivesTheDevicesOneRecord() {
        AlarmHistoryRig rig;
        Group g = bitGroup({kBit0});
        // Bit 12 of optionA is accumulate mode: a device keeps one record, and each new occurrence
        // revives it and raises its count.
        g.optionA = 1u << 12;
        rig.load({g});
        setAlarmBit(kBit0, 1);
        rig.passes();
        rig.passes(9); // 9 s in alarm
        setAlarmBit(kBit0, 0);
        rig.passes();
        QVERIFY(rig.fileRecords(0)[0].restoreTime != 0);
        rig.passes(5);
        setAlarmBit(kBit0, 1);
        // The new occurrence after 5 s of quiet revives the same record instead of adding a second
        // one.
        rig.passes();
        const int64_t second = rig.now();
        rig.passes(2);
        const std::vector<AlarmHistoryRecord *> list = alarmHistoryManager.records(0);
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0]->count, 2);
        QCOMPARE(list[0]->restoreTime, int64_t(0));
        QCOMPARE(list[0]->occurTime, second);
        // 11 is the 9 s of the first span plus the 2 passes since the revival; the file text was
        // last written with the first span, so it reads 00:00:09 while its count and cleared
        // restoreTime are already current.
        QCOMPARE(list[0]->accumulatedSeconds, int64_t(11));
        const AlarmHistoryFileRecord file = rig.fileRecords(0)[0];
        QCOMPARE(file.count, 2);
        QCOMPARE(file.restoreTime, int64_t(0));
        QCOMPARE(QByteArray(file.accumulated), QByteArray("00:00:09"));
    }

    void accumulatedTimeWrapsAtADay() {
        AlarmHistoryRig rig;
        Group g = bitGroup({kBit0});
        g.optionA = 1u << 12;
        rig.load({g});
        setAlarmBit(kBit0, 1);
        rig.passes();
        // An advance of 89999 s plus one pass makes a span of 90000 s, which is 25 hours.
        rig.clock.advance(25 * 3600 * 1000 - 1000);
        rig.passes();
        setAlarmBit(kBit0, 0);
        rig.passes();
        // The text keeps only the part past whole days: 90000 − 86400 = 3600 s, written as
        // 01:00:00, and the reload reads back 3600 from it.
        QCOMPARE(QByteArray(rig.fileRecords(0)[0].accumulated), QByteArray("01:00:00"));
        rig.reload();
        QCOMPARE(alarmHistoryManager.records(0)[0]->accumulatedSeconds, int64_t(3600));
    }

    void withoutRestoreTrackingTheRestoreTimeStaysZero() {
        AlarmHistoryRig rig;
        Group g = bitGroup({kBit0});
        // With restore tracking off for the only device, the clear pass stamps no restore, yet the
        // record is still marked inactive.
        g.devices[0].restoreTracking = 0;
        rig.load({g});
        pulse(rig, kBit0);
        QCOMPARE(alarmHistoryManager.records(0)[0]->restoreTime, int64_t(0));
        QCOMPARE(alarmHistoryManager.records(0)[0]->active, uint8_t(0));
        QCOMPARE(rig.fileRecords(0)[0].restoreTime, int64_t(0));
    }

    void deletingRenumbersAndRewrites_data() {
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<QList<int32_t>>("list");
        QTest::newRow("oldest first") << false << QList<int32_t>{1, 2, 3, 4};
        QTest::newRow("newest first") << true << QList<int32_t>{4, 3, 2, 1};
    }
    void deletingRenumbersAndRewrites() {
        QFETCH(bool, newestFirst);
        QFETCH(QList<int32_t>, list);
        AlarmHistoryRig rig;
        Group g = bitGroup({kBit0});
        // Index 2 is the third record in either list order, sequence 3 in both, so the same four
        // records remain, renumbered 1 to 4.
        g.optionA = newestFirst ? 1u << 10 : 0;
        rig.load({g});
        for (int i = 0; i < 5; ++i)
            pulse(rig, kBit0);
        const std::vector<AlarmHistoryRecord *> before = alarmHistoryManager.records(0);
        // Sequence 4 sits at list index 3 oldest first and at index 1 newest first; its occur time
        // is taken before the deletion so the file check can find it after renumbering.
        const int64_t fourthOccur = (newestFirst ? before[1] : before[3])->occurTime;
        alarmHistoryManager.deleteRecord(0, 2); // the third in either order
        QCOMPARE(rig.listSequences(0), list);
        QCOMPARE(rig.fileSequences(0), (QList<int32_t>{1, 2, 3, 4}));
        // The file stays oldest first whatever the list order, so former sequence 4 is now at file
        // index 2.
        QCOMPARE(rig.fileRecords(0)[2].occurTime, fourthOccur);
        QCOMPARE(rig.historyFolder(), QStringList{"ah_np0"});
    }

    // A record read from a group's file keeps its own group index through a rewrite; a
    // deletion's rewrite writes the group's own index into every record.
    void rewritesKeepOrSetTheGroupIndex_data() {
        // Three records come from the file; deleting index 0 leaves two, so the expected lists
        // also differ in length.
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QList<uint16_t>>("groups");
        QTest::newRow("rewrite keeps each record's group") << false << QList<uint16_t>{0, 0, 0};
        QTest::newRow("delete writes the group") << true << QList<uint16_t>{1, 1};
    }
    void rewritesKeepOrSetTheGroupIndex() {
        QFETCH(bool, deleting);
        QFETCH(QList<uint16_t>, groups);
        AlarmHistoryRig rig;
        rig.writeHistory(1, numbered({1, 2, 3}, 0));
        rig.load({bitGroup({kBit0}, 0), bitGroup({kBit1}, 1)});
        QCOMPARE(rig.listSequences(1), (QList<int32_t>{1, 2, 3}));
        if (deleting)
            alarmHistoryManager.deleteRecord(1, 0);
        else
            alarmHistoryManager.rewriteFile(1);
        QList<uint16_t> written;
        for (const AlarmHistoryFileRecord &f : rig.fileRecords(1))
            written.append(f.group);
        QCOMPARE(written, groups);
    }

    void aBlockedGroupRecordsNothing() {
        AlarmHistoryRig rig;
        Group g = bitGroup({kBit0});
        g.conditionMode = 1 << 8; // blocked while the condition bit is OFF
        g.conditionTag = kCondition;
        rig.load({g});
        // With the condition bit ON the group records normally, so this occurrence gets sequence
        // 1.
        setAlarmBit(kCondition, 1);
        setAlarmBit(kBit0, 1);
        rig.passes();
        QCOMPARE(rig.fileSequences(0), (QList<int32_t>{1}));
        // The condition and the alarm bit clear on the same pass; that blocked pass stamps no
        // restore on the open record.
        setAlarmBit(kCondition, 0);
        setAlarmBit(kBit0, 0);
        rig.passes();
        // A full pulse while blocked adds no record.
        pulse(rig, kBit0);
        QCOMPARE(rig.fileSequences(0), (QList<int32_t>{1}));
        QCOMPARE(rig.fileRecords(0)[0].restoreTime, int64_t(0));
        // The device in alarm when the blocking began is restored at the first free pass.
        setAlarmBit(kCondition, 1);
        rig.passes();
        // The restore time is that of the first free pass, not of the earlier pass on which the
        // bit cleared.
        QCOMPARE(rig.fileRecords(0)[0].restoreTime, rig.now());
    }

    void wordAlarmsCompareWithTheirLimits() {
        AlarmHistoryRig rig;
        Group g;
        g.optionB = 0; // word limits
        ahrec::Device d;
        d.tag = partdev::hd(40);
        d.firstRelation = 1; // greater than 100
        d.firstLimit = 100;
        d.secondRelation = 1; // and less than the device HD41
        d.limitSources = 1 << 2;
        d.secondTag = partdev::hd(41);
        g.devices = {d};
        rig.load({g});
        partdev::put(partdev::hd(41), 200);
        // 150 is above 100 and below HD41's 200, so the device enters alarm.
        partdev::put(partdev::hd(40), 150);
        rig.passes();
        QCOMPARE(alarmHistoryManager.previousState(0, 0), uint8_t(1));
        // 250 fails the second relation, so the device leaves alarm; the occurrence and its
        // restore make one record.
        partdev::put(partdev::hd(40), 250);
        rig.passes();
        QCOMPARE(alarmHistoryManager.previousState(0, 0), uint8_t(0));
        QCOMPARE(rig.fileSequences(0), (QList<int32_t>{1}));
    }

    void theArchiveViewLeavesTheCurrentHistoryAsItWas() {
        AlarmHistoryRig rig;
        rig.load({bitGroup({kBit0})});
        pulse(rig, kBit0);
        pulse(rig, kBit0);
        const QByteArray current = [&] {
            QFile f(rig.historyPath(0));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // The archive file is the history path with an underscore and the date text appended; it
        // holds one record with occurTime 1700000001.
        rig.cwd.write(rig.historyPath(0) + "_20240101", ahrec::historyBytes(numbered({1}).first()));
        // The group is suspended before the archive is shown and lifted only after going back to
        // the current list.
        alarmHistoryManager.setSuspended(0, 1);
        alarmHistoryManager.showArchive(0, "20240101");
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(1));
        QCOMPARE(alarmHistoryManager.records(0)[0]->occurTime, int64_t(1700000001));
        // Suspended: no record while the archive is shown.
        pulse(rig, kBit0);
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(1));
        // A deletion in the archive view rewrites the history file; going back restores it.
        alarmHistoryManager.deleteRecord(0, 0);
        alarmHistoryManager.showCurrent(0);
        alarmHistoryManager.setSuspended(0, 0);
        QCOMPARE(rig.listSequences(0), (QList<int32_t>{1, 2}));
        QFile f(rig.historyPath(0));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), current);
        // After going back, the list and the current file are as before, and only the two history
        // files are in the folder.
        QCOMPARE(rig.historyFolder(), (QStringList{"ah_np0", "ah_np0_20240101"}));
        // A missing archive leaves the list shown.
        alarmHistoryManager.showArchive(0, "20990101");
        QCOMPARE(rig.listSequences(0), (QList<int32_t>{1, 2}));
    }

    void clearEmptiesEverythingAndLiftsTheSuspension() {
        AlarmHistoryRig rig;
        rig.load({bitGroup({kBit0})});
        pulse(rig, kBit0);
        alarmHistoryManager.setSuspended(0, 1);
        // clear drops every group, so groupCount is 0 and records(0) on the now-missing group
        // returns an empty list.
        alarmHistoryManager.clear();
        QCOMPARE(alarmHistoryManager.groupCount(), uint16_t(0));
        QCOMPARE(alarmHistoryManager.nextSequence(), 0);
        QVERIFY(!alarmHistoryManager.suspended());
        QVERIFY(alarmHistoryManager.records(0).empty());
    }

    void resetValuesTakeTheDeviceOutOfAlarm() {
        AlarmHistoryRig rig;
        Group g = bitGroup({kBit0, partdev::hd(50, 0, 1, 0, 3), partdev::hd(51)});
        // For the first two devices the reset value is the opposite of alarmBitState, 1 giving 0
        // and 0 giving 1; device 2 returns its own resetValue of 42.
        g.devices[0].alarmBitState = 1;
        g.devices[1].alarmBitState = 0;
        g.devices[2].resetValue = 42.0;
        rig.load({g});
        QCOMPARE(alarmHistoryManager.resetValue(0, 0), 0.0);
        QCOMPARE(alarmHistoryManager.resetValue(0, 1), 1.0);
        QCOMPARE(alarmHistoryManager.resetValue(0, 2), 42.0);
        // The out-of-range device index 3 and the missing group 1 both give a null device.
        QVERIFY(!alarmHistoryManager.device(0, 3));
        QVERIFY(!alarmHistoryManager.device(1, 0));
    }
};

// The manager test builds no widgets, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(AlarmHistoryManagerTest)
#include "test_alarmhistorymanager.moc"
