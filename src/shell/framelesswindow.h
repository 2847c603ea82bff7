#pragma once
// Frameless top-level windows: the window style and moving the window by a band of its own.
#include <QPoint>

class QWidget;

namespace platform {

// Frameless with a system menu, and still minimisable from the task bar.
void applyFramelessStyle(QWidget *window);

// Moves a frameless window while the left button is held down on its drag band. The window
// manager moves it where it can; otherwise the window follows the cursor itself.
class WindowDragger {
public:
    // Starts a drag of `window` from the cursor's global position.
    void begin(QWidget *window, QPoint globalPos);
    // Follows the cursor; does nothing when no self-driven drag is running.
    void follow(QPoint globalPos);
    void end();
    bool active() const { return m_window != nullptr; }

private:
    QWidget *m_window = nullptr;
    QPoint m_offset;
};

} // namespace platform
