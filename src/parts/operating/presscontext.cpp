/*
 * Holds the one set of touch hooks and gives most of them a fallback for when they are unbound:
 * the runtime's login prompt and level variable, the stand-by timer, and a plain send to children
 * by name. keypadOpen and runMacro have no fallback.
 */
#include "parts/operating/presscontext.h"

#include "screen/screenstate.h"
#include "screen/standbytimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

PressContext pressContext;

void resetPressContext() {
    // Unbinds every hook, so each presshooks call falls back to its default.
    pressContext = PressContext{};
}

namespace presshooks {

QObject *loginPrompt() {
    if (pressContext.loginPrompt) return pressContext.loginPrompt();
    return ::loginPrompt.data();
}

void setRequiredLevel(int level) {
    if (pressContext.setRequiredLevel) {
        pressContext.setRequiredLevel(level);
        return;
    }
    requiredSecurityLevel = uint8_t(level);
}

bool wakeBacklight() {
    if (pressContext.wakeBacklight) return pressContext.wakeBacklight();
    StandByTimer *timer = currentStandByTimer();
    return timer && timer->lcdon();
}

bool keypadOpen() {
    // Unbound, the keypad never counts as open.
    return pressContext.keypadOpen && pressContext.keypadOpen();
}

void runMacro(uint16_t macro) {
    if (pressContext.runMacro) pressContext.runMacro(macro);
}

void sendCommand(QObject *screenContext, const QString &tag, QEvent &event) {
    if (pressContext.sendCommand) {
        pressContext.sendCommand(screenContext, tag, event);
        return;
    }
    if (!screenContext) return;
    // A part may close its screen while it handles the command: later ones are re-checked.
    QList<QPointer<QObject>> targets;
    // Only the direct children of screenContext are matched, by a substring of their objectName.
    for (QObject *child : screenContext->children())
        if (child->objectName().contains(tag)) targets << child;
    for (const QPointer<QObject> &target : targets)
        if (target) QCoreApplication::sendEvent(target, &event);
}

} // namespace presshooks
