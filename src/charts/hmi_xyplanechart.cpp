/*
 * Plots up to 8 lines of x-y points. refresh reads an x and a y device value for each line,
 * follows any range bounds marked dynamic and marks the values as read. The next paint that draws
 * maps each new pair into plot pixels, pushes it in at index 0 of the line's store, shifting the
 * older points along, and draws the points as dots or as connected lines. hidden and a firing
 * trigger empty the store, and both spans must be positive for any point to be stored or drawn.
 */
#include "charts/hmi_xyplanechart.h"

#include "charts/chartpaint.h"
#include "screen/partevents.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace charts;

namespace {

bool follow(bool dynamic, uint8_t format, uint8_t size, const DeviceTag &tag, double &bound) {
    // Reads only when the bound follows a device, and reads through a copy so the stored tag is
    // not changed. Returns true only when the value differs, so spans are recomputed only on a
    // change.
    if (!dynamic) return false;
    DeviceTag device = tag;
    const double v = ValueHelpers::readValue(format, size, device);
    if (v == bound) return false;
    bound = v;
    return true;
}
} // namespace

HMI_XYPlaneChart::HMI_XYPlaneChart(QWidget *parent, const char *payload)
    : SampledChart(parent, payload, QStringLiteral("xyplanechart")) {}

void HMI_XYPlaneChart::setXYRangeBlock(const char *block) {
    std::memcpy(&m_range, block, sizeof m_range);
    m_xMinimum = m_range.xMinimum;
    m_xMaximum = m_range.xMaximum;
    m_yMinimum = m_range.yMinimum;
    m_yMaximum = m_range.yMaximum;
    // A span of 0 or less stops all drawing of lines until a followed bound makes it positive.
    m_xSpan = m_xMaximum - m_xMinimum;
    m_ySpan = m_yMaximum - m_yMinimum;
}

void HMI_XYPlaneChart::setLineCounts(uint8_t lines, uint8_t pointsKept) {
    // The point store holds 8 lines of 150 points; larger counts are cut to it.
    m_lines = std::min<int>(lines, kMaxLines);
    m_kept = std::min<int>(pointsKept, kMaxPoints);
}

void HMI_XYPlaneChart::allocateLines(uint8_t count, uint16_t) {
    // No x positions are set here, because each stored point carries its own.
    m_lines = std::min<int>(count, kMaxLines);
}

void HMI_XYPlaneChart::setLine(uint8_t index, const char *record) {
    // An index beyond the allocated lines is ignored. Both tags' stored values and the current
    // pair start at 0.
    if (index >= m_lines) return;
    std::memcpy(&m_lineRecords[index], record, sizeof(XYLineRecord));
    m_lineRecords[index].xTag.value = 0;
    m_lineRecords[index].yTag.value = 0;
    m_currentX[index] = 0;
    m_currentY[index] = 0;
}

void HMI_XYPlaneChart::emptyStore() {
    m_count = -1;
    // Every point goes back to (0, 0), not only the count.
    for (auto &row : m_store)
        row.fill(QPointF());
}

void HMI_XYPlaneChart::hidden() {
    // Option 0x800 keeps the points across hiding. Unlike the trend chart, a due sample stays due.
    if (!(m_options & 0x800)) emptyStore();
}

void HMI_XYPlaneChart::refresh() {
    if (m_condition.stops()) return;
    if (m_trigger.present && m_trigger.fires()) {
        emptyStore();
        m_clock.display = false;
    }
    for (int i = 0; i < m_lines; ++i) {
        XYLineRecord &line = m_lineRecords[std::size_t(i)];
        m_currentX[std::size_t(i)] =
            cutToSize(readChartValue(line.xTag, m_operations, dataFormat()), sizeField());
        line.xTag.value = int32_t(m_currentX[std::size_t(i)]);
        m_currentY[std::size_t(i)] =
            cutToSize(readChartValue(line.yTag, m_operations, dataFormat()), sizeField());
        line.yTag.value = int32_t(m_currentY[std::size_t(i)]);
    }
    const uint8_t f = m_range.flags, format = dataFormat(), size = sizeField();
    // Each of flags 0x10 to 0x80 lets one bound follow its tag. Using |= rather than || makes all
    // four reads happen at every refresh.
    bool moved = follow(f & 0x10, format, size, m_range.xMinimumTag, m_xMinimum);
    moved |= follow(f & 0x20, format, size, m_range.xMaximumTag, m_xMaximum);
    moved |= follow(f & 0x40, format, size, m_range.yMinimumTag, m_yMinimum);
    moved |= follow(f & 0x80, format, size, m_range.yMaximumTag, m_yMaximum);
    if (moved) {
        m_xSpan = m_xMaximum - m_xMinimum;
        m_ySpan = m_yMaximum - m_yMinimum;
    }
    m_clock.valuesRead = true;
}

void HMI_XYPlaneChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (m_options & 0x200) {
        QPixmap picture;
        if (!m_picture.isEmpty() && picture.loadFromData(m_picture)) painter.drawPixmap(rect(), picture);
    }
    const QRect plot = plotRect();
    // This fill applies the chart alpha, where the trend chart uses the colour word as it stands.
    if (m_options & 0x100) painter.fillRect(plot, rgbWithAlpha(m_fill, m_alpha));
    painter.setPen(framePen(m_frame, m_frameStyle, m_frameWidth, m_alpha));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    // The scale is always drawn with the newest-left layout.
    if (m_options & 0x10) drawScale46(painter, m_scale, m_alpha, plot, true);
    if (m_clock.display && m_xSpan > 0 && m_ySpan > 0) {
        const bool append = m_clock.valuesRead;
        m_clock.valuesRead = false;
        drawLines(painter, append);
    }
}

void HMI_XYPlaneChart::drawLines(QPainter &painter, bool append) {
    const bool shift = append && m_clock.sampleDue;
    // The count grows to m_kept - 1 and then stays, so once the store is full each new point drops
    // the oldest.
    if (shift && m_count < m_kept - 1) ++m_count;
    // Any nonzero value in option bits 12-13 draws dots instead of lines.
    const bool dots = (m_options >> 12) & 0x3;
    for (int l = 0; l < m_lines; ++l) {
        const XYLineRecord &line = m_lineRecords[std::size_t(l)];
        auto &points = m_store[std::size_t(l)];
        if (shift && m_count >= 0) {
            for (int r = m_count; r >= 1; --r)
                points[std::size_t(r)] = points[std::size_t(r) - 1];
            const double vX =
                ValueHelpers::toDouble(dataFormat(), sizeField(), int32_t(m_currentX[std::size_t(l)]));
            const double vY =
                ValueHelpers::toDouble(dataFormat(), sizeField(), int32_t(m_currentY[std::size_t(l)]));
            // The offset is clamped to a million pixels either way before the int conversion, then
            // the column is clamped to the plot. Example: minimum 0, span 100, width 200: an x
            // value of 25 gives column 50, and 500 gives 1000, drawn at width - 1.
            const double xOffset =
                std::clamp(std::trunc((vX - m_xMinimum) * m_plotW / m_xSpan), -1.0e6, 1.0e6);
            const int x = std::clamp(m_plotX + int(xOffset), m_plotX, m_plotX + m_plotW - 1);
            // Rows may reach the bottom edge itself, while columns stop one short of the right
            // edge.
            const int y =
                std::clamp(valueToY(vY, m_yMaximum, m_plotY, m_plotH, m_ySpan), m_plotY, m_plotY + m_plotH);
            points[0] = QPointF(x, y);
        }
        if (m_count < 0) continue;
        const QColor colour = rgbWithAlpha(line.colour, m_alpha);
        if (dots) {
            const int d = line.width;
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            for (int r = 0; r <= m_count; ++r) {
                const QPointF &p = points[std::size_t(r)];
                // The dot's box starts half the width, rounded up, left of and above the point. A
                // width of 5 gives 3, so the box covers 3 pixels before the point and 1 after.
                const int lead = d / 2 + d % 2;
                painter.drawEllipse(QRect(int(p.x()) - lead, int(p.y()) - lead, d, d));
            }
            // The brush is cleared so that later outlines are not filled.
            painter.setBrush(Qt::NoBrush);
            continue;
        }
        painter.setPen(framePen(line.colour, line.style, line.width, m_alpha));
        // A line with a single point is drawn as one dot.
        if (m_count == 0) {
            const QPoint dot = points[0].toPoint();
            painter.drawLine(dot, dot);
            continue;
        }
        // Lines join neighbouring points, from the newest to the oldest.
        for (int r = 0; r < m_count; ++r)
            painter.drawLine(int(points[std::size_t(r)].x()), int(points[std::size_t(r)].y()),
                             int(points[std::size_t(r) + 1].x()), int(points[std::size_t(r) + 1].y()));
    }
    if (append) m_clock.sampleDue = false;
}
