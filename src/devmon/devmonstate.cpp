/*
 * Keeps the device monitor's shared state in function-local statics built on first call. A
 * QPointer turns null once its object is destroyed, so callers test it first, as displayRadix and
 * showCentred do.
 */
#include "devmon/devmonstate.h"

#include "devmon/devicemonitorwin.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace devmon {

QPointer<DeviceMonitorWin> &monitorWindow() {
    static QPointer<DeviceMonitorWin> window;
    return window;
}

int displayRadix() {
    const QPointer<DeviceMonitorWin> &window = monitorWindow();
    return window ? window->displayRadix() : 10;
}

QPointer<QTimer> &refreshTimer() {
    static QPointer<QTimer> timer;
    return timer;
}

ShellLink &shellLink() {
    static ShellLink link;
    return link;
}

void showCentred(QWidget *dialog) {
    if (!dialog) return;
    dialog->adjustSize();
    if (DeviceMonitorWin *window = monitorWindow().data()) {
        const QRect frame = window->frameGeometry();
        // Half the dialog's size is subtracted so the dialog's centre meets the frame's centre.
        dialog->move(frame.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    dialog->show();
}

} // namespace devmon
