// Simulation run and stop: Start and Stop off-line and on-line, the top stack's page changes,
// the lamp and actions, and the 20 ms poll that turns port results into running or stopped.
#include "core/globals.h"
#include "core/plcreadthread.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "screen/hmi_messagebox.h"
#include "screen/panelscreen.h"
#include "shell/mainwindow.h"
#include "shell/panelmodels.h"
#include "support/shellfixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {
// Writes the type's bytes into the ProjectInfo segment as 32 bytes starting at com1PlcType's
// offset, filling with zero bytes past its end and cutting anything beyond 32; "MELFX" fills bytes
// 0 to 4 and zeroes 5 to 31.
void setCom1PlcType(const QByteArray &type) {
    uint8_t *info = segmentData(SegmentId::ProjectInfo);
    for (int i = 0; i < 32; ++i)
        storeField<uint8_t>(info, offsetof(ProjectInfo, com1PlcType) + i,
                            uint8_t(i < type.size() ? type.at(i) : '\0'));
}
} // namespace

class RunStopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;

    // Each call builds a fresh fixture, replacing the one before, and opens the package it writes
    // as p.emu0; it returns null when opening fails or no project loaded, so every test checks the
    // result with QVERIFY first.
    MainWindow *loaded() {
        m_shell = std::make_unique<ShellFixture>();
        if (!m_shell->open(m_shell->writePackage("p.emu0"))) return nullptr;
        return m_shell->window()->projectLoaded() ? m_shell->window() : nullptr;
    }

private slots:
    // Qt runs this after each test, so no window, segment or file state carries into the next
    // test's loaded().
    void cleanup() { m_shell.reset(); }

    void pageChangesStopAndStart() {
        MainWindow *w = loaded();
        QVERIFY(w);
        // A freshly loaded project is already running off-line.
        QCOMPARE(runState(), int32_t(RunRunning));
        TopStack->setCurrentIndex(0); // the system menu
        QCOMPARE(runState(), int32_t(RunStopped));
        QCOMPARE(simulationMode.load(), uint8_t(SimOfflineStopped));
        // Start is refused while index 0 is current, so the state stays stopped until the page
        // goes back to index 1.
        w->startExecuteUserPg(); // not behind the system menu
        QCOMPARE(runState(), int32_t(RunStopped));
        TopStack->setCurrentIndex(1);
        QCOMPARE(runState(), int32_t(RunRunning));
        QCOMPARE(simulationMode.load(), uint8_t(SimOffline));
        w->stopExecuteUserPg();
        w->stopExecuteUserPg(); // stopping a stopped simulation changes nothing
        QCOMPARE(runState(), int32_t(RunStopped));
        QCOMPARE(simulationMode.load(), uint8_t(SimOfflineStopped));
        // Stopped shows as Stop checked and disabled, so Stop cannot be pressed twice from the
        // menu.
        QVERIFY(w->stopAction()->isChecked() && !w->stopAction()->isEnabled());
    }

    // Start refused (the system menu is up) leaves the actions showing the stopped state, whether
    // it comes from the menu entry or from its F3 key.
    void startWhileTheMenuIsShown() {
        MainWindow *w = loaded();
        QVERIFY(w);
        TopStack->setCurrentIndex(0);
        QCOMPARE(runState(), int32_t(RunStopped));
        // The stopped look is Start unchecked and enabled with Stop checked and disabled, and it
        // is checked after each refused start.
        auto showsStopped = [w] {
            return runState() == RunStopped && !w->startAction()->isChecked() &&
                   w->startAction()->isEnabled() && w->stopAction()->isChecked() &&
                   !w->stopAction()->isEnabled();
        };
        w->startAction()->trigger();
        QVERIFY(showsStopped());
        // The window must be exposed before key clicks, or F3 may not reach it.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::keyClick(w, Qt::Key_F3);
        QVERIFY(showsStopped());
        QTest::keyClick(w, Qt::Key_F3);
        QVERIFY(showsStopped());
        TopStack->setCurrentIndex(1);
        QCOMPARE(runState(), int32_t(RunRunning));
        QVERIFY(w->startAction()->isChecked() && !w->startAction()->isEnabled());
        QVERIFY(!w->stopAction()->isChecked() && w->stopAction()->isEnabled());
    }

    // The bezel's run button stops a running simulation and starts a stopped one; behind the
    // system menu it starts nothing.
    void runHotSpotTogglesTheSimulation() {
        MainWindow *w = loaded();
        QVERIFY(w);
        // The centre of the run hot spot for the current panel model, used as a click point in
        // window coordinates.
        const QPoint spot = panelmodels::runHotSpot(panelmodels::pressAreasFor(panelModelName)).center();
        QCOMPARE(runState(), int32_t(RunRunning));
        QTest::mouseClick(w, Qt::LeftButton, {}, spot);
        QCOMPARE(runState(), int32_t(RunStopped));
        QVERIFY(w->startAction()->isEnabled() && !w->stopAction()->isEnabled());
        QTest::mouseClick(w, Qt::LeftButton, {}, spot);
        QCOMPARE(runState(), int32_t(RunRunning));
        // Index 0 already stops the run, so the next click is a refused start and the state stays
        // stopped.
        TopStack->setCurrentIndex(0);
        QTest::mouseClick(w, Qt::LeftButton, {}, spot);
        QCOMPARE(runState(), int32_t(RunStopped));
        QVERIFY(!w->startAction()->isChecked() && w->stopAction()->isChecked());
    }

    void lampLightsOnlyOnZvModels() {
        MainWindow *w = loaded();
        QVERIFY(w);
        QVERIFY(w->runLamp()->isHidden());
        // The lamp follows the model only at the next start, hence the stop and start after the
        // name changes.
        panelModelName = "ZV-408-CT-00";
        w->stopExecuteUserPg();
        w->startExecuteUserPg();
        QVERIFY(!w->runLamp()->isHidden());
        w->stopExecuteUserPg();
        QVERIFY(w->runLamp()->isHidden());
    }

    void portResultPoll_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("messageDone");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<int>("modeAfter");
        QTest::addColumn<bool>("failureShown");
        // Each row sets raw mode and run-state values and gives what the poll leaves; in "port
        // opened" state 4 becomes 2 and mode 3 becomes 2, while the off-line row with mode 0 is
        // left alone.
        QTest::newRow("port opened") << 3 << 4 << true << 2 << 2 << false;
        QTest::newRow("no port used") << 3 << 3 << true << 2 << 2 << false;
        QTest::newRow("port closed") << 2 << 5 << true << 1 << 2 << false;
        QTest::newRow("open failed") << 2 << 6 << true << 1 << 3 << true;
        QTest::newRow("open failed during the start-up message") << 2 << 6 << false << 6 << 2 << false;
        QTest::newRow("off-line: no poll") << 0 << 4 << true << 4 << 0 << false;
        QTest::newRow("close failed") << 2 << 7 << true << 7 << 2 << false;
    }
    void portResultPoll() {
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(bool, messageDone);
        QFETCH(int, stateAfter);
        QFETCH(int, modeAfter);
        QFETCH(bool, failureShown);
        MainWindow *w = loaded();
        QVERIFY(w);
        // Invoking messageBoxManage by name marks the start-up message done; with it not done, the
        // "open failed" row keeps state 6 and mode 2 and shows nothing.
        if (messageDone) QMetaObject::invokeMethod(w, "messageBoxManage");
        QCOMPARE(w->startupMessageDone(), messageDone);
        simulationMode.store(uint8_t(mode));
        setRunState(state);
        // The window polls the port result on its own timer, which a loaded machine can delay.
        if (stateAfter != state)
            QTRY_COMPARE_WITH_TIMEOUT(runState(), stateAfter, 5000);
        else
            QTest::qWait(80);
        // When no change is expected, the 80 ms wait spans four 20 ms polls before this check.
        QCOMPARE(runState(), stateAfter);
        QCOMPARE(int(simulationMode.load()), modeAfter);
        // The failure counts as shown only if the panel text equals the message exactly, trailing
        // space included.
        QCOMPARE(m_shell->panelText() == "COM Port Create Fails !! ", failureShown);
        if (failureShown)
            QVERIFY(panelMessageBox->isVisible() && !panelMessageBox->closeButton()->isHidden());
    }

    // With COM1 given a PLC type and mapped to a device path that does not exist, an on-line start
    // records exactly one warning box and leaves the run stopped.
    void onlineStartWithABusyPortStaysStopped() {
        MainWindow *w = loaded();
        QVERIFY(w);
        QVERIFY(m_shell->cwd.write("comports.map", "COM1=/nonexistent/ttyPANEL\n"));
        pcPortNames[0] = "COM1";
        w->stopExecuteUserPg();
        simulationMode.store(SimOnlineStopped);
        setCom1PlcType("MELFX");
        w->startExecuteUserPg();
        QCOMPARE(m_shell->recorder.boxes.size(), size_t(1));
        QCOMPARE(m_shell->recorder.boxes[0].caption, QString("Warnning"));
        QCOMPARE(m_shell->recorder.boxes[0].text, QString("COM Port is be used!!"));
        QCOMPARE(runState(), int32_t(RunStopped));
    }

    // No PLC type is set for COM1 here, so the start stops at RunPortNoPlcType and the window's
    // poll then finishes it as running with SimOnline.
    void onlineStartWithoutPortsRunsThroughThePoll() {
        MainWindow *w = loaded();
        QVERIFY(w);
        w->stopExecuteUserPg();
        simulationMode.store(SimOnlineStopped);
        // The link must exist before the start, which the next line checks.
        w->plcReadThread()->startLink(); // the polling thread's first step, here on this thread
        QVERIFY(w->plcReadThread()->plcLink());
        // The start then begins from a known stopped state.
        setRunState(RunStopped);
        w->startExecuteUserPg();
        // Read straight after the call, before any poll tick has run.
        QCOMPARE(runState(), int32_t(RunPortNoPlcType)); // the poll finishes the start
        QTRY_COMPARE(runState(), int32_t(RunRunning));
        QCOMPARE(simulationMode.load(), uint8_t(SimOnline));
        QVERIFY(w->startAction()->isChecked());
        w->stopExecuteUserPg();
        QCOMPARE(simulationMode.load(), uint8_t(SimOnlineStopped));
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn, with cleanup after each.
QTEST_MAIN(RunStopTest)
#include "test_runstop.moc"
