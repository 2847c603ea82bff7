/*
 * Shows several lines, each through a fixed number of points whose heights come from one device
 * per point, so the chart draws a profile across the plot width. Setup runs in order:
 * allocateLines, then per line setLineStyle, allocateLinePoints and setPointDevice, then
 * allocatePointTables and preparePointDevices. The last two fill a row-major point table and
 * derive a following-word device for two-word lines. On a refresh event, refresh reads every drawn
 * point, follows the range and requests a repaint on change, and paintEvent places the stored
 * values through point.
 */
#include "charts/hmi_linechart.h"

#include "charts/chartpaint.h"
#include "screen/partevents.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

using namespace charts;

HMI_LineChart::HMI_LineChart(QWidget *parent, const char *payload)
    : PlotChart(parent, payload, QStringLiteral("linechart")) {}

void HMI_LineChart::setOptions(uint16_t options) {
    m_options = options;
}

void HMI_LineChart::setRangeBlock(const char *block) {
    loadRange(m_range, block, m_minimum, m_maximum, m_span);
}

void HMI_LineChart::setTriggerDevice(const char *tag) {
    std::memcpy(&m_trigger, tag, sizeof m_trigger);
}

void HMI_LineChart::allocateLines(uint32_t count, uint16_t) {
    m_lines.assign(count, Line{});
}

void HMI_LineChart::setLineStyle(uint32_t line, const char *record) {
    if (line < m_lines.size()) std::memcpy(&m_lines[line].record, record, sizeof(LineChartLine));
}

void HMI_LineChart::allocateLinePoints(uint32_t line, uint32_t count) {
    if (line < m_lines.size()) m_lines[line].devices.assign(count, DeviceTag{});
}

void HMI_LineChart::setPointDevice(uint32_t line, uint32_t point, const char *tag) {
    if (line >= m_lines.size() || point >= m_lines[line].devices.size()) return;
    std::memcpy(&m_lines[line].devices[point], tag, sizeof(DeviceTag));
}

void HMI_LineChart::allocatePointTables(uint32_t pointsPerLine, uint32_t lines) {
    m_pointsPerLine = int(pointsPerLine);
    // The lines were allocated before; a different count here would index past them.
    const std::size_t rows = std::min<std::size_t>(lines, m_lines.size());
    m_points.assign(rows * pointsPerLine, PointState{});
    m_following.assign(rows * pointsPerLine, PointState{});
}

void HMI_LineChart::preparePointDevices() {
    // The row count comes from the table, so before allocatePointTables nothing is prepared, and
    // it never exceeds the lines allocated.
    const std::size_t rows = m_pointsPerLine ? m_points.size() / std::size_t(m_pointsPerLine) : 0;
    for (std::size_t l = 0; l < rows; ++l) {
        const Line &line = m_lines[l];
        for (int p = 0; p < pointsDrawn(int(l)); ++p) {
            PointState &first = m_points[at(int(l), p)];
            first.tag = line.devices[std::size_t(p)];
            // Single-word lines leave their following entries default; refresh and paint read
            // those entries only for two-word lines.
            if (!line.twoWords()) continue;
            // The following word: the next address, two bytes further in the image.
            PointState &second = m_following[at(int(l), p)];
            second.tag = first.tag;
            second.tag.address += 1;
            second.tag.offset += 2;
        }
    }
}

void HMI_LineChart::setConditionBlock(const char *block) {
    std::memcpy(&m_interlock, block, sizeof m_interlock);
}

int HMI_LineChart::pointsDrawn(int line) const {
    if (line < 0 || std::size_t(line) >= m_lines.size() || m_pointsPerLine == 0) return 0;
    if (std::size_t(line) >= m_points.size() / std::size_t(m_pointsPerLine)) return 0;
    // A line with fewer devices than points per line shows the points it has devices for.
    return std::min<int>(m_pointsPerLine, int(m_lines[std::size_t(line)].devices.size()));
}

bool HMI_LineChart::event(QEvent *e) {
    if (m_gate.consumes(*this)) return true;
    if (e->type() == partevents::PartRefreshEvent) {
        refresh();
        return true;
    }
    return QLabel::event(e);
}

void HMI_LineChart::readPoint(PointState &state) {
    DeviceTag tag = state.tag;
    uint32_t raw = readChartValue(tag, m_operations, dataFormat());
    // The raw read and the value after cutToSize are tracked apart, and a change in either marks
    // the chart changed.
    if (raw != state.compared) {
        m_changed = true;
        state.compared = raw;
    }
    raw = cutToSize(raw, sizeField());
    if (raw != state.drawn) {
        state.drawn = raw;
        m_changed = true;
    }
}

void HMI_LineChart::refresh() {
    // Mode 0 skips the condition check; a blocked condition leaves every point and the range
    // unread, so the chart keeps its last picture.
    if (m_interlock.mode() != 0 && ValueHelpers::conditionBlocked(m_interlock)) return;
    for (int l = 0; l < int(m_lines.size()); ++l) {
        const bool twoWords = m_lines[std::size_t(l)].twoWords();
        const int n = pointsDrawn(l);
        for (int p = 0; p < n; ++p) {
            readPoint(m_points[at(l, p)]);
            if (twoWords) readPoint(m_following[at(l, p)]);
        }
    }
    // followRange runs first so that the bounds check sees the followed bounds; the span is
    // recomputed only when the range moved.
    const bool rangeMoved = followRange(m_range, m_minimum, m_maximum, dataFormat(), sizeField());
    if (boundsRedrawn(m_minimum, m_maximum, m_drawnMinimum, m_drawnMaximum)) m_changed = true;
    if (rangeMoved) m_span = m_maximum - m_minimum;
    if (m_changed) {
        // The flag is cleared even when the span is not positive, and in that case no repaint is
        // asked for.
        m_changed = false;
        if (m_span > 0) requestRepaint(*this);
    }
}

int HMI_LineChart::pointX(int p) const {
    // Reached only through point, which requires at least two points. Example: plot width 300 and
    // 4 points give step 100, so points sit at +0, +100, +200 and +300, the last clamped to plotX
    // + 299.
    const int step = m_plotW / (m_pointsPerLine - 1);
    const int x = firstLeft() ? m_plotX + p * step : m_plotX + m_plotW - p * step;
    return std::clamp(x, m_plotX, m_plotX + m_plotW - 1);
}

int HMI_LineChart::valueY(uint32_t raw) const {
    // The stored word is read as signed and converted by format and size, then mapped by valueToY
    // and kept inside the plot rows.
    const double v = ValueHelpers::toDouble(dataFormat(), sizeField(), int32_t(raw));
    return std::clamp(valueToY(v, m_maximum, m_plotY, m_plotH, m_span), m_plotY, m_plotY + m_plotH - 1);
}

QPoint HMI_LineChart::point(int line, int p, bool second) const {
    if (p < 0 || p >= pointsDrawn(line) || m_pointsPerLine < 2 || m_span <= 0) return {};
    const PointState &state = (second ? m_following : m_points)[at(line, p)];
    return {pointX(p), valueY(state.drawn)};
}

void HMI_LineChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Option bits: 0x400 draws the label's pixmap, 0x200 fills the plot and 0x10 draws the scale;
    // the plot frame is always drawn.
    if ((m_options & 0x400) && !pixmap().isNull()) painter.drawPixmap(rect(), pixmap());
    if (m_options & 0x200) painter.fillRect(plotRect(), colourWord(m_fill));
    painter.setPen(framePen(m_frame, m_frameStyle, m_frameWidth, m_alpha));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_plotX, m_plotY, m_plotW - 1, m_plotH - 1);
    if (m_options & 0x10) drawScale46(painter, m_scale, m_alpha, plotRect(), firstLeft());
    // One point per line has no spacing: such a chart draws no lines.
    if (m_span <= 0 || m_pointsPerLine < 2) return;
    for (int l = 0; l < int(m_lines.size()); ++l) {
        const Line &line = m_lines[std::size_t(l)];
        const int n = pointsDrawn(l);
        if (n < 2) continue;
        painter.setPen(framePen(line.record.colour, line.record.style, line.record.width, m_alpha));
        if (!line.twoWords()) {
            QPoint from = point(l, 0);
            for (int p = 1; p < n; ++p) {
                const QPoint to = point(l, p);
                painter.drawLine(from, to);
                from = to;
            }
            continue;
        }
        // Each two-word point is a vertical stroke from its first word to its second, joined from
        // that second word to the next point's first word; the last point's stroke is drawn by the
        // final step.
        for (int p = 0; p + 1 < n; ++p) {
            const QPoint y1 = point(l, p), y2 = point(l, p, true);
            const QPoint next1 = point(l, p + 1), next2 = point(l, p + 1, true);
            painter.drawLine(y1, y2);
            painter.drawLine(y2, next1);
            painter.drawLine(next1, next2);
        }
    }
}
