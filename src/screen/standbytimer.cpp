#include "screen/standbytimer.h"

#include "core/params.h"

#include <QCoreApplication>

namespace {
QPointer<StandByTimer> current;
}

StandByTimer::StandByTimer(QObject *parent) : QObject(parent) {}

bool StandByTimer::lcdon() {
    if (!m_asleep) return false;
    m_asleep = false;
    return true;
}

namespace {
// Every parameter read renews the timer, as soon as the screen layer is part of the program:
// the screen library's link options keep this file in every program that links it.
[[maybe_unused]] const bool renewedOnParameterRead = [] {
    parameterReadHook = replaceStandByTimer;
    return true;
}();
} // namespace

// Named by the screen library's link options (see src/CMakeLists.txt).
extern "C" const bool panelsim_standby_timer_linked = true;

StandByTimer *currentStandByTimer() {
    return current.data();
}

void replaceStandByTimer() {
    // Callers may still hold the old one inside the event being handled.
    if (current) {
        if (QCoreApplication::instance())
            current->deleteLater();
        else
            delete current.data();
    }
    current = new StandByTimer();
}
