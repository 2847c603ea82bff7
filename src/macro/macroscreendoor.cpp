/*
 * Forwards macro screen requests and queries to the program's screen control object and keeps a
 * replaceable door for them. Each method of the default door either calls screenControl or sets a
 * busy mark. door() returns the installed door when one is set, otherwise the file's static
 * default, so callers never hold a null door.
 */
#include "macro/macroscreendoor.h"

#include "screen/screencontrol.h"
#include "screen/screenstate.h"

void MacroScreenDoor::requestScreen(uint16_t page, bool deferred) {
    screenControl.requestScreen(page, deferred);
}

void MacroScreenDoor::requestOverlapWin(int slot, uint16_t window, bool deferred) {
    screenControl.requestOverlapWin(slot, window, deferred);
}

void MacroScreenDoor::requestSupWin(int slot, uint16_t window, bool deferred) {
    screenControl.requestSupWin(slot, window, deferred);
}

void MacroScreenDoor::setOpenMode(uint8_t mode) {
    screenControl.setOpenMode(mode);
}

uint8_t MacroScreenDoor::openMode() const {
    return screenControl.openMode();
}

bool MacroScreenDoor::popupControlled(int slot) const {
    const ScreenControlOptions o = screenControl.controlOptions();
    // Slots other than 1 and 2 are never reported as controlled.
    return (slot == 1 ? o.popup1Control : slot == 2 ? o.popup2Control : 0) != 0;
}

bool MacroScreenDoor::supWinControlled(int slot) const {
    const ScreenControlOptions o = screenControl.controlOptions();
    return (slot == 1 ? o.supWin1Control : slot == 2 ? o.supWin2Control : 0) != 0;
}

// Only sets the shared mark; this door never clears it.
void MacroScreenDoor::markPopupRequest() {
    popupRequestBusy = 1;
}

void MacroScreenDoor::markSupWinRequest() {
    supWinRequestBusy = 1;
}

namespace macroscreen {
namespace {
MacroScreenDoor screenControlDoor;
MacroScreenDoor *installed = nullptr;
} // namespace

MacroScreenDoor &door() {
    return installed ? *installed : screenControlDoor;
}

void install(MacroScreenDoor *d) {
    installed = d;
}
} // namespace macroscreen
