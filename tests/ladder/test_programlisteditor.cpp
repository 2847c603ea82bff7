// The program list page as a hand-held console on a PLC at the far end of a cable: its layout,
// the function keys (modes, browsing, step search, paging, monitor menu), the entry keys of the
// eight key pages with "ButtonInfo.xml", CLR, and the refusals (communication error, a waking
// touch, a running PLC, the erase question).
#include "core/globals.h"
#include "core/params.h"
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/monitorthread.h"
#include "ladder/programlist.h"
#include "programlistrig.h"
#include "screen/screenstate.h"
#include "screen/standbytimer.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "support/testenv.h"
#include "sysmenu/menulinks.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

namespace {
// Ids of the keys whose captions stay the same on every page; captionsOfEveryPage checks them.
enum Key {
    Mode = 0,
    Op = 6,
    Twelve = 12,
    More = 18,
    Clr = 24,
    Sp = 25,
    Step = 26,
    Up = 27,
    Down = 28,
    Go = 29
};
// Digit keys of the number pages.
constexpr int kDigitKey[10] = {3, 9, 15, 21, 4, 10, 16, 22, 5, 11};

// The status text expected whenever the PLC link is down.
QString commError() {
    return QStringLiteral("PLC communication error,Please close!");
}

using listrig::Rig;

// This uses the same columns as the rows of the list: the step in 6 places, the mnemonic in 6, the
// letters right-aligned in 4, then the number.
QString basic(int step, const QString &mnemonic, const QString &letters = {}, const QString &number = {}) {
    return QString::number(step).leftJustified(6) + mnemonic.leftJustified(6) + letters.rightJustified(4) +
           number;
}
} // namespace

class ProgramListEditorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { listrig::startTestCase(); }
    void init() { listrig::resetGlobals(1); }

    // rows is the expected count of visible rows, and bottom is the expected lower edge of both
    // the line list and key 5.
    void layout_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("bottom");
        QTest::newRow("800 x 480") << QSize(800, 480) << 30 << 480;
        QTest::newRow("800 x 600") << QSize(800, 600) << 30 << 600;
        QTest::newRow("640 x 480") << QSize(640, 480) << 12 << 480;
        QTest::newRow("320 x 240") << QSize(320, 240) << 12 << 600;
    }
    void layout() {
        QFETCH(QSize, screen);
        QFETCH(int, rows);
        QFETCH(int, bottom);
        // The list reads the screen size while it is built. The override is therefore set before
        // construction and cleared right after, so later tests run on the default size.
        menuLinks().screenSize = [screen] { return screen; };
        ProgramList list;
        menuLinks() = {};
        QCOMPARE(list.visibleRows, rows);
        QCOMPARE(list.lineList->count(), rows);
        const QRect listRect = list.lineList->geometry();
        // To within one pixel, the line list and key 5 end at the same edge.
        QVERIFY(qAbs(listRect.y() + listRect.height() - bottom) <= 1);
        const QRect lastKey = list.keyButtons[5]->geometry();
        QVERIFY(qAbs(lastKey.y() + lastKey.height() - bottom) <= 1);
        // Key 29, GO, reaches the screen's right edge.
        QCOMPARE(list.keyButtons[29]->geometry().right() + 1,
                 screen.width() - (screen.width() == 640 ? 0 : 0));
        // A new list starts in read mode.
        QCOMPARE(list.statusLine(), ProgramList::statusText(QStringLiteral("<Read>")));
    }

    void captionsOfEveryPage() {
        ProgramList list;
        // Key 12 has an empty caption; the other nine name their keys.
        const QStringList fixed = {"MODE", "OP", "", "MORE", "CLR", "SP", "STEP", "UP", "DOWN", "GO"};
        const int fixedIds[] = {0, 6, 12, 18, 24, 25, 26, 27, 28, 29};
        // These ten captions are checked on the page the list opens with, without setting a page
        // first.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(list.keyCaption(fixedIds[i]), fixed[i]);
        struct Probe {
            int page, key;
            const char *caption;
        };
        // An empty caption means the key is blank on that page, for example key 11 on page 2.
        // Digits follow kDigitKey, so "9" sits on key 11 and "0" on key 3.
        const Probe probes[] = {{1, 1, "LD"}, {1, 19, "FNC"}, {1, 23, "NOP"}, {1, 16, "MC"}, {2, 1, "MPS"},
                                {2, 20, "I"}, {2, 5, "MEF"},  {2, 11, ""},    {3, 13, "V"},  {3, 16, "U"},
                                {3, 22, "E"}, {3, 5, ""},     {4, 1, "."},    {4, 11, "9"},  {4, 13, "V"},
                                {5, 13, "+"}, {5, 19, "-"},   {5, 3, "0"},    {6, 1, "D"},   {6, 7, "P"},
                                {6, 13, ""},  {6, 19, ""},    {7, 1, "X"},    {7, 8, "S"},   {7, 20, "-"},
                                {7, 13, "V"}, {8, 2, "C"},    {8, 23, "B"},   {8, 17, "A"},  {8, 4, "4"}};
        for (const Probe &probe : probes) {
            // Setting the page alone does not redraw the keys; showKeyPage applies the page's
            // captions.
            list.keyPage = probe.page;
            list.showKeyPage();
            QCOMPARE(list.keyCaption(probe.key), QString::fromLatin1(probe.caption));
        }
    }

    void blackKeysOnTheGsModel() {
        // Returns the share of pixels darker than gray level 60, from 0 to 1.
        auto darkShare = [](QWidget *w) {
            const QImage image = w->grab().toImage();
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 60;
            return double(dark) / (image.width() * image.height());
        };
        // This list is built before the model name changes, so it keeps the ordinary look. Each
        // list takes the model name when it is built.
        ProgramList plain;
        panelModelName = QStringLiteral("ZV-406-GS-00");
        ProgramList black;
        for (int key : {1, 24, 29}) {
            // More than half the pixels being dark counts as a black key.
            QVERIFY2(darkShare(black.keyButtons[std::size_t(key)]) > 0.5, qPrintable(QString::number(key)));
            QVERIFY(darkShare(plain.keyButtons[std::size_t(key)]) < 0.5);
        }
        QVERIFY(darkShare(black.exitButton) > 0.5);
    }

    void keyTwelveOnlyBeepsAndRedraws() {
        Rig rig;
        Recorder rec;
        rig.list->keyPage = 2;
        // The caption is spoiled first, so seeing MPS again proves that key twelve redrew the
        // page.
        rig.list->keyButtons[1]->setText(QStringLiteral("x"));
        rig.list->show_IL(Twelve);
        // The Recorder counts the beeps made while it exists.
        QCOMPARE(rec.beeps.size(), size_t(1));
        QCOMPARE(rig.list->keyCaption(1), QStringLiteral("MPS"));
        // No frame goes to the PLC and no entry starts.
        QVERIFY(rig.peer->frames().isEmpty());
        QVERIFY(!rig.list->entryActive);
    }

    void pressOnTheListChangesNothing() {
        Rig rig;
        rig.list->show();
        rig.list->lineList->setCurrentRow(2);
        QWidget *viewport = rig.list->lineList->viewport();
        const QPoint fifthRow = rig.list->lineList->visualItemRect(rig.list->lineList->item(5)).center();
        // A click on the fifth row must not move the cursor, which stays on row 2.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, fifthRow);
        QCOMPARE(rig.list->lineList->currentRow(), 2);
    }

    void browsing() {
        Rig rig;
        QCOMPARE(rig.row(0), basic(0, "LD", "X", "0"));
        // UP on row 0 at step 0 only redraws.
        rig.press({Up});
        QCOMPARE(rig.row(0), basic(0, "LD", "X", "0"));
        QVERIFY(rig.peer->frames().isEmpty());
        // DOWN on the last row at the block's end reads on from the second shown line.
        rig.list->topLine = rig.list->lineCount - rig.list->visibleRows;
        rig.list->lineList->setCurrentRow(11);
        // The step of the second visible line, which is where the next read starts.
        const int second = rig.list->lineSteps[rig.list->topLine + 1];
        rig.press({Down});
        // Eight frames make up one whole block read, as in the read tests.
        QCOMPARE(rig.peer->frames().size(), 8);
        QCOMPARE(rig.peer->frames().first(), ladder::programReadFrame(ladder::FX3U, second, 0));
        // The new block starts at that step, so its first line is at the top.
        QCOMPARE(rig.list->topLine, 0);
        QCOMPARE(rig.row(0), basic(second, "LD", "X", "0"));
        // From 7744 on nothing is read.
        readStartStep = 7700;
        // A block is loaded from step 7700 so that the next DOWN falls near the top of program
        // memory.
        rig.list->readProgram();
        // The frames are cleared so that only DOWN's traffic is counted.
        rig.peer->clearFrames();
        rig.list->topLine = rig.list->lineCount - rig.list->visibleRows;
        rig.list->lineList->setCurrentRow(11);
        rig.press({Down});
        QVERIFY(rig.peer->frames().isEmpty());
        // Nothing is read, so the top row stays at topLine. Its step, 7700 + 243, shows that
        // lineCount minus visibleRows is 243 here.
        QCOMPARE(rig.stepAtTop(), 7700 + 243);
    }

    void stepSearch() {
        Rig rig;
        rig.press({Step});
        // STEP shows a prompt and switches to page 5, the number page.
        QCOMPARE(rig.row(0), QStringLiteral("Step number"));
        QCOMPARE(rig.list->keyPage, 5);
        rig.digits("8000");
        // 8000 is refused: nothing is read and the top stays at step 0.
        rig.press({Go});
        QVERIFY(rig.peer->frames().isEmpty());
        QCOMPARE(rig.stepAtTop(), 0);
        QCOMPARE(rig.row(0), basic(0, "LD", "X", "0"));

        rig.press({Step});
        rig.digits("100");
        // Step 100 lies inside the loaded block, so the list scrolls there without reading.
        rig.press({Go});
        QVERIFY(rig.peer->frames().isEmpty());
        QCOMPARE(rig.stepAtTop(), 100);
        QCOMPARE(rig.row(0), basic(100, "LD", "X", "0"));
        // The cursor goes to the top row, on the step that was found.
        QCOMPARE(rig.list->lineList->currentRow(), 0);

        // A step past the block reads the block from 76 steps before it.
        rig.press({Step});
        rig.digits("1000");
        // 1000 - 76 = 924 is the first step asked for, while the top row shows step 1000 itself.
        rig.press({Go});
        QCOMPARE(rig.peer->frames().first(), ladder::programReadFrame(ladder::FX3U, 924, 0));
        QCOMPARE(rig.row(0), basic(1000, "LD", "X", "0"));
    }

    void goPagesOn() {
        Rig rig;
        // Without an entry, GO pages on by one screen of 12 rows, so step 12 comes to the top.
        rig.press({Go});
        QCOMPARE(rig.row(0), basic(12, "LD", "X", "0"));
        QVERIFY(rig.peer->frames().isEmpty());
        rig.list->topLine = 240;
        // From topLine 240 a further page would pass the block's end, so a new block is read from
        // step 252 and shown from its first line.
        rig.press({Go});
        QCOMPARE(rig.peer->frames().size(), 8);
        QCOMPARE(rig.row(0), basic(252, "LD", "X", "0"));
        QCOMPARE(rig.list->topLine, 0);
    }

    void modeCycle() {
        Rig rig;
        // MODE walks through these modes in order and comes back to READ.
        const QStringList modes = {"<WRITE>", "<INSERT>", "<DELETE>", "<READ>"};
        for (const QString &mode : modes) {
            rig.press({Mode});
            QCOMPARE(rig.list->statusLine(), ProgramList::statusText(mode));
        }
        QVERIFY(rig.list->readMode);
        // Not during an entry, not while monitoring.
        rig.list->entryActive = true;
        // MODE is ignored while an entry is open.
        rig.press({Mode});
        QVERIFY(rig.list->readMode);
        rig.list->entryActive = false;
        rig.list->monitorOn = true;
        // MODE is also ignored while monitoring.
        rig.press({Mode});
        QVERIFY(rig.list->readMode);
        rig.list->monitorOn = false;
        // A running PLC keeps READ.
        rig.peer->setByte(0x8C00, 0x01);
        // With the peer showing a running PLC, MODE keeps READ on and write mode off.
        rig.press({Mode});
        QVERIFY(rig.list->readMode && !rig.list->writeMode);
        QCOMPARE(rig.list->statusLine(), ProgramList::statusText(QStringLiteral("<READ>")));
    }

    void notFoundIsCutByTheNextKey() {
        Rig rig;
        rig.list->statusLabel->setText(ProgramList::statusText(QStringLiteral("<READ>")) +
                                       QStringLiteral("   Not found"));
        // Any key, here key twelve, drops the trailing message and leaves the plain status.
        rig.press({Twelve});
        QCOMPARE(rig.list->statusLine(), ProgramList::statusText(QStringLiteral("<READ>")));
    }

    void communicationErrorRefusesEveryKey() {
        Rig rig;
        // NoPlc marks a lost link.
        plcFamily = ladder::NoPlc;
        rig.list->statusLabel->setText(QString());
        for (int key : {int(Mode), int(Go), 1, int(Step), int(Down)}) {
            // The status is cleared before each key, so each comparison shows that this key wrote
            // the message itself.
            rig.list->statusLabel->setText(QString());
            rig.press({key});
            QCOMPARE(rig.list->statusLine(), commError());
        }
        // No key sent anything, and none of them started an entry.
        QVERIFY(rig.peer->frames().isEmpty());
        QVERIFY(!rig.list->entryActive);
        // EXIT still works and moves the stack to index 8.
        rig.list->exitButton->click();
        QCOMPARE(rig.stack.currentIndex(), 8);
    }

    void eraseAsksFirst() {
        Rig rig;
        QStringList asked;
        // The handler records the question and answers no.
        ProgramList::setConfirmHandler([&](const QString &caption, const QString &text) {
            asked << caption << text;
            return false;
        });
        rig.press({Mode}); // WRITE
        rig.press({23});   // NOP
        // NOP leads to page 8, where A completes NOPA.
        QCOMPARE(rig.list->keyPage, 8);
        rig.press({17}); // A
        QCOMPARE(rig.list->mnemonic, QStringLiteral("NOPA"));
        rig.press({Go});
        // The handler is restored right after the question, before any comparison can stop the
        // test, so later tests do not meet it.
        ProgramList::setConfirmHandler({});
        QCOMPARE(asked, (QStringList{"Caution", "The program will be erased!\nPress Ok to continue."}));
        // Only run checks went out; nothing was written to the PLC.
        for (const QByteArray &frame : rig.peer->frames())
            QCOMPARE(frame, ladder::runCheckFrame(ladder::FX3U));
        // Step 0 still holds its LD X0 word.
        QCOMPARE(rig.peer->step(0), std::uint16_t(0x2400));
        QVERIFY(!rig.list->entryActive);
        QVERIFY(rig.list->mnemonic.isEmpty());
        // The entry is dropped and the listing is shown again.
        QCOMPARE(rig.row(0), basic(0, "LD", "X", "0"));
    }

    void digitsPerPage_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("digits");
        // digits are typed after the keys, and number is what is kept: only the last digits
        // remain, with the oldest dropped first.
        QTest::addColumn<QString>("number");
        QTest::newRow("T keeps four") << QList<int>{1, 3} << "12345"
                                      << "2345";
        QTest::newRow("R keeps five") << QList<int>{1, 10} << "123456"
                                      << "23456";
        QTest::newRow("FNC number keeps three") << QList<int>{19} << "1234"
                                                << "234";
        // Twelve digits are typed for K and eleven are kept.
        QTest::newRow("K keeps eleven") << QList<int>{1, 14} << "123456789012"
                                        << "23456789012";
        QTest::newRow("H keeps eight") << QList<int>{1, 20} << "123456789"
                                       << "23456789";
    }
    void digitsPerPage() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, digits);
        QFETCH(QString, number);
        Rig rig;
        // As the operand of an applied instruction without limit texts, where every key acts.
        rig.list->appliedFlag = true;
        for (int key : keys)
            rig.press({key});
        rig.digits(digits.toLatin1().constData());
        QCOMPARE(rig.list->deviceNumber, number);
        // The entry stays open after the extra digits.
        QVERIFY(rig.list->entryActive);
    }

    void unitBufferAddress() {
        Rig rig;
        rig.list->appliedFlag = true; // U names an applied instruction's operand
        // After U, the first digit becomes the group count; the letters then turn to "/G" for the
        // buffer address.
        rig.press({1, 16});           // LD, U
        rig.digits("3");
        QCOMPARE(rig.list->groupLetter, QStringLiteral("U"));
        QCOMPARE(rig.list->groupCount, QStringLiteral("3"));
        QCOMPARE(rig.list->deviceLetters, QStringLiteral("/G"));
        rig.digits("123456");
        // The buffer address keeps five digits, just as R does.
        QCOMPARE(rig.list->deviceNumber, QStringLiteral("23456"));
    }

    void toggles() {
        Rig rig;
        rig.press({19}); // FNC
        // FNC opens page 6.
        QCOMPARE(rig.list->keyPage, 6);
        // Key 1 toggles the D prefix, and doubleFlag along with it.
        rig.press({1});
        QCOMPARE(rig.list->mnemonic, QStringLiteral("DFNC"));
        QVERIFY(rig.list->doubleFlag);
        rig.press({1});
        QCOMPARE(rig.list->mnemonic, QStringLiteral("FNC"));
        QVERIFY(!rig.list->doubleFlag);
        // Key 7 toggles the P suffix, and pulseFlag along with it.
        rig.press({7});
        QCOMPARE(rig.list->mnemonic, QStringLiteral("FNCP"));
        rig.press({7});
        QCOMPARE(rig.list->mnemonic, QStringLiteral("FNC"));
        QVERIFY(!rig.list->pulseFlag);
    }

    void indexLettersOnTheHexPage() {
        Rig rig;
        rig.list->appliedFlag = true; // H names an applied instruction's operand
        rig.press({1, 20});           // LD, H
        QCOMPARE(rig.list->keyPage, 8);
        rig.digits("12");
        // After the digits, key 13 sets V as the index letter, leaves the number as typed and
        // moves to page 5.
        rig.press({13});
        QCOMPARE(rig.list->indexLetter, QStringLiteral("V"));
        QCOMPARE(rig.list->deviceNumber, QStringLiteral("12"));
        QCOMPARE(rig.list->keyPage, 5);
        rig.list->keyPage = 8;
        // Back on page 8, key 19 gives Z.
        rig.press({19});
        QCOMPARE(rig.list->indexLetter, QStringLiteral("Z"));
    }

    void nopThenA() {
        Rig rig;
        // NOP, then A.
        rig.press({23, 17});
        QCOMPARE(rig.list->mnemonic, QStringLiteral("NOPA"));
        // The search prompt shows the entry in its second row.
        QCOMPARE(rig.row(0), QStringLiteral("Search Command"));
        QCOMPARE(rig.row(1), QStringLiteral("NOPA").leftJustified(12));
        // CLR clears the search entry, and the listing and page 1 come back.
        rig.press({Clr});
        QVERIFY(rig.list->mnemonic.isEmpty());
        QCOMPARE(rig.row(0), basic(0, "LD", "X", "0"));
        QCOMPARE(rig.list->keyPage, 1);
    }

    void clearTakesBackOneOperand() {
        Rig rig;
        rig.press({Mode}); // WRITE
        // In WRITE mode, FNC starts the applied instruction at row 0, which is recorded as
        // editStartRow.
        rig.press({19});   // FNC on row 0
        QCOMPARE(rig.list->editStartRow, 0);
        // Two operands are expected for this instruction.
        rig.list->operandCountText = QStringLiteral("2");
        // Two operand rows typed, the cursor on the empty third.
        rig.list->lineList->item(1)->setText(QStringLiteral("K100"));
        rig.list->lineList->item(2)->setText(QString());
        rig.list->lineList->setCurrentRow(2);
        // This is set up as if one operand were typed, with the cursor on the next, empty row.
        rig.list->operandCount = 1;
        // CLR on the empty row clears the row above, moves the cursor there and counts that
        // operand as open again, so operandCount goes from 1 to 2.
        rig.press({Clr});
        QCOMPARE(rig.row(1), QString());
        QCOMPARE(rig.list->lineList->currentRow(), 1);
        QCOMPARE(rig.list->operandCount, 2);
        // The operand page, page 3, comes back.
        QCOMPARE(rig.list->keyPage, 3);
        QVERIFY(rig.list->appliedFlag);
        // On the instruction's first row CLR drops the instruction.
        rig.list->lineList->setCurrentRow(0);
        rig.press({Clr});
        // The instruction is dropped: no applied entry, no pending operands, editStartRow back to
        // -1 and page 1 shown.
        QVERIFY(!rig.list->appliedFlag && !rig.list->entryActive && !rig.list->moreOperands);
        QCOMPARE(rig.list->editStartRow, -1);
        QCOMPARE(rig.list->keyPage, 1);
        QCOMPARE(rig.row(0), basic(0, "LD", "X", "0"));
        // Rows 0 and 1 are redrawn from the program, which holds LD X0 at each step.
        QCOMPARE(rig.row(1), basic(1, "LD", "X", "0"));
    }

    void withoutButtonInfoKeysOnlyRedraw() {
        Rig rig;
        const QString saved = ladder::tableFolder();
        ladder::tableFolder() = QStringLiteral("/nonexistent/");
        // The tables are missing only for the LD and key 3 presses, and are restored before the
        // comparisons.
        rig.press({1, 3});
        ladder::tableFolder() = saved;
        QVERIFY(rig.list->mnemonic.isEmpty());
        QCOMPARE(rig.list->keyPage, 1);
        // The entry still opens, with no mnemonic and with the page unchanged.
        QVERIFY(rig.list->entryActive);
        // Row 1 shows 12 blanks for the empty entry.
        QCOMPARE(rig.row(1), QString(12, QLatin1Char(' ')));
    }

    void keysEnterWhatTheTableSays() {
        // A fixture table whose texts differ from the captions: the key enters the table's text,
        // takes its codes and goes to the page it names.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("ButtonInfo.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // On page 1, key 1 enters LDX with code 9 and names page 2 as the next page. Button2 and
        // Page2 supply the remaining captions.
        file.write("<B><Page1><Button1>LDX</Button1><CodeS1>9</CodeS1><Other1>ABCD</Other1><nPage1>2</nPage1>"
                   "<Button2>LDI</Button2></Page1><Page2><Button1>MPS</Button1></Page2></B>");
        file.close();
        Rig rig;
        const QString saved = ladder::tableFolder();
        // The fixture table applies only to this one press.
        ladder::tableFolder() = dir.path() + QLatin1Char('/');
        rig.press({1});
        ladder::tableFolder() = saved;
        QCOMPARE(rig.list->mnemonic, QStringLiteral("LDX"));
        QCOMPARE(rig.list->codeS, QStringLiteral("9"));
        QCOMPARE(rig.list->keyPage, 2);
        // Page 2 follows, so no device: the two- and three-step codes are the one-step code.
        QCOMPARE(rig.list->codeD, QStringLiteral("9"));
        QCOMPARE(rig.list->codeT, QStringLiteral("9"));
        // Page 2 now shows the fixture's caption.
        QCOMPARE(rig.list->keyCaption(1), QStringLiteral("MPS"));
    }

    void wakingTouchDoesNothing() {
        Rig rig;
        Recorder rec;
        systemValues.standbyTime = 5;
        ProjectStandBy pair;
        createProjectStandBy(pair);
        // A standby time is set and the screen is turned off before the first press.
        currentStandByTimer()->lcdoff();
        rig.press({Mode});
        // The first touch only wakes the screen: there is no beep, no mode change and no frame.
        QVERIFY(rec.beeps.empty());
        QVERIFY(rig.list->readMode);
        QVERIFY(rig.peer->frames().isEmpty());
        // The second touch acts normally, with a beep and a switch to WRITE mode.
        rig.press({Mode});
        QCOMPARE(rec.beeps.size(), size_t(1));
        QVERIFY(rig.list->writeMode);
        // The standby pair is removed so later tests run without it.
        deleteProjectStandBy(pair);
    }

    void monitorStartAndStop() {
        Rig rig;
        // OP shows the monitor menu on the first two rows.
        rig.press({Op});
        QCOMPARE(rig.row(0), QStringLiteral("Ladder Monitor"));
        QCOMPARE(rig.row(1), QStringLiteral("List Monitor"));
        // DOWN picks the second entry and GO starts the list monitor.
        rig.press({Down, Go});
        QVERIFY(rig.list->monitorOn);
        // While the monitor runs, the OP key reads STOP.
        QCOMPARE(rig.list->keyCaption(Op), QStringLiteral("STOP"));
        QCOMPARE(rig.list->statusLine(), ProgramList::statusText(QStringLiteral("<Monitor>")));
        // Pressing OP again stops the monitor thread and restores the caption, the status and the
        // listing.
        rig.press({Op});
        QVERIFY(!rig.list->monitorOn);
        QVERIFY(!monitorThread->isRunning());
        QCOMPARE(rig.list->keyCaption(Op), QStringLiteral("OP"));
        QCOMPARE(rig.list->statusLine(), ProgramList::statusText(QStringLiteral("<Read>")));
        QCOMPARE(rig.row(0), basic(0, "LD", "X", "0"));
    }
};

QTEST_MAIN(ProgramListEditorTest)
#include "test_programlisteditor.moc"
