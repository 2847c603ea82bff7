#pragma once
// The screen runtime's shared state: which page and windows are shown, the page timer, the
// busy and editing marks, and the links to services that other parts of the program bind.
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class HMI_UserPage;
class HMI_OverlayWindow;
class QObject;
class QWidget;

extern HMI_UserPage *currentPage;
extern uint16_t currentPageNumber; // 0 while the system menu is shown
extern uint16_t returnPageNumber;  // where the system menu's Run goes back to
extern int pageTimerId;            // the one page timer, 0 when none runs
extern uint8_t repaintAllParts;    // the next tick updates every part
// Comment parts rebuild their texts while set: set where the text set changes, cleared by the
// page tick after its refresh events went out.
extern uint8_t textSetChanged;
// Set by a button's and a simple macro's way to the system menu and cleared by nothing: it tells
// only that one of them has run. What the panel shows now is systemStackShown() (panelscreen.h).
extern uint8_t systemMenuShown;
// Set by a simple macro's return to the system menu; the floating banner's next scan clears it
// and hides the banner, and a project load clears it.
extern uint8_t floatingBannerHideMark;
extern uint8_t keypadEditing;   // a keypad entry is under way: navigation is refused
extern uint8_t requiredSecurityLevel;
extern uint8_t popupRequestBusy;
extern uint8_t supWinRequestBusy;
// Set by a number input from its masked option each time it opens the keypad.
extern uint8_t keypadMaskedEntry;

// The two pop-up slots (index 0 "overlay1", 1 "overlay2"): the window number shown
// (0 = none) and its object.
extern std::array<uint16_t, 2> popupSlotNumber;
extern std::array<QPointer<HMI_OverlayWindow>, 2> popupSlotWindow;

// Raised when a security check refuses a PLC-controlled change; the numeric keyboard's exit
// key reports what is shown and clears them.
struct SecurityRefusalFlags {
    uint8_t page = 0;
    uint8_t popup1 = 0;
    uint8_t popup2 = 0;
};
extern SecurityRefusalFlags securityRefusalFlags;

// Widgets owned elsewhere that screen changes hide or re-parent: the system menu's login
// prompt (an object with the slot buttonOption(int)), the advance alarm popup and the floating
// alarm banner. Null while their owners have not made them.
extern QPointer<QObject> loginPrompt;
extern QPointer<QWidget> advanceAlarmPopup;
extern QPointer<QWidget> floatingBanner;

// The global keypad window, bound by the keypad code; unbound, no keypad is ever open.
struct KeypadWindowLink {
    std::function<bool()> isOpen;
    // Releases the layer's input, closes and deletes the keypad window, forgets it.
    std::function<void(const QString &layerName)> close;
};
KeypadWindowLink &keypadWindowLink();
bool isKeypadOpen();
void closeKeypadWindow(const QString &layerName);

// Screen control by PLC devices, bound by its owner; unbound, no target is PLC-controlled and
// requests go nowhere. Slots count from 1 (pop-up 1, pop-up 2; in-page 1, in-page 2).
struct ScreenControlLink {
    std::function<bool()> pageControlEnabled;
    std::function<bool(int slot)> popupControlEnabled;
    std::function<bool(int slot)> supWinControlEnabled;
    std::function<void(uint16_t page)> changeScreen;
    std::function<void(int slot, uint16_t window)> changeOverlapWin;
    std::function<void(int slot, uint16_t window)> changeSupWin;
    std::function<void(uint8_t mode)> setOpenMode; // 1 open, 0 close
    std::function<void(int slot, uint16_t window)> requestOverlapWin;
    std::function<void(int slot, uint16_t window)> requestSupWin;
    // A page request: at once, or (deferred) left for the next page tick.
    std::function<void(uint16_t page, bool deferred)> requestScreen;
};
ScreenControlLink &screenControlLink();
bool pageControlEnabled();
bool popupControlEnabled(int slot);
bool supWinControlEnabled(int slot);

// The row of this station in the shared screen-state table.
int stationRow();

// Zeroes the 577-byte communication error block.
void clearCommErrorBlock();

// Everything above back to a fresh program's state; links unbound.
void resetScreenState();
