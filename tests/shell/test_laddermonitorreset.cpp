// Opening a second project while the ladder tools monitor a PLC: the project reset stops the
// monitoring client and joins the monitor thread before it touches a port.
#include "ladder/monitorthread.h"
#include "screen/panelscreen.h"
#include "shell/mainwindow.h"
#include "shell/projectroad.h"
#include "support/shellfixture.h"

#include <QStackedWidget>
#include <QtTest>

namespace {
// A ladder view that is monitoring: its reads wait until they are told to give up.
struct MonitoringView : MonitorClient {
    std::atomic<bool> run{true};
    std::atomic<bool> request{true};
    std::atomic<int> reads{0};
    std::atomic<bool> threadRanAtReset{false};
    // Whatever the test's outcome, the thread is done with this object before it goes.
    ~MonitoringView() {
        run = false;
        if (monitorThread && monitorThread->client() == static_cast<MonitorClient *>(this))
            joinMonitorThread();
        setLadderMonitorClient(nullptr);
    }
    bool monitorRunFlag() const override { return run; }
    bool monitorRequestFlag() const override { return request; }
    void monitorReadOnce() override {
        ++reads;
        while (!monitorReadCancelled())
            QThread::msleep(2);
    }
    void clearMonitorRequest() override { request = false; }
    void stopMonitoringForReset() override {
        threadRanAtReset = monitorThread && monitorThread->isRunning();
        run = false;
        joinMonitorThread();
    }
};
} // namespace

class LadderMonitorResetTest : public QObject {
    Q_OBJECT
private slots:
    void resetStopsMonitoring() {
        ShellFixture shell;
        QVERIFY(projectRoadHooks().releaseProjectObjects);
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QVERIFY(SystemStack && SystemStack->count() > 23);

        MonitoringView view;
        setLadderMonitorClient(&view);
        const int shown = SystemStack->currentIndex();
        SystemStack->setCurrentIndex(23);
        startMonitorThread();
        SystemStack->setCurrentIndex(shown);
        QTRY_COMPARE(view.reads.load(), 1);
        QVERIFY(monitorThread->isRunning());

        QVERIFY(shell.open(shell.writePackage("second.emu0")));
        QVERIFY(view.threadRanAtReset);
        QVERIFY(!view.run);
        QVERIFY(!monitorThread->isRunning());
        setLadderMonitorClient(nullptr);
    }
};

QTEST_MAIN(LadderMonitorResetTest)
#include "test_laddermonitorreset.moc"
