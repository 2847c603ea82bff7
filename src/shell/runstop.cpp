// The switch between a running and a stopped simulation: Start, Stop, the lamp and actions
// that show the state, the top stack's page changes and the 20 ms poll of the port results.
#include "core/globals.h"
#include "core/notify.h"
#include "core/plclink.h"
#include "core/plcreadthread.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "platform/serialline.h"
#include "platform/serialmap.h"
#include "screen/hmi_messagebox.h"
#include "screen/panelscreen.h"
#include "shell/mainwindow.h"
#include "shell/panelmodels.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>

namespace {
bool systemMenuShown() {
    return !TopStack || TopStack->currentIndex() == 0;
}

// The PC port of the first serial channel with a PLC, or nothing when none has one.
std::optional<QString> firstUsedPcPort() {
    const ProjectInfo info = currentProjectInfo();
    const char *types[3] = {info.com1PlcType, info.com2PlcType, info.com3PlcType};
    for (int channel = 0; channel < 3; ++channel)
        if (QByteArray(types[channel], 32).split('\0').first() != "NONE") return pcPortNames[channel];
    return std::nullopt;
}

// Opens the port once to see that no other program holds it, and lets it go again.
bool portFree(const QString &pcPort) {
    platform::SerialLine line;
    const bool opened = line.open(platform::serialDevicePath(pcPort), platform::LineSettings{});
    line.close();
    return opened;
}
} // namespace

void MainWindow::startExecuteUserPg() {
    if (systemMenuShown() || runState() == RunRunning) {
        showRunActions();
        return;
    }
    if (simulationMode.load() <= SimOfflineStopped) {
        setRunState(RunRunning);
        monitorStateRunning();
        return;
    }
    if (const auto pcPort = firstUsedPcPort(); pcPort && !portFree(*pcPort)) {
        showRunActions();
        notify::warning(tr("Warnning"), tr("COM Port is be used!!"));
        return;
    }
    driverSemaphore().acquire();
    if (PlcLink *link = m_plcReadThread->plcLink()) link->openPorts();
    driverSemaphore().release();
    monitorStateRunning();
}

void MainWindow::stopExecuteUserPg() {
    driverSemaphore().acquire();
    if (runState() == RunRunning) {
        if (simulationMode.load() > SimOfflineStopped)
            if (PlcLink *link = m_plcReadThread->plcLink()) link->setPortsOpen(false);
        monitorStateStopping();
    }
    driverSemaphore().release();
}

void MainWindow::showRunActions() {
    // A triggered checkable action has already toggled itself.
    const bool running = runState() == RunRunning;
    m_startAct->setChecked(running);
    m_stopAct->setChecked(!running);
}

void MainWindow::monitorStateRunning() {
    if (runState() != RunRunning) return;
    if (systemMenuShown()) {
        // A simulation never runs behind the system menu.
        stopExecuteUserPg();
        return;
    }
    if (!panelmodels::isZrModel(panelModelName)) m_runLamp->show();
    m_startAct->setChecked(true);
    m_startAct->setEnabled(false);
    m_stopAct->setChecked(false);
    m_stopAct->setEnabled(true);
    if (simulationMode.load() == SimOnlineStopped) simulationMode.store(SimOnline);
    if (simulationMode.load() == SimOfflineStopped) simulationMode.store(SimOffline);
}

void MainWindow::monitorStateStopping() {
    setRunState(RunStopped);
    m_runLamp->hide();
    m_startAct->setChecked(false);
    m_startAct->setEnabled(true);
    m_stopAct->setChecked(true);
    m_stopAct->setEnabled(false);
    if (simulationMode.load() == SimOnline) simulationMode.store(SimOnlineStopped);
    if (simulationMode.load() == SimOffline) simulationMode.store(SimOfflineStopped);
}

void MainWindow::interfaceFunction(int funId) {
    // Only a switch between the system stack and a user page starts or stops the simulation.
    if (funId >= 5 || !TopStack || TopStack->count() <= 1) return;
    if (TopStack->currentIndex() == 0)
        stopExecuteUserPg();
    else if (runState() == RunStopped)
        startExecuteUserPg();
}

void MainWindow::timerEvent(QTimerEvent *event) {
    Q_UNUSED(event);
    if (simulationMode.load() <= SimOfflineStopped) return;
    const int32_t state = runState();
    if (state == RunPortOpenFailed && m_startupMessageDone) {
        monitorStateStopping();
        if (panelMessageBox) {
            panelMessageBox->hide();
            panelMessageBox->setText(tr("COM Port Create Fails !! "), true);
            panelMessageBox->show();
        }
    } else if (state == RunPortClosed) {
        setRunState(RunStopped);
    } else if (state == RunPortNoPlcType || state == RunPortOpened) {
        setRunState(RunRunning);
        monitorStateRunning();
    }
}
