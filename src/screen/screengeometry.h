#pragma once
// The panel screen's size, scale factors and place inside the bezel, read by every panel-style window.
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <cstdint>

struct ScreenGeometry {
    uint16_t width = 320;
    uint16_t height = 240;
    float sx = 1.0f;  // width / 320
    float sy = 0.75f; // height / 320 (both divide by 320)
    int32_t x0 = 0;   // screen position inside the bezel
    int32_t y0 = 0;
    uint8_t orientation = 0; // 1 for the portrait model
    // The main window's central widget (parent of the panel screen) and the system stack,
    // once the panel screen has been built.
    QPointer<QWidget> centralWidget;
    QPointer<QStackedWidget> systemStack;
};
extern ScreenGeometry screenGeometry;

// Sets width and height and the scale factors derived from them.
void setPanelScreenSize(uint16_t width, uint16_t height);
// n design units of a 320-wide panel, scaled and truncated toward zero.
int scaledX(double units);
int scaledY(double units);
// Back to a 320 x 240 panel at (0, 0) with no panel screen objects (tests).
void resetScreenGeometry();
