// The history trend chart's drawing: picture, fill, frame, grids, scale, reference lines, one
// trace per pen and, in hold mode, the cursor line.
#include "charts/hmi_historytrendchart.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace {
// A computed coordinate cut toward zero, kept in a range the painter can take.
int cut(double v) {
    // NaN has no integer value, so it is placed at 0. The clamp keeps the cast defined for
    // infinite or huge values; for example, 3.7e9 becomes 1000000.
    if (std::isnan(v)) return 0;
    return int(std::clamp(v, -1.0e6, 1.0e6));
}
} // namespace

// Changes the caller's pen in place instead of returning a new one, so one pen is carried through
// the frame, grids, scale, reference lines, traces and cursor.
void HMI_HistoryTrendChart::makePen(uint8_t code, int width, uint32_t colour, QPen &pen) const {
    pen.setWidth(width);
    pen.setColor(charts::rgbWithAlpha(colour, m_alpha));
    charts::applyLineStyle(pen, code);
}

void HMI_HistoryTrendChart::drawMarker(int x, int y, int size, uint8_t shape, uint32_t colour,
                                       QPainter &painter) const {
    // h and o place the box around (x, y), and an odd size widens it by one on each side. For
    // example, size 5 gives h 2 and o 1, so left is x-3 and right is x+3, while the ellipse and
    // square still use size as their width.
    const int h = size / 2;
    const int o = size % 2;
    const int left = x - h - o, top = y - h - o, right = x + h + o, bottom = y + h + o;
    const QColor c = charts::rgbWithAlpha(colour, m_alpha);
    // save and restore keep the marker's pen and brush from replacing the trace pen the caller
    // set.
    painter.save();
    switch (shape) {
    case 0:
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        painter.drawEllipse(left, top, size, size);
        break;
    case 1:
        painter.fillRect(left, top, size, size, c);
        break;
    case 2: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        const QPoint corners[3] = {{x, top}, {right, bottom}, {left, bottom}};
        painter.drawPolygon(corners, 3);
        break;
    }
    case 3:
        painter.setPen(QPen(c, 0));
        painter.drawLine(left, top, right, bottom);
        painter.drawLine(right, top, left, bottom);
        break;
    // Any other shape code draws nothing.
    default:
        break;
    }
    painter.restore();
}

// Maps a raw sample to a pixel on the value axis. With time horizontal, the maximum sits at the
// top and y grows by plotH/span per unit below it. For example, maximum 100, span 100, plotH 200
// and value 25 give plotY + 150. With time vertical, the maximum sits at the right edge.
int HMI_HistoryTrendChart::valueCoordinate(int32_t raw) const {
    const double v = ValueHelpers::toDouble(dataFormat(), sizeField(), raw);
    // A zero or non-finite span, or a non-finite value, gives nothing to divide by, so the point
    // is pinned to the bottom or left edge.
    const bool defined = m_span != 0 && std::isfinite(m_span) && std::isfinite(v);
    if (horizontalTime()) {
        const int bottom = std::max(m_plotY, m_plotY + m_plotH - 1);
        if (!defined) return bottom; // no range to place the value in
        return std::clamp(m_plotY + cut((m_maximum - v) * m_plotH / m_span), m_plotY, bottom);
    }
    const int right = std::max(m_plotX, m_plotX + m_plotW - 1);
    if (!defined) return m_plotX;
    return std::clamp(m_plotX + m_plotW - cut((m_maximum - v) * m_plotW / m_span), m_plotX, right);
}

// Pairs rows with time slots. Rows come from live data, or from the snapshot in hold mode, and
// slot k runs from origin by stride. A row or slot outside its store is skipped rather than drawn.
std::vector<QPoint> HMI_HistoryTrendChart::tracePoints(int pen) const {
    std::vector<QPoint> points;
    // The hold flag is read once so that every later choice in this call uses the same data
    // source.
    const bool snapshot = m_hold;
    if (!penValid(pen, snapshot)) return points;
    const int rows = rowCount(snapshot);
    int first = 0, count = 0;
    // Position of the first drawn row and the direction positions run in.
    int origin = 0, stride = 1;
    bool zoomed = false;
    if (!snapshot) {
        const int l = m_live;
        // Page mode shows at most m_fill of the newest rows, newest first, from the last slot
        // backward. For example, m_live 10 and m_fill 4 put rows 6 to 9 at slots m_points-1 down
        // to m_points-4.
        if (pageMode()) {
            count = std::min(m_fill, l);
            first = l - count;
            origin = m_points - 1;
            stride = -1;
        } else if (!m_windowFull) {
            first = 0;
            count = l;
            origin = m_points - l;
        } else {
            first = std::max(0, l - m_points);
            count = l - first;
            origin = 0;
        }
    } else if (pageMode()) {
        first = m_pageEnd - m_pageCount;
        count = m_pageCount;
        origin = m_points - 1;
        stride = -1;
    } else if (m_zoomed) {
        first = m_start;
        count = m_end - m_start;
        zoomed = true;
    } else if (!m_full) {
        first = 0;
        count = m_count;
        origin = m_points - m_count;
    } else {
        first = m_start;
        count = m_end - m_start;
    }
    const int positions = int((zoomed ? m_zoomPositions : m_positions).size());
    points.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const int row = first + i;
        const int k = origin + stride * i;
        if (row < 0 || row >= rows || k < 0 || k >= positions) continue;
        const int t = timePosition(k, zoomed);
        const int v = valueCoordinate(snapshot ? snapshotValue(row, pen) : liveValue(row, pen));
        points.push_back(horizontalTime() ? QPoint(t, v) : QPoint(v, t));
    }
    return points;
}

// Ticks are 3 pixels long, left of and below the plot, spaced (length + 0.5)/(count - 1) apart. A
// count below 2 gives a step of 0, so a single tick sits at the start.
void HMI_HistoryTrendChart::drawScale(QPainter &painter, QPen &pen) const {
    makePen(0, m_frameWidth, m_scale.colour, pen);
    painter.setPen(pen);
    const int x0 = m_plotX, y0 = m_plotY, w = m_plotW, h = m_plotH;
    const auto step = [](double length, int count) {
        return count >= 2 ? (length + 0.5) / (count - 1) : 0.0;
    };
    const double leftTick = step(h, m_scale.yTicks);
    for (int k = 0; k < m_scale.yTicks; ++k) {
        const int y = cut(y0 + k * leftTick);
        painter.drawLine(x0, y, x0 - 3, y);
    }
    const double bottomTick = step(w, m_scale.xTicks);
    for (int k = 0; k < m_scale.xTicks; ++k) {
        const int x = cut(x0 + k * bottomTick);
        painter.drawLine(x, y0 + h, x, y0 + h + 3);
    }

    const QFontMetrics metrics(painter.font());
    const int fontHeight = metrics.height();
    const int ql = m_scale.yLabels, qb = m_scale.xLabels;
    const double leftStep = step(h, ql);
    const double leftValueStep = ql >= 2 ? (m_scale.yTop - m_scale.yBottom) / (ql - 1) : 0.0;
    for (int k = 0; k < ql; ++k) {
        const double o = k * leftStep;
        // Direction 1 gives the top label yBottom and counts up. Any other direction starts from
        // yTop and counts down; for example, yTop 100, yBottom 0 and three labels give 100, 50, 0
        // from top to bottom.
        const bool upwards = direction() == 1;
        const double value = upwards ? m_scale.yBottom + k * leftValueStep : m_scale.yTop - k * leftValueStep;
        const QString text = charts::labelText(value);
        const int tw = metrics.horizontalAdvance(text);
        // With time horizontal, each label is centred on its row by half the font height;
        // otherwise its baseline sits 2 pixels below the row.
        const int y = horizontalTime() ? cut(y0 + o + fontHeight / 2) : cut(y0 + o + 2);
        painter.drawText(cut(x0 - tw - 4.0), y, text);
    }
    const double bottomStep = step(w, qb);
    const double bottomValueStep = qb >= 2 ? (m_scale.xLast - m_scale.xFirst) / (qb - 1) : 0.0;
    for (int k = 0; k < qb; ++k) {
        const double o = k * bottomStep;
        const QString text = charts::labelText(m_scale.xFirst + k * bottomValueStep);
        const int tw = metrics.horizontalAdvance(text);
        // Direction 2 mirrors the X labels from the right edge. In both cases the text ends at its
        // position instead of centring on it.
        const int x = direction() == 2 ? cut(x0 + w - o - tw) : cut(x0 + o - tw);
        painter.drawText(x, cut(double(y0) + h + fontHeight + 3), text);
    }
}

// Each pen gets its own style. A lone point is always drawn as a marker, while longer traces
// follow the drawing mode: 0 lines, 1 markers, 2 both.
void HMI_HistoryTrendChart::drawTraces(QPainter &painter, QPen &pen) const {
    const bool horizontal = horizontalTime();
    const bool page = pageMode();
    for (int p = 0; p < int(m_pens.size()); ++p) {
        const HistoryTrendPen &record = m_pens[std::size_t(p)];
        makePen(record.lineStyle, record.lineWidth, record.lineColour, pen);
        painter.setPen(pen);
        const std::vector<QPoint> points = tracePoints(p);
        if (points.empty()) continue;
        if (points.size() == 1) {
            drawMarker(points[0].x(), points[0].y(), record.markerSize, record.markerShape,
                       record.markerColour, painter);
            continue;
        }
        const uint8_t mode = drawing();
        if (mode == 0 || mode == 2) {
            // Pen flag 0x100 turns the straight polyline into steps.
            if (!(record.flags & 0x100)) {
                painter.drawPolyline(points.data(), int(points.size()));
            } else {
                // Steps: scroll mode runs along the time axis first, page mode along the value axis.
                std::vector<QPoint> steps;
                steps.reserve(points.size() * 2);
                steps.push_back(points[0]);
                for (std::size_t i = 1; i < points.size(); ++i) {
                    const QPoint a = points[i - 1], b = points[i];
                    const bool timeFirst = !page;
                    QPoint corner;
                    // For example, with time horizontal in scroll mode, a (10,50) and b (20,30)
                    // give the corner (20,50).
                    if (horizontal)
                        corner = timeFirst ? QPoint(b.x(), a.y()) : QPoint(a.x(), b.y());
                    else
                        corner = timeFirst ? QPoint(a.x(), b.y()) : QPoint(b.x(), a.y());
                    steps.push_back(corner);
                    steps.push_back(b);
                }
                painter.drawPolyline(steps.data(), int(steps.size()));
            }
        }
        if (mode == 1 || mode == 2)
            for (const QPoint &pt : points)
                drawMarker(pt.x(), pt.y(), record.markerSize, record.markerShape, record.markerColour,
                           painter);
    }
}

void HMI_HistoryTrendChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QFont font(QString::fromLatin1(partframe::kPanelFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // The pixel size is the scale font size times 1.105, rounded and never below 1; for example,
    // size 10 gives 11.
    font.setPixelSize(std::max(1, int(m_scale.fontSize * 1.105 + 0.5)));
    painter.setFont(font);

    // Options bit 13 stretches the stored picture over the whole widget; a picture that fails to
    // decode is skipped.
    if ((m_options & (1u << 13)) && !m_picture.isEmpty()) {
        QPixmap picture;
        if (picture.loadFromData(reinterpret_cast<const uchar *>(m_picture.constData()),
                                 uint(m_picture.size())))
            painter.drawPixmap(rect(), picture);
    }
    const int x0 = m_plotX, y0 = m_plotY, w = m_plotW, h = m_plotH;
    // Options bit 12 fills the plot area before the frame is drawn over it.
    if (m_options & (1u << 12)) painter.fillRect(x0, y0, w, h, partframe::colorWord(m_fillColour));

    // One working pen through the paint: a style code outside 0..4 keeps the style before it.
    QPen pen(Qt::SolidLine);
    makePen(m_frameStyle, m_frameWidth, m_frameColour, pen);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(x0, y0, w, h);

    // Bits 14 and 15 enable the vertical and horizontal grids. n lines split the plot into n+1
    // equal parts; for example, width 300 with 2 lines puts them at x0+100 and x0+200.
    if (m_options & (1u << 14)) {
        makePen(1, 1, m_vGridColour, pen);
        painter.setPen(pen);
        for (int k = 1; k <= m_vGrid; ++k) {
            const int x = cut(x0 + double(w) / (m_vGrid + 1) * k);
            painter.drawLine(x, y0, x, y0 + h);
        }
    }
    if (m_options & (1u << 15)) {
        makePen(1, 1, m_hGridColour, pen);
        painter.setPen(pen);
        for (int k = 1; k <= m_hGrid; ++k) {
            const int y = cut(y0 + double(h) / (m_hGrid + 1) * k);
            painter.drawLine(x0, y, x0 + w, y);
        }
    }
    // Options bit 7 draws the scale.
    if (m_options & (1u << 7)) drawScale(painter, pen);

    for (int i = 0; i < 3; ++i) {
        // Bits 24 to 26 enable the reference lines. Byte i holds line i's style in its low nibble
        // and its width in the high nibble; for example, 0x23 gives style 3, width 2.
        if (!(m_reference.bits & (1u << (24 + i)))) continue;
        const uint8_t style = (m_reference.bits >> (8 * i)) & 0xF;
        const int width = int((m_reference.bits >> (8 * i + 4)) & 0xF);
        makePen(style, width, m_reference.colours[i], pen);
        painter.setPen(pen);
        const double value = m_referenceValues[std::size_t(i)];
        const bool defined = m_span != 0 && std::isfinite(m_span);
        if (horizontalTime()) {
            // Placed like a trace point but not clamped to the plot; without a usable span the
            // line falls on the bottom or left edge.
            const int y = defined ? cut(y0 + (m_maximum - value) / m_span * h) : y0 + h - 1;
            painter.drawLine(x0, y, x0 + w, y);
        } else {
            const int x = defined ? cut(x0 + w - (m_maximum - value) / m_span * w) : x0;
            painter.drawLine(x, y0, x, y0 + h);
        }
    }

    drawTraces(painter, pen);

    if (m_hold) {
        makePen(m_cursorStyle, m_cursorWidth, m_cursorColour, pen);
        painter.setPen(pen);
        // The cursor slot counts back by m_cursor from m_shown when zoomed, or from m_points
        // otherwise. Only slots inside the current position table get a line.
        const int k = m_zoomed ? m_shown - m_cursor : m_points - m_cursor;
        const int size = int((m_zoomed ? m_zoomPositions : m_positions).size());
        if (k >= 0 && k < size) {
            const int at = timePosition(k, m_zoomed);
            if (horizontalTime())
                painter.drawLine(at, y0, at, y0 + h);
            else
                painter.drawLine(x0, at, x0 + w, at);
        }
    }
}
