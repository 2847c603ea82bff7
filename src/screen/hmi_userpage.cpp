/*
 * Implements the page widget. The constructor marks the page created and has the screen loader
 * build it, and the loader calls back into the placement and data hooks here. Data goes into three
 * groups: 0 for the page, 1 and 2 for the two in-page window slots. The window numbers shown in
 * those slots are two raw uint16_t values in 4 bytes of slot state. That state is kept in a shared
 * table per screen file number when the table reaches that number. Opening a slot checks security,
 * closes any window already there, loads the new one and runs its open macro. Five taps in the
 * top-left corner within five seconds lead to the system menu.
 */
#include "screen/hmi_userpage.h"

#include "core/clock.h"
#include "core/pagetables.h"
#include "core/params.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/stationscreen.h"
#include "platform/beep.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_errormsg.h"
#include "screen/macrorunner.h"
#include "screen/panelscreen.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "screen/standbytimer.h"

#include <QMouseEvent>
#include <QStackedWidget>
#include <cstring>

namespace {
// Password slot that guards the menu, and the level a user must reach to pass it.
constexpr int kMenuPasswordLevel = 15;
// A tap more than this many seconds after the first one of a run restarts the count.
constexpr qint64 kTapWindowSeconds = 5;
constexpr int kTapsToMenu = 5;

// The menu is guarded only when this slot holds a password.
bool menuPasswordSet() {
    return !securityStore.passwordSlot(kMenuPasswordLevel).isEmpty();
}

// Parts of an in-page window are deleted after the event under way: the part that closed its
// own slot may still be inside its handler.
void discardPart(QWidget *part) {
    // Hiding and unparenting take the part off the page at once, so later children() scans and
    // childAt no longer find it.
    part->hide();
    part->setParent(nullptr);
    part->deleteLater();
}
} // namespace

HMI_UserPage::HMI_UserPage(uint16_t pageNumber, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      m_keypad(this, KeypadEditState::Host::Page), m_groups{PageDataGroup(kPageGroupCapacity),
                                                            PageDataGroup(kSlotGroupCapacity),
                                                            PageDataGroup(kSlotGroupCapacity)} {
    // The name is page_<number>, e.g. page_12; closeKeypadWindow is given this name.
    setObjectName(QStringLiteral("page_%1").arg(pageNumber));
    m_pageNumber = pageNumber;
    // Resolved before loading; slotState indexes the shared table by this number.
    m_screenFileNumber = pageFileNumber(pageNumber);
    // Marked created before the loader runs.
    setPageCreated(pageNumber, true);
    screenLoader.loadScreen(this, m_screenFileNumber, "user");
    // Fixed to the screen size after loading, whatever size the loader set.
    setFixedSize(screenWidth, screenHeight);
}

HMI_UserPage::~HMI_UserPage() {
    // The global current-page pointer is cleared only when it points at this page.
    if (currentPage == this) currentPage = nullptr;
}

bool HMI_UserPage::checkSecurity(uint8_t level) {
    if (securityStore.currentLevel() >= level) return true;
    askLoginPrompt(2);
    return false;
}

void HMI_UserPage::askLoginPrompt(int id) {
    // Without a prompt nothing is asked.
    if (!loginPrompt) return;
    // One emission reaches the prompt; the connection does not outlive it.
    const auto connection = connect(this, SIGNAL(enterID(int)), loginPrompt.data(), SLOT(buttonOption(int)));
    emit enterID(id);
    disconnect(connection);
}

void HMI_UserPage::setOverlapWinModes(uint32_t mode1, uint32_t mode2) {
    // Only the low byte of each mode is kept.
    m_popup1Mode = uint8_t(mode1);
    m_popup2Mode = uint8_t(mode2);
}

void HMI_UserPage::setOverlapWinPlaces(uint32_t code1, uint16_t x1, uint16_t y1, uint32_t code2, uint16_t x2,
                                       uint16_t y2) {
    // Mode 1 stores the placement code and leaves the position alone. Mode 2 stores the position,
    // raising x to at least 5 (also when x is negative read as int16_t) and moving y down 25, so
    // (3, 100) becomes (5, 125). Any other mode leaves the defaults (5, 25). Because of this,
    // setOverlapWinModes must run first.
    auto place = [](uint8_t mode, uint32_t code, uint16_t x, uint16_t y, uint8_t &storedCode,
                    uint16_t &storedX, uint16_t &storedY) {
        if (mode == 1) {
            storedCode = uint8_t(code);
        } else if (mode == 2) {
            storedX = int16_t(x) <= 5 ? 5 : x;
            storedY = uint16_t(y + 25);
        }
    };
    place(m_popup1Mode, code1, x1, y1, m_popup1Code, m_popup1X, m_popup1Y);
    place(m_popup2Mode, code2, x2, y2, m_popup2Code, m_popup2X, m_popup2Y);
}

void HMI_UserPage::setSupWinModes(uint32_t mode1, uint32_t mode2) {
    m_supWin1Mode = uint8_t(mode1);
    m_supWin2Mode = uint8_t(mode2);
}

void HMI_UserPage::setSupWinPlaces(uint32_t code1, uint16_t x1, uint16_t y1, uint32_t code2, uint16_t x2,
                                   uint16_t y2) {
    // The current origin and its fixed copy start from the same values; setSupWinOrigin later
    // moves only the current one.
    m_supWin1Code = uint8_t(code1);
    m_supWin2Code = uint8_t(code2);
    m_supWin1X = m_supWin1FixedX = x1;
    m_supWin1Y = m_supWin1FixedY = y1;
    m_supWin2X = m_supWin2FixedX = x2;
    m_supWin2Y = m_supWin2FixedY = y2;
}

void HMI_UserPage::setKeypadPlace(uint32_t code, uint16_t x, uint16_t y) {
    // Only the low byte of the code is kept.
    m_keypadPlaceCode = uint8_t(code);
    m_keypadPlaceX = x;
    m_keypadPlaceY = y;
}

void HMI_UserPage::setSupWinOrigin(int slot, uint16_t x, uint16_t y) {
    // Any slot other than 1 writes slot 2.
    if (slot == 1) {
        m_supWin1X = x;
        m_supWin1Y = y;
    } else {
        m_supWin2X = x;
        m_supWin2Y = y;
    }
}

PageDataGroup *HMI_UserPage::group(int g) {
    // Group 0 is the page, 1 and 2 are the slots; any other number gives null, so the data calls
    // below ignore it.
    return g >= 0 && g < int(m_groups.size()) ? &m_groups[std::size_t(g)] : nullptr;
}

const PageDataGroup *HMI_UserPage::dataGroup(int g) const {
    return g >= 0 && g < int(m_groups.size()) ? &m_groups[std::size_t(g)] : nullptr;
}

void HMI_UserPage::addDataTable(int g, uint16_t id, uint16_t count) {
    if (PageDataGroup *d = group(g)) d->addTable(id, count);
}

void HMI_UserPage::setDataTableValue(int g, uint16_t id, uint16_t index, uint32_t value) {
    if (PageDataGroup *d = group(g)) d->setTableValue(id, index, value);
}

// Null for a group number outside 0 to 2.
uint32_t *HMI_UserPage::dataTableValue(uint16_t id, uint16_t index, int g) {
    PageDataGroup *d = group(g);
    return d ? d->tableValue(id, index) : nullptr;
}

void HMI_UserPage::addDataAddress(uint16_t id, const char *entry, int g) {
    if (PageDataGroup *d = group(g)) d->addAddress(id, entry);
}

const char *HMI_UserPage::dataAddress(uint16_t id, int g) const {
    const PageDataGroup *d = dataGroup(g);
    return d ? d->address(id) : nullptr;
}

uint8_t *HMI_UserPage::slotState() {
    // Numbers past the shared table use the page's own 4 bytes, which no other page sees.
    if (m_screenFileNumber < pageInPageWindowState.size())
        return pageInPageWindowState[m_screenFileNumber].data();
    return m_ownSlotState.data();
}

const uint8_t *HMI_UserPage::slotState() const {
    return const_cast<HMI_UserPage *>(this)->slotState();
}

uint16_t HMI_UserPage::supWin1Number() const {
    uint16_t n;
    // memcpy reads bytes 0 and 1 in native byte order, with no alignment needed.
    std::memcpy(&n, slotState(), sizeof n);
    return n;
}

uint16_t HMI_UserPage::supWin2Number() const {
    uint16_t n;
    // Bytes 2 and 3 hold slot 2.
    std::memcpy(&n, slotState() + 2, sizeof n);
    return n;
}

void HMI_UserPage::setSupWinNumber(uint16_t slot, uint16_t window) {
    // Slot 1 writes bytes 0 and 1; any other value writes bytes 2 and 3.
    std::memcpy(slotState() + (slot == 1 ? 0 : 2), &window, sizeof window);
}

void HMI_UserPage::openSupWin(uint16_t slot, uint16_t window) {
    // Window numbers past the window tables are ignored without any effect.
    if (window >= kWindowTableEntries) return;
    // Any slot but 1 is treated as slot 2.
    slot = slot == 1 ? 1 : 2;
    const uint16_t fileNumber = windowFileNumber(window);
    const uint8_t level = screenLoader.windowSecurityLevel(fileNumber);
    // The global required level is set even when the check then fails.
    requiredSecurityLevel = level;
    // The login prompt is asked for by the visible page when there is one, not necessarily by this
    // page.
    HMI_UserPage *asker = currentPage ? currentPage : this;
    if (!asker->checkSecurity(level)) return;
    const uint16_t shown = supWinNumber(slot);
    // Asking for the window already shown does nothing, so its open macro does not run again.
    if (shown == window) return;
    // The old window's parts, data group and close macro go before the new one loads.
    if (shown != 0) closeSupWin(slot);
    screenLoader.loadSupWin(this, slot, fileNumber, window);
    // The open macro runs before the slot number is stored, so during it supWinNumber still reads
    // 0.
    if (windowMacroFlags[window].openFlags & 1) macroengine::runProgram(windowOpenMacros[window]);
    setSupWinNumber(slot, window);
}

void HMI_UserPage::closeSupWin(uint16_t slot) {
    slot = slot == 1 ? 1 : 2;
    // Slots are 1 and 2, so m_groups[slot] is that slot's data group.
    m_groups[slot].clear();
    // Slot parts are the children whose names start with sp1_ or sp2_.
    const QString prefix = QStringLiteral("sp%1_").arg(slot);
    // Loops over a copy of the children list, because discardPart unparents children during the
    // loop.
    const QObjectList children = this->children();
    for (QObject *child : children) {
        if (!child->isWidgetType() || !child->objectName().startsWith(prefix)) continue;
        // If the keypad is editing one of these parts, it is detached and its window closed before
        // the part goes.
        if (child == m_keypad.input()) {
            keypadDetachInput();
            closeKeypadWindow(objectName());
        }
        discardPart(static_cast<QWidget *>(child));
    }
    // The number is read before it is reset, so the close macro belongs to the window being
    // closed.
    const uint16_t window = supWinNumber(slot);
    if (window < kWindowTableEntries && (windowMacroFlags[window].closeFlags & 1))
        macroengine::runProgram(windowCloseMacros[window]);
    setSupWinNumber(slot, 0);
}

void HMI_UserPage::closeSupWinIfShown(uint16_t slot, uint16_t window) {
    // A window of 0 never matches, so this never closes an empty slot.
    if (window != 0 && supWinNumber(slot == 1 ? 1 : 2) == window) closeSupWin(slot);
}

void HMI_UserPage::sendAlarmHistoryEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kAlarmHistoryName));
}
void HMI_UserPage::sendAlarmListEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kAlarmListName));
}
void HMI_UserPage::sendDataListEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kDataListName));
}
void HMI_UserPage::sendAdvanceAlarmTableEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kAdvanceAlarmTableName));
}
void HMI_UserPage::sendHistoryTrendChartEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kHistoryTrendChartName));
}
void HMI_UserPage::sendLoggingDataListEvent(QEvent *e) {
    sendToParts(this, e, QLatin1String(partevents::kLoggingDataListName));
}

bool HMI_UserPage::event(QEvent *e) {
    return QWidget::event(e);
}

void HMI_UserPage::showEvent(QShowEvent *e) {
    // Set on every show, not only the first.
    repaintAllParts = 1;
    QWidget::showEvent(e);
}

void HMI_UserPage::mousePressEvent(QMouseEvent *e) {
    // The touch wakes a dark screen and still counts.
    if (StandByTimer *standBy = currentStandByTimer()) standBy->lcdon();
    const QPoint at = e->position().toPoint();
    // The corner scales with the screen width by integer division: 800 or 1024 px gives 50, 1600
    // px gives 70.
    const int side = (screenWidth / 800) * 20 + 30;
    if (at.x() >= side || at.y() >= side) return;
    // A count of 5 means a password was asked for. While the numeric keyboard is still visible
    // further taps are ignored; once it is gone the count restarts from 0.
    if (m_tapCount == kTapsToMenu) {
        if (numKeyBoard && numKeyBoard->isVisible()) return;
        m_tapCount = 0;
    }
    // Presses that land on a part do not count.
    if (childAt(at)) return;
    if (systemValues.touchSound) platform::beep(4000, 150);
    const qint64 now = clk::now().toSecsSinceEpoch();
    if (m_tapCount == 0) m_firstTapTime = now;
    m_lastTapTime = now;
    // Taps at seconds 0, 1, 2 and 3 and then one at 7: 7 - 0 > 5, so the fifth tap starts a new
    // run and counts as tap 1.
    if (m_lastTapTime - m_firstTapTime > kTapWindowSeconds) {
        m_firstTapTime = now;
        m_tapCount = 0;
    }
    if (++m_tapCount < kTapsToMenu) return;
    // Without a menu password, or at level 15, the menu opens directly; otherwise the prompt is
    // asked through enterID(1).
    if (menuPasswordSet() && securityStore.currentLevel() < kMenuPasswordLevel) {
        askLoginPrompt(1); // the count stays at 5 until the keyboard is gone
        return;
    }
    enterSystemMenu();
}

void HMI_UserPage::enterSystemMenu() {
    // Moving the pop-up under baseWindow means it no longer has this page as its parent.
    if (advanceAlarmPopup && advanceAlarmPopup->isVisible()) {
        advanceAlarmPopup->hide();
        advanceAlarmPopup->setParent(baseWindow);
    }
    if (floatingBanner) floatingBanner->hide();
    if (errorLine) errorLine->hide();
    clearCommErrorBlock();
    if (isKeypadOpen()) {
        keypadDetachInput();
        closeKeypadWindow(objectName());
    }
    for (int s = 0; s < 2; ++s)
        if (popupSlotNumber[s] != 0) screenLoader.closeOverlapWin(s, popupSlotNumber[s]);
    const uint16_t leaving = currentPageNumber;
    // The leaving page's close macro runs only for a nonzero number below kScreenMacroEntries with
    // bit 0 of its close flags set.
    if (leaving != 0 && leaving < kScreenMacroEntries && (pageMacroFlags[leaving].closeFlags & 1))
        macroengine::runProgram(pageCloseMacros[leaving]);
    ScreenLoader::stopPageTimer();
    if (TopStack) TopStack->setCurrentIndex(0);
    // The page number is kept before currentPageNumber becomes 0.
    returnPageNumber = currentPageNumber;
    currentPageNumber = 0;
    setStationScreenField(stationRow(), StationScreenField::CurrentPage, 0);
    m_tapCount = 0;
    // With a menu password set, a user at exactly level 15 is dropped to level 0 and logged out.
    if (menuPasswordSet() && securityStore.currentLevel() == kMenuPasswordLevel) {
        securityStore.setCurrentLevel(0);
        securityStore.logout();
    }
}
