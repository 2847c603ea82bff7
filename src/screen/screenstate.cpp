/*
 * Defines the shared screen-state globals declared in screenstate.h with their fresh values, and
 * the two link objects, which are function-local statics built on first use. It also defines the
 * wrappers that treat an unbound link function as "no", and resetScreenState, which puts all of it
 * back, links included.
 */
#include "screen/screenstate.h"

#include "core/params.h"
#include "core/segments.h"
#include "screen/hmi_overlaywindow.h"

HMI_UserPage *currentPage = nullptr;
uint16_t currentPageNumber = 0;
uint16_t returnPageNumber = 0;
int pageTimerId = 0;
uint8_t repaintAllParts = 0;
// textSetChanged is defined with the page tick, which clears it at the end of every tick.
uint8_t systemMenuShown = 0;
uint8_t floatingBannerHideMark = 0;
uint8_t keypadEditing = 0;
uint8_t requiredSecurityLevel = 0;
uint8_t popupRequestBusy = 0;
uint8_t supWinRequestBusy = 0;
uint8_t keypadMaskedEntry = 0;
std::array<uint16_t, 2> popupSlotNumber{};
std::array<QPointer<HMI_OverlayWindow>, 2> popupSlotWindow{};
SecurityRefusalFlags securityRefusalFlags;
QPointer<QObject> loginPrompt;
QPointer<QWidget> advanceAlarmPopup;
QPointer<QWidget> floatingBanner;

KeypadWindowLink &keypadWindowLink() {
    static KeypadWindowLink link;
    return link;
}

// An unbound isOpen counts as "no keypad open", so callers never need to test the link themselves.
bool isKeypadOpen() {
    const auto &isOpen = keypadWindowLink().isOpen;
    return isOpen && isOpen();
}

// With no close function bound this does nothing.
void closeKeypadWindow(const QString &layerName) {
    if (keypadWindowLink().close) keypadWindowLink().close(layerName);
}

ScreenControlLink &screenControlLink() {
    static ScreenControlLink link;
    return link;
}

// Each of the three control wrappers answers false while its function is unbound, which is what
// makes every target count as not PLC-controlled.
bool pageControlEnabled() {
    const auto &f = screenControlLink().pageControlEnabled;
    return f && f();
}

bool popupControlEnabled(int slot) {
    const auto &f = screenControlLink().popupControlEnabled;
    return f && f(slot);
}

bool supWinControlEnabled(int slot) {
    const auto &f = screenControlLink().supWinControlEnabled;
    return f && f(slot);
}

// The station number from the system values is used directly as the row index into the station
// screen table.
int stationRow() {
    return systemValues.stationNumber;
}

void clearCommErrorBlock() {
    uint8_t *block = segmentData(SegmentId::ErrMsg);
    if (!block) return;
    // Writes zeros one byte at a time over the segment's specified size; a missing segment is left
    // alone.
    for (std::size_t i = 0; i < segmentSpec(SegmentId::ErrMsg).size; ++i)
        storeField<uint8_t>(block, i, 0);
}

void resetScreenState() {
    currentPage = nullptr;
    currentPageNumber = 0;
    returnPageNumber = 0;
    pageTimerId = 0;
    repaintAllParts = 0;
    textSetChanged = 0;
    systemMenuShown = 0;
    floatingBannerHideMark = 0;
    keypadEditing = 0;
    requiredSecurityLevel = 0;
    popupRequestBusy = 0;
    supWinRequestBusy = 0;
    keypadMaskedEntry = 0;
    popupSlotNumber = {};
    // Clearing the slots only forgets the window pointers and numbers; no window is closed or
    // hidden here.
    popupSlotWindow = {};
    securityRefusalFlags = {};
    loginPrompt = nullptr;
    advanceAlarmPopup = nullptr;
    floatingBanner = nullptr;
    // Assigning empty links unbinds every function, so every wrapper above answers false again
    // until the owners rebind them.
    keypadWindowLink() = {};
    screenControlLink() = {};
}
