// Recipe CSV files: the 10-digit number form, line reading, the advance line form, and the
// rewrite of a recipe-table file keeping the user's names while the item count changes.
#include "logging/recipecsv.h"
#include "support/reciperecords.h"

#include <QScopeGuard>
#include <QtTest>
#include <clocale>

using partdev::hd;
using partdev::hm;
using partdev::put;

class RecipeCsvTest : public QObject {
    Q_OBJECT
private slots:
    void tenDigitForm_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("12.5") << 12.5 << QByteArray("12.5");
        QTest::newRow("0.1") << 0.1 << QByteArray("0.1");
        QTest::newRow("one third") << 1.0 / 3 << QByteArray("0.3333333333");
        QTest::newRow("eleven digits") << 12345678900.0 << QByteArray("1.23456789E+10");
        QTest::newRow("small") << 0.00001 << QByteArray("1E-05");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        // C's printf: a tie at the tenth digit goes to the even neighbour.
        QTest::newRow("tie at the tenth digit") << 1234567890.5 << QByteArray("1234567890");
        QTest::newRow("tie rounding up to even") << 1234567891.5 << QByteArray("1234567892");
    }
    void tenDigitForm() {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(recipecsv::tableLine("D100", value), QByteArray("D100,") + text + "\r\n");
    }

    void readingLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << QByteArray("D100,12.5") << 12.5;
        QTest::newRow("empty piece dropped") << QByteArray("D100,,7") << 7.0;
        QTest::newRow("blanks") << QByteArray("D100,  3.25 ") << 3.25;
        QTest::newRow("not a number") << QByteArray("D100,abc") << 0.0;
        QTest::newRow("missing") << QByteArray("D100") << 0.0;
    }
    void readingLines() {
        QFETCH(QByteArray, line);
        QFETCH(double, value);
        const QList<QByteArray> pieces = recipecsv::split(line, true);
        QCOMPARE(pieces.size() > 1 ? recipecsv::number(pieces[1]) : 0.0, value);
    }

    // The program runs in the user's locale; the files keep the C number form.
    void numberFormIgnoresLocale() {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
            QSKIP("no locale with a decimal comma installed");
        const auto restore = qScopeGuard([] { std::setlocale(LC_ALL, "C"); });
        QCOMPARE(recipecsv::tableLine("D", 2.5), QByteArray("D,2.5\r\n"));
        QCOMPARE(recipecsv::advanceLine("D", {2.5}, 2), QByteArray("D, 2.50, \r\n"));
        QCOMPARE(recipecsv::number(" 2.5"), 2.5);
    }

    void advanceLines() {
        QCOMPARE(recipecsv::advanceLine("D100", {1.5, 2}, 2), QByteArray("D100, 1.50, 2.00, \r\n"));
        QCOMPARE(recipecsv::advanceLine("D100", {1.5}, 6), QByteArray("D100, 1.500000, \r\n"));
        // Two decimals as C's printf gives them: 1.125 and -0.125 are ties, to the even digit.
        QCOMPARE(recipecsv::advanceLine("D100", {1.125, -0.125, 2.675}, 2),
                 QByteArray("D100, 1.12, -0.12, 2.67, \r\n"));
        // The blank after the last comma is a piece, not a value.
        QCOMPARE(recipecsv::split("D100, 1.50, 2.00, ", true).size(), 4);
    }

    void safeNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QStringLiteral("rec") << true;
        QTest::newRow("dot-dot") << QStringLiteral("..") << false;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void safeNames() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(recipecsv::safeComponent(name, false), safe);
    }

    // A read from the PLC rewrites an existing file: user names stay, empty names get the
    // device again, and the line count follows the item count.
    void rewriteKeepsNames_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("items");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("names kept and restored") << QByteArray("ITEM NAME,VALUE\r\nSpeed,12\r\n,5\r\n") << 2
                                                 << QByteArray("ITEM NAME,VALUE\r\nSpeed,1\r\nHD101,2\r\n");
        QTest::newRow("grown") << QByteArray("Title\r\nSpeed,12\r\n") << 3
                               << QByteArray("Title\r\nSpeed,1\r\nHD101,2\r\nHD102,3\r\n");
        QTest::newRow("shrunk") << QByteArray("ITEM NAME,VALUE\r\nA,1\r\nB,2\r\nC,3\r\n") << 1
                                << QByteArray("ITEM NAME,VALUE\r\nA,1\r\n");
    }
    void rewriteKeepsNames() {
        QFETCH(QByteArray, before);
        QFETCH(int, items);
        QFETCH(QByteArray, after);
        RecipeRig rig;
        reciperec::Record r;
        r.flags = reciperec::width(1) | reciperec::kCsv | reciperec::kReadOnHigh;
        r.base = hd(100);
        r.read1 = hm(30);
        r.values.assign(std::size_t(items), 0.0);
        rig.load({r});
        const QString csv = projectFolder + QStringLiteral("nand/Recipe/grp/rec.CSV");
        QDir().mkpath(projectFolder + QStringLiteral("nand/Recipe/grp"));
        rig.cwd.write(csv, before);
        for (int i = 0; i < 3; ++i)
            put(hd(100 + i), i + 1);
        rig.ticks(1);
        putBit(hm(30), 1);
        rig.ticks(1);
        QCOMPARE(rig.file(csv), after);
        // No scratch copy is left behind.
        QCOMPARE(QDir(projectFolder + QStringLiteral("nand/Recipe/grp")).entryList(QDir::Files),
                 QStringList{QStringLiteral("rec.CSV")});
    }
};

QTEST_GUILESS_MAIN(RecipeCsvTest)
#include "test_recipecsv.moc"
