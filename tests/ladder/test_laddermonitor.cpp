// The ladder view on a PLC at the far end of a cable: its layouts, the buttons and their entry
// steps, paging with block reloads, the step search and its entry dialog, the monitor table,
// monitoring on and off through the monitor thread, and the return paths.
#include "core/globals.h"
#include "core/params.h"
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/laddermonitor.h"
#include "ladder/laddermonitorfind.h"
#include "ladder/monitorthread.h"
#include "ladder/programlist.h"
#include "ladderdump.h"
#include "laddermonitorrig.h"
#include "screen/hmi_messagebox.h"
#include "screen/standbytimer.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "support/testenv.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

namespace {
// Answers the step dialog by pressing keys, then OK.
std::function<bool(FindDialog &)> typeStep(const QString &digits) {
    // Each digit is pressed through the key group by its digit value, so "21" clicks key 2 and
    // then key 1. The handler returns whether OK left the dialog accepted, and a false return
    // counts as a cancel, as stepSearchInsideTheBlock shows.
    return [digits](FindDialog &dialog) {
        for (QChar c : digits)
            dialog.keys()->button(c.digitValue())->click();
        dialog.okButton()->click();
        return dialog.result() == QDialog::Accepted;
    };
}

// Processes events every 2 ms until the condition holds or `ms` run out. The check after the loop
// lets a condition met right at the deadline still pass.
bool waitFor(const std::function<bool()> &condition, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return condition();
}
} // namespace

class LadderMonitorTest : public QObject {
    Q_OBJECT
private slots:
    // Points the instruction tables at the language assets in the source tree and starts the
    // shared monitor thread once. It also creates the single global message box that the tests
    // inspect and that cleanupTestCase deletes.
    void initTestCase() {
        ladder::tableFolder() =
            qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/");
        ensureMonitorThread();
        globalMessageBox = new HMI_MessageBox(nullptr);
    }
    void cleanupTestCase() { delete globalMessageBox.data(); }
    // Resets shared state before each test. Sound is on so that touches show up as beeps in a
    // Recorder, the read start step goes back to 0 and the panel model is fixed.
    void init() {
        systemValues.touchSound = 1;
        readStartStep = 0;
        panelModelName = QStringLiteral("ZV-408-CT-00");
    }

    // Each row gives a screen, its grid and six button rectangles along the bottom edge. On 320
    // the widths are 64+51+51+52+51+51 at y = 240-32 = 208; on 800 they are 133 four times plus
    // 134 twice at y = height-50.
    void layouts_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<QRect>>("buttons");
        QTest::newRow("320 x 240") << QSize(320, 240) << 5 << 6
                                   << QList<QRect>{{0, 208, 64, 32},   {64, 208, 51, 32},
                                                   {115, 208, 51, 32}, {166, 208, 52, 32},
                                                   {218, 208, 51, 32}, {269, 208, 51, 32}};
        QTest::newRow("800 x 600") << QSize(800, 600) << 14 << 15
                                   << QList<QRect>{{0, 550, 133, 50},   {133, 550, 133, 50},
                                                   {266, 550, 133, 50}, {399, 550, 133, 50},
                                                   {532, 550, 134, 50}, {666, 550, 134, 50}};
        QTest::newRow("800 x 480") << QSize(800, 480) << 14 << 15
                                   << QList<QRect>{{0, 430, 133, 50},   {133, 430, 133, 50},
                                                   {266, 430, 133, 50}, {399, 430, 133, 50},
                                                   {532, 430, 134, 50}, {666, 430, 134, 50}};
    }
    // The device frame limit is the rows times the columns less one: 5*5 = 25 on 320x240 and 14*14
    // = 196 on both 800 screens. The batch frame size depends only on the width, 2072 at 800 and
    // 518 otherwise, and only the List button keeps the default button colour.
    void layouts() {
        QFETCH(QSize, screen);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QList<QRect>, buttons);
        Rig rig(screen);
        LadderMonitor &v = *rig.view;
        QCOMPARE(int(v.screenRows), rows);
        QCOMPARE(v.screenColumns, columns);
        QCOMPARE(int(v.deviceFrameMax), rows * (columns - 1));
        QCOMPARE(int(v.batchFrameSize), screen.width() == 800 ? 2072 : 518);
        const QPushButton *all[] = {v.listButton, v.upButton,  v.downButton,
                                    v.stepButton, v.monButton, v.exitButton};
        const char *captions[] = {"List", "UP", "Down", "Step", "Mon", "Exit"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(all[i]->geometry(), buttons[i]);
            QCOMPARE(all[i]->text(), QString::fromLatin1(captions[i]));
            QCOMPARE(all[i]->palette().color(QPalette::Button) == QColor(Qt::cyan), i > 0);
        }
        QCOMPARE(v.font().family(), QStringLiteral("AR HeiU20 Medium"));
        QCOMPARE(v.font().pixelSize(), 14);
        QCOMPARE(v.topRow, 0);
        QCOMPARE(v.endStep, -1);
        QVERIFY(v.monitorTable[0].device.isEmpty());
        QCOMPARE(v.monitorTable[255].kind, std::uint8_t(0xFE));
    }

    void findDialogEntry() {
        menuLinks().screenSize = [] { return QSize(800, 600); };
        Recorder rec;
        FindDialog dialog;
        QCOMPARE(dialog.size(), QSize(360, 120));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Find Step NO."));
        auto key = [&](int id) { dialog.keys()->button(id)->click(); };
        // Del on an empty text leaves it empty.
        key(10);
        QCOMPARE(dialog.text(), QString());
        // Key ids 0-9 are digits, 10 drops the last digit and 11 clears the whole text, and the
        // line edit mirrors the dialog's text.
        for (int id : {1, 2, 3, 4, 5, 6})
            key(id);
        QCOMPARE(dialog.text(), QStringLiteral("23456"));
        QCOMPARE(dialog.lineEdit()->text(), QStringLiteral("23456"));
        key(10);
        QCOMPARE(dialog.text(), QStringLiteral("2345"));
        key(11);
        QCOMPARE(dialog.text(), QString());
        // OK on an empty text: the information box, and the dialog stays open.
        rec.clear();
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(rec.boxes.size(), size_t(1));
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("KorvaneHMI"));
        QCOMPARE(rec.boxes[0].text, QStringLiteral("Please enter a number larger than 0."));
        QCOMPARE(rec.beeps.size(), size_t(1));
        // A single digit greater than 0 is enough for OK to accept.
        key(7);
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        menuLinks() = {};
        FindDialog small;
        QCOMPARE(small.size(), QSize(240, 90));
    }

    void downAtTheLastPage() {
        Rig rig;
        // Twenty rows from step 100; the last row's step is 138, where the reload below must
        // start.
        rig.simpleRungs(20, 100);
        LadderMonitor &v = *rig.view;
        // Inside the grid: one row down, nothing read.
        v.downButton->click();
        QCOMPARE(v.topRow, 1);
        // With END in the buffer the last page stays.
        v.topRow = 6;
        v.endStep = 140;
        v.downButton->click();
        QCOMPARE(v.topRow, 6);
        QVERIFY(rig.peer->frames().isEmpty());
        // Without END the block from the last row's step is read and shown from its first row.
        v.endStep = -1;
        // The reload is reported through readStartStep and takes eight frames on this link.
        v.downButton->click();
        QCOMPARE(v.topRow, 0);
        const QList<QByteArray> frames = rig.peer->frames();
        QCOMPARE(frames.size(), 8);
        QCOMPARE(frames.first(), ladder::programReadFrame(ladder::FX3U, 138, 0));
        QCOMPARE(readStartStep.load(), 138);
    }

    void downNearTheProgramEnd() {
        Rig rig;
        // Fourteen rows from step 7740: DOWN neither scrolls nor reads a block, like the step
        // search past the program's last block in stepSearchBeyondEnd.
        rig.simpleRungs(14, 7740);
        rig.view->downButton->click();
        QCOMPARE(rig.view->topRow, 0);
        QVERIFY(rig.peer->frames().isEmpty());
    }

    void upAtTheFirstRow() {
        Rig rig;
        rig.simpleRungs(10, 300);
        LadderMonitor &v = *rig.view;
        // Row 2 lies inside the grid, so UP only scrolls by one.
        v.topRow = 2;
        v.upButton->click();
        QCOMPARE(v.topRow, 1);
        QVERIFY(rig.peer->frames().isEmpty());
        // A block that starts at step 0 has nothing above.
        v.topRow = 0;
        v.lineStep[0] = 0;
        v.upButton->click();
        QCOMPARE(v.topRow, 0);
        QVERIFY(rig.peer->frames().isEmpty());
        // Otherwise the block from 127 steps earlier is read.
        v.lineStep[0] = 300;
        // 300 - 127 = 173 is where the block read starts.
        v.upButton->click();
        const QList<QByteArray> frames = rig.peer->frames();
        QCOMPARE(frames.size(), 8);
        QCOMPARE(frames.first(), ladder::programReadFrame(ladder::FX3U, 173, 0));
    }

    void stepSearchInsideTheBlock() {
        Rig rig;
        rig.simpleRungs(30, 0);
        LadderMonitor &v = *rig.view;
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("21")));
        // A step inside the loaded block moves the view without a read, and the cursor lands on
        // that step's cell. Step 8 is the LD of rung 4 at two steps per rung, so the cursor goes
        // to column 1.
        v.stepButton->click();
        // Step 21 is OUT Y10 on row 10: the view starts there, the cursor on the coil.
        QCOMPARE(v.topRow, 10);
        QCOMPARE(v.cursorColumn, v.screenColumns - 1);
        QVERIFY(rig.peer->frames().isEmpty());
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("8")));
        v.stepButton->click();
        QCOMPARE(v.topRow, 4);
        QCOMPARE(v.cursorColumn, 1);
        // A cancelled dialog changes nothing.
        LadderMonitor::setFindHandler([](FindDialog &) { return false; });
        v.stepButton->click();
        QCOMPARE(v.topRow, 4);
    }

    void stepSearchBeyondEnd() {
        Rig rig;
        rig.simpleRungs(30, 0);
        LadderMonitor &v = *rig.view;
        // END is the box on row 30.
        rig.put(30, 1, BoxStart, "END", {}, 60);
        v.rowStep[30] = 60;
        v.lineStep[60] = 60;
        v.lineMnemonic[60] = QStringLiteral("END");
        v.rowCount = 31;
        v.endStep = 60;
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("500")));
        // 500 lies past END at 60, so the view goes to END's row with the cursor on its box at
        // column 1.
        v.stepButton->click();
        QCOMPARE(v.topRow, 30);
        QCOMPARE(v.cursorColumn, 1);
        QVERIFY(rig.peer->frames().isEmpty());
        // Beyond the loaded block and past the program's last block: nothing happens.
        v.endStep = -1;
        v.topRow = 3;
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("7900")));
        v.stepButton->click();
        QCOMPARE(v.topRow, 3);
        QVERIFY(rig.peer->frames().isEmpty());
        // Outside the block but within the program: the block 127 steps before it is read.
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("1000")));
        // 1000 - 127 = 873 is the start of the block read.
        v.stepButton->click();
        QCOMPARE(rig.peer->frames().value(0), ladder::programReadFrame(ladder::FX3U, 873, 0));
    }

    void emptyGridStaysInside() {
        Rig rig;
        // A view with no rows: paging, step search, locateStep, List, the monitor table and a
        // paint must all keep topRow within the grid. The search result is only checked for range.
        LadderMonitor &v = *rig.view;
        v.lineStep[0] = 0;
        for (QPushButton *button : {v.upButton, v.downButton})
            button->click();
        QCOMPARE(v.topRow, 0);
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("5")));
        v.stepButton->click();
        QVERIFY(v.topRow >= 0 && v.topRow < LadderModel::kGridRows);
        v.locateStep(3);
        QVERIFY(v.topRow >= 0 && v.topRow < LadderModel::kGridRows);
        v.listButton->click();
        // Index 22 is the program list page, 23 this view and 8 the Special Function page, as in
        // the other tests.
        QCOMPARE(rig.stack.currentIndex(), 22);
        QVERIFY(!v.buildMonitorTable());
        v.grab();
    }

    void monWithoutDevices() {
        Rig rig;
        LadderMonitor &v = *rig.view;
        // K0 is a constant, so no cell is monitored. Mon turns to STOP at once without the thread
        // or the waiting box, and a second click turns it back to Mon.
        rig.put(0, 1, NoContact, "LD", "K0", 0);
        v.rowStep[0] = 0;
        v.rowCount = 1;
        v.monButton->click();
        QCOMPARE(v.monButton->text(), QStringLiteral("STOP"));
        QVERIFY(v.monitoring);
        QVERIFY(!v.busy);
        QVERIFY(!monitorThread->isRunning());
        QVERIFY(!globalMessageBox->isVisible());
        v.monButton->click();
        QCOMPARE(v.monButton->text(), QStringLiteral("Mon"));
        QVERIFY(!v.monitoring);
    }

    void onlyExitWhileWaiting() {
        Rig rig;
        rig.simpleRungs(20, 0);
        LadderMonitor &v = *rig.view;
        // A PLC that keeps silent: the first read does not come.
        rig.peer->failNext(100, FxProgramPeer::Fault::Silent);
        // The first read never comes back, so the view stays busy behind the waiting box.
        v.monButton->click();
        QVERIFY(v.busy);
        QVERIFY(globalMessageBox->isVisible());
        QCOMPARE(globalMessageBox->text(), QStringLiteral("Please waiting!!"));
        QCOMPARE(v.monButton->text(), QStringLiteral("STOP"));
        Recorder rec;
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("30")));
        // While waiting, every button but Exit is ignored without a sound, so the page, the Mon
        // caption and the stack all stay as they were.
        for (QPushButton *button : {v.upButton, v.downButton, v.stepButton, v.monButton, v.listButton})
            button->click();
        QCOMPARE(v.topRow, 0);
        QCOMPARE(v.monButton->text(), QStringLiteral("STOP"));
        QCOMPARE(rig.stack.currentIndex(), 23);
        QVERIFY(rec.beeps.empty());
        QElapsedTimer clock;
        clock.start();
        // Exit must stop the thread and leave within 1.5 s even though the PLC never answers.
        v.exitButton->click();
        QVERIFY(clock.elapsed() < 1500);
        // The touch of Exit, then the waiting box that goes: the panel's one sound flag is on.
        QCOMPARE(rec.beeps.size(), size_t(2));
        QCOMPARE(rig.stack.currentIndex(), 8);
        QCOMPARE(v.monButton->text(), QStringLiteral("Mon"));
        QVERIFY(!v.busy && !v.monitoring);
        QVERIFY(!monitorThread->isRunning());
        QVERIFY(!globalMessageBox->isVisible());
        // Stopping is no link failure.
        QCOMPARE(int(plcFamily), int(ladder::FX3U));
    }

    void wakingClickDoesNothingElse() {
        Rig rig;
        rig.simpleRungs(20, 0);
        LadderMonitor &v = *rig.view;
        systemValues.standbyTime = 5;
        ProjectStandBy pair;
        createProjectStandBy(pair);
        Recorder rec;
        for (QPushButton *button : {v.downButton, v.monButton, v.listButton, v.exitButton}) {
            // Firing the standby timeout blanks the panel, so the next click only wakes it: no
            // scroll, no monitoring, no page change and no beep.
            QMetaObject::invokeMethod(standByQTimer(), "timeout");
            button->click();
        }
        QCOMPARE(v.topRow, 0);
        QCOMPARE(v.monButton->text(), QStringLiteral("Mon"));
        QCOMPARE(rig.stack.currentIndex(), 23);
        QVERIFY(rec.beeps.empty());
        // A lit panel takes the click.
        v.downButton->click();
        QCOMPARE(v.topRow, 1);
        deleteProjectStandBy(pair);
        systemValues.standbyTime = 0;
    }

    void communicationErrorOnlyExits() {
        Rig rig;
        rig.simpleRungs(20, 0);
        LadderMonitor &v = *rig.view;
        // With plcFamily at NoPlc the link counts as failed. DOWN and Mon are refused with one
        // beep each, while Exit still leaves for the Special Function page.
        plcFamily = ladder::NoPlc;
        Recorder rec;
        v.downButton->click();
        v.monButton->click();
        QCOMPARE(v.topRow, 0);
        QVERIFY(!v.monitoring);
        QCOMPARE(rec.beeps.size(), size_t(2));
        v.exitButton->click();
        QCOMPARE(rig.stack.currentIndex(), 8);
    }

    void listAndExitReturns() {
        Rig rig(QSize(320, 240));
        // The program list holds the block; the view shows its rows 3 on.
        readStartStep = 0;
        rig.peer->setSteps(0, std::vector<std::uint16_t>(40, 0x2400)); // LD X0 on every step
        // The list reads the 40 steps first, so its lines exist before the view points into them.
        rig.list->readProgram();
        rig.simpleRungs(10, 0);
        LadderMonitor &v = *rig.view;
        v.topRow = 3;
        v.lineStep[6] = 6;
        v.listButton->click();
        QCOMPARE(rig.stack.currentIndex(), 22);
        QCOMPARE(rig.list->topLine, 6);
        QCOMPARE(rig.list->rowText(0), rig.list->lineTexts[6]);
        QCOMPARE(rig.list->rowText(11), rig.list->lineTexts[17]);
        QCOMPARE(rig.list->statusLine(), ProgramList::statusText(QStringLiteral("<Read>")));
        QVERIFY(rig.list->readMode && !rig.list->writeMode && !rig.list->insertMode && !rig.list->deleteMode);
        // Near the block's end the rows past its lines stay empty.
        rig.stack.setCurrentIndex(23);
        // Starting at the second-last line leaves only two rows filled, so row 2 is empty.
        v.lineStep[6] = rig.list->lineSteps[rig.list->lineCount - 2];
        v.listButton->click();
        QCOMPARE(rig.list->topLine, rig.list->lineCount - 2);
        QCOMPARE(rig.list->rowText(2), QString());
        // Exit: the Special Function page, the list emptied.
        rig.stack.setCurrentIndex(23);
        v.exitButton->click();
        QCOMPARE(rig.stack.currentIndex(), 8);
        for (int r = 0; r < rig.list->visibleRows; ++r)
            QCOMPARE(rig.list->rowText(r), QString());
    }

    // A program of rungs LD X / OUT Y, two steps each, on the PLC; END at `endStep` when given.
    static void rungProgram(Rig &rig, int steps, int endStep = -1) {
        // Rung n, taken modulo 8, picks the X and Y number, so step 2n is LD Xn and step 2n+1 is
        // OUT Yn. The word count is `steps` rounded up to even, and endStep must index one of
        // those words.
        std::vector<std::uint16_t> words;
        for (int s = 0; s < steps; s += 2) {
            words.push_back(std::uint16_t(0x2400 + (s / 2) % 8));
            words.push_back(std::uint16_t(0xC500 + (s / 2) % 8));
        }
        // The word at endStep is overwritten, so END takes the place of that rung's LD or OUT.
        if (endStep >= 0) words[std::size_t(endStep)] = 0x000F;
        rig.peer->setSteps(0, words);
    }

    void enteredFromTheList() {
        Rig rig;
        rungProgram(rig, 2000);
        rig.list->readProgram();
        rig.list->topLine = 40;
        rig.stack.setCurrentIndex(22);
        // OP, then GO on "Ladder Monitor".
        rig.list->show_IL(6);
        rig.list->show_IL(29);
        QCOMPARE(rig.stack.currentIndex(), 23);
        LadderMonitor &v = *rig.view;
        QCOMPARE(v.rowCount, 127);
        QCOMPARE(v.topRow, 20);
        QCOMPARE(v.rowStep[20], 40);
        QCOMPARE(v.cellOperand[20][1], QStringLiteral("X4"));
        QCOMPARE(v.cellOperand[20][14], QStringLiteral("Y4"));
    }

    void pagingReadsNeighbourBlocks() {
        Rig rig;
        rungProgram(rig, 2000);
        LadderMonitor &v = *rig.view;
        // A step outside the block: the block 127 steps before it, the view at its row.
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("300")));
        v.stepButton->click();
        QCOMPARE(rig.peer->frames().value(0), ladder::programReadFrame(ladder::FX3U, 173, 0));
        // Step 173 holds an OUT in this program, and the block's first shown line is the next LD
        // at 174. The top row is the searched step 300, with the cursor on its contact.
        QCOMPARE(v.rowStep[std::size_t(v.topRow)], 300);
        QCOMPARE(v.cursorColumn, 1);
        QCOMPARE(v.lineStep[std::size_t(v.firstLine)], 174);
        // UP on the block's first row: the block from 127 steps earlier, shown from the row
        // just above the old first row.
        rig.peer->clearFrames();
        v.topRow = 0;
        // 174 - 127 = 47 starts the new block. The row shown first is step 172, the rung just
        // above the old first row.
        v.upButton->click();
        QCOMPARE(rig.peer->frames().value(0), ladder::programReadFrame(ladder::FX3U, 47, 0));
        QCOMPARE(v.rowStep[std::size_t(v.topRow)], 172);
        // DOWN on the last page: the block from the last row's step, shown from its first row.
        rig.peer->clearFrames();
        // Moving to the last page by hand makes DOWN need the next block.
        v.topRow = v.rowCount - v.screenRows;
        const int last = v.rowStep[std::size_t(v.rowCount - 1)];
        v.downButton->click();
        QCOMPARE(rig.peer->frames().value(0), ladder::programReadFrame(ladder::FX3U, last, 0));
        QCOMPARE(v.topRow, 0);
        QCOMPARE(v.rowStep[0], last);
    }

    void downStopsAtEnd() {
        Rig rig;
        rungProgram(rig, 200, 40);
        LadderMonitor &v = *rig.view;
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("2")));
        // Step 2 loads the block from 0, which holds END at 40: 20 rungs plus the END row give 21
        // rows.
        v.stepButton->click();
        QCOMPARE(v.endStep, 40);
        QCOMPARE(v.rowCount, 21);
        // 21 - 14 = 7 is the last page on this screen; with END loaded, DOWN stays there and reads
        // nothing.
        v.topRow = v.rowCount - v.screenRows;
        rig.peer->clearFrames();
        v.downButton->click();
        QCOMPARE(v.topRow, 7);
        QVERIFY(rig.peer->frames().isEmpty());
        // A step past END shows the END row.
        LadderMonitor::setFindHandler(typeStep(QStringLiteral("150")));
        // 150 lies past END, so row 20 is shown with the cursor on column 14, where this program's
        // END cell sits.
        v.stepButton->click();
        QCOMPARE(v.topRow, 20);
        QCOMPARE(v.cursorColumn, 14);
        QCOMPARE(v.cellMnemonic[20][14], QStringLiteral("END"));
        QVERIFY(rig.peer->frames().isEmpty());
    }

    void boxOperandsOfTimersAreValues() {
        Rig rig;
        LadderMonitor &v = *rig.view;
        v.loadProgramLines(ladderdump::Program()
                               .line("LD", "X0")
                               .applied("MOV", 12, {"T0", "D0"})
                               .line("LD", "T1")
                               .applied("MOV", 12, {"K4M0", "C201"})
                               .texts());
        v.firstLine = 0;
        v.convertToLadder();
        QVERIFY(v.buildMonitorTable());
        const QStringList devices{"X0", "T0", "D0", "T1", "K4M0", "C201"};
        // Kinds follow the cell, not only the device letter. T1 as an LD contact is kind 0 like
        // X0, while as MOV operands T0 is 9, C201 is 10, D0 is 11 and the K4M0 group is 4.
        const int kinds[] = {0, 9, 11, 0, 4, 10};
        for (int i = 0; i < devices.size(); ++i) {
            QCOMPARE(v.monitorTable[std::size_t(i)].device, devices[i]);
            QCOMPARE(int(v.monitorTable[std::size_t(i)].kind), kinds[i]);
        }
    }

    void monitorTableKeepsItsFirstCells() {
        Rig rig;
        LadderMonitor &v = *rig.view;
        // 300 device cells in 25 rows of 12, and cells that are no device.
        for (int r = 0; r < 25; ++r)
            for (int c = 1; c <= 12; ++c)
                rig.put(r, c, NoContact, "AND", QStringLiteral("M%1").arg(r * 12 + c - 1), r);
        // Three cells on column 13 that get no entry: a constant, a quoted string and a box start.
        rig.put(0, 13, -1, {}, QStringLiteral("K10"));
        rig.put(1, 13, -1, {}, QStringLiteral("\"DATA\""));
        rig.put(2, 13, BoxStart, "MOV", QStringLiteral("D0"));
        v.rowCount = 25;
        // 256 entries are filled in row order, so entry 255 is M255 = 21*12+3, at row 21 column 4.
        // The remaining 44 M cells are dropped, and no entry starts with anything but M.
        QVERIFY(v.buildMonitorTable());
        QCOMPARE(v.monitorTable[0].device, QStringLiteral("M0"));
        QCOMPARE(v.monitorTable[255].device, QStringLiteral("M255"));
        QCOMPARE(int(v.monitorTable[255].row), 21);
        QCOMPARE(int(v.monitorTable[255].column), 4);
        for (const ladder::LadderMonitorEntry &e : v.monitorTable)
            QVERIFY(e.device.startsWith(QLatin1Char('M')));
    }

    void monitorTableKinds() {
        Rig rig;
        LadderMonitor &v = *rig.view;
        const int nc = v.screenColumns;
        // The coil operand carries a set value after two spaces, and only the device part enters
        // the table.
        rig.put(0, nc - 1, Coil, "OUT", "T0  K10", 1);
        rig.put(1, nc - 1, Coil, "OUT", "C205  K100", 3);
        rig.put(2, 11, BoxStart, "MOV", {}, 5);
        rig.put(2, 12, -1, {}, "T3", 5);
        rig.put(2, 13, -1, {}, "D10", 5);
        rig.put(3, 1, NoContact, "LD", "T4", 6);
        rig.put(4, 1, NoContact, "LD", "X17", 7);
        rig.put(5, 11, BoxStart, "MOV", {}, 8);
        rig.put(5, 12, -1, {}, "K4M0", 8);
        v.lineFnc[5] = 12;
        v.lineFnc[8] = 12;
        v.rowCount = 6;
        QVERIFY(v.buildMonitorTable());
        struct Expected {
            const char *device;
            int kind;
            QByteArray address;
        };
        const Expected expected[] = {{"T0", 9, "101000"},   {"C205", 10, "100C0A"}, {"T3", 9, "101006"},
                                     {"D10", 11, "104014"}, {"T4", 0, "00463"},     {"X17", 0, "00F65"},
                                     {"K4M0", 4, "00040"}};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(v.monitorTable[std::size_t(i)].device, QString::fromLatin1(expected[i].device));
            QCOMPARE(int(v.monitorTable[std::size_t(i)].kind), expected[i].kind);
            QCOMPARE(v.monitorTable[std::size_t(i)].address, expected[i].address);
        }
        QVERIFY(v.monitorTable[7].device.isEmpty());
        // A hex constant that happens to hold a D names no device: it is entered but never read.
        rig.put(6, 12, -1, {}, "H1D", 9);
        v.rowCount = 7;
        QVERIFY(v.buildMonitorTable());
        QCOMPARE(v.monitorTable[7].device, QStringLiteral("H1D"));
        QVERIFY(!v.monitorTable[7].resolved);
        QVERIFY(v.monitorTable[6].resolved);
        // With only row 6 on screen, the batch carries no item and is the same frame an empty
        // range gives.
        v.topRow = 6;
        v.buildBatchMonitorRequest();
        QCOMPARE(v.ladderBatchFrame, ladder::frame("F500"));
    }
};

QTEST_MAIN(LadderMonitorTest)
#include "test_laddermonitor.moc"
