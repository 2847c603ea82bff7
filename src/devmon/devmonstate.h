#pragma once
// What the device lists share with the device monitor window and the shell: the window (for
// its display radix and for centring dialogs), and the shell's refresh timer, which the shell
// hands over before it creates the window.
#include <QPointer>

class DeviceMonitorWin;
class QTimer;
class QWidget;

namespace devmon {

// The one device monitor window, null while none exists.
QPointer<DeviceMonitorWin> &monitorWindow();
// The display radix of the Value column (2, 8, 10 or 16); 10 while no window exists.
int displayRadix();
// The shell's 50 ms refresh timer that every list reads one row on.
QPointer<QTimer> &refreshTimer();
// Shows a dialog centred on the device monitor window (or where it is, without one).
void showCentred(QWidget *dialog);

} // namespace devmon

#include <functional>

namespace devmon {

// The shell's side of the window, bound by the shell: whether it shows the window, and its
// toggle, the one place that shows or closes it, starts or stops the refresh timer and sets
// or clears the monitor-on word.
struct ShellLink {
    std::function<bool()> shown;
    std::function<void()> toggle;
};
ShellLink &shellLink();

} // namespace devmon
