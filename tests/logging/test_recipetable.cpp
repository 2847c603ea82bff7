// Recipe table: the value offsets and the write-back into "Recipes.cmt", trigger edges, the
// order of a visit where both triggers fire, CSV creation on a write, block writes, the
// formats and bit items written back, the handshake control, and hostile file names.
#include "logging/recipeobjects.h"
#include "screen/loggingservices.h"
#include "support/reciperecords.h"

#include <QDirIterator>
#include <QtTest>
#include <cstring>

using partdev::get;
using partdev::hd;
using partdev::hm;
using partdev::put;
using reciperec::Record;

namespace {

// Builds a record of width 1 items at HD base holding the given values, with HM30 as the read
// trigger and HM31 as the write trigger; extra adds flags such as CSV or the on-high triggers.
Record wordRecord(int base, std::vector<double> values, uint16_t extra = 0) {
    Record r;
    r.flags = reciperec::width(1) | extra;
    r.base = hd(base);
    r.values = std::move(values);
    r.read1 = hm(30);
    r.write1 = hm(31);
    return r;
}

} // namespace

class RecipeTableTest : public QObject {
    Q_OBJECT
private slots:
    // Three records of 10, 4 and 2 values; only record 2 reads on HM32. After its read the table
    // holds 7 and -5, and Recipes.cmt must equal the loaded image with only those two doubles
    // replaced at record 2's value offset 1020, so the write-back touches no other record.
    void readWritesBackOnlyItsRecord() {
        RecipeRig rig;
        QList<Record> records = {wordRecord(100, std::vector<double>(10, 1.0)), wordRecord(120, {2, 2, 2, 2}),
                                 wordRecord(140, {3, 3}, reciperec::kReadOnHigh)};
        records[2].read1 = hm(32);
        RecipeTable &table = rig.load(records);
        QCOMPARE(table.recordCount(), 3);
        QCOMPARE(table.valueOffset(2), 1020);
        QCOMPARE(recipeTablePresent, 1);
        put(hd(140), 7);
        put(hd(141), -5);
        rig.ticks(3); // record 2 seen with its condition false: armed
        putBit(hm(32), 1);
        rig.ticks(3);
        QCOMPARE(table.values(2), (std::vector<double>{7, -5}));
        QByteArray expected = rig.cmt;
        const double v[2] = {7, -5};
        std::memcpy(expected.data() + 1020, v, sizeof v);
        QCOMPARE(rig.file(projectFolder + QStringLiteral("Recipes.cmt")), expected);
    }

    // The project load builds the table through the core hook and the page tick reaches it;
    // the project reset takes it out of the tick again.
    void projectLoadReachesTheTick() {
        RecipeRig rig;
        rig.cwd.write(projectFolder + QStringLiteral("Recipes.cmt"),
                      reciperec::recipesCmt({wordRecord(100, {5}, reciperec::kWriteOnHigh)}));
        createRecipeObjects();
        LoggingTickService &tick = loggingservices::service();
        QVERIFY(tick.hasRecipeTable());
        QVERIFY(!tick.hasAdvanceRecipes());
        QVERIFY(recipeobjects::table());
        // The first tick sees HM31 OFF, so setting it before the second tick gives an edge, and
        // the write sends 5 to HD100.
        tick.tickRecipeTable();
        putBit(hm(31), 1);
        tick.tickRecipeTable();
        QCOMPARE(get(hd(100)), 5);
        // After the reset the tick service has no table, and with Recipes.cmt gone
        // createRecipeObjects builds none.
        resetCoreTables();
        QVERIFY(!loggingservices::service().hasRecipeTable());
        QFile::remove(projectFolder + QStringLiteral("Recipes.cmt"));
        createRecipeObjects();
        QVERIFY(!recipeobjects::table());
    }

    // With the read condition already ON at load, nothing is read until the bit has been seen OFF.
    // The change from OFF to ON then reads 9, and a held ON reads nothing more, so the later 4
    // stays in the PLC.
    void conditionTrueAtLoadWaitsForFalse() {
        RecipeRig rig;
        RecipeTable &table = rig.load({wordRecord(100, {0}, reciperec::kReadOnHigh)});
        put(hd(100), 9);
        putBit(hm(30), 1);
        rig.ticks(2);
        QCOMPARE(table.values(0)[0], 0.0);
        putBit(hm(30), 0);
        rig.ticks(1);
        putBit(hm(30), 1);
        rig.ticks(1);
        QCOMPARE(table.values(0)[0], 9.0);
        rig.ticks(1); // held: no second transfer
        put(hd(100), 4);
        rig.ticks(1);
        QCOMPARE(table.values(0)[0], 9.0);
    }

    // Both triggers rise on one tick. The read runs first and puts the PLC's 1, 2 and 3 into the
    // table and the CSV, keeping the name Speed and giving the empty name HD101; the write then
    // sends the file back, so the PLC ends with its own values and the file's 7, 8 and 9 are gone.
    void bothTriggersReadFirstThenWrite() {
        RecipeRig rig;
        const uint16_t flags = reciperec::kCsv | reciperec::kReadOnHigh | reciperec::kWriteOnHigh;
        rig.load({wordRecord(100, {0, 0, 0}, flags)});
        const QString csv = projectFolder + QStringLiteral("nand/Recipe/grp/rec.CSV");
        QDir().mkpath(projectFolder + QStringLiteral("nand/Recipe/grp"));
        rig.cwd.write(csv, "ITEM NAME,VALUE\r\nSpeed,7\r\n,8\r\nHD102,9\r\n");
        for (int i = 0; i < 3; ++i)
            put(hd(100 + i), i + 1);
        // A tick with both bits OFF arms the edges.
        rig.ticks(1);
        putBit(hm(30), 1);
        putBit(hm(31), 1);
        rig.ticks(1);
        // PLC -> table -> file, then file -> PLC: the PLC keeps its own values.
        QCOMPARE(rig.file(csv), QByteArray("ITEM NAME,VALUE\r\nSpeed,1\r\nHD101,2\r\nHD102,3\r\n"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(get(hd(100 + i)), i + 1);
    }

    // A write with no CSV present creates one under sd, with the ITEM NAME,VALUE heading and
    // device names, filled from the table values 4, 5.5 and 6, and then sends those values to the
    // PLC.
    void writeCreatesMissingCsvAndSendsIt() {
        RecipeRig rig;
        Record r = wordRecord(100, {4, 5.5, 6}, reciperec::kCsv | reciperec::kWriteOnHigh);
        r.flags |= 1 << 2; // sd
        rig.load({r});
        rig.ticks(1);
        putBit(hm(31), 1);
        rig.ticks(1);
        const QString csv = projectFolder + QStringLiteral("sd/Recipe/grp/rec.CSV");
        QCOMPARE(rig.file(csv), QByteArray("ITEM NAME,VALUE\r\nHD100,4\r\nHD101,5.5\r\nHD102,6\r\n"));
        QCOMPARE(get(hd(100)), 4);
        QCOMPARE(get(hd(101)), 6); // 5.5 rounds half to even as "%.0f" does
        QCOMPARE(get(hd(102)), 6);
    }

    // The twenty items go to HD200 through HD219 and the write stops there, so HD220, just past
    // the record, keeps 777.
    void twentyWordsInBlocks() {
        RecipeRig rig;
        std::vector<double> values;
        for (int i = 0; i < 20; ++i)
            values.push_back(100 + i);
        rig.load({wordRecord(200, values, reciperec::kWriteOnHigh)});
        put(hd(220), 777);
        rig.ticks(1);
        putBit(hm(31), 1);
        rig.ticks(1);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(get(hd(200 + i)), 100 + i);
        QCOMPARE(get(hd(220)), 777);
    }

    // Every row goes through both write paths: the write trigger (block writes) and the
    // control's command 1 (one device at a time); both send the same value.
    void writtenFormats_data() {
        QTest::addColumn<int>("itemWidth");
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<uint32_t>("expected");
        // In these rows format 0 is signed, 1 unsigned, 2 BCD and 3 float, and width 2 is a 32-bit
        // item. For example, -3 signed gives 0xFFFD, 70000 unsigned caps at 0xFFFF, 12345 in BCD
        // caps at 0x9999, and 1.5 as a float is 0x3FC00000.
        QTest::newRow("32-bit low word first") << 2 << 0 << double(0x1234ABCD) << 0x1234ABCDu;
        QTest::newRow("float 1.5") << 2 << 3 << 1.5 << 0x3FC00000u;
        QTest::newRow("BCD 12") << 1 << 2 << 12.0 << 0x12u;
        QTest::newRow("signed -3") << 1 << 0 << -3.0 << 0xFFFDu;
        QTest::newRow("word saturates") << 1 << 1 << 70000.0 << 0xFFFFu;
        QTest::newRow("unsigned word below 0 saturates") << 1 << 1 << -1.0 << 0x0000u;
        QTest::newRow("signed word saturates high") << 1 << 0 << 40000.0 << 0x7FFFu;
        QTest::newRow("signed word saturates low") << 1 << 0 << -40000.0 << 0x8000u;
        QTest::newRow("BCD word saturates at 9999") << 1 << 2 << 12345.0 << 0x9999u;
        QTest::newRow("32-bit saturates") << 2 << 0 << 1e12 << 0xFFFFFFFFu;
        // The integer "%.0f" prints: ties go to the even neighbour.
        QTest::newRow("%.0f 0.5") << 1 << 0 << 0.5 << 0u;
        QTest::newRow("%.0f 1.5") << 1 << 0 << 1.5 << 2u;
        QTest::newRow("%.0f 2.5") << 1 << 0 << 2.5 << 2u;
        QTest::newRow("%.0f -2.5") << 1 << 0 << -2.5 << 0xFFFEu;
        QTest::newRow("%.0f 1e10 saturates") << 2 << 1 << 1e10 << 0xFFFFFFFFu;
        // The integer part 2 becomes 0x2 in BCD.
        QTest::newRow("%.0f BCD 2.5 takes the integer part") << 1 << 2 << 2.5 << 0x2u;
    }
    void writtenFormats() {
        QFETCH(int, itemWidth);
        QFETCH(int, format);
        QFETCH(double, value);
        QFETCH(uint32_t, expected);
        // Each path runs on a fresh rig; on the control path, command 1 with recipe number 1
        // selects the one record.
        for (const bool byControl : {false, true}) {
            RecipeRig rig;
            Record r = wordRecord(300, {value}, reciperec::kWriteOnHigh);
            r.flags = reciperec::width(itemWidth) | reciperec::format(format) | reciperec::kWriteOnHigh;
            // A 32-bit item needs the two-word form of HD300.
            r.base = itemWidth == 2 ? hd(300, 0, 2, 2) : hd(300);
            reciperec::Control c;
            c.command = hd(400);
            c.number = hd(401);
            rig.load({r}, c);
            rig.ticks(1);
            if (byControl) {
                put(hd(401), 1);
                put(hd(400), 1);
            } else {
                putBit(hm(31), 1);
            }
            rig.ticks(1);
            // Only the item's own width is compared: 16 bits for width 1, 32 bits for width 2.
            QCOMPARE(uint32_t(get(r.base)) & (itemWidth == 2 ? 0xFFFFFFFFu : 0xFFFFu), expected);
        }
    }

    // Bit items (width 0) from HM13: the values 1, 0, 1, 1 set HM13 to HM16, clearing HM14, which
    // was ON, while HM12 and HM17 just outside the record stay ON.
    void bitItemsKeepTheirOwnBits() {
        RecipeRig rig;
        Record r = wordRecord(0, {1, 0, 1, 1}, reciperec::kWriteOnHigh | reciperec::kReadOnHigh);
        // The flags are replaced, so this record has only the write-on-high trigger.
        r.flags = reciperec::width(0) | reciperec::kWriteOnHigh;
        r.base = hm(13);
        rig.load({r});
        putBit(hm(12), 1);
        putBit(hm(14), 1);
        putBit(hm(17), 1);
        rig.ticks(1);
        putBit(hm(31), 1);
        rig.ticks(1);
        QCOMPARE(partdev::bit(hm(12)), 1);
        QCOMPARE(partdev::bit(hm(13)), 1);
        QCOMPARE(partdev::bit(hm(14)), 0);
        QCOMPARE(partdev::bit(hm(15)), 1);
        QCOMPARE(partdev::bit(hm(16)), 1);
        QCOMPARE(partdev::bit(hm(17)), 1);
    }

    // Reading bit items from HM13 takes one value per bit: with HM13, HM15 and HM16 ON the table
    // gets 1, 0, 1, 1.
    void bitItemsReadTheirOwnBits() {
        RecipeRig rig;
        Record r = wordRecord(0, {0, 0, 0, 0});
        r.flags = reciperec::width(0) | reciperec::kReadOnHigh;
        r.base = hm(13);
        RecipeTable &table = rig.load({r});
        for (const int a : {13, 15, 16})
            putBit(hm(a), 1);
        rig.ticks(1);
        putBit(hm(30), 1);
        rig.ticks(1);
        QCOMPARE(table.values(0), (std::vector<double>{1, 0, 1, 1}));
    }

    // Five records at HD100, HD110 and so on, each holding (i + 1) * 11. Command 1 with number 3
    // is echoed on the first tick. The transfer of record 3 (33 into HD120) has not happened 600
    // clock units later but has after 1100, when both echoes drop to 0. The table stays busy and
    // does not echo again while the command stays 1; only a command of 0 releases it.
    void handshakeEchoesThenTransfers() {
        RecipeRig rig;
        QList<Record> records;
        for (int i = 0; i < 5; ++i)
            records.append(wordRecord(100 + 10 * i, {double(i + 1) * 11}));
        reciperec::Control c;
        c.flags = 3;
        c.command = hd(400);
        c.number = hd(401);
        c.commandEcho = hd(402);
        c.numberEcho = hd(403);
        RecipeTable &table = rig.load(records, c);
        put(hd(400), 1);
        put(hd(401), 3);
        rig.ticks(1);
        QCOMPARE(get(hd(402)), 1);
        QCOMPARE(get(hd(403)), 3);
        rig.clock.advance(600);
        rig.ticks(1);
        QCOMPARE(get(hd(120)), 0);
        rig.clock.advance(500);
        rig.ticks(1);
        QCOMPARE(get(hd(120)), 33);
        QCOMPARE(get(hd(402)), 0);
        QCOMPARE(get(hd(403)), 0);
        QVERIFY(table.busy());
        rig.ticks(2);
        QVERIFY(table.busy());
        QCOMPARE(get(hd(402)), 0);
        put(hd(400), 0);
        rig.ticks(1);
        QVERIFY(!table.busy());
    }

    // Recipe numbers count from 1: 0, and a number above the two records, are ignored without
    // going busy. Once the number is changed to 2, the pending command writes record 2's 6 to
    // HD110.
    void invalidRecipeNumberWaits_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("zero") << 0;
        QTest::newRow("above the count") << 3;
    }
    void invalidRecipeNumberWaits() {
        QFETCH(int, number);
        RecipeRig rig;
        reciperec::Control c;
        c.command = hd(400);
        c.number = hd(401);
        RecipeTable &table = rig.load({wordRecord(100, {5}), wordRecord(110, {6})}, c);
        put(hd(400), 1);
        put(hd(401), number);
        rig.ticks(2);
        QVERIFY(!table.busy());
        QCOMPARE(get(hd(100)) + get(hd(110)), 0);
        put(hd(401), 2);
        rig.ticks(1);
        QVERIFY(table.busy());
        QCOMPARE(get(hd(110)), 6);
    }

    // A folder or file name that climbs with "..", or that names a sub-folder, makes the record
    // skip its CSV step.
    void hostileNamesSkipTheFileStep_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("folder climbs") << QStringLiteral("../../..") << QStringLiteral("evil");
        QTest::newRow("file climbs") << QStringLiteral("grp") << QStringLiteral("../../../../evil");
        QTest::newRow("file names a sub-folder") << QStringLiteral("grp") << QStringLiteral("sub/evil");
    }
    void hostileNamesSkipTheFileStep() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        RecipeRig rig;
        Record r = wordRecord(100, {8}, reciperec::kCsv | reciperec::kWriteOnHigh);
        r.folder = folder;
        r.file = file;
        rig.load({r});
        rig.ticks(1);
        putBit(hm(31), 1);
        rig.ticks(1);
        QCOMPARE(get(hd(100)), 8); // the transfer still runs on the table values
        // No .CSV file may appear anywhere under the working folder, hidden files included, nor
        // one level above it.
        QDirIterator it(rig.cwd.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(!path.endsWith(QLatin1String(".CSV")), qPrintable(path));
        }
        QVERIFY(!QFile::exists(rig.cwd.path() + QStringLiteral("/../evil.CSV")));
    }
};

QTEST_GUILESS_MAIN(RecipeTableTest)
#include "test_recipetable.moc"
