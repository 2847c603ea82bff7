/*
 * Sends each warning or information box to the handler set by setHandler when one is held, and
 * otherwise to the default handler; with neither, the box is dropped. Both handlers live in
 * function-local statics that are built on first use.
 */
#include "core/notify.h"

namespace notify {
namespace {
Handler &slot() {
    static Handler handler;
    return handler;
}

Handler &defaultSlot() {
    static Handler handler;
    return handler;
}

void show(Kind kind, const QString &caption, const QString &text) {
    if (slot()) {
        slot()(kind, caption, text);
        return;
    }
    if (defaultSlot()) defaultSlot()(kind, caption, text);
}
} // namespace

void warning(const QString &caption, const QString &text) {
    show(Kind::Warning, caption, text);
}
void information(const QString &caption, const QString &text) {
    show(Kind::Information, caption, text);
}
void setHandler(Handler handler) {
    slot() = std::move(handler);
}
void setDefaultHandler(Handler handler) {
    defaultSlot() = std::move(handler);
}

} // namespace notify
