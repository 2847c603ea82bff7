#pragma once
// What the touch, multi-action and state buttons share in showing their looks: the blink
// period of the multi-action and state buttons, and the repaint of a look, which on a pop-up
// window goes through the window that holds the part.
#include <QLatin1String>
#include <QWidget>
#include <cstdint>

namespace buttonlook {

// Blink codes 1, 2, 3 give their own periods in ticks; the codes above 3 switch blinking on
// with the slowest one.
inline uint8_t blinkPeriodOrSlowest(uint16_t code) {
    switch (code) {
    case 0:
        return 0;
    case 2:
        return 4;
    case 3:
        return 2;
    default:
        return 8;
    }
}

inline bool parentNamed(const QWidget &part, const char *word) {
    const QWidget *holder = part.parentWidget();
    return holder && holder->objectName().contains(QLatin1String(word));
}

inline void scheduleRepaint(QWidget &part) {
    QWidget *holder = part.parentWidget();
    if (holder && (parentNamed(part, "overlay1") || parentNamed(part, "overlay2")))
        holder->update();
    else
        part.update();
}

} // namespace buttonlook
