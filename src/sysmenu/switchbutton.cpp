/*
 * Draws a push button from two pictures, chosen by whether a mouse press is held, with an optional
 * caption in a fixed font. event tracks the press and asks for a repaint. paintEvent draws the
 * current picture at its origin, then the caption inside the area that setTextArea computed.
 */
#include "sysmenu/switchbutton.h"

#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPixmap>

SwitchButton::SwitchButton(QWidget *parent) : QPushButton(parent) {}

void SwitchButton::setPixmaps(const QString &pressedPicture, const QString &releasedPicture, uint16_t width,
                              uint16_t height) {
    m_pressedPicture = pressedPicture;
    m_releasedPicture = releasedPicture;
    m_pictureWidth = width;
    m_pictureHeight = height;
    m_hasPicture = true;
    // Centres a shorter picture using the current height, so a 63-pixel picture on a 70-pixel
    // button starts at y 3. The geometry must therefore be set first.
    if (height < this->height()) m_pictureY = uint16_t((this->height() - height) / 2);
}

void SwitchButton::setWholeButtonCaption(bool whole) {
    m_wholeButtonCaption = whole;
}

void SwitchButton::setTextArea(const QString &text, uint16_t pixelSize, int flags) {
    m_caption = text;
    m_textPixelSize = pixelSize;
    m_textFlags = flags;
    m_hasText = true;
    // The area is fixed from the size at call time. A whole-button caption is drawn in black and a
    // side caption in white.
    m_textArea = m_wholeButtonCaption ? QRect(0, 0, width(), height())
                                      : QRect(m_pictureWidth, 0, width() - m_pictureWidth, height());
}

QString SwitchButton::currentPicture() const {
    if (!m_hasPicture) return QString();
    return m_down ? m_pressedPicture : m_releasedPicture;
}

bool SwitchButton::event(QEvent *e) {
    if (e->type() == QEvent::MouseButtonPress) {
        m_down = true;
        update();
    } else if (e->type() == QEvent::MouseButtonRelease) {
        m_down = false;
        update();
    }
    return QPushButton::event(e);
}

void SwitchButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (m_hasPicture) painter.drawPixmap(m_pictureX, m_pictureY, QPixmap(currentPicture()));
    if (!m_hasText) return;
    QFont font(QStringLiteral("AR HeiU20 Medium"));
    font.setPixelSize(m_textPixelSize > 0 ? m_textPixelSize : 1);
    painter.setFont(font);
    painter.setPen(m_wholeButtonCaption ? QColor(0, 0, 0, 255) : QColor(255, 255, 255, 255));
    painter.drawText(m_textArea, m_textFlags, m_caption);
}
