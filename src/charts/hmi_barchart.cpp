/*
 * Bar chart widget. Setters copy the builder's payload blocks into members. A refresh event reads
 * every channel, follows the range and optionally the base device, and repaints only when
 * something changed and the span is positive. The paint draws the picture, fill, frame and scale,
 * then one bar per channel from the base value's pixel to the channel value's pixel, optionally
 * bubble-sorted by that pixel.
 */
#include "charts/hmi_barchart.h"

#include "screen/partevents.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

using namespace charts;

HMI_BarChart::HMI_BarChart(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("barchart"));
    applyPayloadHead(*this, m_gate, payload, 69);
}

void HMI_BarChart::setOptions(uint16_t options) {
    m_options = options;
}

void HMI_BarChart::setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height, int16_t firstOffset,
                               uint16_t thickness, uint16_t gap) {
    m_plotX = x;
    m_plotY = y;
    m_plotW = width;
    m_plotH = height;
    m_firstOffset = firstOffset;
    m_thickness = thickness;
    m_gap = gap;
}

void HMI_BarChart::setFrameLineAndBase(uint8_t style, uint8_t width, double base) {
    m_frameStyle = style;
    m_frameWidth = width;
    m_base = base;
}

void HMI_BarChart::setScaleBlock(const char *block) {
    std::memcpy(&m_scale, block, sizeof m_scale);
}

void HMI_BarChart::setRangeBlock(const char *block) {
    loadRange(m_range, block, m_minimum, m_maximum, m_span);
}

void HMI_BarChart::setColors(uint32_t fill, uint32_t frame) {
    m_fill = fill;
    m_frame = frame;
    // Every colour the chart draws takes its alpha from the frame colour's top byte; for example,
    // 0x80FF0000 gives 128.
    m_alpha = int(frame >> 24);
}

void HMI_BarChart::setBaseDevice(const char *tag) {
    std::memcpy(&m_baseTag, tag, sizeof m_baseTag);
}

void HMI_BarChart::setConditionBlock(const char *block) {
    std::memcpy(&m_interlock, block, sizeof m_interlock);
}

void HMI_BarChart::setValueOperations(const char *block) {
    std::memcpy(&m_operations, block, sizeof m_operations);
}

// The three vectors are sized together so index i is valid in all of them; the record size
// argument is not used.
void HMI_BarChart::allocateChannels(uint16_t count, uint16_t) {
    m_channels.assign(count, ChartChannel{});
    m_compared.assign(count, 0);
    m_values.assign(count, 0);
}

void HMI_BarChart::setChannel(uint16_t index, const char *record) {
    // An index past the allocated count is dropped.
    if (index < m_channels.size()) std::memcpy(&m_channels[index], record, sizeof(ChartChannel));
}

void HMI_BarChart::allocatePictureData(uint32_t length) {
    m_picture = QByteArray(qsizetype(length), '\0');
}

bool HMI_BarChart::event(QEvent *e) {
    // The security gate sees each event first and may consume it.
    if (m_gate.consumes(*this)) return true;
    if (e->type() == partevents::PartRefreshEvent) {
        refresh();
        return true;
    }
    return QLabel::event(e);
}

void HMI_BarChart::refresh() {
    // A non-zero interlock mode whose condition blocks freezes the chart: nothing is read and
    // nothing is repainted.
    if (m_interlock.mode() != 0 && ValueHelpers::conditionBlocked(m_interlock)) return;
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        DeviceTag tag = m_channels[i].tag;
        const uint32_t raw = readChartValue(tag, m_operations, dataFormat());
        // The change test uses the full raw value, while the drawn value is cut to the size field.
        if (raw != m_compared[i]) {
            m_changed = true;
            m_compared[i] = raw;
        }
        m_values[i] = cutToSize(raw, sizeField());
    }
    const bool rangeMoved = followRange(m_range, m_minimum, m_maximum, dataFormat(), sizeField());
    if (boundsRedrawn(m_minimum, m_maximum, m_drawnMinimum, m_drawnMaximum)) m_changed = true;
    // Options bit 0x1000 makes the base follow a device instead of the fixed base from
    // setFrameLineAndBase.
    if (m_options & 0x1000) {
        const double base = ValueHelpers::readValue(dataFormat(), sizeField(), m_baseTag);
        if (base != m_base) {
            m_changed = true;
            m_base = base;
        }
    }
    // The span is recomputed only when the range moved and the new limits are ordered; a reversed
    // range keeps the previous span.
    if (rangeMoved && m_minimum < m_maximum) m_span = m_maximum - m_minimum;
    if (m_changed) {
        m_changed = false;
        // With a non-positive span, the flag is cleared without a repaint, so that change is drawn
        // only after a later one.
        if (m_span > 0) repaint();
    }
}

void HMI_BarChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Options bits 0x400, 0x200 and 0x10 enable the picture, the plot fill and the scale.
    if (m_options & 0x400) {
        QPixmap picture;
        if (!m_picture.isEmpty() && picture.loadFromData(m_picture)) painter.drawPixmap(rect(), picture);
    }
    const QRect plot(m_plotX, m_plotY, m_plotW, m_plotH);
    if (m_options & 0x200) painter.fillRect(plot, colourWord(m_fill));
    QPen frame(rgbWithAlpha(m_frame, m_alpha));
    applyLineStyle(frame, m_frameStyle);
    frame.setWidth(m_frameWidth);
    frame.setJoinStyle(Qt::MiterJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    if (m_options & 0x10) drawScale(painter);
    // Bars are skipped while the minimum is not below the maximum.
    if (m_minimum < m_maximum) drawBars(painter);
}

void HMI_BarChart::drawScale(QPainter &painter) {
    painter.setPen(QPen(rgbWithAlpha(m_scale.colour, m_alpha), 1));
    setLabelFont(painter, m_scale.fontSize);
    const QFontMetrics metrics = painter.fontMetrics();
    const int fontHeight = metrics.height();
    // Vertical charts put 4-pixel ticks and right-aligned labels left of the plot and pass last
    // before first. Horizontal charts put them below, with labels centred on their tick.
    if (vertical()) {
        for (int i = 0; i < m_scale.ticks; ++i) {
            const int t = scalePosition(m_plotY, m_plotH, m_scale.ticks, i);
            painter.drawLine(m_plotX - 4, t, m_plotX, t);
        }
        for (int i = 0; i < m_scale.labels; ++i) {
            const int t = scalePosition(m_plotY, m_plotH, m_scale.labels, i);
            const QString text = labelText(scaleLabelValue(m_scale.last, m_scale.first, m_scale.labels, i));
            painter.drawText(m_plotX - 4 - metrics.horizontalAdvance(text), t + fontHeight / 2, text);
        }
        return;
    }
    for (int i = 0; i < m_scale.ticks; ++i) {
        const int t = scalePosition(m_plotX, m_plotW, m_scale.ticks, i);
        painter.drawLine(t, m_plotY + m_plotH + 4, t, m_plotY + m_plotH);
    }
    for (int i = 0; i < m_scale.labels; ++i) {
        const int t = scalePosition(m_plotX, m_plotW, m_scale.labels, i);
        const QString text = labelText(scaleLabelValue(m_scale.first, m_scale.last, m_scale.labels, i));
        painter.drawText(t - metrics.horizontalAdvance(text) / 2, m_plotY + m_plotH + fontHeight, text);
    }
}

void HMI_BarChart::drawBars(QPainter &painter) {
    const bool up = vertical();
    // Vertical bars clamp into plotY to plotY+plotH. Horizontal ones clamp into plotX to
    // plotX+plotW-1, one pixel short at the far edge.
    const auto position = [&](double v) {
        if (up)
            return std::clamp(valueToY(v, m_maximum, m_plotY, m_plotH, m_span), m_plotY, m_plotY + m_plotH);
        return std::clamp(valueToXFromRight(v, m_maximum, m_plotX, m_plotW, m_span), m_plotX,
                          m_plotX + m_plotW - 1);
    };
    const int base = position(m_base);
    const std::size_t count = m_channels.size();
    std::vector<int> ends(count);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    for (std::size_t i = 0; i < count; ++i)
        ends[i] = position(ValueHelpers::toDouble(dataFormat(), sizeField(), int32_t(m_values[i])));
    // Bits 6-7 equal to 0 choose ascending order. The bubble sort swaps pixel ends and channel
    // indices together, so each slot keeps its own channel's colours.
    const bool sorted = m_options & 0x20;
    if (sorted && count > 1) {
        // A larger value lies higher (smaller y) on a vertical axis and further right on a
        // horizontal one; ascending order puts the smallest value in the first slot.
        const bool ascending = ((m_options >> 6) & 0x3) == 0;
        const auto outOfOrder = [&](int first, int second) {
            const bool firstLarger = up ? first < second : first > second;
            const bool secondLarger = up ? second < first : second > first;
            return ascending ? firstLarger : secondLarger;
        };
        for (int g = int(count) - 2; g >= 0; --g)
            for (int h = 0; h <= g; ++h)
                if (outOfOrder(ends[std::size_t(h)], ends[std::size_t(h) + 1])) {
                    std::swap(ends[std::size_t(h)], ends[std::size_t(h) + 1]);
                    std::swap(order[std::size_t(h)], order[std::size_t(h) + 1]);
                }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const ChartChannel &c = m_channels[order[i]];
        // Slots start firstOffset along the category axis and advance by thickness plus gap; for
        // example, offset 5, thickness 20 and gap 10 put slot 2 at 65 pixels in.
        const int slot = (up ? m_plotX : m_plotY) + m_firstOffset + int(i) * (m_thickness + m_gap);
        const int end = ends[i];
        // A value exactly on the base draws a one-pixel line in colour C instead of an empty body.
        if (end == base) {
            painter.setPen(QPen(rgbWithAlpha(c.colourC, m_alpha), 1));
            if (up)
                painter.drawLine(slot, base, slot + m_thickness, base);
            else
                painter.drawLine(base, slot, base, slot + m_thickness);
            continue;
        }
        // Each body spans from the smaller of base and end to the larger, so bars on either side
        // of the base get a positive size.
        QRect body;
        if (up && end < base)
            body = sorted ? QRect(slot, end, m_thickness, base - end)
                          : QRect(slot, end + 1, m_thickness, base - end);
        else if (up)
            body = QRect(slot, base, m_thickness, end - base);
        else if (end < base)
            body = QRect(end, slot, base - end, m_thickness);
        else
            body = QRect(base, slot, end - base, m_thickness);
        drawBarBody(painter, body, c.pattern, c.colourA, c.colourB, c.colourC, m_alpha);
    }
}
