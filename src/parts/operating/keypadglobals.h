#pragma once
// The program's one keypad state: the keypad window, its open and busy flags, the
// input-complete bit of the control byte, and the layer an edit belongs to by its name.
#include <QPointer>
#include <QString>
#include <cstdint>

class HMI_Keypad;
class KeypadEditState;
class QWidget;

// The one keypad window; valid while keypadOpenFlag is set.
extern QPointer<HMI_Keypad> keypadWindow;
extern uint8_t keypadOpenFlag;
// Set when an input starts an edit through a keypad; cleared by Enter, Cancel and Close.
extern uint8_t keypadBusy;

namespace keypad {

// The edit state of the layer a name points at: pop-up window 1 ("overlay1"), 2 ("overlay2"),
// else the current page; null when that layer does not exist.
KeypadEditState *layerState(const QString &name);
// The layer's widget (for its objectName), same rule.
QWidget *layerWidget(const QString &name);

// Bit 4 of the internal control byte: an entry through a keypad is complete.
void setInputComplete(bool on);
bool inputComplete();

// Releases the keypad window: the named layer forgets its input, the window closes and is
// deleted once the running handler has returned, and the reference and open flag clear.
void releaseWindow(const QString &layerName);

// Binds the screen runtime's keypad link to this window state.
void bindWindowLink();

// Back to a fresh program's state (the window, if any, is deleted later).
void reset();

} // namespace keypad
