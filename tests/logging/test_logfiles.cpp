// Log files: the file limit and its oldest-first removal, a partial export rewritten at full,
// date suffixes, append growth and the append limit, the kind-1 cut, the storage folders,
// the saving and error bits on failures, and names that would leave the block's folder.
#include "support/loggingrig.h"

#include <QtTest>

using loggingrec::Block;
using partdev::put;

namespace {

// Parsed form of one log file. samples is the count in the header, while values and times are the
// records actually found, so tests can compare the two.
struct LogFileContent {
    bool ok = false;
    uint32_t samples = 0;
    uint16_t channels = 0;
    QByteArray descriptors;
    QList<QList<int32_t>> values;
    QList<int64_t> times;
    qint64 size = 0;
};

// Reads the layout the tests expect: a 4-byte sample count, a 2-byte channel count, an 11-byte
// descriptor per channel, then per sample a 4-byte value per channel and an 8-byte time. One
// channel and four samples make 6 + 11 + 4 × 12 = 65 bytes.
LogFileContent readLog(const QString &path) {
    LogFileContent c;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return c;
    const QByteArray b = f.readAll();
    c.size = b.size();
    // A file shorter than the header leaves ok false, but its size is still reported.
    if (b.size() < 6) return c;
    std::memcpy(&c.samples, b.constData(), 4);
    std::memcpy(&c.channels, b.constData() + 4, 2);
    c.descriptors = b.mid(6, 11 * c.channels);
    qsizetype at = 6 + 11 * c.channels;
    // Only whole records are taken; a trailing partial record ends the loop.
    while (at + 4 * c.channels + 8 <= b.size()) {
        QList<int32_t> row;
        for (int ch = 0; ch < c.channels; ++ch) {
            int32_t v;
            std::memcpy(&v, b.constData() + at + 4 * ch, 4);
            row.append(v);
        }
        int64_t t;
        std::memcpy(&t, b.constData() + at + 4 * c.channels, 8);
        c.values.append(row);
        c.times.append(t);
        at += 4 * c.channels + 8;
    }
    // ok holds only if the records end exactly at the end of the file.
    c.ok = at == b.size();
    return c;
}

// Sorted so comparisons don't depend on directory order.
QStringList filesIn(const QString &folder) {
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

// Makes every file of the folder look older, so the next file written is the newest.
void ageFiles(const QString &folder, int seconds) {
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile f(info.filePath());
        // setFileTime needs an open file; if the open fails, that file keeps its time.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(info.lastModified().addSecs(-seconds), QFileDevice::FileModificationTime);
    }
}

// A file-mode block whose saving bit hm(61) and error bit hm(62) the tests read back. capacity is
// the samples per file and limit the number of files kept.
Block fileBlock(uint16_t capacity, uint16_t limit) {
    Block b = wordBlock(0);
    b.options = 0; // file mode
    b.fileCapacity = capacity;
    b.fileLimit = limit;
    b.triggerWord = 2 | 0x400 | 0x800;
    b.savingBit = partdev::hm(61);
    b.errorBit = partdev::hm(62);
    return b;
}

// Folder of the block's files inside the given storage folder, with blk as the block folder the
// tests expect.
QString folderOf(const char *location = "Logging") {
    return projectFolder + location + QStringLiteral("/blk");
}

} // namespace

class LogFilesTest : public QObject {
    Q_OBJECT
private slots:
    // With capacity 4 and limit 3, each round of four samples fills one file. The foreign other_1
    // is the oldest file in the folder, yet at the fourth file only base_1, the oldest of the
    // block's own files, is replaced.
    void fileLimitReplacesTheOldest() {
        LoggingRig rig;
        rig.load({fileBlock(4, 3)});
        const QString folder = folderOf();
        // Another block's file in the same folder, older than all of ours.
        QVERIFY(rig.cwd.write(folder + "/other_1", "keep"));
        ageFiles(folder, 1000);
        for (int buffer = 1; buffer <= 3; ++buffer) {
            put(partdev::hd(100), buffer);
            rig.steps(4);
            // Pushing existing files back after each round keeps the file times distinct and
            // base_1 the oldest of the block's files.
            ageFiles(folder, 10);
        }
        QCOMPARE(filesIn(folder), (QStringList{"base_1", "base_2", "base_3", "other_1"}));
        put(partdev::hd(100), 4);
        rig.steps(4);
        QCOMPARE(filesIn(folder), (QStringList{"base_1", "base_2", "base_3", "other_1"}));
        const LogFileContent first = readLog(folder + "/base_1");
        QVERIFY(first.ok);
        QCOMPARE(first.samples, 4u);
        // base_1 now holds the fourth round, whose values are 4.
        QCOMPARE(first.values.first().first(), 4);
        QCOMPARE(rig.cwd.read(folder + "/other_1"), QByteArray("keep"));
        QCOMPARE(partdev::bit(partdev::hm(61)), 0);
        QCOMPARE(partdev::bit(partdev::hm(62)), 0);
        // Eight writes for four files: the saving bit is written twice per file and ends at 0.
        QCOMPARE(rig.writesTo(partdev::hm(61), "LOGGING").size(), 8);
    }

    // An export at sample 40 writes a 40-sample file. When the buffer fills at 100, the same file
    // is rewritten whole instead of a second file being made; the next full buffer then gets
    // counter 2.
    void partialExportRewrittenAtFull() {
        LoggingRig rig;
        Block b = fileBlock(100, 10);
        b.fileOptions = 1u << 22;
        b.triggerWord = uint16_t(2 | 1 << 4);
        b.exportTrigger = partdev::hm(60);
        rig.load({b});
        rig.steps(39);
        setBit(partdev::hm(60), 1);
        rig.steps(1); // the 40th sample, then the export of 40
        const QString folder = folderOf();
        QStringList names = filesIn(folder);
        QCOMPARE(names.size(), 1);
        QCOMPARE(readLog(folder + "/" + names.first()).samples, 40u);
        // The name carries the rig clock's date and time, then a counter.
        QVERIFY(names.first().startsWith("base_20240305_0930"));
        QVERIFY(names.first().endsWith("_1"));
        rig.steps(60);
        QCOMPARE(filesIn(folder), names);
        const LogFileContent full = readLog(folder + "/" + names.first());
        QVERIFY(full.ok);
        QCOMPARE(full.samples, 100u);
        rig.steps(100);
        names = filesIn(folder);
        QCOMPARE(names.size(), 2);
        QVERIFY(names.last().endsWith("_2"));
    }

    // Bit 22 adds the clock to the name and bit 23 appends to one file. In the expected names, a
    // custom format keeps only its digits with an underscore between date and time, the default
    // format adds seconds, and appending with the default date gives one file per day with no
    // counter.
    void fileNameSuffixes_data() {
        QTest::addColumn<uint32_t>("fileOptions");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("custom date") << uint32_t(1u << 22 | 2) << QByteArray("yyyy/MM/dd hh:mm")
                                     << "base_20240305_0930_1";
        QTest::newRow("default date") << uint32_t(1u << 22) << QByteArray() << "base_20240305_093001_1";
        QTest::newRow("number") << uint32_t(0) << QByteArray() << "base_1";
        QTest::newRow("append, custom date")
            << uint32_t(1u << 23 | 1u << 22 | 2) << QByteArray("yyyy/MM/dd hh:mm") << "base_20240305_0930_1";
        QTest::newRow("append, day file") << uint32_t(1u << 23 | 1u << 22) << QByteArray() << "base_20240305";
        QTest::newRow("append, one file") << uint32_t(1u << 23) << QByteArray() << "base";
    }
    void fileNameSuffixes() {
        QFETCH(uint32_t, fileOptions);
        QFETCH(QByteArray, format);
        QFETCH(QString, name);
        LoggingRig rig;
        Block b = fileBlock(1, 3);
        b.fileOptions = fileOptions;
        b.dateFormat = format;
        rig.load({b});
        // One sample fills a capacity-1 buffer, so exactly one file appears.
        rig.steps(1);
        QCOMPARE(filesIn(folderOf()), QStringList{name});
    }

    // Appending with a date name grows one day file. The export at 40 writes 40 samples, and at
    // the full buffer of 100 only the 60 new ones are added. Then 30 more steps plus one export
    // step bring the file to 131.
    void appendGrowsTheDayFile() {
        LoggingRig rig;
        Block b = fileBlock(100, 3);
        b.fileOptions = 1u << 23 | 1u << 22;
        b.triggerWord = uint16_t(2 | 1 << 4 | 0x400);
        b.exportTrigger = partdev::hm(60);
        b.nearFullBit = partdev::hm(63);
        b.options = 0x40;
        b.nearFullMargin = 10;
        rig.load({b});
        const QString path = folderOf() + "/base_20240305";
        rig.steps(39);
        setBit(partdev::hm(60), 1);
        rig.steps(1);
        setBit(partdev::hm(60), 0);
        QCOMPARE(readLog(path).samples, 40u);
        rig.steps(60); // full: only the 60 new samples are added
        LogFileContent c = readLog(path);
        QVERIFY(c.ok);
        QCOMPARE(c.samples, 100u);
        // 100 parsed records match the header count, so nothing was appended twice.
        QCOMPARE(c.values.size(), 100);
        rig.steps(30);
        setBit(partdev::hm(60), 1);
        rig.steps(1);
        c = readLog(path);
        QVERIFY(c.ok);
        QCOMPARE(c.samples, 131u);
        QVERIFY(rig.writesTo(partdev::hm(63)).isEmpty()); // no near-full notice in append mode
        // Three saves, each writing the saving bit twice.
        QCOMPARE(rig.writesTo(partdev::hm(61), "Logging").size(), 6);
    }

    // wordBlock(1) fills its buffer at each step, so every step appends one 12-byte record. The
    // seeded file is one record short of kAppendFileLimit: the first step reaches the limit, and
    // the second is refused with the error bit on and the size unchanged.
    void appendStopsAtTheLimit() {
        LoggingRig rig;
        Block b = wordBlock(1);
        b.options = 1 | 0x4; // memory mode, a file each time the buffer is full
        b.fileOptions = 1u << 23;
        b.triggerWord = 2 | 0x400 | 0x800;
        b.savingBit = partdev::hm(61);
        b.errorBit = partdev::hm(62);
        rig.load({b});
        const QString path = folderOf() + "/base";
        BinWriter seed;
        // Header of kAppendFileLimit - 1 samples on one channel; the zero-filled rest gives the
        // descriptor and records their size, 6 + 11 + n × 12.
        seed.u32(0, kAppendFileLimit - 1).u16(4, 1);
        seed.resize(6 + 11 + qsizetype(kAppendFileLimit - 1) * 12);
        QVERIFY(rig.cwd.write(path, seed.data()));
        put(partdev::hd(100), 55);
        rig.steps(1);
        LogFileContent c = readLog(path);
        QVERIFY(c.ok);
        QCOMPARE(c.samples, kAppendFileLimit);
        QCOMPARE(c.values.last().first(), 55);
        QCOMPARE(partdev::bit(partdev::hm(62)), 0);
        rig.steps(1);
        QCOMPARE(readLog(path).size, c.size);
        QCOMPARE(partdev::bit(partdev::hm(62)), 1);
        QCOMPARE(partdev::bit(partdev::hm(61)), 0);
    }

    // The seeded file has two channels: 6 + 22 + 16 bytes for two descriptors and one record of 2
    // × 4 + 8. A one-channel sample can't go into it, so the file is left byte for byte and the
    // error bit is set.
    void appendRefusesAFileOfAnotherShape() {
        LoggingRig rig;
        Block b = wordBlock(1);
        b.options = 1 | 0x4;
        b.fileOptions = 1u << 23;
        b.triggerWord = 2 | 0x400 | 0x800;
        b.savingBit = partdev::hm(61);
        b.errorBit = partdev::hm(62);
        rig.load({b});
        const QString path = folderOf() + "/base";
        BinWriter seed;
        seed.u32(0, 1).u16(4, 2); // two channels
        seed.resize(6 + 22 + 16);
        QVERIFY(rig.cwd.write(path, seed.data()));
        rig.steps(1);
        QCOMPARE(rig.cwd.read(path), seed.data());
        QCOMPARE(partdev::bit(partdev::hm(62)), 1);
        QCOMPARE(partdev::bit(partdev::hm(61)), 0);
    }

    // Both channels read 0x12345678 through a double-word tag. Kind 1 in the channel flags keeps
    // only the low 16 bits, 0x5678, while kind 2 keeps all 32. The time is the rig clock in whole
    // seconds since the epoch.
    void kindOneValuesAreCut() {
        LoggingRig rig;
        Block b = fileBlock(1, 3);
        b.channels = {{1 << 2, partdev::hd(110, 0, 2, 2)}, {2 << 2, partdev::hd(112, 0, 2, 2)}};
        rig.load({b});
        put(partdev::hd(110, 0, 2, 2), 0x12345678);
        put(partdev::hd(112, 0, 2, 2), 0x12345678);
        rig.steps(1);
        const LogFileContent c = readLog(folderOf() + "/base_1");
        QVERIFY(c.ok);
        QCOMPARE(c.values.first(), (QList<int32_t>{0x5678, 0x12345678}));
        QCOMPARE(c.times.first(), rig.clock.current().toSecsSinceEpoch());
        // The descriptor: connection, name, address, station, channel flags.
        QCOMPARE(c.descriptors.mid(1, 2), QByteArray("HD"));
        // Each descriptor is 11 bytes, so the second channel's flags sit at 11 + 10 = 21.
        QCOMPARE(uint8_t(c.descriptors.at(10)), uint8_t(1 << 2));
        QCOMPARE(uint8_t(c.descriptors.at(21)), uint8_t(2 << 2));
    }

    // Bits 16 and up of fileOptions choose the storage folder inside the project folder.
    void storageLocations_data() {
        QTest::addColumn<uint32_t>("location");
        QTest::addColumn<QString>("folder");
        QTest::newRow("project") << 0u << "Logging";
        QTest::newRow("sd") << 1u << "sd/Logging";
        QTest::newRow("usb") << 2u << "usb/Logging";
    }
    void storageLocations() {
        QFETCH(uint32_t, location);
        QFETCH(QString, folder);
        LoggingRig rig;
        Block b = fileBlock(1, 3);
        b.fileOptions = location << 16;
        rig.load({b});
        rig.steps(1);
        QVERIFY(QFile::exists(projectFolder + folder + "/blk/base_1"));
    }

    // Every row must fail. Either a directory blocks the file path, the folder or base name leaves
    // Logging or holds separators, or location 3 is not one of the three known. Each failure sets
    // the error bit, leaves saving off and writes no stray file.
    void failuresLeaveSavingOff_data() {
        QTest::addColumn<uint32_t>("fileOptions");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("base");
        QTest::newRow("file cannot be opened") << 0u << "blk"
                                               << "base";
        QTest::newRow("append file cannot be opened") << uint32_t(1u << 23) << "blk"
                                                      << "base";
        QTest::newRow("folder leaves Logging") << 0u << ".."
                                               << "base";
        QTest::newRow("folder with a separator") << 0u << "a/../../x"
                                                 << "base";
        QTest::newRow("base with a separator") << 0u << "blk"
                                               << "../../base";
        QTest::newRow("fourth location") << uint32_t(3u << 16) << "blk"
                                         << "base";
    }
    void failuresLeaveSavingOff() {
        QFETCH(uint32_t, fileOptions);
        QFETCH(QString, folder);
        QFETCH(QString, base);
        LoggingRig rig;
        Block b = fileBlock(1, 3);
        b.fileOptions = fileOptions;
        b.folder = folder;
        b.base = base;
        rig.load({b});
        // A folder where the file would go.
        QDir().mkpath(projectFolder + "Logging/blk/base_1");
        QDir().mkpath(projectFolder + "Logging/blk/base");
        rig.steps(1);
        QCOMPARE(partdev::bit(partdev::hm(61)), 0);
        QCOMPARE(partdev::bit(partdev::hm(62)), 1);
        // No base_1 may appear above the Logging folder, under x, or in the working directory.
        QVERIFY(!QFile::exists(projectFolder + "base_1"));
        QVERIFY(!QFile::exists("x/base_1"));
        QVERIFY(!QFile::exists("base_1"));
    }

    // After 50 samples are appended, the clear bit empties the buffer. The step that sees the
    // clear adds no sample, and the nine after it plus the export step give ten. The file ends at
    // 60, so the 50 already saved are not written again.
    void clearStartsANewFile() {
        LoggingRig rig;
        Block b = fileBlock(100, 3);
        b.options = 0x80;
        b.clearTrigger = partdev::hm(30);
        b.fileOptions = 1u << 23;
        b.triggerWord = uint16_t(2 | 1 << 4);
        b.exportTrigger = partdev::hm(60);
        rig.load({b});
        rig.steps(49);
        setBit(partdev::hm(60), 1);
        rig.steps(1); // 50 samples appended
        setBit(partdev::hm(60), 0);
        setBit(partdev::hm(30), 1);
        rig.steps(1);
        rig.steps(9);
        setBit(partdev::hm(60), 1);
        rig.steps(1); // the new buffer's 10 samples
        const LogFileContent c = readLog(folderOf() + "/base");
        QVERIFY(c.ok);
        QCOMPARE(c.samples, 60u);
    }
};

QTEST_GUILESS_MAIN(LogFilesTest)
#include "test_logfiles.moc"
