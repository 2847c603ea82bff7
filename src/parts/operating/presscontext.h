#pragma once
// The page and system-menu services a touch needs, reached through hooks the screen runtime
// binds: the login prompt, the back-light wake, the keypad state, macros, the command-event
// forwarders and the screen and system functions of a touch. Unbound hooks do nothing.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QEvent;
class QObject;
class TouchActionEngine;

enum class ActionSide { Press, Release };

struct PressContext {
    // The login prompt: an object with the slot buttonOption(int); null when there is none.
    // Unbound: the one the screen runtime holds.
    std::function<QObject *()> loginPrompt;
    // Stores the level the prompt is to ask for.
    std::function<void(int level)> setRequiredLevel;
    // Offered every accepted touch; true when the touch woke the back-light (it is dropped).
    // Unbound: the stand-by timer in force answers.
    std::function<bool()> wakeBacklight;
    // True while a keypad window exists (the input parts refuse touches then).
    std::function<bool()> keypadOpen;
    // Runs a macro of the button and part macro table; the result is not used.
    std::function<void(uint16_t macro)> runMacro;
    // Hands a command event to the forwarder of the screen that holds screenContext (pop-up
    // window 1 or 2 by its objectName, else the current page), which sends it to every part
    // whose objectName contains tag. Unbound: sent to screenContext's children by that rule.
    std::function<void(QObject *screenContext, const QString &tag, QEvent &event)> sendCommand;
    // The screen and system functions (groups 0 and 4) of the current action.
    std::function<void(TouchActionEngine &engine, ActionSide side)> screenFunction;
};

extern PressContext pressContext;
void resetPressContext();

namespace presshooks {
// Unbound: the screen runtime's login prompt and required-level variable.
QObject *loginPrompt();
void setRequiredLevel(int level);
bool wakeBacklight();
bool keypadOpen();
void runMacro(uint16_t macro);
void sendCommand(QObject *screenContext, const QString &tag, QEvent &event);

// Hands option to the login prompt through the part's enterID(int) signal, tied to the
// prompt's buttonOption(int) only while it is sent (2 asks for the required level, 1 for a
// login).
template <typename Part> void askLoginPrompt(Part &part, int option) {
    QObject *prompt = loginPrompt();
    QMetaObject::Connection link;
    if (prompt) link = QObject::connect(&part, SIGNAL(enterID(int)), prompt, SLOT(buttonOption(int)));
    emit part.enterID(option);
    if (link) QObject::disconnect(link);
}

// Asks the login prompt for the level a touch of the part needs.
template <typename Part> void requestLevel(Part &part, int level) {
    setRequiredLevel(level);
    askLoginPrompt(part, 2);
}
} // namespace presshooks
