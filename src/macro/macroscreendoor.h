#pragma once
// How macros reach the screen runtime: page and window requests, the open mode and the PLC
// control of the window slots, and the request marks the page tick clears. The default door
// is the program's screen control; tests install a recording one.
#include <cstdint>

class MacroScreenDoor {
public:
    virtual ~MacroScreenDoor() = default;
    virtual void requestScreen(uint16_t page, bool deferred);
    // slot 1 or 2.
    virtual void requestOverlapWin(int slot, uint16_t window, bool deferred);
    virtual void requestSupWin(int slot, uint16_t window, bool deferred);
    virtual void setOpenMode(uint8_t mode);
    virtual uint8_t openMode() const;
    // The slot's window follows a PLC device (screen control's enable flag for it).
    virtual bool popupControlled(int slot) const;
    virtual bool supWinControlled(int slot) const;
    // A window request is under way: a close that is not deferred waits for the page tick.
    virtual void markPopupRequest();
    virtual void markSupWinRequest();
};

namespace macroscreen {
MacroScreenDoor &door();
// Not owned; null puts the screen control door back.
void install(MacroScreenDoor *door);
} // namespace macroscreen
