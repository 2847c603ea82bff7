/*
 * Implements the ASCII display. The constructor takes the size, display level and stored words
 * from fixed payload offsets, and the setters fill in the look, tag and condition. Each refresh
 * event reads the device string unless the condition blocks it, and painting goes through
 * asciitext::paint with the text kept inside the border.
 */
#include "parts/operating/hmi_asciidisplay.h"

#include "core/valuehelpers.h"
#include "screen/partevents.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

HMI_AsciiDisplay::HMI_AsciiDisplay(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("asciidisplay"));
    setFrameStyle(QFrame::Panel | QFrame::Raised); // style 34
    setAutoFillBackground(false);
    setMargin(0);
    m_condition.modeWord = 0;
    // Without a payload the part keeps its default size and level until the setters run.
    if (!payload) return;
    uint16_t w = 0, h = 0;
    std::memcpy(&w, payload + 386, 2);
    std::memcpy(&h, payload + 388, 2);
    resize(w, h);
    m_gate.level = uint8_t(payload[69]);
    std::memcpy(m_stored.data(), payload + 43, 12);
}

HMI_AsciiDisplay::~HMI_AsciiDisplay() = default;

void HMI_AsciiDisplay::setColors(uint32_t text, uint32_t frame) {
    m_look.textColor = text;
    m_look.frameColor = frame;
}

void HMI_AsciiDisplay::setTextFormat(uint8_t count, uint8_t spacing, uint8_t options) {
    // The read buffer holds 63 characters and the end mark.
    m_count = std::min<uint8_t>(count, asciitext::kDisplayMaxChars);
    // The spacing code is stored one below the spacing used, so code 0 gives spacing 1.
    m_look.spacing = spacing + 1;
    // Option bits: 0x01 picture, 0x02 frame around picture, 0x04 low byte first. The input uses
    // 0x08 for byte order.
    m_look.picture = options & 0x01;
    m_look.frameAroundPicture = options & 0x02;
    m_lowByteFirst = options & 0x04;
}

void HMI_AsciiDisplay::setFontAndAlignment(uint8_t size, uint8_t alignment) {
    m_look.fontSize = size;
    setAlignment(partframe::alignmentFromCode(alignment));
}

void HMI_AsciiDisplay::setDevice(const char *tag) {
    if (tag) std::memcpy(&m_tag, tag, sizeof m_tag);
}

void HMI_AsciiDisplay::setBorder(uint8_t style, uint8_t width) {
    m_look.borderWidth = width;
    partframe::mapBorderStyle(style, m_look.penStyle);
}

void HMI_AsciiDisplay::setCondition(const char *block) {
    if (block) std::memcpy(&m_condition, block, sizeof m_condition);
}

void HMI_AsciiDisplay::allocatePictureData(uint32_t length) {
    m_picture = QByteArray(qsizetype(length), '\0');
}

void HMI_AsciiDisplay::refresh() {
    if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) return;
    DeviceTag tag = m_tag;
    // Always whole 16-bit words, whatever the tag says of its width.
    tag.flags = uint16_t((tag.flags & 0x0F) | (2 << 4));
    const QString shown = asciitext::read(tag, m_count, m_lowByteFirst);
    // setText runs only when the string changed, so an unchanged device does not repaint on every
    // tick.
    if (shown != text()) setText(shown);
}

bool HMI_AsciiDisplay::event(QEvent *e) {
    // Every event is offered to the gate first; one it consumes reaches neither refresh nor
    // QLabel.
    if (m_gate.consumes(*this)) return true;
    if (e->type() == PartRefreshEvent) {
        refresh();
        return true;
    }
    return QLabel::event(e);
}

void HMI_AsciiDisplay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    asciitext::paint(p, rect(), m_look, m_picture, text(), alignment(), false);
}
