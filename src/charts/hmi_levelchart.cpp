#include "charts/hmi_levelchart.h"

#include "screen/partevents.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace charts;

HMI_LevelChart::HMI_LevelChart(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("levelchart"));
    applyPayloadHead(*this, m_gate, payload, 79);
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

void HMI_LevelChart::setRangeBlock(const char *block) {
    std::memcpy(&m_range, block, sizeof m_range);
    m_minimum = m_range.minimum;
    m_maximum = m_range.maximum;
    m_span = m_maximum - m_minimum;
}

void HMI_LevelChart::setValueDevice(const char *tag) {
    std::memcpy(&m_tag, tag, sizeof m_tag);
    m_format = tagFormat(m_tag);
    m_size = tagSize(m_tag);
}

void HMI_LevelChart::allocateColorRanges(uint32_t count, uint16_t) {
    // Held at full width: every entry present is tried.
    m_ranges.assign(count, LevelColorRangeEntry{});
}

void HMI_LevelChart::setColorRange(uint32_t index, const char *entry) {
    if (index < m_ranges.size()) std::memcpy(&m_ranges[index], entry, sizeof(LevelColorRangeEntry));
}

void HMI_LevelChart::setConditionBlock(const char *block) {
    std::memcpy(&m_interlock, block, sizeof m_interlock);
}

void HMI_LevelChart::setValueOperations(const char *block) {
    std::memcpy(&m_operations, block, sizeof m_operations);
}

void HMI_LevelChart::allocatePictureData(uint32_t length) {
    m_picture = QByteArray(qsizetype(length), '\0');
}

bool HMI_LevelChart::event(QEvent *e) {
    if (m_gate.consumes(*this)) return true;
    if (e->type() == partevents::PartRefreshEvent) {
        refresh();
        return true;
    }
    return QLabel::event(e);
}

void HMI_LevelChart::refresh() {
    if (m_interlock.mode() != 0 && ValueHelpers::conditionBlocked(m_interlock)) return;
    DeviceTag tag = m_tag;
    uint32_t raw = readChartValue(tag, m_operations, m_format);
    if (raw != m_lastRaw) {
        m_changed = true;
        m_lastRaw = raw;
    }
    raw = cutToSize(raw, m_size);
    const double v = ValueHelpers::toDouble(m_format, m_size, int32_t(raw));
    const bool replaced = followRange(m_range, m_minimum, m_maximum, m_format, m_size);
    if (m_maximum != m_drawnMaximum || m_minimum != m_drawnMinimum) {
        m_changed = true;
        m_drawnMaximum = m_maximum;
        m_drawnMinimum = m_minimum;
    }
    if (replaced) {
        m_changed = true;
        // Crossed bounds are taken but keep the last usable span.
        if (m_minimum < m_maximum) m_span = m_maximum - m_minimum;
    }
    m_value = v > m_maximum ? m_maximum : v < m_minimum ? m_minimum : v;
    applyColourRanges();
    if (m_changed) {
        m_changed = false;
        if (m_span > 0) requestRepaint(*this);
    }
}

void HMI_LevelChart::applyColourRanges() {
    if (m_ranges.empty()) {
        m_current = m_defaults;
        return;
    }
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        const LevelColorRangeEntry &e = m_ranges[i];
        if (!rangeMatches(e.limits, m_value, m_format, m_size)) continue;
        m_current = {e.barPattern,        e.barColour1,        e.barColour2,
                     e.backgroundPattern, e.backgroundColour1, e.backgroundColour2};
        if (m_matched != i + 1) {
            m_matched = uint32_t(i + 1);
            m_changed = true;
        }
        return;
    }
    m_matched = 0;
    if (!(m_current == m_defaults)) m_changed = true;
    m_current = m_defaults;
}

QRect HMI_LevelChart::barRect() const {
    // Without a positive span the value has no place in the range: no bar.
    if (m_span <= 0) return {};
    const int w = width(), h = height();
    const int direction = m_options & 0x3;
    const double extent = direction <= 1 ? h : w;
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
