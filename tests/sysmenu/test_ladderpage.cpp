// The Special Function page folds and unfolds its port buttons and opens the ladder program
// list on COM1 or COM2; the data transfer page only answers with its notice; the ladder tools
// keep one monitor thread however often the menu is built.
#include "core/globals.h"
#include "core/params.h"
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/monitorthread.h"
#include "ladder/programlist.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "support/testenv.h"
#include "sysmenu/ladderpage.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/switchbutton.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {
// A menu on an 800 x 480 stack, with no parameter file; the stack owns the menu as its child and
// deletes it.
struct MenuOnStack {
    MenuOnStack() {
        stack.resize(800, 480);
        menuLinks().systemStack = [this] { return &stack; };
        menuLinks().topStack = [] { return nullptr; };
        menuLinks().screenSize = [] { return QSize(800, 480); };
        menu = new MenuWindow(&stack);
        stack.insertWidget(0, menu);
        stack.setCurrentIndex(0);
        stack.show();
    }
    ~MenuOnStack() { menuLinks() = {}; }
    // Page 8 is the Special Function page and page 7 the data transfer page; the stack shows them
    // at the same indexes.
    LadderPage *ladderPage() const { return qobject_cast<LadderPage *>(menu->page(8)); }
    TransferPage *transferPage() const { return qobject_cast<TransferPage *>(menu->page(7)); }
    QStackedWidget stack;
    MenuWindow *menu = nullptr;
};

// Folded means both port buttons hidden, the List Editor caption shown and the off icon.
void checkFolded(LadderPage *page) {
    QVERIFY(!page->unfolded());
    QVERIFY(page->com1Button()->isHidden());
    QVERIFY(page->com2Button()->isHidden());
    QVERIFY(!page->listEditorCaption()->isHidden());
    QCOMPARE(page->listEditorIcon(), QStringLiteral("./icon/listeditor_off.png"));
}
} // namespace

class LadderPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Instruction tables are read from the source tree's assets, which the environment
        // variable names.
        ladder::tableFolder() =
            qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/");
    }
    void init() {
        // Touch sound on, so each counted press records a beep; the family starts at NoPlc, so
        // com2OpensTheProgramList can check the one detected.
        systemValues.touchSound = 1;
        plcFamily = ladder::NoPlc;
    }

    void listEditorTwice() {
        MenuOnStack m;
        LadderPage *page = m.ladderPage();
        QVERIFY(page);
        QCOMPARE(page->listEditorCaption()->text(), QStringLiteral("List Editor"));
        checkFolded(page);
        Recorder rec;
        // Button 1 toggles the fold; two clicks unfold and fold again, with one beep each.
        page->button(1)->click();
        QVERIFY(page->unfolded());
        QVERIFY(!page->com1Button()->isHidden() && !page->com2Button()->isHidden());
        QVERIFY(page->listEditorCaption()->isHidden());
        QCOMPARE(page->listEditorIcon(), QStringLiteral("./icon/listeditor_on.png"));
        page->button(1)->click();
        checkFolded(page);
        QCOMPARE(rec.beeps.size(), size_t(2));
    }

    void backFoldsThePage() {
        MenuOnStack m;
        Recorder rec;
        LadderPage *page = m.ladderPage();
        m.stack.setCurrentIndex(8);
        // Back (button 0) from the unfolded page returns to the menu, and the page is folded when
        // shown again.
        page->button(1)->click();
        page->button(0)->click();
        QCOMPARE(m.stack.currentIndex(), 0);
        m.stack.setCurrentIndex(8);
        checkFolded(page);
    }

    void serverAndViewerAreNotOpened() {
        MenuOnStack m;
        Recorder rec;
        // Options 2 and 3 each raise only the notice.
        m.ladderPage()->buttonOption(2);
        m.ladderPage()->buttonOption(3);
        QCOMPARE(rec.texts(),
                 (QStringList{"This function is not opened. ", "This function is not opened. "}));
    }

    void com2OpensTheProgramList() {
        PacedCable cable;
        FxProgramPeer peer(cable.peerFd(), FxProgramPeer::FX3U);
        // The FX3U peer holds two program steps, starting at step 0.
        peer.setSteps(0, {0x2400, 0x000F});
        // COM1 names no port, so only COM2 can reach the peer.
        pcPortNames[0] = QStringLiteral("not a port");
        pcPortNames[1] = cable.panelPath();
        MenuOnStack m;
        Recorder rec;
        LadderPage *page = m.ladderPage();
        m.stack.setCurrentIndex(8);
        page->button(1)->click();
        // COM2 folds the page, shows the program list at index 22 and sets the family to FX3U from
        // the peer.
        page->com2Button()->click();
        checkFolded(page);
        QCOMPARE(m.stack.currentIndex(), 22);
        QCOMPARE(int(plcFamily), int(ladder::FX3U));
        ProgramList *list = programList();
        QVERIFY(list);
        QCOMPARE(static_cast<QWidget *>(list), m.stack.widget(22));
        QTRY_VERIFY(list->rowText(0).startsWith(QStringLiteral("0     LD")));

        // Exit goes back to this page, folded, and leaves the rows empty.
        list->exitButton->click();
        QCOMPARE(m.stack.currentIndex(), 8);
        checkFolded(page);
        QCOMPARE(list->rowText(0), QString());
    }

    // The status label is set to Connect beforehand so that Back can be seen to reset it.
    void transferPageAnswersWithItsNotice() {
        MenuOnStack m;
        Recorder rec;
        TransferPage *page = m.transferPage();
        QVERIFY(page);
        m.stack.setCurrentIndex(7);
        page->statusLabel()->setText(QStringLiteral("Connect"));
        // Buttons 1 and 2 only raise the notice and the stack stays on index 7.
        page->button(1)->click();
        page->button(2)->click();
        QCOMPARE(rec.texts(),
                 (QStringList{"This function is not opened. ", "This function is not opened. "}));
        QCOMPARE(m.stack.currentIndex(), 7);
        page->button(0)->click();
        QCOMPARE(m.stack.currentIndex(), 0);
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("Waiting..."));
    }

    void oneMonitorThread() {
        // The first menu creates the monitor thread without starting it; building the menu again
        // reuses the same object.
        MonitorThread *first = nullptr;
        {
            MenuOnStack m;
            first = monitorThread;
            QVERIFY(first);
            QVERIFY(!first->isRunning());
        }
        MenuOnStack again;
        QCOMPARE(monitorThread, first);
    }
};

QTEST_MAIN(LadderPageTest)
#include "test_ladderpage.moc"
