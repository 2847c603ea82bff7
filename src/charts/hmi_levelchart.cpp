/*
 * Draws one value as a bar that fills the part from one edge over a background, each painted as a
 * pattern in two colours, with an optional picture underneath and an optional frame on top. The
 * setters store the default look and the options, and allocateColorRanges must run before
 * setColorRange. A part refresh event calls refresh, which reads the value and lets
 * applyColourRanges choose the look. It then repaints only when something changed, and paintEvent
 * draws with that look and barRect.
 */
#include "charts/hmi_levelchart.h"

#include "screen/partevents.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace charts;

HMI_LevelChart::HMI_LevelChart(QWidget *parent, const char *payload) : ValueChart(parent, payload, 79) {
    setObjectName(QStringLiteral("levelchart"));
}

void HMI_LevelChart::setPictureOrigin(int16_t x, int16_t y) {
    m_pictureX = x;
    m_pictureY = y;
}

void HMI_LevelChart::setColors(uint32_t bar1, uint32_t bar2, uint32_t background1, uint32_t background2,
                               uint32_t frame) {
    m_defaults.bar1 = bar1;
    m_defaults.bar2 = bar2;
    m_defaults.background1 = background1;
    m_defaults.background2 = background2;
    m_frame = frame;
    // The frame colour's top byte becomes the alpha for every fill and for the frame pen:
    // 0x80FF0000 gives 128.
    m_alpha = int(frame >> 24);
}

void HMI_LevelChart::setOptions(uint8_t options, uint8_t barPattern, uint8_t backgroundPattern,
                                uint8_t frameStyle, uint8_t frameWidth) {
    m_options = options;
    m_defaults.barPattern = barPattern;
    m_defaults.backgroundPattern = backgroundPattern;
    m_frameStyle = frameStyle;
    m_frameWidth = frameWidth;
}

void HMI_LevelChart::allocateColorRanges(uint32_t count, uint16_t) {
    // Held at full width: every entry present is tried.
    m_ranges.assign(count, LevelColorRangeEntry{});
}

void HMI_LevelChart::setColorRange(uint32_t index, const char *entry) {
    if (index < m_ranges.size()) std::memcpy(&m_ranges[index], entry, sizeof(LevelColorRangeEntry));
}

bool HMI_LevelChart::event(QEvent *e) {
    // An event the gate consumes goes no further, so refreshes stop here as well.
    if (m_gate.consumes(*this)) return true;
    if (e->type() == partevents::PartRefreshEvent) {
        refresh();
        return true;
    }
    return QLabel::event(e);
}

void HMI_LevelChart::refresh() {
    bool replaced = false;
    if (!readValue(replaced)) return;
    // A taken dynamic bound always counts as a change.
    if (replaced) m_changed = true;
    applyColourRanges();
    repaintIfChanged();
}

void HMI_LevelChart::applyColourRanges() {
    if (m_ranges.empty()) {
        m_current = m_defaults;
        return;
    }
    // Ranges are tried in order and the first match wins; m_matched records it one-based so that 0
    // can mean none.
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        const LevelColorRangeEntry &e = m_ranges[i];
        if (!rangeMatches(e.limits, m_value, m_format, m_size)) continue;
        m_current = {e.barPattern,        e.barColour1,        e.barColour2,
                     e.backgroundPattern, e.backgroundColour1, e.backgroundColour2};
        // A change is flagged when a different range matches, even if its colours equal the
        // previous ones; a repeat match of the same range flags nothing.
        if (m_matched != i + 1) {
            m_matched = uint32_t(i + 1);
            m_changed = true;
        }
        return;
    }
    m_matched = 0;
    // Compared before the assignment, so falling back to the defaults flags a change only when the
    // look actually differs.
    if (!(m_current == m_defaults)) m_changed = true;
    m_current = m_defaults;
}

QRect HMI_LevelChart::barRect() const {
    // Without a positive span the value has no place in the range: no bar.
    if (m_span <= 0) return {};
    const int w = width(), h = height();
    // The low two bits pick the growing edge: 0 bottom up, 1 top down, 2 right to left, 3 left to
    // right.
    const int direction = m_options & 0x3;
    const double extent = direction <= 1 ? h : w;
    // Example: height 100, minimum 0, span 200 and value 50 give length 25 and, for direction 0,
    // the rectangle (0, 75, w, 25); a value of 300 is clamped to the full 100.
    const double length = std::clamp(extent * (m_value - m_minimum) / m_span, 0.0, extent);
    const int l = int(length);
    switch (direction) {
    case 0:
        return {0, int(h - length), w, l};
    case 1:
        return {0, 0, w, l};
    case 2:
        return {int(w - length), 0, l, h};
    default:
        return {0, 0, l, h};
    }
}

void HMI_LevelChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int w = width(), h = height();
    // Option bit 0x4 shows the picture, decoded from its bytes at every paint and shrunk by the
    // frame width.
    if (m_options & 0x4) {
        QPixmap picture;
        if (!m_picture.isEmpty() && picture.loadFromData(m_picture))
            painter.drawPixmap(QRect(m_pictureX, m_pictureY, w - m_frameWidth, h - m_frameWidth), picture);
    }
    const QRect whole(0, 0, w, h);
    twoPassFill(m_current.backgroundPattern, m_current.background1, m_current.background2, m_alpha,
                [&](const QBrush &brush) { painter.fillRect(whole, brush); });
    const QRect bar = barRect();
    if (!bar.isEmpty())
        twoPassFill(m_current.barPattern, m_current.bar1, m_current.bar2, m_alpha,
                    [&](const QBrush &brush) { painter.fillRect(bar, brush); });
    if (m_options & 0x8) {
        QPen pen(rgbWithAlpha(m_frame, m_alpha));
        applyLineStyle(pen, m_frameStyle);
        pen.setWidth(m_frameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, w - 1, h - 1);
    }
}
