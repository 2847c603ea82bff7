// The shell's project road: choosing a package, the unpacking thread's end, the checks of the
// unpacked project, the load in its fixed order and the reset of the previous project.
#include "alarms/advancealarmmanager.h"
#include "alarms/alarmhistorymanager.h"
#include "alarms/hmi_advancealarmpopup.h"
#include "alarms/hmi_floating.h"
#include "charts/chartbuilders.h"
#include "core/commentstore.h"
#include "core/coretables.h"
#include "core/driverbinding.h"
#include "core/globals.h"
#include "core/multilink.h"
#include "core/notify.h"
#include "core/pagetables.h"
#include "core/params.h"
#include "core/parseeditorthread.h"
#include "core/plcaccess.h"
#include "core/plcreadthread.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "core/sramfile.h"
#include "logging/loggingengine.h"
#include "macro/macrosystem.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_errormsg.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/projectload.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "screen/standbytimer.h"
#include "shell/functionkeytable.h"
#include "shell/mainwindow.h"
#include "shell/optiondialog.h"
#include "shell/projectroad.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStackedWidget>
#include <QTimer>

namespace {
// Where the folder of the last package opened is remembered (one line).
const QString kPathFile = QStringLiteral("sys_language/path.mgr");
constexpr int kStartupMessageMs = 1500;
// Said when a package cannot be unpacked, and when its project cannot be loaded.
const char *const kOpenFailedText = QT_TR_NOOP("ZV Vevozeroz2.6 try to open the project, but failed.");

// A message that ends the road carries its close button: nothing else would take it away.
void showPanelMessage(const QString &text, bool closable = false) {
    if (!panelMessageBox) return;
    panelMessageBox->hide();
    panelMessageBox->setText(text, closable);
    panelMessageBox->show();
}

QString packageFolder(const QString &path) {
    QStringList pieces = path.split(QLatin1Char('/'));
    if (pieces.size() < 2) return path;
    pieces.removeLast();
    return pieces.join(QLatin1Char('/'));
}

void zeroSegment(SegmentId id) {
    if (uint8_t *data = segmentData(id))
        for (std::size_t i = 0; i < segmentSpec(id).size; ++i)
            storeField<uint8_t>(data, i, 0);
}

// A keypad window edits a part of a page: it goes before the page does.
void closeOpenKeypad() {
    if (!isKeypadOpen()) return;
    keypadEditing = 0;
    closeKeypadWindow(QString());
}

// Pages are deleted after the event under way: a part of one may be what asked for the open.
void discardPage(HMI_UserPage *page) {
    if (!page) return;
    if (TopStack) TopStack->removeWidget(page);
    page->close();
    page->setParent(nullptr);
    page->deleteLater();
}

void discardPopups() {
    for (std::size_t slot = 0; slot < popupSlotWindow.size(); ++slot) {
        if (HMI_OverlayWindow *window = popupSlotWindow[slot]) {
            window->close();
            window->deleteLater();
        }
        popupSlotWindow[slot] = nullptr;
        popupSlotNumber[slot] = 0;
    }
}
} // namespace

void MainWindow::openZvProgram() {
    closeOpenKeypad();
    projectOpening = 1;
    QString startFolder;
    QFile remembered(kPathFile);
    if (remembered.open(QIODevice::ReadOnly)) {
        startFolder = QString::fromUtf8(remembered.readLine(4096)).trimmed();
        remembered.close();
    }
    const QString path = QFileDialog::getOpenFileName(this, tr("Open File"), startFolder,
                                                      tr("Project (*.emu0);;All File (*.*)"));
    if (path.isEmpty()) {
        projectOpening = 0;
        return;
    }
    openPackage(path);
}

void MainWindow::openPackage(const QString &path) {
    projectOpening = 1;
    QFile remembered(kPathFile);
    if (remembered.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        remembered.write(packageFolder(path).toUtf8());
        remembered.close();
    }
    if (!path.split(QLatin1Char('/')).last().endsWith(QLatin1String(".emu0"), Qt::CaseSensitive)) {
        notify::warning(tr("Warnning"), tr("Project Name is Error!"));
        projectOpening = 0;
        return;
    }
    // A package arriving while the previous one still unpacks waits for the thread: one thread
    // object serves every open.
    if (unpackingThread().isRunning()) unpackingThread().wait();
    showPanelMessage(tr("Project is transfering..."));
    stopExecuteUserPg();
    projectOpening = 0;
    unpackingThread().setPackagePath(path);
    if (projectLoaded()) {
        stopLoadedProject();
        readSystemParameter();
    }
    unpackingThread().start(QThread::InheritPriority);
}

void MainWindow::stopLoadedProject() {
    m_flagByte = kReloadMark;
    m_deviceMonitorAct->setEnabled(false);
    m_startAct->setEnabled(false);
    m_stopAct->setEnabled(false);
    m_projectLoaded = 0;
    if (optionDialog) optionDialog->followProject(true);
    setRunState(RunNoProject);
    setDeviceMonitorWord(0);
    sram::close();
    if (simulationMode.load() > SimOfflineStopped && m_plcReadThread->isRunning()) {
        stopPollingThread();
        plcAccess.unloadDrivers();
    }
}

void MainWindow::releaseProject() {
    closeOpenKeypad();
    if (projectLoaded()) stopLoadedProject();
    // Pages of a load that ended part way count as much as a loaded project's.
    if ((m_flagByte & kReloadMark) || currentPage || !screenLoader.pageCache.empty()) resetParameter();
    showNoProject();
}

void MainWindow::showNoProject() {
    setRunState(RunNoProject);
    m_runLamp->hide();
    m_startAct->setChecked(false);
    m_startAct->setEnabled(false);
    m_stopAct->setChecked(true);
    m_stopAct->setEnabled(false);
    m_deviceMonitorAct->setEnabled(false);
    if (TopStack) TopStack->setCurrentIndex(0);
    hidePanelScreen();
}

void MainWindow::refusePackage(const QString &panelText) {
    // The unpacking thread has already replaced the old project's folder: its pages would lead
    // to blank screens, so the old project goes with the refusal.
    releaseProject();
    if (panelText.isEmpty()) {
        if (panelMessageBox) panelMessageBox->hide();
    } else {
        showPanelMessage(panelText, true);
    }
}

void MainWindow::stopPollingThread() {
    driverSemaphore().acquire();
    m_plcReadThread->stop();
    driverSemaphore().release();
}

void MainWindow::transferProjectEnd() {
    if (unpackSucceeded == 0) {
        refusePackage(tr(kOpenFailedText));
        return;
    }
    const QDir folder(ScreenLoader::projectFilePath(QString()));
    const QStringList found = folder.entryList({QStringLiteral("di200.ifo*")}, QDir::Files, QDir::Name);
    if (found.isEmpty() || found.last().size() <= 9) {
        refusePackage(QString());
        notify::warning(QStringLiteral("Application"), QStringLiteral("Cannot read page file"));
        return;
    }
    // An existing bare "di200.ifo" stays and is the one read.
    QFile::rename(folder.filePath(found.last()), folder.filePath(QStringLiteral("di200.ifo")));

    QFile info(ScreenLoader::projectFilePath("/di200.ifo"));
    if (!info.open(QIODevice::ReadOnly | QIODevice::Text)) {
        refusePackage(QString());
        notify::warning(QStringLiteral("Application"), QStringLiteral("The ZVEditor's version is old."));
        return;
    }
    QByteArray model = info.read(16);
    info.close();
    if (const qsizetype nul = model.indexOf('\0'); nul >= 0) model.truncate(nul);
    if (!projectModelMatches(QString::fromLatin1(model))) {
        refusePackage(tr("ZV type(Resolution) of the project is different from the one specified in the "
                         "'ZV Vevozeroz2.6'."));
        m_openAct->setEnabled(true);
        return;
    }

    show();
    QString refusal;
    if (packageText.contains(QLatin1String("ZV"), Qt::CaseInsensitive))
        refusal = tr("Wrong os version:") + packageText;
    if (packageText.size() >= 12 && packageText.at(11) == QLatin1Char('-'))
        refusal = tr("Current os version is not supported:");
    if (!refusal.isEmpty()) {
        refusePackage(refusal);
        return;
    }
    loadUserPage();
}

void MainWindow::loadUserPage() {
    if (m_flagByte & kReloadMark) resetParameter();
    commentStore.setAlarmHistoryLoader(&alarmservices::loadAlarmHistory);
    prepareProjectFolder();
    if (!loadProject()) {
        // A load that ends part way is a failed open: the panel says so, as for a package that
        // cannot be unpacked, and shows no page, instead of a start-up that leads nowhere.
        sram::close();
        refusePackage(tr(kOpenFailedText));
        return;
    }
    {
        ProjectStandBy standBy{projectStandByTimer, projectWakeSleepTimer};
        createProjectStandBy(standBy);
        projectStandByTimer = standBy.standBy;
        projectWakeSleepTimer = standBy.wakeSleep;
        ProjectRoadHooks &hooks = projectRoadHooks();
        if (hooks.createMacroEngine) hooks.createMacroEngine();
        loadAsciiCommands();
        loadAdvanceAlarms();
        advanceAlarmManager.loadFromCoreTables();
        advancealarmpopup::createFromCoreTables();
        loadSystemAlarm();
        floatingbanner::createFromCoreTables();
        createRecipeObjects();
        if (hooks.loadFunctionKeys) hooks.loadFunctionKeys();
        loadTimeActions();
        loadSoundSetup();
        loggingEngine.load();
        charts::installPartBuilders();
        securityStore.load();
        m_projectLoaded = 1;
        m_deviceMonitorAct->setEnabled(true);
        setDeviceMonitorText();
        if (hooks.createDeviceMonitor) hooks.createDeviceMonitor();

        const bool online = simulationMode.load() > SimOfflineStopped;
        if (online && !m_plcReadThread->isRunning()) {
            driverPortTestFlag = 1;
            plcAccess.loadDrivers();
            if (QByteArray(currentProjectInfo().ethernetPlcType, 32).split('\0').first() != "NONE") {
                notify::warning(tr("Warnning"), tr("ZR Simulator is not support Ethernet Device ."));
                return;
            }
            if (driverPortTestFlag == 0) {
                notify::warning(
                    tr("Warnning"),
                    tr("COM Port Create Fails !!Please close ZR Vevozeroz2.6 and open it again ."));
                return;
            }
            if (driverLibrariesLoadedFlag == 0) {
                notify::warning(tr("Warnning"), tr("Failing in loading the DLL file,please close ZV "
                                                   "Vevozeroz2.6 and open it again ."));
                return;
            }
            m_plcReadThread->start(QThread::InheritPriority);
        } else if (!online) {
            setRunState(RunStopped);
        }
        if (SystemStack) SystemStack->setCurrentIndex(0);
        if (TopStack && currentPage && currentPage->securityLevel() <= securityStore.currentLevel())
            TopStack->setCurrentIndex(1);
        if (baseWindow) {
            baseWindow->show();
            baseWindow->raise();
        }
        QTimer::singleShot(int(systemValues.autoRunSeconds) * 1000, this, &MainWindow::showUserPage);
    }
    showPanelMessage(tr("OS is initial..."));
    QTimer::singleShot(kStartupMessageMs, this, &MainWindow::messageBoxManage);
}

void MainWindow::showUserPage() {
    QTimer::singleShot(1, this, [] {
        if (projectRoadHooks().menuAutorun)
            projectRoadHooks().menuAutorun();
        else
            defaultMenuAutorun();
    });
    m_snapShotAct->setEnabled(true);
    m_openAct->setEnabled(true);
}

void MainWindow::messageBoxManage() {
    if (panelMessageBox) panelMessageBox->hide();
    m_startupMessageDone = 1;
}

void MainWindow::resetParameter() {
    ScreenLoader::stopPageTimer();
    // A background macro ends at its next jump before its pages and images go.
    macrosystem::releaseProject();
    HMI_UserPage *shown = currentPage;
    currentPage = nullptr;
    discardPage(shown);
    // The loader keeps every page it made; they go with their project.
    for (HMI_UserPage *page : screenLoader.pageCache)
        if (page != shown) discardPage(page);
    discardPopups();
    delete projectStandByTimer.data();
    delete projectWakeSleepTimer.data();
    // The device monitor lists the old project's devices: it goes with the project, shown or not.
    m_deviceMonitorTimer->stop();
    if (projectRoadHooks().deleteDeviceMonitor) projectRoadHooks().deleteDeviceMonitor();
    if (projectRoadHooks().releaseProjectObjects) projectRoadHooks().releaseProjectObjects();
    deleteFunctionKeys();
    multilink::releaseProjectServer();

    loggingEngine.clear();
    alarmservices::clearAlarmHistory();
    advanceAlarmManager.clear();
    resetPageTables();
    detachSegment(SegmentId::WinTable);
    resetProjectInfo();
    detachSegment(SegmentId::ControlSignal);
    zeroSegment(SegmentId::PlcWrite);
    zeroSegment(SegmentId::InternalImage);
    // The poll table and the PLC link live in the polling thread object: a fresh one has none.
    m_plcReadThread = std::make_unique<PlcReadThread>();

    currentPageNumber = 0;
    returnPageNumber = 0;
    resetCoreTables();
    repaintAllParts = 0;
    // A return to the menu that the old project's banner never saw must not hide the next one's.
    floatingBannerHideMark = 0;
    systemValues.wakeupEnable = 0;
    sram::close();
    setDeviceMonitorWord(0);
    m_deviceMonitorShown = 0;
    securityStore.setCurrentLevel(0);
    portOpenFlag.store(0);
    driverPortTestFlag = 0;
    driverLibrariesLoadedFlag = 0;
    if (panelMessageBox) panelMessageBox->hide();
    if (errorLine) errorLine->hide();

    securityStore.clear();
    screenLoader.reset();
    commentStore.reset();
    plcAccess.detachImages();
    m_flagByte = 0;
    m_startupMessageDone = 0;
}
