#include "shell/mainwindow.h"

#include "alarms/hmi_floating.h"
#include "core/globals.h"
#include "core/multilink.h"
#include "core/params.h"
#include "core/parseeditorthread.h"
#include "core/plcreadthread.h"
#include "core/screengeometry.h"
#include "core/segments.h"
#include "ladder/monitorthread.h"
#include "macro/macrosystem.h"
#include "parts/operating/touchfunctions.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_errormsg.h"
#include "screen/mainarea.h"
#include "screen/panelscreen.h"
#include "screen/projectload.h"
#include "screen/screencontrol.h"
#include "shell/bezelartwork.h"
#include "shell/devicemonitorbinding.h"
#include "shell/functionkeytable.h"
#include "shell/optiondialog.h"
#include "shell/panelmodels.h"
#include "shell/projectroad.h"
#include "shell/shellsettings.h"
#include "shell/systemmenu.h"
#include "sysmenu/languagepage.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMovie>
#include <QProcess>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>

QPointer<MainWindow> mainWindow;

namespace {
constexpr uint8_t kTipShownBit = 0x01;
// Key codes the function-key table takes for a bezel key's press and release.
constexpr int kFunctionKeyPressBase = 144;
constexpr int kFunctionKeyReleaseBase = 16;

QSize currentScreenSize() {
    return {screenWidthInt, screenHeightInt};
}
} // namespace

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {
    setObjectName(QStringLiteral("MainWindow"));
    // Buttons reach pages, pop-up windows and the system menu through these.
    touchfunctions::bind();
    createActions();
    setWindowIcon(QIcon(QStringLiteral(":/icon/ZV.ico")));

    mainCentralWidget = new QWidget(this);
    mainCentralWidget->setObjectName(QStringLiteral("centralWidget"));
    // Plain moves over the bezel reach the window for the hot-spot tips.
    mainCentralWidget->setMouseTracking(true);
    setMouseTracking(true);

    menuBar()->hide();
    statusBar()->hide();

    reSelectMainWinFrame();
    // Screen and window requests of the running panel go through screen control.
    bindScreenControl();
    // Pop-up windows and keypads of the panel open in this window's MDI area.
    mainarea::setLookup([] { return mainWindow ? mainWindow->mdiArea() : nullptr; });
    // Bezel function keys go to the loaded project's function-key table.
    m_functionKeyReceiver = [](int code) {
        if (functionKeyTable) functionKeyTable->handleKey(code);
    };
    if (!projectRoadHooks().loadFunctionKeys) projectRoadHooks().loadFunctionKeys = loadFunctionKeys;
    if (!projectRoadHooks().createMacroEngine)
        projectRoadHooks().createMacroEngine = macrosystem::createForProject;
    bindDeviceMonitor(this);
    // The load of station 1 serves the other stations through the multi-station link.
    if (!multiStationServerHook) multiStationServerHook = multilink::createProjectServer;
    // The ladder tools' monitoring ends, and its thread is joined, before a reset goes near a port.
    if (!projectRoadHooks().releaseProjectObjects)
        projectRoadHooks().releaseProjectObjects = stopLadderMonitoringForReset;

    connect(statusBar(), &QStatusBar::messageChanged, this, &MainWindow::messageShow);
    // The system menu's language switch serves the language menu too: a parentless, never shown
    // language page that goes with the window.
    auto *languagePage = new LanguagePage();
    connect(this, &MainWindow::changeSystemLanguage, languagePage, &LanguagePage::LanguageSwitch);
    connect(this, &QObject::destroyed, languagePage, [languagePage] { delete languagePage; });
    switchTextShow();
    setWindowTitle(tr("ZV Vevozeroz2.6"));

    m_plcReadThread = std::make_unique<PlcReadThread>();
    connect(&unpackingThread(), &QThread::finished, this, &MainWindow::transferProjectEnd);
    // The port-result poll of the on-line simulation.
    startTimer(20);
}

MainWindow::~MainWindow() {
    multilink::releaseProjectServer();
    macrosystem::releaseProject();
    deleteFunctionKeys();
    if (m_plcReadThread) m_plcReadThread->stop();
    destroyPanelScreen();
    mainCentralWidget = nullptr;
}

MainWindow *MainWindow::showNewMainWindow() {
    auto *window = new MainWindow();
    mainWindow = window;
    window->show();
    QTimer::singleShot(0, window, &MainWindow::pageSetupManage);
    return window;
}

void MainWindow::createActions() {
    auto action = [this](const char *icon) {
        return icon ? new QAction(QIcon(QString::fromLatin1(icon)), QString(), this) : new QAction(this);
    };
    m_openAct = action(":/images/open.png");
    m_openAct->setShortcut(QKeySequence::Open);
    connect(m_openAct, &QAction::triggered, this, &MainWindow::openZvProgram);
    m_snapShotAct = action(nullptr);
    m_snapShotAct->setEnabled(false);
    connect(m_snapShotAct, &QAction::triggered, this, &MainWindow::snapShotManage);
    // Page Setup stays connected to nothing.
    m_pageSetupAct = action(nullptr);
    m_printPreviewAct = action(nullptr);
    connect(m_printPreviewAct, &QAction::triggered, this, &MainWindow::printPreviewManage);
    m_printAct = action(nullptr);
    m_printAct->setShortcut(QKeySequence::Print);
    connect(m_printAct, &QAction::triggered, this, &MainWindow::printManage);
    m_exitAct = action(nullptr);
    m_exitAct->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(m_exitAct, &QAction::triggered, this, &QWidget::close);
    m_minimizeAct = action(nullptr);
    connect(m_minimizeAct, &QAction::triggered, this, &QWidget::showMinimized);
    m_startAct = action(":/images/start.ico");
    m_startAct->setShortcut(QKeySequence(Qt::Key_F3));
    m_startAct->setCheckable(true);
    m_startAct->setChecked(false);
    m_startAct->setEnabled(false);
    connect(m_startAct, &QAction::triggered, this, &MainWindow::startExecuteUserPg);
    m_stopAct = action(":/images/stop.ico");
    m_stopAct->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F3));
    m_stopAct->setCheckable(true);
    m_stopAct->setChecked(true);
    m_stopAct->setEnabled(false);
    connect(m_stopAct, &QAction::triggered, this, &MainWindow::stopExecuteUserPg);
    m_optionAct = action(":/images/option.png");
    connect(m_optionAct, &QAction::triggered, this, &MainWindow::optionWinShow);
    m_deviceMonitorAct = action(":/images/deviceList.png");
    m_deviceMonitorAct->setEnabled(false);
    connect(m_deviceMonitorAct, &QAction::triggered, this, &MainWindow::startDeviceMonitor);
    m_viewerAct = action(nullptr);
    connect(m_viewerAct, &QAction::triggered, this, &MainWindow::startUpViewer);

    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    auto language = [this](void (MainWindow::*slot)()) {
        QAction *act = new QAction(this);
        act->setCheckable(true);
        m_languageGroup->addAction(act);
        connect(act, &QAction::triggered, this, slot);
        return act;
    };
    m_chSmpAct = language(&MainWindow::selectSysLanChSmp);
    m_chTrdAct = language(&MainWindow::selectSysLanChTrd);
    m_englishAct = language(&MainWindow::selectSysLanEng);
    m_japaneseAct = language(&MainWindow::selectSysLanJap);

    // Help Index stays disabled and connected to nothing.
    m_helpIndexAct = action(nullptr);
    m_helpIndexAct->setEnabled(false);
    m_aboutAct = action(nullptr);
    connect(m_aboutAct, &QAction::triggered, this, &MainWindow::about);
    m_webAct = action(nullptr);
    connect(m_webAct, &QAction::triggered, this, &MainWindow::linkCompanyWeb);

    // Shortcuts work while the menus stay hidden only when the window holds the actions.
    addActions({m_openAct, m_printAct, m_exitAct, m_startAct, m_stopAct});

    m_deviceMonitorTimer = new QTimer(this);
    m_deviceMonitorTimer->setInterval(50);
    m_viewerProcess = new QProcess(this);

    m_aboutBox = new QMessageBox(this);
    m_aboutBox->setIcon(QMessageBox::NoIcon);
    m_aboutBox->addButton(QMessageBox::Ok);
    m_aboutBox->setIconPixmap(QPixmap(QStringLiteral(":/icon/ZV.ico")));
    m_aboutBox->setWindowModality(Qt::WindowModal);
    m_aboutBox->setWindowFlags(Qt::Drawer);

    createMenus();
}

void MainWindow::createMenus() {
    m_projectMenu = menuBar()->addMenu(QString());
    m_projectMenu->addAction(m_openAct);
    m_projectMenu->addSeparator();
    m_projectMenu->addAction(m_snapShotAct);
    m_projectMenu->addSeparator();
    m_projectMenu->addActions({m_pageSetupAct, m_printPreviewAct, m_printAct});
    m_projectMenu->addSeparator();
    m_projectMenu->addAction(m_exitAct);

    m_simulatorMenu = menuBar()->addMenu(QString());
    m_simulatorMenu->addActions({m_startAct, m_stopAct});
    m_simulatorMenu->addSeparator();
    m_simulatorMenu->addAction(m_optionAct);

    m_toolMenu = menuBar()->addMenu(QString());
    m_toolMenu->addAction(m_deviceMonitorAct);
    m_toolMenu->addSeparator();
    m_toolMenu->addAction(m_minimizeAct);
    m_toolMenu->addSeparator();
    m_toolMenu->addAction(m_viewerAct);
    m_toolMenu->addSeparator();
    m_languageMenu = m_toolMenu->addMenu(QString());
    m_languageMenu->addActions({m_chTrdAct, m_chSmpAct, m_englishAct, m_japaneseAct});

    m_helpMenu = menuBar()->addMenu(QString());
    m_helpMenu->addAction(m_helpIndexAct);
    m_helpMenu->addSeparator();
    m_helpMenu->addActions({m_aboutAct, m_webAct});

    m_projectToolBar = addToolBar(QString());
    m_projectToolBar->addAction(m_openAct);
    m_projectToolBar->hide();
    m_simulatorToolBar = addToolBar(QString());
    m_simulatorToolBar->addActions({m_startAct, m_stopAct});
    m_simulatorToolBar->addSeparator();
    m_simulatorToolBar->addAction(m_deviceMonitorAct);
    m_simulatorToolBar->addSeparator();
    m_simulatorToolBar->addAction(m_optionAct);
    m_simulatorToolBar->hide();

    // The context menu is how the user reaches the commands.
    m_contextMenu = new QMenu(this);
    m_contextMenu->addActions({m_openAct, m_optionAct, m_startAct, m_stopAct, m_deviceMonitorAct, m_viewerAct,
                               m_aboutAct, m_minimizeAct});
    m_contextMenu->addMenu(m_languageMenu);
    m_contextMenu->addAction(m_exitAct);
}

QAction *MainWindow::languageAction(int languageIndex) const {
    switch (languageIndex) {
    case 0:
        return m_chTrdAct;
    case 1:
        return m_chSmpAct;
    case 2:
        return m_englishAct;
    case 3:
        return m_japaneseAct;
    default:
        return nullptr;
    }
}

void MainWindow::switchTextShow() {
    setFont(QApplication::font());
    m_projectMenu->setTitle(tr("&Project"));
    m_simulatorMenu->setTitle(tr("&Simulator"));
    m_toolMenu->setTitle(tr("&Tool"));
    m_languageMenu->setTitle(tr("&Language"));
    m_languageMenu->setStatusTip(tr("System Language Setup"));
    m_helpMenu->setTitle(tr("&Help"));
    auto texts = [](QAction *act, const QString &text, const QString &tip) {
        act->setText(text);
        act->setStatusTip(tip);
    };
    texts(m_openAct, tr("&Open..."), tr("Open Project"));
    texts(m_snapShotAct, tr("Snap S&hot..."), tr("Snap shot of screen"));
    texts(m_pageSetupAct, tr("Page Set&up..."), tr("Change the printing options"));
    texts(m_printPreviewAct, tr("Print Pre&view"), tr("Display full pages"));
    texts(m_printAct, tr("&Print..."), tr("Print the active document"));
    texts(m_exitAct, tr("E&xit"), tr("Exit 'ZV Vevozeroz2.6'"));
    texts(m_minimizeAct, tr("Mi&nimize"), tr("Shows the widget minimized"));
    texts(m_startAct, tr("Sta&rt"), tr("Start of simulation"));
    texts(m_stopAct, tr("S&top"), tr("End of simulation"));
    texts(m_optionAct, tr("&Option..."), tr("Option setup"));
    m_deviceMonitorAct->setStatusTip(tr("Start/End of Device Monitor"));
    setDeviceMonitorText();
    setViewerText();
    texts(m_chSmpAct, tr("Chinese Simplified "), tr("Change System Language into Chinese Simplified"));
    texts(m_chTrdAct, tr("Chinese Tranditional"), tr("Change System Language into Chinese Tranditional"));
    texts(m_englishAct, tr("English"), tr("Change System Language into English"));
    texts(m_japaneseAct, tr("Japanese"), tr("Change System Language into Japanese"));
    texts(m_helpIndexAct, tr("&Index"), tr("Index"));
    texts(m_aboutAct, tr("&About ZV Vevozeroz2.6..."),
          tr("Display 'ZV Simulator' information,version number"));
    const QString web = shellsettings::makerWebAddress();
    texts(m_webAct, tr("&Connect to Korvane Web..."), web.isEmpty() ? tr("Open the maker's web site") : web);
    m_projectToolBar->setWindowTitle(tr("Project"));
    m_simulatorToolBar->setWindowTitle(tr("Simulator"));
    statusBar()->showMessage(tr("Ready"));
    m_aboutBox->setWindowTitle(tr("About ZV Vevozeroz2.6"));
    m_aboutBox->setText(tr("ZV Vevozeroz2.6: the simulator of the ZV and ZR series operator panels."));
    if (QAbstractButton *ok = m_aboutBox->button(QMessageBox::Ok)) ok->setText(tr("OK"));
    const int language = atoiText(SystemParameters[LANGUAGE].bytes());
    // At construction the parameter file was just read: only the menu entry is checked. Every
    // re-translation stores the language and saves the file.
    if (m_textsShown) {
        checkCurrentSysLanguage(language);
    } else if (QAction *act = languageAction(language)) {
        act->setChecked(true);
    }
    m_textsShown = 1;
}

void MainWindow::messageShow(const QString &str) {
    if (str.isEmpty()) statusBar()->showMessage(tr("Ready"));
}

void MainWindow::reSelectMainWinFrame() {
    // Screen size and scale; an unknown model keeps the size it had.
    if (const auto size = panelmodels::screenSizeFor(panelModelName)) {
        setScreenSize(size->width, size->height);
        if (size->orientation >= 0) verticalModel = static_cast<uint8_t>(size->orientation);
    } else {
        setScreenSize(screenWidth, screenHeight);
    }
    QFont appFont = QApplication::font();
    appFont.setPixelSize((screenWidthInt / 800) * 14 + 14);
    QApplication::setFont(appFont);

    QPalette pal = palette();
    platform::applyFramelessStyle(this);

    const panelmodels::BezelRow &bezel = panelmodels::bezelFor(panelModelName);
    QPixmap picture = bezelartwork::picture(QString::fromLatin1(bezel.picture));
    if (!picture.isNull())
        picture = picture.scaled(bezel.size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    setGeometry((desktopWidth - bezel.size.width()) / 2 + 2, (desktopHeight - bezel.size.height()) / 2,
                bezel.size.width(), bezel.size.height());
    if (panelmodels::isZrModel(panelModelName))
        clearMask();
    else
        setMask(panelmodels::roundedCornerMask(bezel.size, bezel.rx, bezel.ry));
    screenX = bezel.screenPos.x();
    screenY = bezel.screenPos.y();

    if (!picture.isNull()) pal.setBrush(QPalette::Window, QBrush(picture));
    mainCentralWidget->setPalette(pal);
    mainCentralWidget->setAutoFillBackground(true);
    if (centralWidget() != mainCentralWidget) setCentralWidget(mainCentralWidget);

    if (!m_mdiArea) {
        m_mdiArea = new QMdiArea(mainCentralWidget);
        m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
        m_mdiArea->setFrameShape(QFrame::StyledPanel);
    }
    m_mdiArea->setGeometry(screenX - 1, screenY - 1, screenWidthInt + 2, screenHeightInt + 2);
    // The project's floating banner sits on the panel screen and moves with it.
    floatingbanner::followPanelScreen();

    if (!m_logoMovie) {
        m_logoMovie = new QMovie(mainCentralWidget);
        m_logoMovie->setCacheMode(QMovie::CacheAll);
    }
    m_logoMovie->setFileName(QStringLiteral(":/images/logo.png"));
    if (!m_logoLabel) {
        m_logoLabel = new QLabel(mainCentralWidget, Qt::FramelessWindowHint);
        m_logoLabel->setObjectName(QStringLiteral("logoLabel"));
        m_logoLabel->setAlignment(Qt::AlignCenter);
        m_logoLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_logoLabel->setScaledContents(true);
        m_logoLabel->setMovie(m_logoMovie);
        m_logoLabel->hide();
    }
    m_logoLabel->setGeometry(screenX, screenY, screenWidthInt, screenHeightInt);

    if (!m_runLamp) {
        m_runLamp = new QLabel(this);
        m_runLamp->setObjectName(QStringLiteral("runLamp"));
        m_runLamp->setFrameShape(QFrame::NoFrame);
    }
    const int d = bezel.lampDiameter;
    m_runLamp->resize(d, d);
    m_runLamp->setMask(QRegion(0, 0, d, d, QRegion::Ellipse));
    pal.setColor(QPalette::Window, QColor(255, 165, 0));
    m_runLamp->setPalette(pal);
    m_runLamp->setAutoFillBackground(true);
    m_runLamp->hide();
    m_runLamp->move(bezel.lampPos);
    m_runLamp->raise();
}

void MainWindow::pageSetupManage() {
    // The rebuild deletes the base window with every page in it: a project still loaded (the
    // options dialog refuses a model change then, but nothing else keeps a page alive) is
    // released first, so no pointer is left to a page that is gone.
    releaseProject();
    releasePanelScreenLayers();

    const PanelScreenLayout layout = panelScreenLayout();
    baseWindow = new HMI_BaseWindow(mainCentralWidget);

    numKeyBoard = createNumKeyBoard();
    numKeyBoard->setGeometry(layout.keyboard);
    numKeyBoard->lower();

    SystemStack = new QStackedWidget(baseWindow);
    SystemStack->setObjectName(QStringLiteral("SystemStack"));
    SystemStack->setGeometry(0, 0, screenWidthInt, screenHeightInt);
    menuWindow = createSystemMenu(baseWindow);
    SystemStack->insertWidget(0, menuWindow);
    SystemStack->setCurrentIndex(0);

    TopStack = new QStackedWidget(baseWindow);
    TopStack->setObjectName(QStringLiteral("TopStack"));
    connect(TopStack, &QStackedWidget::currentChanged, this, &MainWindow::interfaceFunction);
    TopStack->setGeometry(0, 0, screenWidthInt, screenHeightInt);
    TopStack->insertWidget(0, SystemStack);

    errorLine = new HMI_ErrorMsg(baseWindow);
    errorLine->hide();

    QMdiSubWindow *sub = m_mdiArea->addSubWindow(baseWindow, Qt::FramelessWindowHint);
    // The sub-window takes the screen's size now: its layout would size it only once shown,
    // and the base window is hidden until a project is loaded.
    sub->setGeometry(0, 0, screenWidthInt, screenHeightInt);

    createPanelMessageBoxes(mainCentralWidget, layout);

    // The project load shows the screen; until then only the bezel shows.
    hidePanelScreen();
}

void MainWindow::hidePanelScreen() {
    if (!baseWindow) return;
    baseWindow->hide();
    // The sub-window shows itself when the base window is shown, but stays when it is hidden.
    // Left on screen it fills itself with the bezel picture it takes from the central widget's
    // palette, drawn from its own corner: a shifted copy of the bezel over the screen.
    if (auto *holder = qobject_cast<QMdiSubWindow *>(baseWindow->parentWidget())) holder->hide();
}

void MainWindow::functionKeyOperate(int keyId) {
    if (keyId < 0 || !m_functionKeyReceiver) return;
    // A click is a press followed at once by a release.
    m_functionKeyReceiver(keyId + kFunctionKeyPressBase);
    m_functionKeyReceiver(keyId + kFunctionKeyReleaseBase);
}

void MainWindow::optionWinShow() {
    if (!optionDialog) return;
    showCentered(this, optionDialog);
    // A loaded project fixes the model, the ports and the simulation type.
    optionDialog->followProject(projectLoaded());
}

void MainWindow::showCentered(QWidget *reference, QWidget *widget) {
    int x = reference->x() + (reference->width() - widget->width()) / 2;
    int y = reference->y() + (reference->height() - widget->height()) / 2;
    x = qMax(x, 0);
    y = qMax(y, 0);
    if (x + widget->width() > desktopWidth - 8) x = desktopWidth - widget->width() - 8;
    if (y + widget->height() > desktopHeight - 64) y = desktopHeight - widget->height() - 64;
    widget->move(x, y);
    widget->show();
    // A window shown again keeps its old place in the stacking order: without a window manager
    // to lift it, a tool window made before the main window would open behind the bezel.
    widget->raise();
    widget->activateWindow();
}

void MainWindow::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const panelmodels::NativeAreas &native = panelmodels::nativeAreasFor(panelModelName);
    // The top band is the window's caption: it drags the window and nothing else.
    if (panelmodels::inArea(panelmodels::dragBand(native, width()), pos)) {
        m_dragger.begin(this, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    const panelmodels::PressAreas &press = panelmodels::pressAreasFor(panelModelName);
    if (projectLoaded()) {
        const int key = panelmodels::functionKeyAt(press, pos);
        if (key >= 0) functionKeyOperate(key);
        // The bezel's run button toggles the simulation.
        if (panelmodels::inArea(panelmodels::runHotSpot(press), pos)) {
            if (runState() == RunRunning)
                stopExecuteUserPg();
            else if (runState() == RunStopped)
                startExecuteUserPg();
        }
    }
    if (panelmodels::inArea(panelmodels::exitHotSpot(press), pos)) close();
    event->accept();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event) {
    if (m_dragger.active()) {
        m_dragger.follow(event->globalPosition().toPoint());
        return;
    }
    if (event->buttons() == Qt::NoButton) updateHotSpotTip(event->position().toPoint());
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event) {
    m_dragger.end();
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const panelmodels::NativeAreas &native = panelmodels::nativeAreasFor(panelModelName);
    const bool inScreen =
        panelmodels::inArea(panelmodels::nativeScreenRect(native, currentScreenSize()), pos);
    if (event->button() == Qt::LeftButton && !inScreen &&
        panelmodels::inArea(panelmodels::dragBand(native, width()), pos)) {
        m_dragger.end();
        showMinimized();
        event->accept();
        return;
    }
    QMainWindow::mouseDoubleClickEvent(event);
}

void MainWindow::updateHotSpotTip(QPoint pos) {
    const panelmodels::NativeAreas &native = panelmodels::nativeAreasFor(panelModelName);
    if (panelmodels::inArea(panelmodels::dragBand(native, width()), pos)) return;
    switch (panelmodels::tipSpotAt(native, pos)) {
    case panelmodels::TipSpot::HotSpotA:
        if (!(m_flagByte & kTipShownBit)) {
            m_flagByte |= kTipShownBit;
            QWhatsThis::showText(mapToGlobal(QPoint(native.hotSpotAX, native.hotSpotY - 40)),
                                 tr("Start/End of Device Monitor"), this);
        }
        break;
    case panelmodels::TipSpot::HotSpotB:
        if (!(m_flagByte & kTipShownBit)) {
            m_flagByte |= kTipShownBit;
            QWhatsThis::showText(mapToGlobal(QPoint(native.hotSpotBX, native.hotSpotY - 40)),
                                 tr("Exit 'ZV Vevozeroz2.6'"), this);
        }
        break;
    case panelmodels::TipSpot::None:
        m_flagByte &= static_cast<uint8_t>(~kTipShownBit);
        QWhatsThis::hideText();
        break;
    }
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event) {
    const panelmodels::NativeAreas &native = panelmodels::nativeAreasFor(panelModelName);
    // Right clicks over the screen rectangle belong to the panel, not to the simulator's menu.
    if (event->reason() == QContextMenuEvent::Mouse &&
        panelmodels::inArea(panelmodels::nativeScreenRect(native, currentScreenSize()), event->pos())) {
        event->accept();
        return;
    }
    refreshViewerFlag();
    m_contextMenu->popup(event->globalPos());
    event->accept();
}

void MainWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        switchTextShow();
        if (SystemStack) SystemStack->setCurrentIndex(0);
    }
    refreshViewerFlag();
    QMainWindow::changeEvent(event);
}
