#pragma once
// The chosen panel model's screen geometry, which every layer that sizes itself to the panel reads.
#include <cstdint>

class QWidget;

// Panel screen size in pixels, with the two int copies older callers read.
extern uint16_t screenWidth;
extern uint16_t screenHeight;
extern int32_t screenWidthInt;
extern int32_t screenHeightInt;
// 1 for the vertically mounted model, else 0.
extern uint8_t verticalModel;
// Design units of a 320-pixel-wide panel to pixels; both divide by 320.
extern float sx;
extern float sy;
// Top-left corner of the panel screen inside the bezel, in main-window coordinates.
extern int32_t screenX;
extern int32_t screenY;
// The main window's central widget: the bezel picture and the parent of the panel screen.
extern QWidget *mainCentralWidget;

// Sets the size and both copies, and the scale factors that follow from it.
void setScreenSize(uint16_t width, uint16_t height);
// Puts the geometry back to a fresh program's (the default model's 800 x 480 screen).
void resetScreenGeometry();
// n design units of a 320-wide panel, scaled and truncated toward zero.
int scaledX(double units);
int scaledY(double units);
