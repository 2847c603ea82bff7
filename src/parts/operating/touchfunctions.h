#pragma once
// The touch functions of a button's TouchFunction: page and window changes, the system menu,
// the previous page, the text set, activating an input, the panel settings, log-in, screen
// captures, and the routing of list and chart commands to the screen that holds the button.
#include "parts/operating/presscontext.h"

#include <QString>
#include <cstdint>

class QEvent;
class QObject;
class QWidget;
class TouchActionEngine;

namespace touchfunctions {

// Binds the press context's screenFunction and sendCommand to the functions below, and its
// keypad state to the keypad window's.
void bind();

// Groups 0 and 4 of the engine's current function, from the press or the release side.
void run(TouchActionEngine &engine, ActionSide side);

// Gives a command event to the forwarder for tag of the screen that holds a part whose parent
// is context: pop-up window 1 or 2 by the parent's objectName, else the current page.
void forwardCommand(QObject *context, const QString &tag, QEvent &event);

// Leaves the user screens for the system menu; a state button leaves the panel's message box
// as it is.
void goToSystemMenu(bool hideMessageBox = true);

// Touches every number and text input among screen's children whose inputId is target
// (its low word), or only the visible ones; a null screen touches none.
void touchInputs(QWidget *screen, uint32_t target, bool visibleOnly);

// A page request: bound screen control when there is one; otherwise a change at once, or a
// request left for the next page tick (deferred).
void requestScreen(uint32_t page, bool deferred);
void changeScreen(uint32_t page);
// The page tick's side of a deferred request made while no screen control is bound.
uint16_t pendingPageRequest();
void applyPendingPageRequest();
void resetPendingPageRequest();

// Renders the current page into "<project folder>/usb/savepage/" (usb) or ".../sd/savepage/",
// named by the date and time; the file written, or empty when nothing was written.
QString captureScreen(bool usb);

} // namespace touchfunctions
