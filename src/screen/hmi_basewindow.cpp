/*
 * Builds the frameless bottom layer, named "base", with a filled white background and a fixed size
 * taken from the screen geometry.
 */
#include "screen/hmi_basewindow.h"

#include "core/screengeometry.h"

HMI_BaseWindow::HMI_BaseWindow(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("base"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(screenWidth, screenHeight);
}
