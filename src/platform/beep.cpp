/*
 * Routes each beep to the set handler, or else to the default, both held in function-local statics
 * guarded by one mutex.
 */
#include "platform/beep.h"

#include <QMutex>

namespace platform {
namespace {
QMutex handlerMutex;
BeepHandler &handlerSlot() {
    static BeepHandler handler;
    return handler;
}
BeepHandler &defaultSlot() {
    static BeepHandler handler;
    return handler;
}
} // namespace

void beep(int frequencyHz, int durationMs) {
    BeepHandler handler;
    {
        QMutexLocker lock(&handlerMutex);
        handler = handlerSlot() ? handlerSlot() : defaultSlot();
    }
    // The handler runs after the lock is released, so it may itself call setBeepHandler without
    // deadlocking on the mutex.
    if (handler) handler(frequencyHz, durationMs);
}

void setBeepHandler(BeepHandler handler) {
    QMutexLocker lock(&handlerMutex);
    handlerSlot() = std::move(handler);
}

void setDefaultBeepHandler(BeepHandler handler) {
    QMutexLocker lock(&handlerMutex);
    defaultSlot() = std::move(handler);
}

} // namespace platform
