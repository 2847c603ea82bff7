/*
 * Builds a keypad label from a packed record, reading font size, alignment, border, text options,
 * four colours and a frame rectangle at fixed byte offsets, and then paints the frame, an optional
 * picture and the text itself. Subclasses supply the picture and may change the painted text.
 */
#include "parts/operating/keypadlabel.h"

#include "parts/display/partframe.h"
#include "parts/operating/payloadfield.h"

#include <QFrame>
#include <QPainter>
#include <cstring>

using payloadfield::at;

KeypadLabel::KeypadLabel(QWidget *parent, const char *payload, const char *name) : QLabel(parent) {
    setObjectName(QString::fromLatin1(name));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setMargin(0);
    setIndent(0);
    // A null payload keeps the member defaults: no border, spacing 1, mode 0 and a solid pen.
    if (!payload) return;
    setFontAndAlignment(at<uint16_t>(payload, 55), uint8_t(payload[57]));
    setBorder(uint8_t(payload[68]), uint8_t(payload[67]));
    setTextOptions(uint8_t(payload[69]), uint8_t(payload[58]), uint8_t(payload[70]));
    setColors(at<uint32_t>(payload, 35), at<uint32_t>(payload, 39), at<uint32_t>(payload, 63),
              at<uint32_t>(payload, 59));
    // The frame is read in the parent's coordinates; paintEvent shifts it into the label's own.
    m_frame = QRect(at<int16_t>(payload, 43), at<int16_t>(payload, 45), at<uint16_t>(payload, 47),
                    at<uint16_t>(payload, 49));
}

void KeypadLabel::setFontAndAlignment(uint16_t size, uint8_t code) {
    m_fontSize = size;
    setAlignment(partframe::alignmentFromCode(code));
}

void KeypadLabel::setBorder(uint8_t width, uint8_t style) {
    m_borderWidth = width;
    m_borderCode = style;
    // A code above 4 keeps the solid line.
    partframe::mapBorderStyle(style, m_penStyle);
}

void KeypadLabel::setTextOptions(uint8_t unused, uint8_t spacing, uint8_t options) {
    m_unused = unused;
    // The stored letter spacing is one more than the record's value, so 0 gives 1 pixel.
    m_spacing = uint8_t(spacing + 1);
    m_pictureFlag = options & 0x10;
    m_frameAround = options & 0x20;
    // The low nibble is the display mode; bits 0x10 and 0x20 are the picture and frame-around
    // flags.
    m_mode = options & 0x0F;
}

void KeypadLabel::setColors(uint32_t a, uint32_t b, uint32_t frame, uint32_t text) {
    m_colorA = a;
    m_colorB = b;
    m_frameColor = frame;
    m_textColor = text;
    // The alpha is taken from the frame colour and is applied to both the frame pen and the text
    // pen.
    m_alpha = uint8_t(partframe::alphaOf(frame));
}

void KeypadLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QFont font(QString::fromLatin1(partframe::kPanelFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_spacing);
    // Scales the record's size by 1.105 and rounds: size 20 gives int(22.1 + 0.5) = 22 pixels,
    // while size 0 keeps the family's default size.
    const int pixels = int(m_fontSize * 1.105 + 0.5);
    if (pixels > 0) font.setPixelSize(pixels);
    p.setFont(font);
    const QRect frame = m_frame.translated(-pos());
    const int b = m_borderWidth;
    const QRect inner = rect().adjusted(b, b, -b, -b);
    const QPen framePen(partframe::colorWithAlpha(m_frameColor, m_alpha), b, m_penStyle);
    const QPen textPen(partframe::colorWithAlpha(m_textColor, m_alpha));
    const QPixmap pic = m_pictureFlag ? picture() : QPixmap();
    QRect textRect = inner;
    // Without the picture flag, or with the frame-around flag, the border is drawn (only when
    // wider than 0) and any picture fills the inside of the border; otherwise the picture covers
    // the frame rectangle and the text is laid out there too.
    if (!m_pictureFlag || m_frameAround) {
        p.setPen(framePen);
        p.setBrush(Qt::NoBrush);
        if (b > 0) p.drawRect(frame);
        if (!pic.isNull()) p.drawPixmap(inner, pic);
    } else {
        if (!pic.isNull()) p.drawPixmap(frame, pic);
        textRect = frame;
    }
    p.setPen(textPen);
    p.drawText(textRect, int(alignment()), paintedText());
}
