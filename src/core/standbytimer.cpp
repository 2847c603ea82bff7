#include "core/standbytimer.h"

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
