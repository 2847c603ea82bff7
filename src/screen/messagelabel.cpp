/*
 * A white label with a plain one-pixel panel frame in the application font; a double click on it
 * hides its parent widget.
 */
#include "screen/messagelabel.h"

#include <QApplication>
#include <QPalette>

MessageLabel::MessageLabel(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("messagelabel"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(QApplication::font());
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
}

void MessageLabel::mouseDoubleClickEvent(QMouseEvent *event) {
    QLabel::mouseDoubleClickEvent(event);
    // The parent is hidden only after the base handler has run, and only while the label is shown.
    if (isVisible() && parentWidget()) parentWidget()->hide();
}
