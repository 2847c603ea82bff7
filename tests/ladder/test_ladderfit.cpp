// Converted rungs fitted to the shown width: rows broken with numbered markers, coils and boxes
// at the right rail, box operands spread over the cells after the box, comparison operands in
// their cells, 32-bit operand marks and empty rows dropped. Grids as text rows (ladderdump.h).
#include "ladder/laddergrid.h"
#include "ladderdump.h"

#include <QtTest>
#include <memory>

using ladderdump::Program;
// Before the first table of programs, so that it compiles whatever the build type.
Q_DECLARE_METATYPE(ladderdump::Program)

namespace {

QString lines(int n) {
    return QStringLiteral("~ ").repeated(n).trimmed();
}

QString dots(int n) {
    return QStringLiteral(" .").repeated(n);
}

// LD X0 and `count` - 1 ANDs: contacts X0 .. X(count - 1) in columns 1 .. count.
Program contacts(int count) {
    Program p;
    p.line("LD", "X0");
    for (int i = 1; i < count; ++i)
        p.line("AND", QStringLiteral("X%1").arg(i));
    return p;
}

QString contactCells(int from, int to) {
    QStringList cells;
    for (int i = from; i <= to; ++i)
        cells << QStringLiteral("-X%1").arg(i);
    return cells.join(QLatin1Char(' '));
}

QStringList operandNames(int n) {
    QStringList ops;
    for (int i = 0; i < n; ++i)
        ops << QStringLiteral("D%1").arg(i);
    return ops;
}

} // namespace

class LadderFitTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LadderModel> model;

    QStringList fitted(const Program &program, int columns = 15) {
        model = std::make_unique<LadderModel>();
        model->screenColumns = columns;
        model->loadProgramLines(program.texts());
        model->firstLine = 0;
        model->convertToLadder();
        return ladderdump::dump(*model, columns);
    }

private slots:
    void rows_data() {
        QTest::addColumn<Program>("program");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("grid");
        QTest::newRow("13 contacts and a coil fit") << Program(contacts(13)).line("OUT", "Y0") << 15
                                                    << QStringList{"   0 . " + contactCells(0, 12) + " (Y0)"};
        QTest::newRow("14 contacts break with K0") << Program(contacts(14)).line("OUT", "Y0") << 15
                                                   << QStringList{"   0 . " + contactCells(0, 12) + " >K0",
                                                                  "     . >K0 -X13 " + lines(11) + " (Y0)"};
        QTest::newRow("box without operands on the last column")
            << Program(contacts(13)).applied("WDT", 7) << 15
            << QStringList{"   0 . " + contactCells(0, 12) + " [WDT"};
        QTest::newRow("box moves right on the 6-column screen")
            << Program().line("LD", "X0").applied("MOV", 12, {"K1", "D0"}) << 6
            << QStringList{"   0 . -X0 ~ [MOV:K1,D0 K1 ]D0"};
        QTest::newRow("twelve operands and one continuation row")
            << Program(contacts(4)).applied("SORT", 69, operandNames(12)) << 15
            << QStringList{"   0 . " + contactCells(0, 3) + " [SORT:" +
                               operandNames(12).join(QLatin1Char(',')) + " D0 D1 D2 D3 D4 D5 D6 D7 >K0",
                           "     . >K0 D8 D9 D10 ]D11" + dots(9)};
        QTest::newRow("comparison cut after its middle cell")
            << Program(contacts(11)).applied("AND=", 232, {"D0", "K5"}).line("OUT", "Y0") << 15
            << QStringList{"   0 . " + contactCells(0, 10) + " [AND=:D0,K5 %D0 >K0",
                           "     . >K0 =K5 " + lines(11) + " (Y0)"};
        QTest::newRow("comparison cut after its first cell")
            << Program(contacts(12)).applied("AND>", 233, {"D1", "K7"}).line("OUT", "Y0") << 15
            << QStringList{"   0 . " + contactCells(0, 11) + " [AND>:D1,K7 >K0",
                           "     . >K0 %D1 =K7 " + lines(10) + " (Y0)"};
        QTest::newRow("every comparison of a row shows its operands")
            << Program()
                   .applied("LD=", 224, {"D0", "K1"})
                   .applied("AND>", 233, {"D2", "K3"})
                   .line("OUT", "Y0")
            << 15 << QStringList{"   0 . [LD=:D0,K1 %D0 =K1 [AND>:D2,K3 %D2 =K3 " + lines(7) + " (Y0)"};
        QTest::newRow("a branch row past the edge continues and the emptied row goes")
            << Program(contacts(15)).line("OUT", "Y0").line("OUT", "Y1") << 15
            << QStringList{"   0 . " + contactCells(0, 12) + " >K0",
                           "     . >K0 -X13 -X14| " + lines(10) + " (Y0)",
                           "     . . . . " + lines(10) + " (Y1)"};
        QTest::newRow("short box moves to its continuation row")
            << Program(contacts(13)).applied("MOV", 12, {"K1", "D0"}) << 15
            << QStringList{"   0 . " + contactCells(0, 12) + " >K0",
                           "     . >K0 " + lines(10) + " [MOV:K1,D0 K1 ]D0"};
    }
    void rows() {
        QFETCH(Program, program);
        QFETCH(int, columns);
        QFETCH(QStringList, grid);
        QCOMPARE(fitted(program, columns), grid);
    }

    void doubleWordOperands_data() {
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<bool>("doubleWord");
        QTest::newRow("DMOV") << "DMOV" << true;
        QTest::newRow("DDIV") << "DDIV" << true;
        QTest::newRow("MOV") << "MOV" << false;
        for (const char *single : {"DIV", "DEC", "DEG", "DVIT", "DRVI", "DRVA"})
            QTest::newRow(single) << QString::fromLatin1(single) << false;
    }
    void doubleWordOperands() {
        QFETCH(QString, mnemonic);
        QFETCH(bool, doubleWord);
        fitted(Program().line("LD", "X0").applied(mnemonic, 12, {"D0", "D2"}));
        const unsigned char mark = doubleWord ? 1 : 0;
        QCOMPARE(model->cellKind[0][12], int(BoxStart));
        QCOMPARE(model->cellDoubleWord[0][12], 0);
        QCOMPARE(model->cellDoubleWord[0][13], mark);
        QCOMPARE(model->cellDoubleWord[0][14], mark);
        QCOMPARE(model->cellOperand[0][14], QStringLiteral("D2"));
        QCOMPARE(model->cellKind[0][14], int(BoxEnd));
    }

    void longOperands() {
        // On the 6-column screen a long operand at the row's end splits: seven characters stay,
        // the rest opens the continuation row and the next operand follows it.
        const QString longOp = QStringLiteral("D1234567890");
        QCOMPARE(fitted(Program().line("LD", "X0").applied("BMOV", 15, {"D0", longOp, "K2", "K3"}), 6),
                 (QStringList{"   0 . -X0 [BMOV:D0," + longOp + ",K2,K3 D0 D123456 >K0",
                              "     . >K0 7890 K2 ]K3 ."}));
    }

    void markersArePaired() {
        // A box long enough for several rows: every marker text ends one row and begins the next.
        fitted(Program(contacts(2)).applied("ZZZ", 250, operandNames(40)));
        QHash<QString, int> ends, starts;
        for (int r = 0; r < model->rowCount; ++r) {
            if (model->cellKind[r][14] == RowContinuation) ends[model->cellMnemonic[r][14]] = r;
            if (model->cellKind[r][1] == RowContinuation) starts[model->cellMnemonic[r][1]] = r;
        }
        QVERIFY(ends.size() >= 3);
        QCOMPARE(ends.keys().size(), starts.keys().size());
        for (auto it = ends.cbegin(); it != ends.cend(); ++it)
            QVERIFY(starts.value(it.key(), -1) > it.value());
        QStringList shown;
        for (int r = 0; r < model->rowCount; ++r)
            for (int c = 2; c < 15; ++c)
                if (model->cellKind[r][c] == -1 || model->cellKind[r][c] == BoxEnd)
                    if (!model->cellOperand[r][c].isEmpty()) shown << model->cellOperand[r][c];
        QCOMPARE(shown, operandNames(40));
    }

    void droppedRowLeavesNoCopyBelow() {
        // The emptied branch row goes; the row under the last one stays empty.
        fitted(Program(contacts(15)).line("OUT", "Y0").line("OUT", "Y1"));
        QCOMPARE(model->rowCount, 3);
        for (int c = 0; c < LadderModel::kGridColumns; ++c) {
            QCOMPARE(model->cellKind[3][c], -1);
            QVERIFY(model->cellOperand[3][c].isEmpty());
            QCOMPARE(model->cellLine[3][c], -1);
        }
        QCOMPARE(model->rowStep[3], -1);
    }

    void leftwardSearchStopsAtColumnZero() {
        // A row of the rung with no taken cell of its own (a pointer label ends the block on
        // the row below a rung whose branch row is empty).
        model = std::make_unique<LadderModel>();
        model->screenColumns = 15;
        model->rowCount = 3;
        model->rowStep[0] = 0;
        model->cellKind[0][1] = NoContact;
        model->cellKind[0][2] = Coil;
        model->cellKind[2][5] = NoContact;
        model->fitRowsToScreen();
        QCOMPARE(model->rowCount, 2);
        QCOMPARE(model->cellKind[0][14], int(Coil));
        QCOMPARE(model->cellKind[1][5], int(NoContact));
    }

    void tooManyRowsStopsTheFitting() {
        // 100 rungs whose boxes need three continuation rows each: the fitting stops short of
        // 255 rows and leaves the rest as converted.
        Program p;
        for (int i = 0; i < 100; ++i)
            p.line("LD", "X0").applied("ZZZ", 250, operandNames(40));
        fitted(p);
        QVERIFY(model->rowCount <= 254);
        QVERIFY(model->rowCount > 240);
        int markers = 0;
        for (int r = 0; r < model->rowCount; ++r)
            markers += model->cellKind[r][1] == RowContinuation;
        QVERIFY(markers > 150);
    }
};

QTEST_GUILESS_MAIN(LadderFitTest)
#include "test_ladderfit.moc"
