/*
 * Moves a label's text from right to left on part ticks. setMoving sets the step, and each tick
 * advances the offset by twice that step and repaints. paintEvent draws the text from the right
 * edge minus the offset, and wraps it back once it has fully left.
 */
#include "alarms/floatlabel.h"

#include "screen/partevents.h"

#include <QPainter>

FloatLabel::FloatLabel(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("floatlabel"));
}

void FloatLabel::setMoving(uint8_t step) {
    m_step = step;
    if (step == 0) m_offset = 0;
}

void FloatLabel::advance() {
    if (m_step == 0) return;
    // The offset is 16-bit and wraps; paintEvent resets it once it passes width plus text width,
    // long before any wrap in normal sizes.
    m_offset = uint16_t(m_offset + 2 * m_step);
    update();
}

bool FloatLabel::event(QEvent *e) {
    // Ticks are consumed only while moving; a still label passes them on to QLabel.
    if (e->type() == partevents::PartTickEvent && m_step != 0) {
        advance();
        return true;
    }
    return QLabel::event(e);
}

void FloatLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (autoFillBackground())
        painter.fillRect(2, 2, width() - 3, height() - 3, palette().color(QPalette::Window));
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Once the whole text has left on the left, it comes in again from the right edge.
    if (m_step != 0 && m_offset > width() + textWidth) m_offset = 0;
    const int x = m_step != 0 ? width() - m_offset : 0;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // The rect is at least as wide as the text, so a text longer than the label isn't cut short by
    // the rect.
    painter.drawText(QRect(x, 0, std::max(width(), textWidth), height()), int(alignment()), text());
}
