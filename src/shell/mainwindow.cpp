#include "shell/mainwindow.h"

#include "core/globals.h"
#include "core/parseeditorthread.h"
#include "core/plcreadthread.h"
#include "parts/operating/touchfunctions.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_errormsg.h"
#include "screen/screencontrol.h"
#include "shell/bezelartwork.h"
#include "shell/optiondialog.h"
#include "shell/panelmodels.h"
#include "shell/panelscreen.h"
#include "shell/screengeometry.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMovie>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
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

    connect(statusBar(), &QStatusBar::messageChanged, this, &MainWindow::messageShow);
    switchTextShow();
    setWindowTitle(tr("ZV Vevozeroz2.6"));

    m_plcReadThread = std::make_unique<PlcReadThread>();
    connect(&unpackingThread(), &QThread::finished, this, &MainWindow::transferProjectEnd);
    // The port-result poll of the on-line simulation.
    startTimer(20);
}

MainWindow::~MainWindow() {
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
    m_openAct = new QAction(QIcon(QStringLiteral(":/images/open.png")), QString(), this);
    m_openAct->setShortcut(QKeySequence::Open);
    connect(m_openAct, &QAction::triggered, this, &MainWindow::openZvProgram);
    m_startAct = new QAction(QIcon(QStringLiteral(":/images/start.ico")), QString(), this);
    m_startAct->setShortcut(QKeySequence(Qt::Key_F3));
    m_startAct->setCheckable(true);
    m_startAct->setChecked(false);
    m_startAct->setEnabled(false);
    connect(m_startAct, &QAction::triggered, this, &MainWindow::startExecuteUserPg);
    m_stopAct = new QAction(QIcon(QStringLiteral(":/images/stop.ico")), QString(), this);
    m_stopAct->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F3));
    m_stopAct->setCheckable(true);
    m_stopAct->setChecked(true);
    m_stopAct->setEnabled(false);
    connect(m_stopAct, &QAction::triggered, this, &MainWindow::stopExecuteUserPg);
    // Shortcuts work while the menus stay hidden only when the window holds the actions.
    addActions({m_openAct, m_startAct, m_stopAct});
    m_optionAct = new QAction(QIcon(QStringLiteral(":/images/option.png")), QString(), this);
    connect(m_optionAct, &QAction::triggered, this, &MainWindow::optionWinShow);
    m_minimizeAct = new QAction(this);
    connect(m_minimizeAct, &QAction::triggered, this, &QWidget::showMinimized);
    m_exitAct = new QAction(this);
    m_exitAct->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(m_exitAct, &QAction::triggered, this, &QWidget::close);

    // The context menu is how the user reaches the commands; more join it as they are built.
    m_contextMenu = new QMenu(this);
    m_contextMenu->addAction(m_openAct);
    m_contextMenu->addAction(m_optionAct);
    m_contextMenu->addAction(m_startAct);
    m_contextMenu->addAction(m_stopAct);
    m_contextMenu->addAction(m_minimizeAct);
    m_contextMenu->addAction(m_exitAct);
}

void MainWindow::switchTextShow() {
    setFont(QApplication::font());
    m_openAct->setText(tr("&Open..."));
    m_openAct->setStatusTip(tr("Open Project"));
    m_startAct->setText(tr("Sta&rt"));
    m_startAct->setStatusTip(tr("Start of simulation"));
    m_stopAct->setText(tr("S&top"));
    m_stopAct->setStatusTip(tr("End of simulation"));
    m_optionAct->setText(tr("&Option..."));
    m_optionAct->setStatusTip(tr("Option setup"));
    m_minimizeAct->setText(tr("Mi&nimize"));
    m_minimizeAct->setStatusTip(tr("Shows the widget minimized"));
    m_exitAct->setText(tr("E&xit"));
    m_exitAct->setStatusTip(tr("Exit 'ZV Vevozeroz2.6'"));
    statusBar()->showMessage(tr("Ready"));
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
    baseWindow->hide();
}

void MainWindow::functionKeyOperate(int keyId) {
    if (keyId < 0 || !m_functionKeyReceiver) return;
    // A click is a press followed at once by a release.
    m_functionKeyReceiver(keyId + kFunctionKeyPressBase);
    m_functionKeyReceiver(keyId + kFunctionKeyReleaseBase);
}

void MainWindow::optionWinShow() {
    if (optionDialog) showCentered(this, optionDialog);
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
    m_contextMenu->popup(event->globalPos());
    event->accept();
}

void MainWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        switchTextShow();
        if (SystemStack) SystemStack->setCurrentIndex(0);
    }
    QMainWindow::changeEvent(event);
}
