// Alarm history CSV export: the UTF-16 file with its header and record lines, quoting, the
// dated files and archive copies, the storage folders, the export and delete trigger bits, and
// names that would leave the export folder.
#include "alarms/alarmhistorymanager.h"
#include "alarms/hmi_alarmhistory.h"
#include "core/commentstore.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/alarmhistoryrig.h"
#include "support/projectwriter.h"

#include <QtTest>

using ahrec::Group;
using ahrec::History;

namespace {

// Export and delete trigger bits that every csvGroup carries.
const devrec::Tag kExportBit = partdev::hm(40);
const devrec::Tag kDeleteBit = partdev::hm(41);

// Builds a type 27 part from the group's bytes under the page and returns the last
// HMI_AlarmHistory found there. It returns nullptr if the factory did not report Created.
HMI_AlarmHistory *makePart(QWidget &page, const Group &g) {
    const QByteArray payload = ahrec::groupBytes(g);
    PartRecord r;
    r.type = 27;
    r.payload = {payload.constData(), payload.size()};
    FactoryLayer layer;
    layer.parent = &page;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    return page.findChildren<HMI_AlarmHistory *>().last();
}

void send(QWidget *part, int type) {
    QEvent e{QEvent::Type(type)};
    QCoreApplication::sendEvent(part, &e);
}

// Local time on the fixed day 2024-01-31 in epoch seconds, so dated files end in 20240131.
int64_t at(int hour, int minute) {
    return QDateTime(QDate(2024, 1, 31), QTime(hour, minute)).toSecsSinceEpoch();
}

// A group exporting "alarms" into "nand/AlarmHistory/csv", columns 2 (restore) and 5 (count) shown.
Group csvGroup(uint32_t extraOptions = 0) {
    // Every group carries bits 14 and 15; without bit 14 the export command writes nothing. Apart
    // from Occurred and Message, the file holds only the columns marked shown here.
    Group g = bitGroup({partdev::hm(20), partdev::hm(21)});
    g.optionA = 1u << 14 | 1u << 15 | extraOptions;
    g.exportBit = kExportBit;
    g.deleteBit = kDeleteBit;
    const char *titles[] = {"Occurred", "Message", "Restored", "Checked", "Total", "Count"};
    for (int k = 0; k < 6; ++k) {
        g.columns[std::size_t(k)].title = QString::fromLatin1(titles[k]);
        g.columns[std::size_t(k)].format = "yyyy-MM-dd hh:mm";
    }
    g.columns[2].shown = true;
    g.columns[5].shown = true;
    return g;
}

// Record b is still active (restore 0), with count 3 and comment 2, whose text holds a comma and
// quotes. Records a and c are restored and use comment 1.
QList<History> threeRecords() {
    History a;
    a.sequence = 1;
    a.occur = at(8, 0);
    a.restore = at(8, 5);
    a.comment = 1;
    History b = a;
    b.sequence = 2;
    b.device = 1;
    b.occur = at(9, 0);
    b.restore = 0;
    b.comment = 2;
    b.count = 3;
    History c = a;
    c.sequence = 3;
    c.occur = at(10, 0);
    c.restore = at(10, 1);
    return {a, b, c};
}

// Decodes UTF-16 little endian after skipping the first two bytes, which *bom reports as FF FE. A
// file that can't be opened reads as <missing>.
QString readUtf16(const QString &path, bool *bom = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    const QByteArray bytes = f.readAll();
    if (bom) *bom = bytes.startsWith("\xFF\xFE");
    QString text;
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8)));
    return text;
}

QString csvPath(const QString &name, const QString &storage = "nand") {
    return projectFolder + storage + "/AlarmHistory/csv/" + name;
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Three records in the history file and two comment texts, one with a comma.
void prepare(AlarmHistoryRig &rig) {
    rig.writeHistory(0, threeRecords());
    ProjectWriter w(projectFolder);
    w.writeCommentList({QByteArray(15, '\0'), QByteArray(15, '\0')});
    w.writeListTexts({{1, "Pump stopped"}, {2, "Level high, tank \"2\""}});
    commentStore.load();
}

} // namespace

class AlarmHistoryCsvTest : public QObject {
    Q_OBJECT
private slots:
    // Option bit 10 orders only the screen newest first; the file stays oldest first. The active
    // record's restore of 0 prints as epoch 0 in local time. The comment with a comma is quoted,
    // with its inner quotes doubled.
    void exportWritesTheShownColumnsOldestFirst() {
        AlarmHistoryRig rig(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        prepare(rig);
        Group g = csvGroup(1u << 10); // newest first on screen; the file stays oldest first
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        send(part, 11610);
        bool bom = false;
        const QString zero = QDateTime::fromSecsSinceEpoch(0).toString("yyyy-MM-dd hh:mm");
        QCOMPARE(readUtf16(csvPath("alarms.csv"), &bom),
                 QString("Occurred,Message,Restored,Count\n"
                         "2024-01-31 08:00,Pump stopped,2024-01-31 08:05,1\n"
                         "2024-01-31 09:00,\"Level high, tank \"\"2\"\"\",%1,3\n"
                         "2024-01-31 10:00,Pump stopped,2024-01-31 10:01,1\n")
                     .arg(zero));
        QVERIFY(bom);
        // Epoch 0 falls on 1969-12-31 in time zones west of UTC.
        QVERIFY(zero.startsWith("1970-01-01") || zero.startsWith("1969-12-31"));
    }

    void theCommandNeedsItsOptionBit() {
        AlarmHistoryRig rig(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        prepare(rig);
        Group g = csvGroup();
        g.optionA &= ~(1u << 14);
        rig.load({g});
        QWidget page;
        send(makePart(page, g), 11610);
        QVERIFY(!QFile::exists(csvPath("alarms.csv")));
    }

    // Bit 26 dates the export: it writes alarms_20240131.csv with a header and three lines, and
    // copies the history file beside itself with the same suffix. The undated name is not written.
    void datedExportsAndTheirArchiveCopies() {
        AlarmHistoryRig rig(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        prepare(rig);
        Group g = csvGroup(1u << 26);
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        send(part, 11610);
        const QString dated = csvPath("alarms_20240131.csv");
        QCOMPARE(readUtf16(dated).count('\n'), 4);
        QCOMPARE(fileBytes(rig.historyPath(0) + "_20240131"), fileBytes(rig.historyPath(0)));
        QVERIFY(!QFile::exists(csvPath("alarms.csv")));
        // Later the same day both are replaced.
        setAlarmBit(partdev::hm(20), 1);
        rig.passes();
        send(part, 11610);
        // A second export on the same day overwrites both files: the CSV has one more line, and
        // the copy holds four 64-byte records.
        QCOMPARE(readUtf16(dated).count('\n'), 5);
        QCOMPARE(fileBytes(rig.historyPath(0) + "_20240131").size(), 4 * 64);
    }

    void storageChoosesTheFolder_data() {
        QTest::addColumn<uint32_t>("storage");
        QTest::addColumn<QString>("folder");
        QTest::newRow("nand") << 0u << "nand";
        QTest::newRow("sd") << 1u << "sd";
        QTest::newRow("usb") << 2u << "usb";
        QTest::newRow("none") << 3u << "";
    }
    void storageChoosesTheFolder() {
        QFETCH(uint32_t, storage);
        QFETCH(QString, folder);
        AlarmHistoryRig rig(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        prepare(rig);
        // The storage value at bit 18 picks the folder: 0 nand, 1 sd, 2 usb. Value 3 writes no
        // file at all.
        Group g = csvGroup(storage << 18);
        rig.load({g});
        QWidget page;
        send(makePart(page, g), 11610);
        for (const char *s : {"nand", "sd", "usb"})
            QCOMPARE(QFile::exists(csvPath("alarms.csv", s)), folder == s);
        // Storage 3 names no folder in the project: nothing is written anywhere.
        if (folder.isEmpty()) QVERIFY(!QFile::exists(QDir(rig.cwd.path()).filePath("AlarmHistory")));
    }

    void namesStayInsideTheExportFolder_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file up") << "../../x"
                                 << "csv";
        QTest::newRow("folder up") << "x"
                                   << "..";
        QTest::newRow("nested folder") << "x"
                                       << "a/b";
        QTest::newRow("empty file") << ""
                                    << "csv";
    }
    void namesStayInsideTheExportFolder() {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        AlarmHistoryRig rig(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        prepare(rig);
        Group g = csvGroup();
        g.fileName = file;
        g.folderName = folder;
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        // A file name that climbs out, a folder of .. or a nested folder, and an empty file name
        // all leave exportFilePath empty. The export then writes no CSV anywhere under the working
        // folder.
        QVERIFY(part->exportFilePath().isEmpty());
        send(part, 11610);
        QDirIterator it(rig.cwd.path(), {"*.csv"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!it.hasNext());
    }

    void theExportTriggerWaitsForARebuild() {
        AlarmHistoryRig rig(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        prepare(rig);
        Group g = csvGroup();
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        setAlarmBit(kExportBit, 1);
        // The page is not shown: no refresh reaches the part, so nothing happens.
        send(part, partevents::PartTickEvent);
        QVERIFY(!QFile::exists(csvPath("alarms.csv")));
        send(part, partevents::PartRefreshEvent);
        QCOMPARE(readUtf16(csvPath("alarms.csv")).count('\n'), 4);
        QCOMPARE(partdev::bit(kExportBit), 0);
        QCOMPARE(rig.writes.last().writer, QString("AlarmHistory"));
    }

    void theDeleteTriggerRemovesOnlyThePartsOwnFilesOncePerOnPeriod() {
        AlarmHistoryRig rig(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        prepare(rig);
        Group g = csvGroup(1u << 26);
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        const QStringList own{csvPath("alarms.csv"), csvPath("alarms_20240130.csv"),
                              rig.historyPath(0) + "_20240130"};
        const QStringList others{csvPath("alarmsX_20240130.csv"), csvPath("alarms_2024.csv"),
                                 csvPath("other.csv"), rig.historyPath(0) + "_20240130.bak",
                                 projectFolder + "AlarmHistory/ah_np01_20240130"};
        auto create = [&](const QStringList &paths) {
            for (const QString &p : paths)
                QVERIFY(rig.cwd.write(p, "x"));
        };
        create(own);
        create(others);
        // Delete removes the part's undated and dated CSVs and its dated history copies. Other
        // prefixes, non-date suffixes, .bak copies and another history's copy stay, as does the
        // live history file. The bit is then cleared.
        setAlarmBit(kDeleteBit, 1);
        send(part, partevents::PartRefreshEvent);
        for (const QString &p : own)
            QVERIFY2(!QFile::exists(p), qPrintable(p));
        for (const QString &p : others)
            QVERIFY2(QFile::exists(p), qPrintable(p));
        QVERIFY(QFile::exists(rig.historyPath(0)));
        QCOMPARE(partdev::bit(kDeleteBit), 0);

        // Set again before any rebuild saw it OFF: the latch holds.
        create(own);
        setAlarmBit(kDeleteBit, 1);
        send(part, partevents::PartRefreshEvent);
        QVERIFY(QFile::exists(own[0]));
        QCOMPARE(partdev::bit(kDeleteBit), 1);
        // Only after a refresh sees the bit off does the next on period delete again.
        setAlarmBit(kDeleteBit, 0);
        send(part, partevents::PartRefreshEvent);
        setAlarmBit(kDeleteBit, 1);
        send(part, partevents::PartRefreshEvent);
        QVERIFY(!QFile::exists(own[0]));
    }

    void anEmptyNameDeletesNothing() {
        AlarmHistoryRig rig(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        prepare(rig);
        Group g = csvGroup(1u << 26);
        g.fileName.clear();
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        const QStringList files{csvPath(".csv"), csvPath("x_20240130.csv"), csvPath("_20240130.csv"),
                                rig.historyPath(0) + "_20240130"};
        for (const QString &p : files)
            QVERIFY(rig.cwd.write(p, "x"));
        // With an empty file name nothing is deleted, not even files named only by the extension
        // or the date suffix. The trigger bit is still cleared.
        setAlarmBit(kDeleteBit, 1);
        send(part, partevents::PartRefreshEvent);
        for (const QString &p : files)
            QVERIFY2(QFile::exists(p), qPrintable(p));
        QCOMPARE(partdev::bit(kDeleteBit), 0);
    }
};

QTEST_MAIN(AlarmHistoryCsvTest)
#include "test_alarmhistorycsv.moc"
