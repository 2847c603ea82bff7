#include "core/notify.h"

#include <QApplication>
#include <QMessageBox>

namespace notify {
namespace {
Handler &slot() {
    static Handler handler;
    return handler;
}

void show(Kind kind, const QString &caption, const QString &text) {
    if (slot()) {
        slot()(kind, caption, text);
        return;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return; // no widgets to show them with
    if (kind == Kind::Warning)
        QMessageBox::warning(nullptr, caption, text, QMessageBox::Ok);
    else
        QMessageBox::information(nullptr, caption, text, QMessageBox::Ok);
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

} // namespace notify
