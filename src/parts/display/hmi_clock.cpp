/*
 * Renews a label's date and time text from the clock source on refresh events, at most once per
 * elapsed second, and paints it with its own font, an optional background picture and an optional
 * frame. setFormat renders the text at once. updateText calls setText only when the text differs,
 * so a refresh that yields the same text changes nothing.
 */
#include "parts/display/hmi_clock.h"

#include "core/clock.h"
#include "screen/partevents.h"

#include <QPainter>

HMI_Clock::HMI_Clock(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("clock"));
    if (payload) m_gate.level = uint8_t(payload[69]);
}

HMI_Clock::~HMI_Clock() = default;

void HMI_Clock::setFrameRect(int16_t x, int16_t y, uint16_t width, uint16_t height) {
    m_frame = QRect(x, y, width, height);
}

// The first two colours are accepted but not kept.
void HMI_Clock::setColors(uint32_t, uint32_t, uint32_t frameColor, uint32_t textColor) {
    m_frameColor = frameColor;
    m_textColor = textColor;
}

// Bit 10 turns on the background picture and bit 11 turns on the frame.
void HMI_Clock::setOptions(uint16_t options) {
    m_pictureFlag = options & (1u << 10);
    m_frameFlag = options & (1u << 11);
}

void HMI_Clock::setFormat(const QString &format) {
    m_format = format;
    m_lastText = m_format.isEmpty() ? QString() : clk::now().toString(m_format);
    setText(m_lastText);
}

void HMI_Clock::setFontAndAlignment(uint16_t size, uint8_t alignment, uint8_t spacing, uint8_t penStyle,
                                    uint8_t penWidth) {
    m_fontSize = size;
    m_alignment = alignment;
    // Stored plus one, so 0 gives 1 pixel of letter spacing; 255 wraps to 0.
    m_spacing = uint8_t(spacing + 1);
    m_penStyleCode = penStyle;
    m_penWidth = penWidth;
    partframe::mapBorderStyle(penStyle, m_penStyle);
    setAlignment(partframe::alignmentFromCode(alignment));
}

void HMI_Clock::setBackground(const QPixmap &picture) {
    m_background = picture;
}

void HMI_Clock::updateText() {
    const QString text = m_format.isEmpty() ? QString() : clk::now().toString(m_format);
    if (text == m_lastText) return;
    m_lastText = text;
    setText(text);
}

bool HMI_Clock::event(QEvent *event) {
    if (m_gate.consumes(*this)) return true;
    if (event->type() == PartRefreshEvent) {
        const qint64 now = clk::now().toSecsSinceEpoch();
        // The absolute difference, so a clock set back still renews the text.
        const uint32_t elapsed = uint32_t(now - m_lastUpdate);
        if (std::abs(int32_t(elapsed)) >= 1) {
            updateText();
            m_lastUpdate = now;
        }
        return true;
    }
    return QLabel::event(event);
}

void HMI_Clock::paintEvent(QPaintEvent *) {
    // A low gate suppresses all painting, the background included.
    if (m_gate.low()) return;
    QPainter p(this);
    QFont font(QString::fromLatin1(partframe::kPanelFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_spacing);
    const int pixels = partframe::scaledFontPixels(m_fontSize);
    if (pixels > 0) font.setPixelSize(pixels);
    p.setFont(font);

    // Text and picture are inset by the pen width on every side.
    const QRect content = rect().adjusted(m_penWidth, m_penWidth, -m_penWidth, -m_penWidth);
    if (m_pictureFlag && !m_background.isNull()) p.drawPixmap(content, m_background);

    if (m_frameFlag) {
        QPen pen(QBrush(partframe::colorWord(m_frameColor)), m_penWidth, m_penStyle);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The frame rectangle is kept in parent coordinates; subtracting the widget's own position
        // turns it into painter coordinates.
        p.drawRect(QRect(m_frame.x() - x(), m_frame.y() - y(), m_frame.width(), m_frame.height()));
    }
    p.setPen(partframe::colorWord(m_textColor));
    p.drawText(content, int(alignment()), text());
}
