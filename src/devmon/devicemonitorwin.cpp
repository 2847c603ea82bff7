/*
 * Builds the device monitor's main window. A multi-document area holds six device lists, one per
 * screen kind plus the common objects, with a free registration list as the seventh, alongside the
 * menus, tool bar and actions that raise, close, arrange and monitor them. The constructor's order
 * matters: actions exist before the menus, tool bar and lists use them, and the lists exist before
 * switchTextShow titles them. Each list is reached by its creation index, which is also its
 * action's offset from BaseListAct and its row in listInfo.
 */
#include "devmon/devicemonitorwin.h"

#include "core/segments.h"
#include "devmon/devicelistwindow.h"
#include "devmon/devmonstate.h"
#include "devmon/freeregistdevlist.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Per-list texts and shortcut. The texts are marked for translation here and translated by tr
// where they are used.
struct ListInfo {
    const char *title;
    const char *action;
    const char *tip;
    QKeySequence shortcut;
};

const ListInfo &listInfo(int index) {
    // Rows follow the list index, from 0 for base screens to 6 for free registration; the index is
    // not range-checked, so callers must pass one below kListCount.
    static const ListInfo infos[DeviceMonitorWin::kListCount] = {
        {QT_TR_NOOP("Base Screen"), QT_TR_NOOP("Base(&B)"), QT_TR_NOOP("Base Screen Show"),
         QKeySequence(Qt::Key_F5)},
        {QT_TR_NOOP("Overlap1"), QT_TR_NOOP("Overlap1(&W)"), QT_TR_NOOP("Overlap Window1 Show"),
         QKeySequence(Qt::Key_F6)},
        {QT_TR_NOOP("Overlap2"), QT_TR_NOOP("Overlap2(&E)"), QT_TR_NOOP("Overlap Window2 Show"),
         QKeySequence(Qt::Key_F7)},
        {QT_TR_NOOP("Superimpose1"), QT_TR_NOOP("Superimpose1(&R)"), QT_TR_NOOP("Superimpose Window1 Show"),
         QKeySequence(Qt::Key_F8)},
        {QT_TR_NOOP("Superimpose2"), QT_TR_NOOP("Superimpose2(&S)"), QT_TR_NOOP("Superimpose Window2 Show"),
         QKeySequence(Qt::SHIFT | Qt::Key_F8)},
        {QT_TR_NOOP("Common"), QT_TR_NOOP("Common(&P)"), QT_TR_NOOP("Common Show"), QKeySequence(Qt::Key_F9)},
        {QT_TR_NOOP("Free Registration"), QT_TR_NOOP("Free Regist(&F)"), QT_TR_NOOP("Free Regist Show"),
         QKeySequence(Qt::Key_F10)},
    };
    return infos[index];
}

} // namespace

DeviceMonitorWin::DeviceMonitorWin(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {
    // Registered first, so that the window lists created below can compare the active window with
    // this one before they operate panel windows.
    devmon::monitorWindow() = this;
    // Decimal, matching the radix selector's initial index 2.
    m_radix = 10;
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    // Actions must exist before the menus, tool bar and lists connect to them; switchTextShow
    // comes last because it also titles the sub-windows.
    createActions();
    createMenus();
    createToolBar();
    statusBar()->showMessage(QString());
    creatSubScreenList(0);
    switchTextShow();
    move(170, 150);
    setWindowIcon(QIcon(QStringLiteral(":/images/deviceList.png")));
}

DeviceMonitorWin::~DeviceMonitorWin() = default;

void DeviceMonitorWin::createActions() {
    // Every action is created before any is wired, since the code below indexes the whole array.
    for (QAction *&a : m_actions)
        a = new QAction(this);
    connect(m_actions[ExitAct], &QAction::triggered, this, &QWidget::close);
    m_actions[ExitAct]->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Registration and delete stay disabled until the free registration list is raised through
    // listUp. Connect starts disabled while Disconnect starts enabled, until a start, a stop or
    // syncConnectActions sets them.
    for (int id : {RegistAct, DeleteAct, DeleteAllAct, ConnectAct, ConfigureAct})
        m_actions[size_t(id)]->setEnabled(false);
    m_actions[ConnectAct]->setShortcut(QKeySequence(Qt::Key_F3));
    connect(m_actions[ConnectAct], &QAction::triggered, this, &DeviceMonitorWin::startDeviceListMonitor);
    m_actions[DisconnectAct]->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F3));
    connect(m_actions[DisconnectAct], &QAction::triggered, this, &DeviceMonitorWin::stopDeviceListMonitor);
    for (int id : {ToolbarAct, StatusBarAct}) {
        m_actions[size_t(id)]->setCheckable(true);
        m_actions[size_t(id)]->setChecked(true);
        m_actions[size_t(id)]->setEnabled(false);
    }
    connect(m_actions[ToolbarAct], &QAction::triggered, this, &DeviceMonitorWin::toolBarSelect);
    connect(m_actions[StatusBarAct], &QAction::triggered, this, &DeviceMonitorWin::statusBarSelect);
    connect(m_actions[ConfigureAct], &QAction::triggered, this, &DeviceMonitorWin::configureDlg);
    connect(m_actions[CascadeAct], &QAction::triggered, this, &DeviceMonitorWin::cascadeArrangesSubWin);
    connect(m_actions[HorizontalAct], &QAction::triggered, this, &DeviceMonitorWin::horizontalArrangesSubWin);
    connect(m_actions[VerticalAct], &QAction::triggered, this, &DeviceMonitorWin::verticalArrangesSubWin);
    using Slot = void (DeviceMonitorWin::*)();
    // Must stay in list index order, matching listInfo and the actions from BaseListAct on.
    const Slot listSlots[kListCount] = {
        &DeviceMonitorWin::baseListUp,         &DeviceMonitorWin::overlap1ListUp,
        &DeviceMonitorWin::overlap2ListUp,     &DeviceMonitorWin::superimpose1ListUp,
        &DeviceMonitorWin::superimpose2ListUp, &DeviceMonitorWin::commonListUp,
        &DeviceMonitorWin::freeRegistListUp};
    for (int i = 0; i < kListCount; ++i) {
        QAction *a = m_actions[size_t(BaseListAct + i)];
        a->setCheckable(true);
        // A checked action marks its list as shown; subWinClose clears the mark, and listUp sets
        // it again.
        a->setChecked(true);
        a->setShortcut(listInfo(i).shortcut);
        connect(a, &QAction::triggered, this, listSlots[i]);
    }
}

void DeviceMonitorWin::createMenus() {
    // Menus start without titles; switchTextShow fills them now and on every language change.
    m_fileMenu = menuBar()->addMenu(QString());
    m_fileMenu->addAction(m_actions[ExitAct]);
    m_editMenu = menuBar()->addMenu(QString());
    m_editMenu->addActions({m_actions[RegistAct], m_actions[DeleteAct], m_actions[DeleteAllAct]});
    m_viewMenu = menuBar()->addMenu(QString());
    m_monitorMenu = m_viewMenu->addMenu(QString());
    m_monitorMenu->addActions({m_actions[ConnectAct], m_actions[DisconnectAct]});
    m_viewMenu->addActions({m_actions[ToolbarAct], m_actions[StatusBarAct]});
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(m_actions[ConfigureAct]);
    m_windowMenu = menuBar()->addMenu(QString());
    m_windowMenu->addActions({m_actions[CascadeAct], m_actions[HorizontalAct], m_actions[VerticalAct]});
    m_windowMenu->addSeparator();
    for (int i = 0; i < kListCount; ++i)
        m_windowMenu->addAction(m_actions[size_t(BaseListAct + i)]);
}

void DeviceMonitorWin::createToolBar() {
    m_toolBar = addToolBar(QString());
    m_toolBar->addAction(m_actions[ConnectAct]);
    m_toolBar->addAction(m_actions[DisconnectAct]);
    m_toolBar->addSeparator();
    // The list follows the buttons in the tool bar's own row: at a fixed place it would cover
    // them once their texts grow with the font.
    m_radixSelector = new QComboBox(m_toolBar);
    m_radixSelector->setMinimumSize(100, 20);
    m_radixSelector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Four placeholder items in the order binary, octal, decimal, hexadecimal; switchTextShow
    // names them and valueTypeSetting maps them to radixes.
    m_radixSelector->addItems({QString(), QString(), QString(), QString()});
    m_toolBar->addWidget(m_radixSelector);
    // Setting the index in code does not emit activated, so valueTypeSetting runs only on the
    // user's picks.
    m_radixSelector->setCurrentIndex(2);
    connect(m_radixSelector, &QComboBox::activated, this, &DeviceMonitorWin::valueTypeSetting);
}

QMdiSubWindow *DeviceMonitorWin::subWindow(int index) const {
    // Creation order keeps the index equal to the list index whatever the activation history; an
    // index out of range gives null.
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    return index >= 0 && index < windows.size() ? windows[index] : nullptr;
}

DevListBaseInf *DeviceMonitorWin::list(int index) const {
    QMdiSubWindow *w = subWindow(index);
    // Also null when the sub-window holds a widget that is not a device list.
    return w ? qobject_cast<DevListBaseInf *>(w->widget()) : nullptr;
}

void DeviceMonitorWin::creatSubScreenList(int) {
    for (int i = 0; i < kListCount; ++i) {
        DevListBaseInf *list = nullptr;
        // The first six lists are device lists of types 0 to 5; the last is the free registration
        // list.
        if (i < kListCount - 1) {
            auto *window = new DeviceListWindow(nullptr, {});
            m_mdi->addSubWindow(window);
            // The signal is connected to this one window only while its type is emitted, so each
            // list receives its own type once and never the types of later lists.
            connect(this, &DeviceMonitorWin::emitSubWinInitial, window, &DeviceListWindow::subWinCreat);
            emit emitSubWinInitial(i);
            disconnect(this, &DeviceMonitorWin::emitSubWinInitial, window, &DeviceListWindow::subWinCreat);
            list = window;
        } else {
            auto *free = new FreeRegistDevList;
            m_mdi->addSubWindow(free);
            free->freeWinCreat(FreeRegistDevList::kListType);
            // The edit actions are wired only to the free registration list.
            connect(m_actions[RegistAct], &QAction::triggered, free, &FreeRegistDevList::showRegistDevDlg);
            connect(m_actions[DeleteAct], &QAction::triggered, free, &FreeRegistDevList::deleteFreeRegist);
            connect(m_actions[DeleteAllAct], &QAction::triggered, free,
                    &FreeRegistDevList::deleteAllFreeRegist);
            list = free;
        }
        connect(list, &DevListBaseInf::closeEmit, this, &DeviceMonitorWin::subWinClose);
        // Every list receives the old and the new radix when the selector changes.
        connect(this, &DeviceMonitorWin::emitDevValTypeChange, list, &DevListBaseInf::manageDeviceValueShow);
    }
    // The base screen list starts maximized and active.
    QMdiSubWindow *base = subWindow(0);
    base->raise();
    base->showMaximized();
    base->setFocus();
    m_mdi->setActiveSubWindow(base);
}

void DeviceMonitorWin::switchTextShow() {
    setWindowTitle(tr("Device Monitor"));
    m_fileMenu->setTitle(tr("File(&F)"));
    m_editMenu->setTitle(tr("Edit(&E)"));
    m_viewMenu->setTitle(tr("View(&V)"));
    m_windowMenu->setTitle(tr("Window(&W)"));
    m_monitorMenu->setTitle(tr("Monitor(&C)"));
    m_monitorMenu->menuAction()->setStatusTip(tr("Monitor"));
    struct Text {
        int id;
        const char *text;
        const char *tip;
    };
    static const Text texts[] = {
        {ExitAct, QT_TR_NOOP("Exit Device Monitor(&X)"), QT_TR_NOOP("Exit Device Monitor")},
        {RegistAct, QT_TR_NOOP("Regist Device(&E)"), QT_TR_NOOP("Regist Device")},
        {DeleteAct, QT_TR_NOOP("Delete Device(&D)"), QT_TR_NOOP("Delete Device")},
        {DeleteAllAct, QT_TR_NOOP("Delete All Device(&X)"), QT_TR_NOOP("Delete All Device")},
        {ConnectAct, QT_TR_NOOP("Connect(&A) "), QT_TR_NOOP("Start Monitor Device")},
        {DisconnectAct, QT_TR_NOOP("Disconnect(&S)"), QT_TR_NOOP("Stop Monitor Device")},
        {ToolbarAct, QT_TR_NOOP("Toolbar(&T)"), QT_TR_NOOP("Toolbar Show or Hide")},
        {StatusBarAct, QT_TR_NOOP("Status bar(&S)"), QT_TR_NOOP("Status bar Show or Hide")},
        {ConfigureAct, QT_TR_NOOP("Configure(&Z)"), QT_TR_NOOP("Setting Device Monitor")},
        {CascadeAct, QT_TR_NOOP("Cascade(&C)"), QT_TR_NOOP("Cascade Window")},
        {HorizontalAct, QT_TR_NOOP("Horizontal(&H)"), QT_TR_NOOP("Horizontal Window")},
        {VerticalAct, QT_TR_NOOP("Vertical(&T)"), QT_TR_NOOP("Vertical Window")},
    };
    for (const Text &t : texts) {
        m_actions[size_t(t.id)]->setText(tr(t.text));
        m_actions[size_t(t.id)]->setStatusTip(tr(t.tip));
    }
    for (int i = 0; i < kListCount; ++i) {
        m_actions[size_t(BaseListAct + i)]->setText(tr(listInfo(i).action));
        m_actions[size_t(BaseListAct + i)]->setStatusTip(tr(listInfo(i).tip));
        // A sub-window gets its title only once it exists; the constructor creates them all before
        // calling this.
        if (QMdiSubWindow *w = subWindow(i)) w->setWindowTitle(tr(listInfo(i).title));
    }
    m_toolBar->setWindowTitle(tr("Monitor"));
    statusBar()->showMessage(tr("Ready"));
    // The names follow the same order as the radixes in valueTypeSetting.
    const char *radixNames[] = {QT_TR_NOOP("Binary"), QT_TR_NOOP("Octal"), QT_TR_NOOP("Decimal"),
                                QT_TR_NOOP("Hexadecimal")};
    for (int i = 0; i < 4; ++i)
        m_radixSelector->setItemText(i, tr(radixNames[i]));
}

void DeviceMonitorWin::startDeviceListMonitor() {
    m_actions[DisconnectAct]->setEnabled(true);
    m_actions[ConnectAct]->setEnabled(false);
    // The lists read this word: baseWinSelect switches panel pages only while it is 1.
    setDeviceMonitorWord(1);
}

void DeviceMonitorWin::stopDeviceListMonitor() {
    m_actions[DisconnectAct]->setEnabled(false);
    m_actions[ConnectAct]->setEnabled(true);
    setDeviceMonitorWord(0);
}

// Only the two actions follow the given state; the monitoring word is left alone.
void DeviceMonitorWin::syncConnectActions(bool monitoringOn) {
    m_actions[DisconnectAct]->setEnabled(monitoringOn);
    m_actions[ConnectAct]->setEnabled(!monitoringOn);
}

void DeviceMonitorWin::toolBarSelect() {}
void DeviceMonitorWin::statusBarSelect() {}
void DeviceMonitorWin::configureDlg() {}

void DeviceMonitorWin::listUp(int index) {
    m_actions[size_t(BaseListAct + index)]->setChecked(true);
    // The edit actions work only on the free registration list, the last index, so they are
    // enabled only while that list is raised.
    const bool free = index == kListCount - 1;
    for (int id : {RegistAct, DeleteAct, DeleteAllAct})
        m_actions[size_t(id)]->setEnabled(free);
    setSubWinToUp(index);
}

void DeviceMonitorWin::baseListUp() {
    listUp(0);
}
void DeviceMonitorWin::overlap1ListUp() {
    listUp(1);
}
void DeviceMonitorWin::overlap2ListUp() {
    listUp(2);
}
void DeviceMonitorWin::superimpose1ListUp() {
    listUp(3);
}
void DeviceMonitorWin::superimpose2ListUp() {
    listUp(4);
}
void DeviceMonitorWin::commonListUp() {
    listUp(5);
}
void DeviceMonitorWin::freeRegistListUp() {
    listUp(6);
}

void DeviceMonitorWin::setSubWinToUp(int id) {
    QMdiSubWindow *w = subWindow(id);
    if (!w) return;
    // A visible list is brought forward; a hidden one, closed through subWinClose, is shown again
    // maximized.
    if (w->isVisible()) {
        w->raise();
        w->setFocus();
        m_mdi->setActiveSubWindow(w);
    } else {
        w->showMaximized();
        m_mdi->setActiveSubWindow(w);
    }
}

void DeviceMonitorWin::subWinClose(QWidget *obj) {
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    int visible = 0;
    for (QMdiSubWindow *w : windows)
        if (!w->isHidden()) ++visible;
    // The last visible list cannot be closed.
    if (visible < 2) return;
    // It is the current sub-window that is hidden. The previous one in activation history takes
    // over, maximized if the hidden one was.
    if (QMdiSubWindow *current = m_mdi->currentSubWindow()) {
        const bool maximized = current->isMaximized();
        current->hide();
        m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
        m_mdi->activatePreviousSubWindow();
        if (maximized && m_mdi->activeSubWindow()) m_mdi->activeSubWindow()->showMaximized();
    }
    // Unchecks the action of the list whose widget asked to close, found by its creation index.
    for (int i = 0; i < windows.size(); ++i) {
        if (windows[i]->widget() == obj) m_actions[size_t(BaseListAct + i)]->setChecked(false);
    }
}

void DeviceMonitorWin::cascadeArrangesSubWin() {
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    m_mdi->cascadeSubWindows();
    // The area's cascade leaves each list at its own small size: every list takes the size
    // that keeps the last one of the cascade inside the area.
    QList<QMdiSubWindow *> cascaded;
    QPoint farthest;
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        // Hidden and minimized lists take no part in the cascade or in its size.
        if (w->isHidden() || w->isMinimized()) continue;
        cascaded << w;
        farthest = QPoint(std::max(farthest.x(), w->x()), std::max(farthest.y(), w->y()));
    }
    // Example: in an 800 by 600 viewport, with the last list cascaded to (120, 120), each list
    // becomes 680 by 480, unless its minimum size hint is larger.
    const QSize area = m_mdi->viewport()->size();
    for (QMdiSubWindow *w : cascaded) {
        const QSize least = w->minimumSizeHint();
        w->resize(std::max(area.width() - farthest.x(), least.width()),
                  std::max(area.height() - farthest.y(), least.height()));
    }
}

void DeviceMonitorWin::horizontalArrangesSubWin() {
    tile(true);
}

void DeviceMonitorWin::verticalArrangesSubWin() {
    tile(false);
}

// Splits k tiles into columns of whole rows, and the leftover tiles add one row to each of the
// last columns. Example, k = 7, horizontal: root 2 gives 2 columns of 3 rows with 1 extra, so
// column 0 holds 3 tiles of height/3 and column 1 holds 4 of height/4. Vertical gives 3 columns of
// 2 rows, and the last column holds 3.
QList<QRect> DeviceMonitorWin::tileRects(int k, int width, int height, bool horizontal) {
    QList<QRect> rects;
    if (k <= 0) return rects;
    // root is the floor of the square root. Since root squared never exceeds k, the leftover (k
    // mod root) is always fewer than the columns, so the tiles add up to exactly k.
    const int root = int(std::sqrt(double(k)));
    const int columns = horizontal ? root : k / root;
    const int rows = horizontal ? k / columns : root;
    const int extra = k - rows * columns;
    // Integer division leaves any spare pixels at the right and bottom edges.
    const int columnWidth = width / columns;
    for (int c = 0; c < columns; ++c) {
        // The last extra columns are the longer ones.
        const bool longer = c >= columns - extra;
        const int count = longer ? rows + 1 : rows;
        const int rowHeight = longer ? height / (rows + 1) : height / rows;
        for (int r = 0; r < count; ++r)
            rects << QRect(c * columnWidth, r * rowHeight, columnWidth, rowHeight);
    }
    return rects;
}

void DeviceMonitorWin::tile(bool horizontal) {
    QList<QMdiSubWindow *> tiles;
    bool minimizedSeen = false;
    int bandTop = 0, bandBottom = 0;
    // Tiles follow activation history order. Hidden lists are skipped, and minimized ones only
    // widen the band they occupy.
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        if (w->isHidden()) continue;
        if (w->isMinimized()) {
            const QRect frame = w->frameGeometry();
            if (!minimizedSeen) {
                bandTop = frame.top();
                bandBottom = frame.bottom();
            } else {
                bandTop = std::min(bandTop, frame.top());
                bandBottom = std::max(bandBottom, frame.bottom());
            }
            minimizedSeen = true;
            continue;
        }
        // Restored to normal first, so that the geometry set below applies to a normal window.
        w->showNormal();
        tiles << w;
    }
    if (tiles.isEmpty()) return;
    const QRect area = m_mdi->frameGeometry();
    int height = area.height();
    // The minimized lists' band is taken off the height, never going below 0. Example: a 600-pixel
    // area with a band from y 570 to 599 leaves 570 for the tiles.
    if (minimizedSeen) height = std::max(0, height - (bandBottom - bandTop + 1));
    // The rects start at the area's top-left and pair with the tiles by index.
    const QList<QRect> rects = tileRects(int(tiles.size()), area.width(), height, horizontal);
    for (int i = 0; i < tiles.size(); ++i)
        tiles[i]->setGeometry(rects[i]);
}

void DeviceMonitorWin::valueTypeSetting(int id) {
    const int old = m_radix;
    static const int radixes[] = {2, 8, 10, 16};
    // An index outside 0 to 3 keeps the radix but still emits, with the old and new values equal.
    if (id >= 0 && id < 4) m_radix = radixes[id];
    emit emitDevValTypeChange(old, m_radix);
}

void DeviceMonitorWin::closeEvent(QCloseEvent *event) {
    const devmon::ShellLink &shell = devmon::shellLink();
    // Toggles the linked shell only when both callbacks are bound and it reports itself shown; the
    // close is accepted either way.
    if (shell.shown && shell.shown() && shell.toggle) shell.toggle();
    event->accept();
}

void DeviceMonitorWin::changeEvent(QEvent *event) {
    // Retranslates every text on a language change, before the base class handles the event.
    if (event->type() == QEvent::LanguageChange) switchTextShow();
    QMainWindow::changeEvent(event);
}
