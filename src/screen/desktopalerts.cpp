/*
 * Sends notify messages to the desktop's message boxes and beeps to the application bell.
 */
#include "screen/desktopalerts.h"

#include "core/notify.h"
#include "platform/beep.h"

#include <QApplication>
#include <QMessageBox>

void installDesktopAlerts() {
    notify::setDefaultHandler([](notify::Kind kind, const QString &caption, const QString &text) {
        // Without a widget application, such as a console or core application, both handlers do
        // nothing.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return; // no widgets to show them with
        if (kind == notify::Kind::Warning)
            QMessageBox::warning(nullptr, caption, text, QMessageBox::Ok);
        else
            QMessageBox::information(nullptr, caption, text, QMessageBox::Ok);
    });
    // The bell ignores both numbers of the beep.
    platform::setDefaultBeepHandler([](int, int) {
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) QApplication::beep();
    });
}
