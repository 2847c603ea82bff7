/*
 * Holds the screen control state: the option record copied at project load, twelve request words
 * and the open mode. Each request either writes the target's PLC control device, when that target
 * is controlled, or stores the number in the target's open or close word. manageRequests then goes
 * through the page, both pop-up slots and both in-page slots in that order. For each target it
 * applies at most one stored word, or follows the value read back from the control device.
 * bindScreenControl wires these entry points into the loader's link and the project-load hooks.
 */
#include "screen/screencontrol.h"

#include "core/coretables.h"
#include "screen/projectload.h"
#include "screen/screenloader.h"

#include "core/pagetables.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/stationscreen.h"
#include "screen/hmi_userpage.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <cstring>

ScreenControl screenControl;

namespace {
// Targets double as request-word indices: open words at 1..5, close words at target + kCloseOffset
// (7..11).
enum Target { TargetPage = 1, TargetPopup1 = 2, TargetPopup2 = 3, TargetSupWin1 = 4, TargetSupWin2 = 5 };

constexpr uint8_t kWholeValue = 2;
const char *const kWriterName = "DeviceMonitor";

int popupTarget(int slot) {
    return slot == 1 ? TargetPopup1 : TargetPopup2;
}
int supWinTarget(int slot) {
    return slot == 1 ? TargetSupWin1 : TargetSupWin2;
}

bool projectHasWindows() {
    return currentProjectInfo().windowCount != 0;
}

// A window number with a table entry and a screen file.
bool windowExists(int32_t window) {
    return window >= 1 && window < kWindowTableEntries && windowFileNumber(window) != 0;
}

// The same rule as for windows: an entry in the page table with a screen file number.
bool pageExists(int32_t page) {
    return page >= 1 && page < kPageTableEntries && pageFileNumber(page) != 0;
}

// Comes from the page now shown; 0 when there is none.
uint16_t supWinShown(int slot) {
    return currentPage ? currentPage->supWinNumber(uint16_t(slot)) : 0;
}
} // namespace

void ScreenControl::setControlOptions(const uint8_t *record) {
    // Cleared first, so a null record leaves every target uncontrolled.
    m_options = {};
    if (record) std::memcpy(&m_options, record, sizeof m_options);
}

uint16_t ScreenControl::requestWord(int index) const {
    // Indexes outside the array give 0.
    return index >= 0 && index < int(m_requests.size()) ? m_requests[std::size_t(index)] : 0;
}

// A nonzero flag means the target follows its PLC device instead of the request words. Unknown
// targets are never controlled.
bool ScreenControl::controlled(int target) const {
    switch (target) {
    case TargetPage:
        return m_options.pageControl != 0;
    case TargetPopup1:
        return m_options.popup1Control != 0;
    case TargetPopup2:
        return m_options.popup2Control != 0;
    case TargetSupWin1:
        return m_options.supWin1Control != 0;
    case TargetSupWin2:
        return m_options.supWin2Control != 0;
    default:
        return false;
    }
}

DeviceTag &ScreenControl::device(int target) {
    switch (target) {
    case TargetPopup1:
        return m_options.popup1Device;
    case TargetPopup2:
        return m_options.popup2Device;
    case TargetSupWin1:
        return m_options.supWin1Device;
    case TargetSupWin2:
        return m_options.supWin2Device;
    default:
        // The page target, and any other number, maps to the page device.
        return m_options.pageDevice;
    }
}

uint16_t ScreenControl::readKeypadNumber() {
    // Refreshes the device from the PLC before its value is taken.
    plcAccess.readDevice(m_options.keypadDevice);
    return uint16_t(m_options.keypadDevice.value & 0xFFFF);
}

void ScreenControl::writeControlDevice(const DeviceTag &tag, uint16_t value) {
    WriteRequest request{};
    request.writeMode = kWholeValue;
    request.reserved[1] = 1;
    request.tag = tag;
    plcAccess.writeDeviceRecord(request, value, QAnyStringView(), QAnyStringView(kWriterName));
}

// Open mode 1 stores in the open word and any other mode in the close word. The other word of the
// pair is cleared, so a target holds one pending request. For example, target 2 in mode 0 writes
// word 8 and clears word 2.
void ScreenControl::storeRequest(int target, uint16_t number) {
    const std::size_t open = std::size_t(target);
    const std::size_t close = open + kCloseOffset;
    if (m_openMode == 1) {
        m_requests[open] = number;
        m_requests[close] = 0;
    } else {
        m_requests[close] = number;
        m_requests[open] = 0;
    }
}

void ScreenControl::requestScreen(uint16_t page, bool deferred) {
    if (controlled(TargetPage)) {
        // Nothing is written when the device already holds the page. Otherwise the device is
        // written and a copy carrying the new value is stored through plcAccess.
        if (m_options.pageDevice.value == page) return;
        writeControlDevice(m_options.pageDevice, page);
        DeviceTag stored = m_options.pageDevice;
        stored.value = page;
        plcAccess.storeDevice(stored);
    } else {
        storeRequest(TargetPage, page);
    }
    // A deferred request waits for the next manageRequests call.
    if (!deferred) manageRequests();
}

void ScreenControl::requestOverlapWin(int slot, uint16_t window, bool deferred) {
    if (slot != 1 && slot != 2) return;
    const int target = popupTarget(slot);
    if (controlled(target)) {
        const int32_t last = device(target).value;
        const uint16_t shown = popupSlotNumber[std::size_t(slot - 1)];
        // Writes when the number differs from the last device value, or when both the device and
        // the slot show nothing.
        if ((last == 0 && shown == 0) || int32_t(window) != last) writeControlDevice(device(target), window);
    } else {
        // An uncontrolled request needs a project with windows and an existing window. A refused
        // request stores and applies nothing.
        if (!projectHasWindows() || !windowExists(window)) return;
        storeRequest(target, window);
    }
    // While the loader reports a pop-up request as busy, the request is left for a later call.
    if (deferred || popupRequestBusy) return;
    // Makes this pass's managePage return at once. The window steps after it still run.
    m_applyPending = 1;
    manageRequests();
}

// Works like requestOverlapWin for the in-page slots, taking the shown number from the current
// page.
void ScreenControl::requestSupWin(int slot, uint16_t window, bool deferred) {
    if (slot != 1 && slot != 2) return;
    const int target = supWinTarget(slot);
    if (controlled(target)) {
        const int32_t last = device(target).value;
        if ((last == 0 && supWinShown(slot) == 0) || int32_t(window) != last)
            writeControlDevice(device(target), window);
    } else {
        if (!projectHasWindows() || !windowExists(window)) return;
        storeRequest(target, window);
    }
    if (deferred || supWinRequestBusy) return;
    m_applyPending = 1;
    manageRequests();
}

void ScreenControl::manageRequests() {
    managePage();
    managePopup(1);
    managePopup(2);
    manageSupWin(1);
    manageSupWin(2);
}

void ScreenControl::managePage() {
    // The flag is consumed here, so a window request never also changes the page in the same pass.
    if (m_applyPending) {
        m_applyPending = 0;
        return;
    }
    // A controlled page follows its device only to an existing page that differs from the
    // station's current page, and only while that current page is nonzero.
    if (controlled(TargetPage)) {
        plcAccess.readDevice(m_options.pageDevice);
        const int32_t v = m_options.pageDevice.value;
        const uint16_t shown = stationScreenField(stationRow(), StationScreenField::CurrentPage);
        if (pageExists(v) && shown != 0 && shown != v) screenLoader.changeScreen(uint16_t(v), 1);
        return;
    }
    // Each word is cleared before it is applied: the change may come back here.
    for (int word : {kOpenPage, kClosePage}) {
        const uint16_t page = m_requests[std::size_t(word)];
        if (page == 0) continue;
        m_requests[std::size_t(word)] = 0;
        screenLoader.changeScreen(page, 1);
        return;
    }
}

// Loader slots count from 0: pop-up slot 1 is loader slot 0.
void ScreenControl::managePopup(int slot) {
    const int target = popupTarget(slot);
    const int loaderSlot = slot - 1;
    // In a project without windows, a controlled slot falls back to the request words.
    if (controlled(target) && projectHasWindows()) {
        DeviceTag &tag = device(target);
        plcAccess.readDevice(tag);
        const int32_t v = tag.value;
        const uint16_t shown = popupSlotNumber[std::size_t(loaderSlot)];
        // A device value of 0 closes the shown window. An existing different number opens that
        // window in the slot.
        if (v == 0 && shown != 0)
            screenLoader.closeOverlapWin(loaderSlot, shown);
        else if (windowExists(v) && v != shown)
            screenLoader.openOverlapWin(loaderSlot, uint16_t(v));
        return;
    }
    // Operation 0 reads the open word and 1 the close word (target + 6), and the same operation
    // number goes to the loader. Only the first nonzero word is taken per call.
    for (int operation : {0, 1}) {
        const std::size_t word = std::size_t(target + operation * kCloseOffset);
        const uint16_t window = m_requests[word];
        if (window == 0) continue;
        m_requests[word] = 0;
        screenLoader.operateOverlapWin(loaderSlot, operation, window);
        return;
    }
}

void ScreenControl::manageSupWin(int slot) {
    const int target = supWinTarget(slot);
    // Loader type is slot + 1, so 2 or 3. Nothing is done without a current page, whose object
    // name is passed as the caller.
    const int type = slot + 1;
    if (!currentPage) return;
    const QString pageName = currentPage->objectName();
    if (controlled(target) && projectHasWindows()) {
        DeviceTag &tag = device(target);
        plcAccess.readDevice(tag);
        const int32_t v = tag.value;
        const uint16_t shown = supWinShown(slot);
        if (v == 0 && shown != 0) {
            screenLoader.operateSupWin(type, 1, shown, pageName);
            // Slot 1 goes on to the open check. A device value of 0 never passes it, since window
            // 0 does not exist.
            if (slot == 2) return;
        }
        // Reads the shown number again, because a close above may have changed it.
        if (windowExists(v) && v != supWinShown(slot))
            screenLoader.operateSupWin(type, 0, uint16_t(v), pageName);
        return;
    }
    for (int operation : {0, 1}) {
        const std::size_t word = std::size_t(target + operation * kCloseOffset);
        const uint16_t window = m_requests[word];
        if (window == 0) continue;
        m_requests[word] = 0;
        screenLoader.operateSupWin(type, operation, window, pageName);
        return;
    }
}

void ScreenControl::reset() {
    m_requests = {};
    m_openMode = 0;
    m_applyPending = 0;
    m_options = {};
}

// The lambdas reach the global screenControl directly. Window requests through the link are always
// deferred; the change entries apply at once.
void bindScreenControl() {
    // The project load hands the system table's option record and the keypad preload to the screen runtime.
    coreTableHooks().setControlOptions = [](const uint8_t *record) {
        screenControl.setControlOptions(record);
    };
    loadDefaultKeypadsHook = [] { return screenLoader.loadDefaultKeypads(); };
    ScreenControlLink &link = screenControlLink();
    link.pageControlEnabled = [] { return screenControl.controlOptions().pageControl != 0; };
    link.popupControlEnabled = [](int slot) {
        const ScreenControlOptions o = screenControl.controlOptions();
        return (slot == 1 ? o.popup1Control : slot == 2 ? o.popup2Control : 0) != 0;
    };
    link.supWinControlEnabled = [](int slot) {
        const ScreenControlOptions o = screenControl.controlOptions();
        return (slot == 1 ? o.supWin1Control : slot == 2 ? o.supWin2Control : 0) != 0;
    };
    link.changeScreen = [](uint16_t page) { screenControl.changeScreen(page); };
    link.requestScreen = [](uint16_t page, bool deferred) { screenControl.requestScreen(page, deferred); };
    link.changeOverlapWin = [](int slot, uint16_t window) { screenControl.changeOverlapWin(slot, window); };
    link.changeSupWin = [](int slot, uint16_t window) { screenControl.changeSupWin(slot, window); };
    link.setOpenMode = [](uint8_t mode) { screenControl.setOpenMode(mode); };
    link.requestOverlapWin = [](int slot, uint16_t window) {
        screenControl.requestOverlapWin(slot, window, true);
    };
    link.requestSupWin = [](int slot, uint16_t window) { screenControl.requestSupWin(slot, window, true); };
}

void resetScreenControl() {
    screenControl.reset();
    // Installs the hooks again after the state is cleared.
    bindScreenControl();
}
