// Instruction-list lines into ladder cells: the lines' fields, where a conversion may start,
// and the grid of the rung shapes (fitted to the 15 columns of the wide screen), written as
// text rows (see ladderdump.h).
#include "ladder/laddergrid.h"
#include "ladderdump.h"

#include "core/notify.h"
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/programdecoder.h"

#include <QRandomGenerator>
#include <QtTest>
#include <iterator>
#include <memory>
#include <utility>

using ladderdump::Program;
// Before the first table of programs, so that it compiles whatever the build type.
Q_DECLARE_METATYPE(ladderdump::Program)

namespace {

// Builds n "~" cells joined by single blanks, the way dump() separates cells, so lines(3) gives "~
// ~ ~"; expected rows put their own blank before and after it.
QString lines(int n) {
    QStringList cells;
    for (int i = 0; i < n; ++i)
        cells << QStringLiteral("~");
    return cells.join(QLatin1Char(' '));
}

// Unlike lines(), every "." carries its own leading blank, so dots(2) is " . ." and is appended
// straight after a cell with no blank between.
QString dots(int n) {
    return QStringLiteral(" .").repeated(n);
}

// One notification caught by the handler installed in init(), kept so a test can check both its
// caption and its text.
struct Notice {
    QString caption, text;
};

} // namespace

class LadderConvertTest : public QObject {
    Q_OBJECT
private:
    // Replaced with a fresh model before every test function and in each round of the random test,
    // so no grid or start line carries over.
    std::unique_ptr<LadderModel> model = std::make_unique<LadderModel>();
    QList<Notice> notices;

    // Loads the lines, then sets the start line, so the start given here is what convertToLadder()
    // uses; the dump covers 15 columns, the wide screen's width.
    QStringList convert(const Program &program, int start = 0) {
        model->loadProgramLines(program.texts());
        model->firstLine = start;
        model->convertToLadder();
        return ladderdump::dump(*model, 15);
    }

private slots:
    // The handler collects notices instead of showing them, so a test can count how many a refusal
    // raised and read their texts.
    void init() {
        model = std::make_unique<LadderModel>();
        notices.clear();
        notify::setHandler([this](notify::Kind, const QString &caption, const QString &text) {
            notices << Notice{caption, text};
        });
    }
    // Clears the handler, which captures this test object and must not outlive it.
    void cleanup() { notify::setHandler({}); }

    // The results show a half-open range with a floor of 0: (0,4) sees 3, -5, 7, 2 and gives 7;
    // (1,2) sees only -5 and still gives 0; an empty (2,2) or reversed (3,1) range gives 0 too.
    void rangeMaxOfEmptyAndNegativeRanges() {
        const int values[] = {3, -5, 7, 2};
        QCOMPARE(LadderModel::rangeMax(0, 4, values), 7);
        QCOMPARE(LadderModel::rangeMax(1, 2, values), 0);
        QCOMPARE(LadderModel::rangeMax(2, 2, values), 0);
        QCOMPARE(LadderModel::rangeMax(3, 1, values), 0);
    }

    void loadsLineFields() {
        model->loadProgramLines({QStringLiteral("          K5"), // no line to continue yet
                                 QStringLiteral("0     LD       X0"), QStringLiteral("1     MOV     12"),
                                 QStringLiteral("          K100"), QStringLiteral("           D10  extra"),
                                 QStringLiteral("6     P12"), QStringLiteral("7     OUT      T0"),
                                 QStringLiteral("          K10")});
        QCOMPARE(model->lineStep[0], 0);
        QCOMPARE(model->lineMnemonic[0], QStringLiteral("LD"));
        QCOMPARE(model->lineOperand[0], QStringLiteral("X0"));
        QCOMPARE(model->lineFnc[0], -1);
        QCOMPARE(model->lineFnc[1], 12);
        // Each continuation line adds two blanks and its first word to the operand; the trailing
        // "extra" is not kept.
        QCOMPARE(model->lineOperand[1], QStringLiteral("  K100  D10"));
        QCOMPARE(model->lineMnemonic[2], QStringLiteral("P12"));
        QVERIFY(model->isPointerLabel(2));
        QCOMPARE(model->lineStep[3], 7);
        QCOMPARE(model->lineOperand[3], QStringLiteral("T0  K10"));
        QVERIFY(model->lineMnemonic[4].isEmpty());
        QCOMPARE(model->lineFnc[4], -1);

        // More lines than a block holds: the rest is left out, and a new load empties the old.
        QStringList many;
        // 300 lines with steps 0 to 299; the line at index 255 still loads with its own step, and
        // the rest beyond the block's lines are left out.
        for (int i = 0; i < 300; ++i)
            many << QStringLiteral("%1 LD X%2").arg(i).arg(i);
        model->loadProgramLines(many);
        QCOMPARE(model->lineStep[255], 255);
        // A one-line block must leave index 1 empty, showing that the second load cleared the
        // first one's 300 entries.
        model->loadProgramLines({QStringLiteral("0 LD X1")});
        QVERIFY(model->lineMnemonic[1].isEmpty());
    }

    // Runs real program words through ProgramDecoder so the converter is checked against the
    // decoder's own line layout, not hand-written texts.
    void decodedBlockConverts() {
        // Program words through the decoder's line texts into the grid.
        ladder::tableFolder() =
            qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/");
        plcFamily = ladder::FX3U;
        const int words[] = {0x2400, 0x0218, 0x8064, 0x8000, 0x8614, 0x8600, 0x2400, 0xC500, 0x000F};
        QByteArray block;
        for (int i = 0; i < 256; ++i) {
            const int w = i < int(std::size(words)) ? words[i] : 0xFFFF;
            // Each word goes into the block as four hex digits, low byte first; the block always
            // has 256 words, filled out with 0xFFFF past the listed ones.
            block += ladder::hex(unsigned(w & 0xFF), 2) + ladder::hex(unsigned(w >> 8), 2);
        }
        ProgramDecoder decoder;
        decoder.decodeBlock(block, 0);
        model->loadProgramLines(decoder.lineTexts);
        model->firstLine = 0;
        model->convertToLadder();
        QCOMPARE(ladderdump::dump(*model, 15),
                 (QStringList{"   0 . -X0 " + lines(10) + " [MOV:K100,D10 K100 ]D10",
                              "   6 . -X0 " + lines(12) + " (Y0)", "   8 . " + lines(13) + " [END"}));
        // The END line's step is recorded once the conversion reaches it.
        QCOMPARE(model->endStep, 8);
    }

    // Each row pairs a program with its expected 15-column grid: column 0 is empty, contacts start
    // at column 1 and outputs sit in column 14, so one contact and one coil leave 12 line cells
    // between them.
    void rungShapes_data() {
        QTest::addColumn<Program>("program");
        QTest::addColumn<QStringList>("grid");
        QTest::newRow("contact and coil") << Program().line("LD", "X0").line("OUT", "Y0")
                                          << QStringList{"   0 . -X0 " + lines(12) + " (Y0)"};
        QTest::newRow("series and parallel")
            << Program().line("LD", "X0").line("AND", "X1").line("OR", "X2").line("OUT", "Y0")
            << QStringList{"   0 .| -X0 -X1| " + lines(11) + " (Y0)", "     . -X2 ~" + dots(12)};
        QTest::newRow("second output below its own contact")
            << Program().line("LD", "X0").line("OUT", "Y0").line("AND", "X1").line("OUT", "Y1")
            << QStringList{"   0 . -X0| " + lines(12) + " (Y0)", "     . . -X1 " + lines(11) + " (Y1)"};
        QTest::newRow("MPS and MPP branch")
            << Program()
                   .line("LD", "X0")
                   .line("MPS")
                   .line("AND", "X1")
                   .line("OUT", "Y0")
                   .line("MPP")
                   .line("AND", "X2")
                   .line("OUT", "Y1")
            << QStringList{"   0 . -X0| -X1 " + lines(11) + " (Y0)", "     . . -X2 " + lines(11) + " (Y1)"};
        QTest::newRow("pointer label") << Program().at(10).line("P0").line("LD", "X0").line("OUT", "Y0")
                                       << QStringList{"  10 @P0 -X0 " + lines(12) + " (Y0)"};
        QTest::newRow("comparison contact and the contact after it")
            << Program().applied("LD=", 224, {"D0", "K10"}).line("AND", "X1").line("OUT", "Y0")
            << QStringList{"   0 . [LD=:D0,K10 %D0 =K10 -X1 " + lines(9) + " (Y0)"};
        QTest::newRow("ANS and ANR are outputs")
            << Program()
                   .line("LD", "X0")
                   .applied("ANS", 46, {"T0", "K10", "S900"})
                   .line("LD", "X1")
                   .applied("ANR", 47)
            << QStringList{"   0 . -X0 " + lines(9) + " [ANS:T0,K10,S900 T0 K10 ]S900",
                           "   8 . -X1 " + lines(12) + " [ANR"};
        QTest::newRow("blocks joined by ORB and ANB")
            << Program()
                   .line("LD", "X0")
                   .line("AND", "X1")
                   .line("LD", "X2")
                   .line("AND", "X3")
                   .line("ORB")
                   .line("LD", "X4")
                   .line("OR", "X5")
                   .line("ANB")
                   .line("OUT", "Y0")
            << QStringList{"   0 .| -X0 -X1| -X4| " + lines(10) + " (Y0)", "     . -X2 -X3 -X5" + dots(11)};
    }
    // Compares the whole grid at once, so any moved, missing or extra cell fails the row.
    void rungShapes() {
        QFETCH(Program, program);
        QFETCH(QStringList, grid);
        QCOMPARE(convert(program), grid);
    }

    void outputsLeaveMarks() {
        // The coil of LD X0 / OUT Y0 is converted next to its contact, then moved to the rail.
        convert(Program().line("LD", "X0").line("OUT", "Y0"));
        QCOMPARE(model->rowCount, 1);
        QCOMPARE(model->rowStep[0], 0);
        QCOMPARE(model->cellLine[0][1], 0);
        QCOMPARE(model->cellLine[0][14], 1);
        QCOMPARE(model->cellLine[0][2], -1);
        QCOMPARE(model->cellMnemonic[0][14], QStringLiteral("OUT"));
        QCOMPARE(model->endStep, -1);
    }

    void endStopsTheConversion() {
        // Starting at step 5, END comes first, so it alone is drawn and the LD X0 / OUT Y0 lines
        // after it never reach the grid.
        const QStringList grid = convert(Program().at(5).line("END").line("LD", "X0").line("OUT", "Y0"));
        QCOMPARE(grid, QStringList{"   5 . " + lines(13) + " [END"});
        QCOMPARE(model->endStep, 5);
        QCOMPARE(model->cellLine[0][14], 0);
        for (int c = 0; c < LadderModel::kGridColumns; ++c)
            QVERIFY(model->cellLine[1][c] != 1);
    }

    // The lines LD X2 and AND X3 form a rung with no output; only one row is counted and shown.
    void lastRungWithoutOutputIsLeftOut() {
        convert(Program()
                    .line("LD", "X0")
                    .line("OUT", "Y0")
                    .line("LD", "X1")
                    .line("OUT", "Y1")
                    .line("LD", "X2")
                    .line("AND", "X3"));
        // The row count stops at the last row of the rung before the cut one.
        QCOMPARE(model->rowCount, 1);
        QCOMPARE(ladderdump::dump(*model, 15), QStringList{"   0 . -X0 " + lines(12) + " (Y0)"});
        for (int r = 0; r < LadderModel::kGridRows; ++r)
            for (int c = 0; c < LadderModel::kGridColumns; ++c)
                QVERIFY(model->cellLine[r][c] < 4);
    }

    void firstRungRefusals() {
        // Read from step 173 for step 300: no output before the line at step 289.
        Program late;
        late.at(173).line("LD", "X0");
        while (late.texts().size() < 118)
            late.line("AND", "X1");
        late.line("OUT", "Y0").line("LD", "X2").line("OUT", "Y1");
        model->loadProgramLines(late.texts());
        QCOMPARE(model->lineStep[116], 289);
        model->firstLine = 3;
        QVERIFY(!model->findFirstRung(300));
        QCOMPARE(model->firstLine, -1);
        // This refusal raises exactly one notice, with the caption and text checked below, and
        // sets the start line to -1.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].caption, QStringLiteral("Caution"));
        QCOMPARE(notices[0].text, QStringLiteral("The ladder is too large and cannot be converted!"));

        // An output in time, but no rung starts after it before step 295.
        Program longTail;
        // OUT Y0 is at step 174, but every later line up to index 123 (step 296) is an AND, so no
        // rung begins after the output.
        longTail.at(173).line("LD", "X0").line("OUT", "Y0");
        while (longTail.texts().size() < 124)
            longTail.line("AND", "X1");
        model->loadProgramLines(longTail.texts());
        QVERIFY(!model->findFirstRung(300));
        QCOMPARE(model->firstLine, -1);
        QCOMPARE(notices.size(), 2);
        // The second kind of refusal raises a notice with a text of its own, compared exactly as
        // it is sent.
        QCOMPARE(notices[1].text, QStringLiteral("The ladder is too large and cannot be connverted!"));

        // A block that only holds NOP lines, or nothing, is refused without a word.
        model->loadProgramLines({QStringLiteral("0 NOP"), QStringLiteral("1 NOP")});
        QVERIFY(!model->findFirstRung(300));
        model->loadProgramLines({});
        QVERIFY(!model->findFirstRung(300));
        QCOMPARE(notices.size(), 2);
        QCOMPARE(model->firstLine, -1);

        // A later block with a rung in time recovers.
        model->loadProgramLines(
            Program().at(173).line("AND", "X0").line("OUT", "Y0").line("LD", "X1").line("OUT", "Y1").texts());
        QVERIFY(model->findFirstRung(300));
        QCOMPARE(model->firstLine, 2);
        model->convertToLadder();
        QCOMPARE(ladderdump::dump(*model, 15), QStringList{" 175 . -X1 " + lines(12) + " (Y1)"});
    }

    void startOutsideTheBlockBeginsAtLineZero() {
        const Program first =
            Program().at(173).line("AND", "X0").line("OUT", "Y0").line("LD", "X1").line("OUT", "Y1");
        // After a refusal the program list converts anyway: from the first line.
        model->loadProgramLines(first.texts());
        // A start of -1 is outside the block, so the conversion resets it to 0 and draws the rung
        // that starts with AND too; that row's step is -1 and prints blank.
        model->firstLine = -1;
        model->convertToLadder();
        QCOMPARE(model->firstLine, 0);
        QCOMPARE(ladderdump::dump(*model, 15),
                 (QStringList{"     . -X0 " + lines(12) + " (Y0)", " 175 . -X1 " + lines(12) + " (Y1)"}));

        // The same block read again keeps its start; another block starts at its first line.
        model->loadProgramLines(first.texts());
        QVERIFY(model->findFirstRung(300));
        model->loadProgramLines(first.texts());
        model->convertToLadder();
        QCOMPARE(model->firstLine, 2);
        QCOMPARE(model->rowStep[0], 175);
        model->loadProgramLines(
            Program().line("LD", "X5").line("OUT", "Y5").line("LD", "X6").line("OUT", "Y6").texts());
        model->convertToLadder();
        QCOMPARE(model->firstLine, 0);
        QCOMPARE(model->cellOperand[0][1], QStringLiteral("X5"));
    }

    // Rungs past the working bounds end the conversion before them, as a block that ends there.
    void boundsEndTheConversion_data() {
        QTest::addColumn<Program>("program");
        auto withRungsBefore = [] {
            return Program().line("LD", "X100").line("OUT", "Y100").line("LD", "X101").line("OUT", "Y101");
        };
        Program nested = withRungsBefore();
        // Thirteen LD lines leave thirteen blocks open before twelve ANBs join them.
        for (int i = 0; i < 13; ++i)
            nested.line("LD", QStringLiteral("X%1").arg(i));
        for (int i = 0; i < 12; ++i)
            nested.line("ANB");
        nested.line("OUT", "Y0");
        QTest::newRow("13 open blocks") << nested;
        Program stacked = withRungsBefore().line("LD", "X0");
        for (int i = 0; i < 12; ++i)
            stacked.line("MPS").line("AND", QStringLiteral("X%1").arg(i));
        stacked.line("OUT", "Y0");
        QTest::newRow("12 MPS") << stacked;
        Program ors = withRungsBefore().line("LD", "X0");
        // The ORs go on until the program has 270 lines, more than the 256 a block loads, so the
        // rung never reaches its output.
        while (ors.texts().size() < 270)
            ors.line("OR", "X1");
        QTest::newRow("ORs past the block's lines") << ors;
        // Each comparison takes three cells, as in "[LD=:D0,K10 %D0 =K10", so 91 of them need 273
        // columns, past column 255.
        Program wide = withRungsBefore().applied("LD=", 224, {"D0", "K1"});
        for (int i = 0; i < 90; ++i)
            wide.applied("AND=", 232, {"D0", "K1"});
        wide.line("OUT", "Y0");
        QTest::newRow("comparisons past column 255") << wide;
        // After the X2 rung's outputs, MPP and thirteen LDs with no output follow.
        Program marked = withRungsBefore().line("LD", "X2").line("MPS").line("AND", "X3").line("OUT", "Y2");
        marked.line("OUT", "Y3").line("MPP");
        for (int i = 0; i < 13; ++i)
            marked.line("LD", QStringLiteral("X%1").arg(i));
        QTest::newRow("outputs before the bound") << marked;
        Program stray = withRungsBefore().line("LD", "X0").line("MPP").line("OUT", "Y0");
        QTest::newRow("MPP without MPS") << stray;
    }
    void boundsEndTheConversion() {
        QFETCH(Program, program);
        const QStringList grid = convert(program);
        QCOMPARE(grid, QStringList{"   0 . -X100 " + lines(12) + " (Y100)"});
        // Nothing of the cut rung is left in the grid, not even its outputs' marks.
        for (int r = 0; r < LadderModel::kGridRows; ++r)
            for (int c = 0; c < LadderModel::kGridColumns; ++c) {
                QVERIFY(model->cellLine[r][c] < 4);
                // From row 2 on, the grid must be wholly empty: no kind, and no vertical line left
                // by the cut rung.
                if (r >= 2) QVERIFY(model->cellKind[r][c] == -1 && !model->cellDown[r][c]);
            }
    }

    void anyLinesStayInsideTheGrid() {
        // Blocks of lines in any order, on both screen widths, from any start: every cell and
        // every count the conversion writes stays inside the grid (the sanitizers watch the rest).
        QRandomGenerator random(56);
        const char *const basics[] = {"LD",  "LDI", "LDP", "AND", "ANI", "ANDF", "OR",  "ORI",
                                      "ORB", "ANB", "MPS", "MRD", "MPP", "OUT",  "SET", "RST",
                                      "INV", "MEP", "P0",  "NOP", "MCR", "STL"};
        const std::pair<const char *, int> applieds[] = {{"MOV", 12},   {"DMOV", 12}, {"LD=", 224},
                                                         {"AND>", 233}, {"OR<", 242}, {"ANS", 46},
                                                         {"FEND", 6},   {"SORT", 69}};
        auto operands = [&] {
            QStringList ops;
            // Zero to fifteen operands, about one in six of them a long D operand text, to stretch
            // box and operand cells.
            for (int k = int(random.bounded(16)); k > 0; --k)
                ops << (random.bounded(6) == 0 ? QStringLiteral("D1234567890")
                                               : QStringLiteral("K%1").arg(k));
            return ops;
        };

        for (int round = 0; round < 60; ++round) {
            Program p;
            // Half the blocks are well-formed rungs of random shapes and lengths.
            while (round % 2 == 0 && p.texts().size() < 300) {
                if (random.bounded(3) == 0)
                    p.applied("LD=", 224, {"D0", "K1"});
                else
                    p.line("LD", "X0");
                for (int k = int(random.bounded(20)); k > 0; --k) {
                    switch (random.bounded(7)) {
                    case 0:
                        p.line("AND", "X1");
                        break;
                    case 1:
                        p.line("OR", "X2");
                        break;
                    case 2:
                        p.applied("AND<", 236, {"D1", "K2"});
                        break;
                    case 3:
                        p.line("LD", "X3").line("AND", "X4").line("ORB");
                        break;
                    case 4:
                        p.line("LD", "X5").line("OR", "X6").line("ANB");
                        break;
                    case 5:
                        p.line("MPS").line("AND", "X7").line("OUT", "Y1").line("MPP");
                        break;
                    default:
                        p.line("ANI", "X8");
                        break;
                    }
                }
                for (int k = 1 + int(random.bounded(3)); k > 0; --k) {
                    if (random.bounded(2))
                        p.line("OUT", "Y0");
                    else
                        p.applied(random.bounded(2) ? "DMOV" : "MOV", 12, operands());
                }
            }
            // Odd rounds are 300 random lines with no rung structure, with a rare END and about
            // one applied instruction in four.
            for (int i = 0; round % 2 == 1 && i < 300; ++i) {
                if (random.bounded(200) == 0) p.line("END");
                if (random.bounded(4) == 0) {
                    const auto &[name, fnc] = applieds[random.bounded(int(std::size(applieds)))];
                    p.applied(QString::fromLatin1(name), fnc, operands());
                } else {
                    p.line(QString::fromLatin1(basics[random.bounded(int(std::size(basics)))]),
                           QStringLiteral("M%1").arg(i));
                }
            }
            model = std::make_unique<LadderModel>();
            // Rounds 0 and 1 of every four use the 6-column screen, rounds 2 and 3 the 15-column
            // one.
            model->screenColumns = round % 4 < 2 ? 6 : 15;
            model->loadProgramLines(p.texts());
            // bounded(258) gives 0 to 257, so the start ranges from -1 to 256 and includes both
            // ends just outside the block.
            model->firstLine = int(random.bounded(258)) - 1;
            // Every third round searches for the first rung with a step bound no program here
            // reaches, which may also set the start to -1.
            if (round % 3 == 0) model->findFirstRung(99999);
            model->convertToLadder();
            QVERIFY(model->rowCount >= 0 && model->rowCount <= LadderModel::kGridRows);
            // Whatever start was given, the conversion leaves it inside the block's lines.
            QVERIFY(model->firstLine >= 0 && model->firstLine < LadderModel::kLines);
            for (int r = 0; r < model->rowCount; ++r)
                for (int c = 0; c < LadderModel::kGridColumns; ++c)
                    QVERIFY(model->cellLine[r][c] >= -1 && model->cellLine[r][c] < LadderModel::kLines);
        }
    }
};

// Runs the test class without a GUI application; no widget is made here.
QTEST_GUILESS_MAIN(LadderConvertTest)
#include "test_ladderconvert.moc"
