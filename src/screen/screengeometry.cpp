/*
 * Holds the single panel geometry and turns design units of a 320-wide panel into pixels.
 */
#include "screen/screengeometry.h"

ScreenGeometry screenGeometry;

void setPanelScreenSize(uint16_t width, uint16_t height) {
    screenGeometry.width = width;
    screenGeometry.height = height;
    // Both factors divide by 320. For example, a 640 x 480 panel gives sx 2.0 and sy 1.5.
    screenGeometry.sx = static_cast<float>(width / 320.0);
    screenGeometry.sy = static_cast<float>(height / 320.0);
}

int scaledX(double units) {
    return static_cast<int>(units * screenGeometry.sx);
}
int scaledY(double units) {
    return static_cast<int>(units * screenGeometry.sy);
}

void resetScreenGeometry() {
    screenGeometry = ScreenGeometry();
}
