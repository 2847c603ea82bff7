// Advance alarm storage: the records restored from a seeded retained region, what every record
// change leaves there, the save step's triggers and minute steps, the dump file and the CSV
// export with its texts, and names that would leave their folder.
#include "core/projectinfo.h"
#include "support/advancealarmrig.h"
#include "support/projectwriter.h"

#include <QDirIterator>
#include <QtTest>

using partdev::hd;
using partdev::hm;

namespace {
// Recursive glob search; the sort makes list comparisons independent of the order in which the
// file system returns entries.
QStringList filesUnder(const QString &folder, const QString &pattern) {
    QStringList found;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

// Each QChar becomes two bytes, low byte first, with no byte order mark; callers add U+FEFF
// themselves, because the exported files start with it.
QByteArray utf16le(const QString &text) {
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Compared byte for byte, so this text must match the export's header exactly.
const QString kHeader =
    QStringLiteral("DEVICE,General MESSAGE,Middle Message,Higer Message,Detail Message,Occur "
                   "Time,Check Time,Reset Time,Acccumulate Time,Freqeucies,Level,Group\n");

// A saving group: folder "f", file "d", dated CSV names "p<time>.csv" unless told otherwise.
aarec::Group savingGroup(uint16_t saveOptions, const QString &folder = QStringLiteral("f")) {
    aarec::Group g = historyGroup(2, 5);
    g.saveOptions = saveOptions;
    g.folder = folder;
    g.file = QStringLiteral("d");
    g.prefix = QStringLiteral("p");
    // HM70 triggers saves, HM71 is the saving bit and HM72 is the error bit.
    g.saveTrigger = hm(70);
    g.savingBit = hm(71);
    g.errorBit = hm(72);
    return g;
}
} // namespace

class AdvanceAlarmStorageTest : public QObject {
    Q_OBJECT
private slots:
    void restoreHistory_data() {
        QTest::addColumn<uint16_t>("count");
        QTest::addColumn<int>("restored");
        QTest::newRow("3 of 5") << uint16_t(3) << 3;
        QTest::newRow("9 is cut to the history size") << uint16_t(9) << 5;
    }
    void restoreHistory() {
        QFETCH(uint16_t, count);
        QFETCH(int, restored);
        AdvanceAlarmRig rig;
        aarec::Group g = historyGroup(3, 5);
        g.items[1].level = 4;
        g.items[1].alarmGroup = 6;
        AdvanceAlarmRig::seedCount(aarec::kRegion, count);
        // Six slots are seeded as item j % 3 with times 100 + j, 200 + j and 300 + j. The seeded
        // count decides how many are read back, capped at the history size, so row 9 gives 5.
        for (int j = 0; j < 6; ++j)
            AdvanceAlarmRig::seedSlot(aarec::kRegion, j,
                                      {uint16_t(j % 3), 100 + j, 200 + j, 300 + j, 0, 0, 0});
        rig.load({g});
        QCOMPARE(advanceAlarmManager.storedCount(0), restored);
        QCOMPARE(advanceAlarmManager.recordCount(0), restored);
        QCOMPARE(advanceAlarmManager.activeCount(0), 0);
        for (int j = 0; j < restored; ++j) {
            QCOMPARE(rec(0, j).displayNumber, j);
            QCOMPARE(rec(0, j).group, 0);
            QCOMPARE(rec(0, j).item, j % 3);
            QCOMPARE(rec(0, j).occurTime, 100 + j);
            QCOMPARE(rec(0, j).checkTime, 200 + j);
            QCOMPARE(rec(0, j).restoreTime, 300 + j);
        }
        // level and alarmGroup are not seeded; they come from the settings of item 1, which is the
        // item in slot 1.
        QCOMPARE(rec(0, 1).level, 4);
        QCOMPARE(rec(0, 1).alarmGroup, 6);
        // The slot after the last restored one stays empty.
        QCOMPARE(rec(0, restored).occurTime, 0);
    }

    void restoreFixedAfterAnotherGroup() {
        AdvanceAlarmRig rig;
        aarec::Group fixed = historyGroup(3, 0, 10);
        fixed.options = 1;
        // The second group's block begins after the first group's block, whose history size is 5;
        // the check pins that offset.
        const int64_t block = aarec::blockOffset({5}, 1);
        QCOMPARE(block, aarec::kRegion + 2 + 6 * 40);
        AdvanceAlarmRig::seedCount(block, 1);
        // The slot fields are, in order, item, occur, check, restore, accumulated, count and
        // active, as the checks below read them. Slot 0 is item 0 with 9 seconds accumulated,
        // count 2, still active.
        AdvanceAlarmRig::seedSlot(block, 0, {0, 50, 0, 0, 9, 2, 1});
        AdvanceAlarmRig::seedSlot(block, 1, {7, 60, 0, 0, 0, 1, 0}); // no item 7
        AdvanceAlarmRig::seedSlot(block, 2, {2, 70, 71, 72, 0, 1, 0});
        rig.load({historyGroup(1, 5), fixed});
        QCOMPARE(rec(1, 0).displayNumber, 0);
        QCOMPARE(rec(1, 0).count, 2u);
        QCOMPARE(rec(1, 0).active, 1);
        // The slot naming item 7, which the three-item group lacks, comes back empty.
        QCOMPARE(rec(1, 1).occurTime, 0);
        QCOMPARE(rec(1, 1).item, 0);
        // Slots of a fixed group are numbered by position, so slot 2 shows 2.
        QCOMPARE(rec(1, 2).displayNumber, 2);
        QCOMPARE(rec(1, 2).restoreTime, 72);
        // The restored active slot ends at the first scan of its group without the alarm.
        rig.scans(2);
        QCOMPARE(rec(1, 0).active, 0);
        QCOMPARE(rec(1, 0).restoreTime, rig.now());
        // The seeded 9 plus the span from the seeded occur time 50 to the restore.
        QCOMPARE(rec(1, 0).accumulated, 9 + rig.now() - 50);
    }

    void changesSurviveAReload() {
        AdvanceAlarmRig rig;
        aarec::Group fixed = historyGroup(2, 0, 10);
        fixed.options = 1;
        rig.load({historyGroup(2, 4), fixed});
        setBit(hm(1), 1);
        setBit(hm(11), 1);
        // Two scans cover both groups, so each records its alarm; checkRecord then stamps the
        // first record of group 0.
        rig.scans(2);
        advanceAlarmManager.checkRecord(1, 0);
        rig.clock.advance(5000);
        setBit(hm(1), 0);
        setBit(hm(11), 0);
        rig.scans(2);
        const PlainRecord history = rec(0, 0);
        const PlainRecord slot = rec(1, 1);
        // Nonzero times before the reload keep the later comparisons from passing on empty fields.
        QVERIFY(history.checkTime != 0 && history.restoreTime != 0);
        rig.reload();
        QCOMPARE(advanceAlarmManager.storedCount(0), 1);
        QCOMPARE(rec(0, 0).occurTime, history.occurTime);
        QCOMPARE(rec(0, 0).checkTime, history.checkTime);
        QCOMPARE(rec(0, 0).restoreTime, history.restoreTime);
        QCOMPARE(rec(0, 0).active, 0);
        // A fixed slot keeps what its occurrence wrote.
        QCOMPARE(rec(1, 1).occurTime, slot.occurTime);
        QCOMPARE(rec(1, 1).count, 1u);
        QCOMPARE(rec(1, 1).active, 1);
    }

    void csvEdgeTriggers_data() {
        QTest::addColumn<uint16_t>("mode");
        QTest::addColumn<int>("exports");
        QTest::newRow("rising edge") << uint16_t(0) << 2;
        QTest::newRow("falling edge") << uint16_t(1) << 1;
    }
    void csvEdgeTriggers() {
        QFETCH(uint16_t, mode);
        QFETCH(int, exports);
        AdvanceAlarmRig rig;
        rig.load({savingGroup(uint16_t(1 | 0x100 | (mode << 12)))});
        // Starting from 0, HM70 has rising edges at the first and fifth scans and a falling edge
        // at the fourth. Each export gets a dated name, so none overwrites another.
        for (int state : {1, 1, 1, 0, 1, 1}) {
            setBit(hm(70), state);
            rig.scans(1);
        }
        QCOMPARE(filesUnder(QStringLiteral("project"), QStringLiteral("p*.csv")).size(), exports);
    }

    void minuteSteps() {
        AdvanceAlarmRig rig;
        QList<aarec::Group> groups;
        const QList<uint16_t> intervals = {2, 2, 5, 0};
        for (int k = 0; k < intervals.size(); ++k) {
            // Four groups with trigger mode 2 from bit 12 up, each in its own folder, with
            // intervals of 2, 2, 5 and 0.
            aarec::Group g = savingGroup(uint16_t(1 | 0x100 | (2 << 12)), QStringLiteral("g%1").arg(k));
            g.saveInterval = intervals[k];
            groups << g;
        }
        // Trigger modes 3 and 4 look at the trigger bit at every minute step.
        groups << savingGroup(uint16_t(1 | 0x100 | (3 << 12)), QStringLiteral("on"));
        groups << savingGroup(uint16_t(1 | 0x100 | (4 << 12)), QStringLiteral("off"));
        rig.load(groups);
        setBit(hm(70), 1);
        // Ten steps: each 60-second scan crosses a minute, and the 59-second scan after it does
        // not. HM70 is 1 for steps 0 to 5 and 0 for steps 6 to 9.
        for (int step = 0; step < 10; ++step) {
            if (step == 6) setBit(hm(70), 0);
            rig.scans(1, 60);
            rig.scans(1, 59); // within the minute: no step
        }
        auto exports = [&](const QString &folder) {
            return filesUnder(AdvanceAlarmRig::base("nand") + folder, QStringLiteral("*.csv")).size();
        };
        // Over ten steps, interval 2 gives 5 exports, interval 5 gives 2 and interval 0 gives
        // none. Mode 3 exports on the six steps with HM70 at 1, and mode 4 on the four with it at
        // 0.
        QCOMPARE(exports(QStringLiteral("g0")), 5);
        QCOMPARE(exports(QStringLiteral("g1")), 5);
        QCOMPARE(exports(QStringLiteral("g2")), 2);
        QCOMPARE(exports(QStringLiteral("g3")), 0);
        QCOMPARE(exports(QStringLiteral("on")), 6);
        QCOMPARE(exports(QStringLiteral("off")), 4);
    }

    void sdDumpFile() {
        AdvanceAlarmRig rig;
        aarec::Group g = savingGroup(uint16_t(1 | (1 << 4) | (2 << 10)));
        g.secondFolder = QStringLiteral("second");
        g.items[1].level = 7;
        g.items[1].alarmGroup = 3;
        rig.load({g});
        // Storage 1, set from bit 4 up, puts the folder under the sd base; the second folder goes
        // under the usb base. Both are made at load, before any alarm.
        const QString folder = AdvanceAlarmRig::base("sd") + QStringLiteral("f");
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QFileInfo(AdvanceAlarmRig::base("usb") + QStringLiteral("second")).isDir());
        setBit(hm(1), 1);
        rig.scans(1);
        QFile dump(folder + QStringLiteral("/d.ZVA"));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray bytes = dump.readAll();
        // The dump holds the single record from this one scan; dumpRecords reads its fields back.
        QCOMPARE(bytes.size(), 57);
        const auto records = aarec::dumpRecords(bytes);
        QCOMPARE(records[0].item, 1);
        QCOMPARE(records[0].occur, rig.now());
        QCOMPARE(records[0].active, 1);
        QCOMPARE(records[0].level, 7);
        QCOMPARE(records[0].alarmGroup, 3);
        QCOMPARE(records[0].textSet, defaultCommentSet);
    }

    void emptyCsvIsHeaderOnly() {
        AdvanceAlarmRig rig;
        rig.load({savingGroup(1)});
        // No alarm has occurred, so the export holds the header alone; with saveOptions 1 it is
        // written as f/d.csv rather than under a dated p name.
        QVERIFY(advanceAlarmManager.exportCsv(0));
        QFile csv(AdvanceAlarmRig::base("nand") + QStringLiteral("f/d.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), utf16le(QChar(0xFEFF) + kHeader));
    }

    void csvLines() {
        AdvanceAlarmRig rig(QDateTime(QDate(2012, 3, 4), QTime(5, 6, 6)));
        aarec::Group g = savingGroup(uint16_t(1 | 0x6));
        g.items[0].observed = hm(10);
        g.items[1].observed = hd(5, 0, 1, 0, 3); // bit 3 of HD5
        g.items[1].level = 7;
        g.items[1].alarmGroup = 3;
        rig.load({g});
        // 8 sets bit 3 of HD5, which raises item 1; item 0's HM10 stays 0.
        partdev::put(hd(5), 8);
        rig.scans(1);
        rig.clock.advance(100000);
        partdev::put(hd(5), 0);
        // The alarm occurs at 05:06:07, the first scan's second. It is restored 100 seconds of
        // clock plus the scan's own second later, at 05:07:48.
        rig.scans(1);
        QVERIFY(advanceAlarmManager.exportCsv(0));
        QFile csv(AdvanceAlarmRig::base("nand") + QStringLiteral("f/d.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Item 1 is named HD5-3, and its four message fields are empty. Check time, accumulated
        // time and frequency come out as 0, followed by level 7 and group 3.
        QCOMPARE(csv.readAll(), utf16le(QChar(0xFEFF) + kHeader +
                                        QStringLiteral("HD5-3,,,,,2012/03/04 05:06:07,0,2012/03/04 "
                                                       "05:07:48,0,0,7,3\n")));
        // The saving bit ends at 0 after the export.
        QCOMPARE(rig.writesTo(hm(71)).last(), 0);
    }

    void csvMessages_data() {
        QTest::addColumn<uint16_t>("generalOptions");
        QTest::addColumn<QString>("messages");
        // Fields with a comma or a quote are quoted, inner quotes doubled; others stay as they are.
        QTest::newRow("default text set")
            << uint16_t(0) << QStringLiteral("\"Low, oil\",\"say \"\"hi\"\"\",Plain,,");
        QTest::newRow("per-language, language 2") << uint16_t(0x1000 | 2) << QStringLiteral("Zwei,,Plain2,,");
    }
    void csvMessages() {
        QFETCH(uint16_t, generalOptions);
        QFETCH(QString, messages);
        AdvanceAlarmRig rig;
        ProjectWriter w(projectFolder);
        w.commentGroups(2);
        QVERIFY(w.writeProjectInfo());
        QCOMPARE(loadProjectInfo(projectFolder + QStringLiteral("/di200.ifo")), 1);
        QVERIFY(w.writeGroupTexts(1, {{1, {{1, QStringLiteral("Low, oil")}, {2, QStringLiteral("Zwei")}}},
                                      {2, {{1, QStringLiteral("say \"hi\"")}}}}));
        QVERIFY(w.writeGroupTexts(2, {{3, {{1, QStringLiteral("Plain")}, {2, QStringLiteral("Plain2")}}}}));
        aarec::Group g = savingGroup(1);
        // The four message columns take text 1 and text 2 of group 1, text 3 of group 2, and
        // nothing for group 0. In language 2, text 2 has no entry, so its column is empty.
        g.commentGroups = {1, 1, 2, 0};
        g.items[0].messages = {1, 2, 3, 0};
        rig.load({g}, generalOptions);
        setBit(hm(0), 1);
        rig.scans(1);
        QVERIFY(advanceAlarmManager.exportCsv(0));
        QFile csv(AdvanceAlarmRig::base("nand") + QStringLiteral("f/d.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString line = AdvanceAlarmManager::timeText(rig.now()) + QStringLiteral(",0,0,0,0,0,0\n");
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.startsWith(utf16le(QChar(0xFEFF) + kHeader)));
        const QByteArray row = bytes.mid(utf16le(QChar(0xFEFF) + kHeader).size());
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(row.constData()), row.size() / 2),
                 QStringLiteral("HM0,") + messages + line);
        // The texts were loaded into the global commentStore, so the store is reset before the
        // next row.
        commentStore.reset();
    }

    void timeTexts_data() {
        QTest::addColumn<int64_t>("seconds");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("accumulated");
        // timeText uses local time with a two-digit day. accumulatedText reads the seconds as UTC
        // with an unpadded day, so 100 becomes 1970/01/1 00:01:40. Zero and negative inputs give 0
        // in both.
        QTest::newRow("zero") << int64_t(0) << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("negative") << int64_t(-5) << QStringLiteral("0") << QStringLiteral("0");
        const int64_t local = QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7)).toSecsSinceEpoch();
        QTest::newRow("local time")
            << local << QStringLiteral("2012/03/04 05:06:07")
            << QDateTime::fromSecsSinceEpoch(local, Qt::UTC).toString(QStringLiteral("yyyy/MM/d HH:mm:ss"));
        QTest::newRow("100 s") << int64_t(100)
                               << QDateTime::fromSecsSinceEpoch(100).toString(
                                      QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                               << QStringLiteral("1970/01/1 00:01:40");
    }
    void timeTexts() {
        QFETCH(int64_t, seconds);
        QFETCH(QString, time);
        QFETCH(QString, accumulated);
        QCOMPARE(AdvanceAlarmManager::timeText(seconds), time);
        QCOMPARE(AdvanceAlarmManager::accumulatedText(seconds), accumulated);
    }

    void namesStayInTheirFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("storage");
        QTest::newRow("folder ..") << QStringLiteral("..") << QStringLiteral("d") << 0;
        QTest::newRow("folder with a slash") << QStringLiteral("a/../../x") << QStringLiteral("d") << 0;
        QTest::newRow("file with a backslash") << QStringLiteral("f") << QStringLiteral("..\\d") << 0;
        QTest::newRow("file ..") << QStringLiteral("f") << QStringLiteral("..") << 0;
        // Each row has a name that climbs out of its folder or holds a separator, or uses storage
        // number 3; every row must stop both the dump and the export.
        QTest::newRow("storage 3") << QStringLiteral("f") << QStringLiteral("d") << 3;
    }
    void namesStayInTheirFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(int, storage);
        AdvanceAlarmRig rig;
        aarec::Group g = savingGroup(uint16_t(1 | 0x6 | (storage << 4)), folder);
        g.file = file;
        g.secondFolder = folder;
        rig.load({g});
        setBit(hm(0), 1);
        rig.scans(1); // the minute step's dump
        QVERIFY(!advanceAlarmManager.exportCsv(0));
        QCOMPARE(filesUnder(rig.cwd.path(), QStringLiteral("*.ZVA")), QStringList());
        QCOMPARE(filesUnder(rig.cwd.path(), QStringLiteral("*.csv")), QStringList());
        // Reported through the error bit, and the saving bit goes back to 0.
        QCOMPARE(rig.writesTo(hm(72)), QList<int32_t>{1});
        // The saving bit rises and falls twice, once for the scan's dump and once for exportCsv,
        // while the error bit is written 1 just once.
        QCOMPARE(rig.writesTo(hm(71)), (QList<int32_t>{1, 0, 1, 0}));
        // No x appears either beside the nand base or under project/nand after the run.
        QVERIFY(!QFileInfo(AdvanceAlarmRig::base("nand") + QStringLiteral("x")).exists());
        QVERIFY(!QFileInfo(QStringLiteral("project/nand/x")).exists());
    }
};

QTEST_MAIN(AdvanceAlarmStorageTest)
#include "test_advancealarmstorage.moc"
