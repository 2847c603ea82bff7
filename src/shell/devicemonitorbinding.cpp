/*
 * Installs the device monitor's hooks into the project road, each only where no hook is set yet.
 * It also installs a shell link the monitor uses to ask whether it is shown and to start it. The
 * lambdas hold the main window through a QPointer, so once that window is gone the link answers
 * false, start does nothing and creation sets a null timer. Each create call deletes the old
 * monitor window before making a new one.
 */
#include "shell/devicemonitorbinding.h"

#include "devmon/devicemonitorwin.h"
#include "devmon/devmonstate.h"
#include "shell/mainwindow.h"
#include "shell/projectroad.h"

#include <QPointer>
#include <QTimer>

namespace {

// Deletes the monitor window if there is one, and clears the shared pointer so later hooks find
// none.
void deleteMonitor() {
    delete devmon::monitorWindow().data();
    devmon::monitorWindow() = nullptr;
}

} // namespace

void bindDeviceMonitor(MainWindow *window) {
    QPointer<MainWindow> main(window);
    devmon::shellLink() = {[main] { return main && main->deviceMonitorShown(); },
                           [main] {
                               if (main) main->startDeviceMonitor();
                           }};
    ProjectRoadHooks &hooks = projectRoadHooks();
    if (!hooks.createDeviceMonitor)
        hooks.createDeviceMonitor = [main] {
            deleteMonitor();
            devmon::refreshTimer() = main ? main->deviceMonitorTimer() : nullptr;
            new DeviceMonitorWin(nullptr, Qt::Window); // registers itself as the one window
        };
    if (!hooks.deleteDeviceMonitor) hooks.deleteDeviceMonitor = deleteMonitor;
    if (!hooks.showDeviceMonitor)
        hooks.showDeviceMonitor = [] {
            if (DeviceMonitorWin *monitor = devmon::monitorWindow().data()) {
                monitor->syncConnectActions(true); // the toggle turns monitoring on with the show
                monitor->show();
            }
        };
    if (!hooks.closeDeviceMonitor)
        hooks.closeDeviceMonitor = [] {
            if (DeviceMonitorWin *monitor = devmon::monitorWindow().data()) monitor->close();
        };
    // The window has no parent: it goes with the main window at the latest.
    QObject::connect(window, &QObject::destroyed, [] { deleteMonitor(); });
}
