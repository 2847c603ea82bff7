#pragma once
// The steps of a touch button's press path that every button kind takes alike: the touch
// area test, the delay before a press acts, the hold time, the release a short hold swallows,
// and the mouse events a delayed or held press sends to the button itself.
#include "core/clock.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "parts/display/partframe.h"
#include "parts/operating/presscontext.h"

#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>

namespace pressflow {

// The touch area is kept in page coordinates; pos is in the part's own.
inline bool touchInside(const QWidget &part, const QRect &area, QPoint pos) {
    QRect touch(area.x() - part.x(), area.y() - part.y(), area.width(), area.height());
    touch.translate(partframe::slotOriginFor(part));
    return touch.contains(pos);
}

// True when the press waits for its delay (started now, or already running).
inline bool deferPress(uint16_t delaySeconds, bool &pending, qint64 &due, QTimer &timer) {
    if (delaySeconds == 0) return false;
    if (pending) return true;
    pending = true;
    due = clk::steadyMs() + qint64(delaySeconds) * 1000;
    timer.start();
    return true;
}

// One tick of the delay timer: true when the delay has run out and the press acts now.
inline bool delayElapsed(bool pending, qint64 due, QTimer &timer) {
    if (!pending) {
        timer.stop();
        return false;
    }
    if (clk::steadyMs() < due) return false;
    timer.stop();
    return true;
}

// A release before the hold time ran out is swallowed (false) and ends the press.
inline bool releasePassesHold(uint16_t holdSeconds, bool &holdReached, bool &pressed) {
    if (holdSeconds != 0) {
        if (!holdReached) {
            pressed = false;
            return false;
        }
        holdReached = false;
    }
    return true;
}

// A touch that passed the part's own checks: a level below the operate level asks the login
// prompt (false); otherwise the press is on, and acts now unless a hold time runs first (false).
template <typename Part>
bool takePress(Part &part, uint8_t operateLevel, bool &pressed, qint64 &pressTime, uint16_t holdSeconds) {
    if (operateLevel > securityStore.currentLevel()) {
        presshooks::requestLevel(part, operateLevel);
        return false;
    }
    pressed = true;
    pressTime = clk::now().toSecsSinceEpoch();
    return holdSeconds == 0;
}

// The release's side: swallowed (false) while the press waits for its delay, when the level is
// below the operate level (the login prompt is asked), or when the hold was cut short.
template <typename Part>
bool releaseAccepted(Part &part, uint8_t operateLevel, bool delayPending, uint16_t holdSeconds,
                     bool &holdReached, bool &pressed) {
    if (delayPending) return false;
    if (operateLevel > securityStore.currentLevel()) {
        presshooks::requestLevel(part, operateLevel);
        return false;
    }
    return releasePassesHold(holdSeconds, holdReached, pressed);
}

inline bool holdElapsed(bool holdReached, qint64 pressTime, uint16_t holdSeconds) {
    return !holdReached && clk::now().toSecsSinceEpoch() - pressTime >= holdSeconds;
}

inline QMouseEvent syntheticPress() {
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
}

inline QMouseEvent syntheticRelease() {
    return QMouseEvent(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
}

// Hands a synthetic mouse event straight to the part's own handler, as a touch would reach it.
inline void sendToSelf(QObject &part, QEvent &event) {
    part.event(&event);
}

// The delay ran out: the press acts now, and when it went through (the part still alive) the
// release follows at once.
template <typename Act> void runDelayedPress(QObject &part, bool &pending, QTimer &timer, Act act) {
    pending = false;
    timer.stop();
    const QPointer<QObject> self(&part);
    if (!act() || !self) return;
    QMouseEvent release = syntheticRelease();
    sendToSelf(part, release);
}

// The hold time ran out: the held press acts as a press of its own, once.
inline void endHold(QObject &part, bool &holdReached) {
    if (holdReached) return;
    holdReached = true;
    QMouseEvent press = syntheticPress();
    sendToSelf(part, press);
}

// The visibility bit shows the part while it equals shownWhenSet; false when it hid the part.
inline bool applyVisibilityBit(QWidget &part, bool visibleByBit, DeviceTag &bit, bool shownWhenSet) {
    if (!visibleByBit) return true;
    const bool set = ValueHelpers::bitEquals(bit, 1);
    part.setVisible(set == shownWhenSet);
    return set == shownWhenSet;
}

} // namespace pressflow
