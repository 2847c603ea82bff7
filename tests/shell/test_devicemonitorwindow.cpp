// The device monitor window on the shell's project road: made after each project load, shown
// and closed by the shell's toggle, and closing it by itself goes through that toggle.
#include "core/segments.h"
#include "devmon/devicelistwindow.h"
#include "devmon/devicemonitorwin.h"
#include "devmon/devmonstate.h"
#include "shell/mainwindow.h"
#include "support/shellfixture.h"

#include <QAction>
#include <QTimer>
#include <QtTest>

class DeviceMonitorWindowTest : public QObject {
    Q_OBJECT
private slots:
    void madeAtLoadAndToggledByTheShell() {
        ShellFixture shell;
        MainWindow *window = shell.window();
        QVERIFY(devmon::monitorWindow().isNull());
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QPointer<DeviceMonitorWin> first = devmon::monitorWindow();
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        QVERIFY(first->list(0));

        window->deviceMonitorAction()->trigger();
        QVERIFY(first->isVisible());
        QCOMPARE(deviceMonitorWord(), 1);
        QVERIFY(window->deviceMonitorTimer()->isActive());

        // Its own Exit (Alt+F4) behaves like the shell's toggle.
        first->action(DeviceMonitorWin::ExitAct)->trigger();
        QVERIFY(!first->isVisible());
        QVERIFY(!window->deviceMonitorShown());
        QCOMPARE(deviceMonitorWord(), 0);
        QVERIFY(!window->deviceMonitorTimer()->isActive());
        QCOMPARE(window->deviceMonitorAction()->text(), QString("Start of &Device Monitor"));

        // Disconnected, closed and shown again: monitoring is on and the actions say so.
        window->deviceMonitorAction()->trigger();
        first->action(DeviceMonitorWin::DisconnectAct)->trigger();
        QCOMPARE(deviceMonitorWord(), 0);
        window->deviceMonitorAction()->trigger();
        window->deviceMonitorAction()->trigger();
        QVERIFY(first->isVisible());
        QCOMPARE(deviceMonitorWord(), 1);
        QVERIFY(!first->action(DeviceMonitorWin::ConnectAct)->isEnabled());
        QVERIFY(first->action(DeviceMonitorWin::DisconnectAct)->isEnabled());

        // The next project gets a window of its own; the old one is gone.
        QVERIFY(shell.open(shell.writePackage("second.emu0")));
        QVERIFY(first.isNull());
        QVERIFY(devmon::monitorWindow());
    }

    // A package refused over a loaded project takes the project's device monitor with it, shown
    // or not: no window lists the devices of a project that is gone.
    void refusedPackageTakesTheMonitorWithIt() {
        ShellFixture shell;
        MainWindow *window = shell.window();
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        window->deviceMonitorAction()->trigger();
        QPointer<DeviceMonitorWin> first = devmon::monitorWindow();
        QVERIFY(first && first->isVisible());
        QVERIFY(shell.cwd.write("text.emu0", "not a package\n"));
        QVERIFY(shell.open(shell.cwd.file("text.emu0")));
        QVERIFY(first.isNull());
        QVERIFY(!window->deviceMonitorShown());
        QVERIFY(!window->deviceMonitorAction()->isEnabled());
        QVERIFY(!window->deviceMonitorTimer()->isActive());
        QCOMPARE(deviceMonitorWord(), 0);
        QVERIFY(shell.open(shell.writePackage("second.emu0")));
        window->deviceMonitorAction()->trigger();
        QVERIFY(devmon::monitorWindow() && devmon::monitorWindow()->isVisible());
        QCOMPARE(deviceMonitorWord(), 1);
    }
};

QTEST_MAIN(DeviceMonitorWindowTest)
#include "test_devicemonitorwindow.moc"
