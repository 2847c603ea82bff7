#include "shell/framelesswindow.h"

#include <QWidget>
#include <QWindow>

namespace platform {

void applyFramelessStyle(QWidget *window) {
    const Qt::WindowFlags wanted =
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    // Changing the flags of a shown window hides it: leave them alone when they already fit.
    if (window->windowFlags() != wanted) window->setWindowFlags(wanted);
}

void WindowDragger::begin(QWidget *window, QPoint globalPos) {
    m_window = nullptr;
    if (QWindow *handle = window->windowHandle()) {
        if (handle->startSystemMove()) return;
    }
    m_window = window;
    m_offset = globalPos - window->frameGeometry().topLeft();
}

void WindowDragger::follow(QPoint globalPos) {
    if (m_window) m_window->move(globalPos - m_offset);
}

void WindowDragger::end() {
    m_window = nullptr;
}

} // namespace platform
