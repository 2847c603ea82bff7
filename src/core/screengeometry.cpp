/*
 * Keeps the panel's screen geometry as globals, starting at 800 x 480, and derives both scale
 * factors from the size.
 */
#include "core/screengeometry.h"

uint16_t screenWidth = 800;
uint16_t screenHeight = 480;
int32_t screenWidthInt = 800;
int32_t screenHeightInt = 480;
uint8_t verticalModel = 0;
float sx = 2.5f;
float sy = 1.5f;
int32_t screenX = 0;
int32_t screenY = 0;
QWidget *mainCentralWidget = nullptr;

void setScreenSize(uint16_t width, uint16_t height) {
    screenWidth = width;
    screenHeight = height;
    screenWidthInt = width;
    screenHeightInt = height;
    // Both axes divide by 320: width 800 gives sx 2.5 and height 480 gives sy 1.5, the start
    // values.
    sx = static_cast<float>(width / 320.0);
    sy = static_cast<float>(height / 320.0);
}

void resetScreenGeometry() {
    setScreenSize(800, 480);
    verticalModel = 0;
    screenX = 0;
    screenY = 0;
    mainCentralWidget = nullptr;
}

// Truncated toward zero: 1.1 units at sx 2.5 give 2.75, returned as 2.
int scaledX(double units) {
    return static_cast<int>(units * sx);
}
int scaledY(double units) {
    return static_cast<int>(units * sy);
}
