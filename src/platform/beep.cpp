#include "platform/beep.h"

#include <QApplication>
#include <QMutex>

namespace platform {
namespace {
QMutex handlerMutex;
BeepHandler &handlerSlot() {
    static BeepHandler handler;
    return handler;
}
} // namespace

void beep(int frequencyHz, int durationMs) {
    BeepHandler handler;
    {
        QMutexLocker lock(&handlerMutex);
        handler = handlerSlot();
    }
    if (handler) {
        handler(frequencyHz, durationMs);
        return;
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) QApplication::beep();
}

void setBeepHandler(BeepHandler handler) {
    QMutexLocker lock(&handlerMutex);
    handlerSlot() = std::move(handler);
}

} // namespace platform
