/*
 * Implements the pop-up window. The constructor has the screen loader build the window's parts
 * from its file. Showing the window starts a 25 ms Qt timer. Each timer tick refreshes the parts,
 * runs the window's cyclic macro when it is due, and sends a tick to every part but static shapes
 * once more than 150 ms have passed. The window's object name picks its pop-up slot, and the
 * window number in that slot comes from the shared popupSlotNumber table, so while the slot reads
 * 0 the timer does nothing. Closing detaches any keypad input first and, inside an MDI sub-window,
 * hands the close to that sub-window.
 */
#include "screen/hmi_overlaywindow.h"

#include "core/clock.h"
#include "core/pagetables.h"
#include "core/securitystore.h"
#include "screen/macrorunner.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "screen/standbytimer.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QTimerEvent>
#include <cstdlib>

// Every member, m_data included, is built before the body runs loadScreen. This matters because
// the loader writes through the addDataTable and addDataAddress hooks that fill m_data.
HMI_OverlayWindow::HMI_OverlayWindow(uint16_t window, QWidget *parent)
    : QWidget(parent, Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_windowNumber(window), m_keypad(this, KeypadEditState::Host::Window), m_data(kGroupCapacity) {
    screenLoader.loadScreen(this, windowFileNumber(window), "win");
}

// An id of 0 means showEvent never started a timer, so there is nothing to stop.
HMI_OverlayWindow::~HMI_OverlayWindow() {
    if (m_popupTimerId) killTimer(m_popupTimerId);
}

// A level at or above the required one passes. Otherwise the login prompt, if one exists, gets a
// single enterID(2) through a connection made and dropped around the emit, and the answer is false
// either way.
bool HMI_OverlayWindow::checkSecurity(uint8_t level) {
    if (securityStore.currentLevel() >= level) return true;
    if (loginPrompt) {
        const auto connection =
            connect(this, SIGNAL(enterID(int)), loginPrompt.data(), SLOT(buttonOption(int)));
        emit enterID(2);
        disconnect(connection);
    }
    return false;
}

void HMI_OverlayWindow::setWindowSize(uint16_t width, uint16_t height) {
    // The position is always (5, 20); only the size comes from the caller.
    setGeometry(5, 20, width, height);
}

void HMI_OverlayWindow::showEvent(QShowEvent *e) {
    // The timer starts once and is kept across hide and show, so repeated shows never stack
    // timers; the id doubles as the started flag.
    if (!m_popupTimerId) m_popupTimerId = startTimer(kTimerIntervalMs);
    raise();
    QWidget::showEvent(e);
}

void HMI_OverlayWindow::timerEvent(QTimerEvent *e) {
    // Timers this window did not start go to the base class.
    if (e->timerId() != m_popupTimerId) {
        QWidget::timerEvent(e);
        return;
    }
    // A hidden window keeps its timer but skips all work.
    if (!isVisible()) return;
    // An object name containing overlay1 reads slot 0; any other name reads slot 1.
    const int slot = objectName().contains(QLatin1String("overlay1")) ? 0 : 1;
    const uint16_t shown = popupSlotNumber[std::size_t(slot)];
    if (shown == 0) return;
    QEvent refresh(partevents::PartRefreshEvent);
    sendToParts(this, &refresh, QString());
    // With a keypad open only the refresh runs; the cyclic macro and the part tick are skipped.
    if (isKeypadOpen()) return;
    const uint32_t now = uint32_t(clk::hourMillis());
    // Only window numbers below kScreenMacroEntries with bit 0 of their cyclic flags set run a
    // cyclic macro. The interval is stored in seconds, so 3 becomes 3000.
    if (shown < kScreenMacroEntries && (windowMacroFlags[shown].cyclicFlags & 1)) {
        cycleInterval = uint32_t(windowMacroFlags[shown].cyclicInterval) * 1000u;
        // The gap is an absolute difference taken in int64_t, so a now below lastCycleTime still
        // gives a positive gap rather than a huge unsigned one. An interval of 0 fires on every
        // tick.
        if (uint32_t(std::abs(int64_t(now) - int64_t(lastCycleTime))) >= cycleInterval) {
            macroengine::runProgram(windowCycleMacros[shown]);
            lastCycleTime = now;
        }
    }
    // The test is strictly greater than, so with 25 ms timer steps the first gap that passes is
    // 175 ms.
    if (std::abs(int64_t(now) - int64_t(lastTickTime)) > kTickIntervalMs) {
        lastTickTime = now;
        QEvent tick(partevents::PartTickEvent);
        // Static shapes get the refresh above but are left out of the tick.
        sendToParts(this, &tick, QString(), {QLatin1String(partevents::kStaticShapeName)});
    }
}

void HMI_OverlayWindow::mousePressEvent(QMouseEvent *) {
    // A press wakes the screen when a standby timer exists; the base handler is not called.
    if (StandByTimer *standBy = currentStandByTimer()) standBy->lcdon();
}

void HMI_OverlayWindow::closeEvent(QCloseEvent *e) {
    // Detaching first leaves no keypad edit tied to an input of this window.
    if (m_keypad.input()) m_keypad.detachInput();
    if (isKeypadOpen()) closeKeypadWindow(objectName());
    // The MDI sub-window holding this window closes (and goes) instead.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        // Ignoring the event stops Qt from closing this widget directly.
        e->ignore();
        sub->close();
        return;
    }
    QWidget::closeEvent(e);
}

// Each forwarder hands the caller's event to sendToParts with one part-kind name; the six differ
// only in that name.
void HMI_OverlayWindow::sendAlarmHistoryEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kAlarmHistoryName));
}
void HMI_OverlayWindow::sendAlarmListEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kAlarmListName));
}
void HMI_OverlayWindow::sendDataListEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kDataListName));
}
void HMI_OverlayWindow::sendAdvanceAlarmTableEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kAdvanceAlarmTableName));
}
void HMI_OverlayWindow::sendHistoryTrendChartEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kHistoryTrendChartName));
}
void HMI_OverlayWindow::sendLoggingDataListEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kLoggingDataListName));
}
