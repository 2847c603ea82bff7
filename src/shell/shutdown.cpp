// The close of the main window: everything that runs in the background stops and the
// per-instance project folder goes, so no later instance finds leftovers.
#include "core/globals.h"
#include "core/parseeditorthread.h"
#include "core/plcaccess.h"
#include "core/plcreadthread.h"
#include "core/sramfile.h"
#include "macro/macrosystem.h"
#include "shell/mainwindow.h"
#include "shell/projectroad.h"
#include "shell/startup.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {
// The instance folder, removed only when it really lies inside the working folder's "project/":
// a link in its place goes as a link, and nothing outside is ever reached through one.
void removeInstanceFolder() {
    const QString root = QDir::currentPath() + QStringLiteral("/project");
    const QFileInfo folder(root + QLatin1Char('/') + QString::number(processId));
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
    if (resolvedRoot.isEmpty() || (!folder.exists() && !folder.isSymLink())) return;
    if (QFileInfo(folder.absolutePath()).canonicalFilePath() != resolvedRoot) return;
    removeTree(folder);
}
} // namespace

void MainWindow::closeEvent(QCloseEvent *event) {
    // The unpacking thread writes into the folder removed below: it ends first.
    if (unpackingThread().isRunning()) unpackingThread().wait();
    // A package that finished unpacking meanwhile is not loaded into the folder that goes now.
    disconnect(&unpackingThread(), nullptr, this, nullptr);
    // Before the driver semaphore is taken: a background macro's device write may be waiting for it.
    macrosystem::releaseProject();
    driverSemaphore().acquire();
    if (m_plcReadThread->isRunning()) {
        m_plcReadThread->stop();
        monitorStateStopping();
        plcAccess.unloadDrivers();
    }
    if (projectRoadHooks().deleteDeviceMonitor) projectRoadHooks().deleteDeviceMonitor();
    // The viewer program ends with the simulator; its exit code is not used.
    m_viewerProcess->close();
    sram::close();
    removeInstanceFolder();
    driverSemaphore().release();
    event->accept();
}
