// Screen and window navigation of the screen loader: the page change, the two pop-up windows
// and the two in-page windows of the shown page, with their macros, station row and reports.
#include "core/pagetables.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "core/statereport.h"
#include "core/stationscreen.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_errormsg.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/macrorunner.h"
#include "screen/mainarea.h"
#include "screen/panelscreen.h"
#include "screen/screenheader.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>

namespace {
// Interval of the single repeating page timer, restarted on the new page at each page change.
constexpr int kPageTimerMs = 50;
// The in-page window open tries to open the window file up to this many times; pop-ups and the
// security queries try once.
constexpr int kSupWinOpenAttempts = 10;

// Window number 0 means "none" (as in popupSlotNumber), so the valid range is 1 up to
// kWindowTableEntries - 1.
bool validWindow(uint16_t window) {
    return window >= 1 && window < kWindowTableEntries;
}
// Pop-up slots are 0-based here, while the control link counts from 1, hence the slot + 1 at every
// link call below.
bool validPopupSlot(int slot) {
    return slot == 0 || slot == 1;
}

bool overlayCaller(const QString &caller) {
    return caller.startsWith(QLatin1String("overlay"));
}

StationScreenField popupColumn(int slot) {
    return slot == 0 ? StationScreenField::PopupWindow1 : StationScreenField::PopupWindow2;
}
// In-page slots arrive as 1 or 2 (type minus one); any value but 1 maps to the second column.
StationScreenField supWinColumn(int slot) {
    return slot == 1 ? StationScreenField::InPageWindow1 : StationScreenField::InPageWindow2;
}

// Nothing runs unless the flag bit is set; a set flag with no map entry still calls runProgram,
// with an empty byte array.
void runPageMacro(const MacroMap &map, uint16_t page, bool flagSet) {
    if (!flagSet) return;
    const auto it = map.find(page);
    macroengine::runProgram(it == map.end() ? QByteArray() : it->second);
}

void runWindowMacro(const MacroMap &map, uint16_t window, bool flagSet) {
    runPageMacro(map, window, flagSet);
}

// The window file's header, or nothing when the file cannot be read.
std::optional<ScreenHeader> readWindowHeader(uint16_t fileNumber, int attempts = 1) {
    // The path uses the window's file number, not its window number; an empty path skips the loop
    // and gives nothing.
    const QString path = ScreenLoader::projectFilePath(QStringLiteral("/image%1.win").arg(fileNumber));
    // Only a failed open is retried: the first open that succeeds ends the loop with whatever
    // ScreenHeader::read makes of the bytes read.
    for (int i = 0; i < attempts && !path.isEmpty(); ++i) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.read(sizeof(ScreenHeader));
        return ScreenHeader::read(bytes.constData(), bytes.size());
    }
    return std::nullopt;
}

// The level is recorded even when the check passes; with no current page every level passes.
bool securityOnCurrentPage(uint8_t level) {
    requiredSecurityLevel = level;
    return currentPage ? currentPage->checkSecurity(level) : true;
}

QMdiArea *popupArea() {
    return mainarea::current();
}
} // namespace

// The timer is killed through the page that started it, so this must run while currentPage is
// still that page; the id is zeroed either way.
void ScreenLoader::stopPageTimer() {
    if (currentPage && pageTimerId) currentPage->killTimer(pageTimerId);
    pageTimerId = 0;
}

// Pages outside the table read as 0, meaning no previous screen; out-of-range writes below are
// dropped.
uint16_t ScreenLoader::previousScreen(uint16_t page) const {
    return page < m_previousScreen.size() ? m_previousScreen[page] : 0;
}

void ScreenLoader::setPreviousScreen(uint16_t page, uint16_t value) {
    if (page < m_previousScreen.size()) m_previousScreen[page] = value;
}

// A cached page is reused only when its number matches and pageCreated confirms it. Otherwise a
// new parentless page is appended, even if an uncreated entry with that number is already cached.
HMI_UserPage *ScreenLoader::cachedPage(uint16_t number) {
    for (HMI_UserPage *page : pageCache)
        if (page && page->pageNumber() == number && pageCreated(number)) return page;
    // The cache grows past the project's page count rather than refuse a page.
    auto *page = new HMI_UserPage(number, nullptr);
    pageCache.push_back(page);
    return page;
}

// Order matters: refusals first, then the leaving page's close macro, the stack swap, the timer
// move, the state updates and PLC notice, and last the new page's open macro, so that macro
// already sees the new page as current.
bool ScreenLoader::changeScreen(uint16_t p, uint8_t remember) {
    const int row = stationRow();
    if (keypadEditing || p >= kPageTableEntries || pageFileNumber(p) == 0) return false;
    // Compared against this station's recorded page, not currentPageNumber: asking for the page
    // already recorded is a no-op returning false.
    if (stationScreenField(row, StationScreenField::CurrentPage) == p) return false;
    HMI_UserPage *page = cachedPage(p);
    requiredSecurityLevel = page->securityLevel();
    if (!page->checkSecurity(page->securityLevel())) {
        // The refusal flag is raised only when the PLC controls the page.
        if (pageControlEnabled()) securityRefusalFlags.page = 1;
        return false;
    }
    // Page 0 (the system menu) has no close macro; close-macro mode is switched on only around
    // this one run.
    if (currentPage && currentPageNumber != 0 && currentPageNumber < kScreenMacroEntries) {
        macroengine::setCloseMacroMode(true);
        runPageMacro(pageCloseMacros, currentPageNumber, pageMacroFlags[currentPageNumber].closeFlags & 1);
        macroengine::setCloseMacroMode(false);
    }
    // The alarm popup is hidden and handed to the base window before the old page leaves the
    // stack.
    if (advanceAlarmPopup && advanceAlarmPopup->isVisible()) {
        advanceAlarmPopup->hide();
        advanceAlarmPopup->setParent(baseWindow);
    }
    if (floatingBanner) floatingBanner->hide();

    HMI_UserPage *old = currentPage;
    // The new page is added and made current before the old one is removed, so the stack always
    // has a widget showing. removeWidget does not delete the old page, which stays in pageCache.
    if (TopStack) {
        TopStack->addWidget(page);
        TopStack->setCurrentWidget(page);
    }
    stopPageTimer();
    pageTimerId = page->startTimer(kPageTimerMs);
    if (TopStack && old && old != page) TopStack->removeWidget(old);

    // Only the first arrival at a page records where it came from. Example: 3 to 7 records 3, and
    // a later 5 to 7 keeps 3.
    if (remember && m_previousScreen[p] == 0) m_previousScreen[p] = currentPageNumber;
    currentPage = page;
    currentPageNumber = p;
    // This field is what the no-op check above compares against next time.
    setStationScreenField(row, StationScreenField::CurrentPage, p);
    if (pageControlEnabled() && screenControlLink().changeScreen) screenControlLink().changeScreen(p);
    clearCommErrorBlock();
    writeStateReport(StateReport::Screen, p);
    runPageMacro(pageOpenMacros, p, pageMacroFlags[p].openFlags & 1);
    return true;
}

void ScreenLoader::runWindowCloseMacro(uint16_t window) {
    if (window < kScreenMacroEntries)
        runWindowMacro(windowCloseMacros, window, windowMacroFlags[window].closeFlags & 1);
}

// The window may be the one whose part is handling the event under way: it goes later.
void ScreenLoader::discardOverlapWin(int slot) {
    HMI_OverlayWindow *window = popupSlotWindow[std::size_t(slot)];
    popupSlotWindow[std::size_t(slot)] = nullptr;
    popupSlotNumber[std::size_t(slot)] = 0;
    if (!window) return;
    window->close();
    window->hide();
    window->deleteLater();
}

// Returns 1 when the window opened and -1 on any refusal. The checks run in order: the project has
// windows, the window is valid and has a file, its header is readable, the security check passes,
// and it is not already in the slot.
int ScreenLoader::openOverlapWin(int slot, uint16_t w) {
    if (!validPopupSlot(slot) || currentProjectInfo().windowCount == 0) return -1;
    if (!validWindow(w) || windowFileNumber(w) == 0) return -1;
    const auto header = readWindowHeader(windowFileNumber(w));
    if (!header) return -1;
    if (!securityOnCurrentPage(header->securityLevel)) {
        if (popupControlEnabled(slot + 1))
            (slot == 0 ? securityRefusalFlags.popup1 : securityRefusalFlags.popup2) = 1;
        return -1;
    }
    const uint16_t shown = popupSlotNumber[std::size_t(slot)];
    // Asking again for the window already shown is refused, so toggling goes through
    // operateOverlapWin's operation 2.
    if (shown == w) return -1;
    // The old window is discarded before its close macro runs. Its station field is overwritten
    // with the new number rather than cleared.
    if (shown != 0) {
        discardOverlapWin(slot);
        runWindowCloseMacro(shown);
    }
    auto *window = new HMI_OverlayWindow(w, nullptr);
    popupSlotWindow[std::size_t(slot)] = window;
    popupSlotNumber[std::size_t(slot)] = w;
    setStationScreenField(stationRow(), popupColumn(slot), w);
    // These names start with "overlay", which is how operateSupWin and requestSupWin recognise a
    // caller from a pop-up's parts.
    window->setObjectName(slot == 0 ? QStringLiteral("overlay1") : QStringLiteral("overlay2"));
    const bool titled = header->windowTitled();
    window->setWindowFlags(titled ? Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                  : Qt::FramelessWindowHint);
    window->setWindowTitle(QString::number(w));
    // With no current page the mode is 0, which puts the window at the top left, so the fallback x
    // 5 and y 25 go unused.
    const int mode = currentPage ? currentPage->popupMode(slot) : 0;
    const int code = currentPage ? currentPage->popupCode(slot) : 0;
    const int x = currentPage ? currentPage->popupX(slot) : 5;
    const int y = currentPage ? currentPage->popupY(slot) : 25;
    if (titled)
        addOverlapWinTitled(mode, code, x, y, window);
    else
        addOverlapWinFrameless(mode, code, x, y, window);
    window->show();
    // The open macro runs after the window is shown; the PLC notice and the state report follow
    // it.
    runWindowMacro(windowOpenMacros, w, windowMacroFlags[w].openFlags & 1);
    if (popupControlEnabled(slot + 1) && screenControlLink().changeOverlapWin)
        screenControlLink().changeOverlapWin(slot + 1, w);
    writeStateReport(slot == 0 ? StateReport::Popup1 : StateReport::Popup2, w);
    return 1;
}

// Closes only the window now in the slot, returning -1 otherwise. Unlike opening, closing writes
// no state report.
int ScreenLoader::closeOverlapWin(int slot, uint16_t w) {
    if (!validPopupSlot(slot)) return -1;
    const uint16_t shown = popupSlotNumber[std::size_t(slot)];
    if (shown == 0 || shown != w) return -1;
    discardOverlapWin(slot);
    setStationScreenField(stationRow(), popupColumn(slot), 0);
    runWindowCloseMacro(w);
    if (popupControlEnabled(slot + 1) && screenControlLink().changeOverlapWin)
        screenControlLink().changeOverlapWin(slot + 1, 0);
    return 1;
}

int ScreenLoader::operateOverlapWin(int slot, int operation, uint16_t w) {
    if (keypadEditing || !validWindow(w) || !validPopupSlot(slot)) return -1;
    // Operation 2 toggles: it becomes close (1) when w is the slot's window and open (0)
    // otherwise.
    if (operation == 2) operation = popupSlotNumber[std::size_t(slot)] == w ? 1 : 0;
    switch (operation) {
    case 0:
        return openOverlapWin(slot, w);
    case 1:
        if (errorLine && errorLine->isVisible()) errorLine->hide();
        return closeOverlapWin(slot, w);
    default:
        return -1;
    }
}

// Nothing changes on screen here: the request goes to the control link. The busy mark is set and
// not cleared in this function. For a PLC-controlled slot, close sends window 0 and the open mode
// is not set.
void ScreenLoader::requestOverlapWin(int slot, int operation, uint16_t w) {
    if (keypadEditing || !validWindow(w) || !validPopupSlot(slot)) return;
    popupRequestBusy = 1;
    if (operation == 2) operation = popupSlotNumber[std::size_t(slot)] == w ? 1 : 0;
    const bool controlled = popupControlEnabled(slot + 1);
    const ScreenControlLink &link = screenControlLink();
    if (operation == 0) {
        if (!controlled && link.setOpenMode) link.setOpenMode(1);
        if (link.requestOverlapWin) link.requestOverlapWin(slot + 1, w);
    } else if (operation == 1) {
        if (!controlled && link.setOpenMode) link.setOpenMode(0);
        if (link.requestOverlapWin) link.requestOverlapWin(slot + 1, controlled ? 0 : w);
    }
}

void ScreenLoader::openSupWinOnPage(int slot, uint16_t w) {
    // The page may decline the open, so the slot is read back before anything is recorded.
    currentPage->openSupWin(uint16_t(slot), w);
    // Only a window that is now shown is recorded and reported.
    if (currentPage->supWinNumber(uint16_t(slot)) != w) return;
    setStationScreenField(stationRow(), supWinColumn(slot), w);
    if (supWinControlEnabled(slot) && screenControlLink().changeSupWin)
        screenControlLink().changeSupWin(slot, w);
    writeStateReport(slot == 1 ? StateReport::SupWin1 : StateReport::SupWin2, w);
}

// Type 2 is in-page slot 1 and type 3 is slot 2. False means refused, including calls from a
// pop-up's parts; an open that fails on the header or on security still returns true.
bool ScreenLoader::operateSupWin(int type, int operation, uint16_t w, const QString &caller) {
    if (type != 2 && type != 3) return false;
    const int slot = type - 1;
    if (keypadEditing || !validWindow(w) || !currentPage) return false;
    // Read once before any change, so both the close lambda and the toggle use the state at entry.
    const bool shown = currentPage->supWinNumber(uint16_t(slot)) == w;
    auto close = [&] {
        // Refused when w is not the shown window or the caller is a pop-up part. Closing writes no
        // state report.
        if (!shown || overlayCaller(caller)) return false;
        currentPage->closeSupWin(uint16_t(slot));
        setStationScreenField(stationRow(), supWinColumn(slot), 0);
        if (supWinControlEnabled(slot) && screenControlLink().changeSupWin)
            screenControlLink().changeSupWin(slot, 0);
        return true;
    };
    switch (operation) {
    case 0: {
        // The window's file number is not checked for 0 before the header is read here.
        const auto header = readWindowHeader(windowFileNumber(w), kSupWinOpenAttempts);
        if (!header) return true;
        if (!securityOnCurrentPage(header->securityLevel)) return true;
        // Security is checked before the pop-up caller is refused, so requiredSecurityLevel is
        // recorded even for a caller that then gets false.
        if (overlayCaller(caller)) return false;
        openSupWinOnPage(slot, w);
        return true;
    }
    case 1:
        return close();
    case 2:
        if (overlayCaller(caller)) return false;
        if (shown) return close();
        openSupWinOnPage(slot, w);
        return true;
    default:
        // An unknown operation changes nothing and still reports true.
        return true;
    }
}

bool ScreenLoader::requestSupWin(int type, int operation, uint16_t w, const QString &caller) {
    if (type != 2 && type != 3) return false;
    const int slot = type - 1;
    if (keypadEditing || !validWindow(w)) return false;
    // Set before the toggle's pop-up caller check, so even a refused toggle leaves the mark set.
    supWinRequestBusy = 1;
    if (operation == 2) {
        if (overlayCaller(caller)) return false;
        // Without a current page the toggle resolves to open.
        operation = currentPage && currentPage->supWinNumber(uint16_t(slot)) == w ? 1 : 0;
    }
    const bool controlled = supWinControlEnabled(slot);
    const ScreenControlLink &link = screenControlLink();
    if (operation == 0) {
        if (!controlled && link.setOpenMode) link.setOpenMode(1);
        if (link.requestSupWin) link.requestSupWin(slot, w);
    } else if (operation == 1) {
        if (!controlled && link.setOpenMode) link.setOpenMode(0);
        if (link.requestSupWin) link.requestSupWin(slot, controlled ? 0 : w);
    }
    return true;
}

void ScreenLoader::addOverlapWinTitled(int mode, int code, int x, int y, HMI_OverlayWindow *window) {
    addOverlapWin(true, mode, code, x, y, window);
}

void ScreenLoader::addOverlapWinFrameless(int mode, int code, int x, int y, HMI_OverlayWindow *window) {
    addOverlapWin(false, mode, code, x, y, window);
}

// These flags are applied to the MDI subwindow; the frameless case here also stays on top, unlike
// the flags the window got before this call.
void ScreenLoader::addOverlapWin(bool titled, int mode, int code, int x, int y, HMI_OverlayWindow *window) {
    if (!window) return;
    const Qt::WindowFlags flags =
        titled ? Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint
               : Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    QWidget *frame = window;
    // Without an MDI area the window itself is moved as a top-level widget.
    if (QMdiArea *area = popupArea()) {
        QMdiSubWindow *sub = area->addSubWindow(window, flags);
        // Fixes the subwindow at the size it has right after adding, so it cannot be resized.
        sub->setFixedSize(sub->size());
        frame = sub;
    }
    const int W = screenWidth;
    const int H = screenHeight;
    // Placement measures the frame, which for a subwindow includes its title bar.
    const int fw = frame->width();
    const int fh = frame->height();
    switch (mode) {
    case 2:
        // The stored position with y less 25: x 5 and y 25 give (5, 0).
        frame->move(x, y - 25);
        break;
    case 1: {
        // The code picks one of nine anchors row by row. Example on an 800 x 480 screen with a 200
        // x 100 frame: code 4 gives ((800-200)/2, (480-100)/2) = (300, 190), and code 8 gives
        // (600, 380).
        static const int xs[] = {0, 1, 2, 0, 1, 2, 0, 1, 2}; // 0 left, 1 centre, 2 right
        static const int ys[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
        // Codes outside 0..8 fall back to the stored x and y.
        if (code < 0 || code > 8) {
            frame->move(x, y);
            break;
        }
        auto along = [](int part, int whole, int size) {
            return part == 0 ? 0 : part == 1 ? (whole - size) / 2 : whole - size;
        };
        frame->move(along(xs[code], W, fw), along(ys[code], H, fh));
        break;
    }
    case 0:
        frame->move(0, 0);
        break;
    // Any other mode leaves the frame wherever it was placed when it was added.
    default:
        break;
    }
}

// An unreadable header gives level 0.
uint8_t ScreenLoader::windowSecurityLevel(uint16_t fileNumber) {
    const auto header = readWindowHeader(fileNumber);
    return header ? header->securityLevel : 0;
}

// True means refused; a null page, an invalid window or an unreadable header all count as refused.
// Otherwise the level is recorded before the page's check.
bool ScreenLoader::isWindowSecurityRefused(HMI_UserPage *page, uint16_t window) {
    if (!page || !validWindow(window)) return true;
    const auto header = readWindowHeader(windowFileNumber(window));
    if (!header) return true;
    requiredSecurityLevel = header->securityLevel;
    return !page->checkSecurity(header->securityLevel);
}
