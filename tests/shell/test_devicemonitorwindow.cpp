// The device monitor window on the shell's project road: made after each project load, shown
// and closed by the shell's toggle, and closing it by itself goes through that toggle; the next
// project's lists work after the last one went to the system menu.
#include "core/segments.h"
#include "devmon/devicelistwindow.h"
#include "devmon/devicemonitorwin.h"
#include "devmon/devmonstate.h"
#include "macro/simplemacro.h"
#include "parts/operating/hmi_button.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/buttonrecord.h"
#include "support/shellfixture.h"

#include <QAction>
#include <QComboBox>
#include <QStackedWidget>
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

    // A button's or a simple macro's way to the system menu on one project: the next project's
    // base list switches the panel's page with monitoring on.
    void listsWorkAfterAProjectLoadFromTheMenu_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("go-to-menu button") << true;
        QTest::newRow("simple macro") << false;
    }
    void listsWorkAfterAProjectLoadFromTheMenu() {
        QFETCH(bool, byButton);
        ShellFixture shell;
        MainWindow *window = shell.window();
        buttonrec::Button toMenu;
        toMenu.x = 600;
        toMenu.y = 400;
        toMenu.device = partdev::hm(0, 0); // write mode 0
        toMenu.group = 0;
        toMenu.subcode = 3;
        PackageSpec spec;
        spec.extra["image1.pag"] = screenfile::ScreenFileWriter().size(800, 480).add(toMenu.record()).bytes();
        QVERIFY(shell.open(shell.writePackage("first.emu0", spec)));
        QTRY_VERIFY(pageTimerId != 0); // the auto-run's Run
        if (byButton) {
            auto *button = currentPage->findChild<HMI_Button *>();
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
        } else {
            SimpleMacroTable::returnToSystemMenu();
        }
        QCOMPARE(TopStack->currentIndex(), 0);

        QVERIFY(shell.open(shell.writePackage("second.emu0")));
        QTRY_VERIFY(pageTimerId != 0);
        QCOMPARE(TopStack->currentIndex(), 1);
        QCOMPARE(floatingBannerHideMark, uint8_t(0));
        window->deviceMonitorAction()->trigger();
        QCOMPARE(deviceMonitorWord(), 1);
        auto *base = qobject_cast<DeviceListWindow *>(devmon::monitorWindow()->list(0));
        QVERIFY(base);
        base->selector()->setCurrentIndex(1);
        base->baseWinSelect(1);
        QCOMPARE(base->storedSelection(), 1);
        QCOMPARE(currentPageNumber, uint16_t(2));
        QCOMPARE(TopStack->currentIndex(), 1);
        window->deviceMonitorAction()->trigger();
    }
};

QTEST_MAIN(DeviceMonitorWindowTest)
#include "test_devicemonitorwindow.moc"
