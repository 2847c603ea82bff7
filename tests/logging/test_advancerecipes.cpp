// Advance recipes: write before read on one visit, the recipe-number range, the handshake
// waiting for a valid number, the written formats, bit rows, the CSV files (created, read at
// load, a short line kept on disk) and hostile names.
#include "core/instancefolders.h"
#include "logging/advancerecipemanager.h"
#include "support/reciperecords.h"

#include <QDirIterator>
#include <QtTest>

using partdev::get;
using partdev::hd;
using partdev::hm;
using partdev::put;

namespace {

// Builds a group whose one item spans two rows, hd(100) and hd(101), with one value per recipe
// column. The tests show two columns, so recipe number n picks column n-1: recipe 2 sends 2 and 4.
// hm(30) triggers a read, hm(31) a write, and hd(500) holds the recipe number.
advrec::Group wordGroup(uint16_t csv = 0) {
    advrec::Group g;
    // Passing 1 gives the group a CSV file at kCsv, as the file tests show.
    g.flags |= csv;
    g.read1 = hm(30);
    g.write1 = hm(31);
    g.recipeNumber = hd(500);
    advrec::Item item;
    item.tag = hd(100);
    item.rows = 2;
    item.values = {1.5, 2, 3, 4}; // row 0: 1.5, 2; row 1: 3, 4
    g.items.append(item);
    return g;
}

struct AdvanceRig : RecipeRig {
    // Writes the group table as AdvanceRecipes.dat and only then builds a new manager. Values are
    // checked straight after this call, so the manager reads the table, and any CSV file, while it
    // is constructed. Calling load again replaces the earlier manager.
    AdvanceRecipeManager &load(const QList<advrec::Group> &groups,
                               const std::optional<advrec::Control> &c = {}) {
        cwd.write(projectFolder + QStringLiteral("AdvanceRecipes.dat"), advrec::advanceRecipesDat(groups, c));
        manager.emplace();
        return *manager;
    }
    // Each tick is one pass of the manager. The tests set trigger bits between passes and count
    // the passes exactly.
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            manager->tick();
    }
    std::optional<AdvanceRecipeManager> manager;
};

// Where a group built by wordGroup(1) keeps its CSV file under the working directory.
const QString kCsv = QStringLiteral("project/AdvanceRecipe/grp/adv.CSV");

} // namespace

class AdvanceRecipesTest : public QObject {
    Q_OBJECT
private slots:
    // Both trigger bits rise on the same pass while hd(100) holds 70; the write goes out before
    // the read, so the read finds the 2 just written and the table keeps 2 instead of taking 70.
    void writeRunsBeforeRead() {
        AdvanceRig rig;
        AdvanceRecipeManager &m = rig.load({wordGroup()});
        // Recipe 2 selects column 1. The 70 in hd(100) would reach the table if the read ran
        // first.
        put(hd(500), 2);
        put(hd(100), 70);
        rig.steps(1);
        putBit(hm(30), 1);
        putBit(hm(31), 1);
        rig.steps(1);
        // Table column 1 went out first, then came back unchanged.
        QCOMPARE(get(hd(100)), 2);
        QCOMPARE(get(hd(101)), 4);
        QCOMPARE(m.value(0, 0, 0, 1), 2.0);
    }

    // The recipe number must lie in 1..columns. 0 and 3 fall outside the two columns, so nothing
    // is written and the -1 marker stays.
    void recipeNumberRange_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("written");
        QTest::newRow("zero") << 0 << -1;
        QTest::newRow("count") << 2 << 2;
        QTest::newRow("count + 1") << 3 << -1;
    }
    void recipeNumberRange() {
        QFETCH(int, number);
        QFETCH(int, written);
        AdvanceRig rig;
        rig.load({wordGroup()});
        // Marker that survives only when the write is refused.
        put(hd(100), -1);
        put(hd(500), number);
        rig.steps(1);
        putBit(hm(31), 1);
        rig.steps(1);
        // Read as int16_t so a surviving -1 marker compares equal.
        QCOMPARE(int16_t(get(hd(100))), written);
    }

    // The control words drive the second group by number, so group 2 is index 1. Recipe 9 exceeds
    // its 8 columns, and the handshake waits without acting until the recipe word turns valid.
    void handshakeWaitsForValidNumber() {
        AdvanceRig rig;
        advrec::Group g2 = wordGroup();
        // Eight columns times two rows need 16 values, and row 1 maps to hd(201).
        g2.columns = 8;
        g2.items[0].values.assign(16, 0);
        g2.items[0].tag = hd(200);
        advrec::Control c;
        c.flags = 3;
        c.command = hd(400);
        c.group = hd(401);
        c.recipe = hd(402);
        c.commandEcho = hd(403);
        c.groupEcho = hd(404);
        c.recipeEcho = hd(405);
        AdvanceRecipeManager &m = rig.load({wordGroup(), g2}, c);
        // Row 1 of the second group reads hd(201), so 42 lands in column index 2 once recipe 3 is
        // accepted.
        put(hd(201), 42);
        put(hd(400), 2);
        put(hd(401), 2);
        put(hd(402), 9);
        rig.steps(1);
        // The echo words copy the command, group and recipe words at once, even though recipe 9 is
        // not valid.
        QCOMPARE((QList<int>{get(hd(403)), get(hd(404)), get(hd(405))}), (QList<int>{2, 2, 9}));
        rig.steps(2);
        // An invalid number neither completes nor marks the manager busy: the table stays 0 and
        // the echoes stay.
        QVERIFY(!m.busy());
        QCOMPARE(get(hd(404)), 2);
        QCOMPARE(m.value(1, 0, 1, 2), 0.0);
        // Recipe 3 is within 1..8, so the waiting command 2 now reads the row values into column
        // index 2.
        put(hd(402), 3);
        rig.steps(1);
        QCOMPARE(m.value(1, 0, 1, 2), 42.0);
        // Once the action has run, the echoes drop to 0 and the manager stays busy until the
        // command word is cleared.
        QCOMPARE((QList<int>{get(hd(403)), get(hd(404)), get(hd(405))}), (QList<int>{0, 0, 0}));
        QVERIFY(m.busy());
        put(hd(400), 0);
        rig.steps(1);
        QVERIFY(!m.busy());
    }

    // The low two bits give the width, where 2 is a double word as the test body treats it, and
    // the next two bits give the kind named in each row. -1.5 as an IEEE 754 single is 0xBFC00000.
    // BCD packs the integer part 1234 one digit per nibble as 0x1234 and drops the .9. Values out
    // of range clamp: 40000 as a signed word gives 0x7FFF and 70000 unsigned gives 0xFFFF.
    void writtenFormats_data() {
        QTest::addColumn<uint8_t>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<uint32_t>("expected");
        QTest::newRow("float -1.5") << uint8_t(2 | 3 << 2) << -1.5 << 0xBFC00000u;
        QTest::newRow("BCD 1234.9") << uint8_t(1 | 2 << 2) << 1234.9 << 0x1234u;
        QTest::newRow("signed -2") << uint8_t(1) << -2.0 << 0xFFFEu;
        QTest::newRow("signed word saturates") << uint8_t(1) << 40000.0 << 0x7FFFu;
        QTest::newRow("unsigned word saturates") << uint8_t(1 | 1 << 2) << 70000.0 << 0xFFFFu;
        // The integer "%.0f" prints: ties go to the even neighbour.
        QTest::newRow("%.0f 0.5") << uint8_t(1) << 0.5 << 0u;
        QTest::newRow("%.0f 1.5") << uint8_t(1) << 1.5 << 2u;
        QTest::newRow("%.0f 2.5") << uint8_t(1) << 2.5 << 2u;
        // -2.5 ties to -2, which is 0xFFFE in 16-bit two's complement.
        QTest::newRow("%.0f -2.5") << uint8_t(1) << -2.5 << 0xFFFEu;
        // 1e10 exceeds 32 bits, so an unsigned double word clamps to all ones.
        QTest::newRow("%.0f 1e10 saturates") << uint8_t(2 | 1 << 2) << 1e10 << 0xFFFFFFFFu;
        // BCD keeps the integer part 2 rather than rounding.
        QTest::newRow("%.0f BCD 2.5 takes the integer part") << uint8_t(1 | 2 << 2) << 2.5 << 0x2u;
    }
    void writtenFormats() {
        QFETCH(uint8_t, mode);
        QFETCH(double, value);
        QFETCH(uint32_t, expected);
        AdvanceRig rig;
        advrec::Group g = wordGroup();
        g.columns = 1;
        // Double-word items use the wider tag form and compare all 32 bits; word items are masked
        // to their low 16.
        const bool dword = (mode & 3) == 2;
        g.items[0].mode = mode;
        g.items[0].rows = 1;
        g.items[0].tag = dword ? hd(100, 0, 2, 2) : hd(100);
        g.items[0].values = {value};
        rig.load({g});
        put(hd(500), 1);
        rig.steps(1);
        putBit(hm(31), 1);
        rig.steps(1);
        QCOMPARE(uint32_t(get(g.items[0].tag)) & (dword ? 0xFFFFFFFFu : 0xFFFFu), expected);
    }

    // Bit items read one bit per row, starting at the item tag. Rows 0..2 take hm(13), hm(14) and
    // hm(15), so setting 13 and 15 yields 1, 0, 1.
    void bitRowsUseTheirOwnBits() {
        AdvanceRig rig;
        advrec::Group g = wordGroup();
        g.columns = 1;
        g.items[0].mode = 0;
        g.items[0].tag = hm(13);
        g.items[0].rows = 3;
        g.items[0].values = {0, 0, 0};
        AdvanceRecipeManager &m = rig.load({g});
        putBit(hm(13), 1);
        putBit(hm(15), 1);
        put(hd(500), 1);
        rig.steps(1);
        putBit(hm(30), 1);
        rig.steps(1);
        QCOMPARE((QList<double>{m.value(0, 0, 0, 0), m.value(0, 0, 1, 0), m.value(0, 0, 2, 0)}),
                 (QList<double>{1, 0, 1}));
    }

    // A read with recipe 2 fills column 1 with 7 and 8 and creates the file. It holds a header
    // line, then one line per row named after its device, each value with two decimals and a
    // trailing comma, and every line ends in CR LF.
    void readCreatesFileWithTwoDecimals() {
        AdvanceRig rig;
        rig.load({wordGroup(1)});
        put(hd(100), 7);
        put(hd(101), 8);
        put(hd(500), 2);
        rig.steps(1);
        putBit(hm(30), 1);
        rig.steps(1);
        QCOMPARE(rig.file(kCsv),
                 QByteArray("ITEM NAME,VALUE\r\nHD100, 1.50, 7.00, \r\nHD101, 3.00, 8.00, \r\n"));
    }

    // After a write, the same file holds six decimals taken from the table, not from the device.
    void writeCreatesFileWithSixDecimals() {
        AdvanceRig rig;
        rig.load({wordGroup(1)});
        put(hd(500), 1);
        rig.steps(1);
        putBit(hm(31), 1);
        rig.steps(1);
        QCOMPARE(
            rig.file(kCsv),
            QByteArray("ITEM NAME,VALUE\r\nHD100, 1.500000, 2.000000, \r\nHD101, 3.000000, 4.000000, \r\n"));
        QCOMPARE(get(hd(100)), 2); // 1.5 rounds half to even
    }

    // Lines are matched by position, not by name, so Speed fills row 0 with 5 and 6. The second
    // line lacks the final ", " piece, so it is too short and row 1 keeps its stored 3 and 4.
    // Loading leaves the file byte for byte.
    void loadReadsCsvAndKeepsShortLines() {
        AdvanceRig rig;
        QDir().mkpath(QStringLiteral("project/AdvanceRecipe/grp"));
        const QByteArray csv = "ITEM NAME,VALUE\r\nSpeed, 5, 6, \r\nHD101, 7, 8,\r\n";
        rig.cwd.write(kCsv, csv);
        AdvanceRecipeManager &m = rig.load({wordGroup(1)});
        QCOMPARE(m.value(0, 0, 0, 0), 5.0);
        QCOMPARE(m.value(0, 0, 0, 1), 6.0);
        QCOMPARE(m.value(0, 0, 1, 0), 3.0); // short line: the stored values stay
        QCOMPARE(rig.file(kCsv), csv);
    }

    // Files outlast the instance: the start-up clean-up keeps the folder and the next load
    // reads the values back.
    void filesOutlastTheInstance() {
        // A read with recipe 1 puts 11 into column 0 and writes the CSV file.
        AdvanceRig rig;
        rig.load({wordGroup(1)});
        put(hd(100), 11);
        put(hd(500), 1);
        rig.steps(1);
        putBit(hm(30), 1);
        rig.steps(1);
        QVERIFY(QFile::exists(kCsv));
        // The predicate answers false for every instance. The returned names must not include the
        // recipe folder, and the file must still be on disk afterwards.
        QCOMPARE(cleanStaleInstances(QStringLiteral("project"), [](quint64) { return false; })
                     .contains(QStringLiteral("AdvanceRecipe")),
                 false);
        QVERIFY(QFile::exists(kCsv));
        // After the globals are reset and the project folder recreated, a new load must read 11
        // back from the CSV file.
        resetCoreGlobals(4343);
        QDir().mkpath(projectFolder);
        AdvanceRecipeManager &m = rig.load({wordGroup(1)});
        QCOMPARE(m.value(0, 0, 0, 0), 11.0);
    }

    void rewriteKeepsNames() {
        AdvanceRig rig;
        QDir().mkpath(QStringLiteral("project/AdvanceRecipe/grp"));
        // A header T, a named line, and a line whose name is empty.
        rig.cwd.write(kCsv, "T\r\nSpeed, 5, 6, \r\n, 7, 8, \r\n");
        rig.load({wordGroup(1)});
        put(hd(100), 9);
        put(hd(101), 10);
        put(hd(500), 1);
        rig.steps(1);
        putBit(hm(30), 1);
        rig.steps(1);
        // The nameless line reads as too short at load (its empty name piece is dropped), so
        // row 1 keeps its stored 4; the rewrite gives it the device name again.
        QCOMPARE(rig.file(kCsv), QByteArray("T\r\nSpeed, 9.00, 6.00, \r\nHD101, 10.00, 4.00, \r\n"));
        // The rewrite leaves exactly one file in the folder.
        QCOMPARE(QDir(QStringLiteral("project/AdvanceRecipe/grp")).entryList(QDir::Files),
                 QStringList{QStringLiteral("adv.CSV")});
    }

    // An item without values (no columns, or no rows) takes no bytes from the file, so the
    // group after it still reads its own values.
    void emptyItemsLoad_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("no columns") << 0 << 2;
        QTest::newRow("no rows") << 2 << 0;
    }
    // Group 0 holds two items without values. The manager still keeps both items, and group 1
    // reads 1.5 and 4 from its own bytes.
    void emptyItemsLoad() {
        QFETCH(int, columns);
        QFETCH(int, rows);
        AdvanceRig rig;
        advrec::Group empty = wordGroup();
        empty.columns = uint16_t(columns);
        empty.items[0].rows = uint16_t(rows);
        empty.items[0].values.clear();
        advrec::Item second = empty.items[0];
        second.tag = hd(300);
        empty.items.append(second);
        AdvanceRecipeManager &m = rig.load({empty, wordGroup()});
        QCOMPARE(m.groups().size(), std::size_t(2));
        QCOMPARE(m.groups()[0].items.size(), std::size_t(2));
        QVERIFY(m.groups()[0].items[1].values.empty());
        QCOMPARE(m.value(1, 0, 0, 0), 1.5);
        QCOMPARE(m.value(1, 0, 1, 1), 4.0);
    }

    // The folder is .. and the file name holds separators. The device write still happens, with
    // 1.5 going out as 2, but no CSV file appears anywhere under the working directory.
    void hostileNamesWriteNothing() {
        AdvanceRig rig;
        advrec::Group g = wordGroup(1);
        g.folder = QStringLiteral("..");
        g.file = QStringLiteral("../../evil");
        rig.load({g});
        put(hd(500), 1);
        rig.steps(1);
        putBit(hm(30), 1);
        putBit(hm(31), 1);
        rig.steps(1);
        QCOMPARE(get(hd(100)), 2);
        QDirIterator it(rig.cwd.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY(!it.next().endsWith(QLatin1String(".CSV")));
    }
};

QTEST_GUILESS_MAIN(AdvanceRecipesTest)
#include "test_advancerecipes.moc"
