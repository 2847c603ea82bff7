/*
 * Lays one bar across the plot area and cuts it into a segment per channel, sized by the channel's
 * value over the total the share store reports. segments() turns the entries into offsets and
 * lengths along the bar. paintEvent draws the optional picture, the frame and the optional scale,
 * fills each segment, draws a separator in each segment's colour and then redraws the frame on
 * top. direction() picks the bar's axis (0 and 1 vertical, 2 and 3 horizontal) and the edge each
 * separator sits on, and drawScale uses it to decide whether the labels run from the far end.
 */
#include "charts/hmi_statisticsbarchart.h"

#include "screen/partevents.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <cstring>

using namespace charts;

namespace {

// Position i of count along length, counted from the far end when reversed.
int spread(int origin, int length, int count, int i, bool reversed) {
    // One position or none has no spacing: it sits at the start, or at the far end when reversed.
    if (count <= 1) return reversed ? origin + length : origin;
    // Example: origin 10, length 100, count 5, i 1 gives step 25 and position 35, or 85 when
    // reversed; fractions are cut towards zero.
    const double step = double(length) / (count - 1) * i;
    return int(std::trunc(reversed ? origin + length - step : origin + step));
}
} // namespace

HMI_StatisticsBarChart::HMI_StatisticsBarChart(QWidget *parent, const char *payload)
    : StatisticsChart(parent, payload, QStringLiteral("statisticsbarchart"), 65) {}

void HMI_StatisticsBarChart::setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height) {
    m_plotX = x;
    m_plotY = y;
    m_plotW = width;
    m_plotH = height;
}

void HMI_StatisticsBarChart::setFrameLine(uint8_t style, uint8_t width, uint32_t frame) {
    m_frameStyle = style;
    m_frameWidth = width;
    m_frame = frame;
    // The top byte of the frame colour is the alpha that every drawing of this chart uses.
    m_alpha = int(frame >> 24);
}

std::vector<HMI_StatisticsBarChart::Segment> HMI_StatisticsBarChart::segments() const {
    std::vector<Segment> out;
    const double total = m_shares.total(dataFormat(), sizeField());
    // A total below 1 after truncation, such as 0.8, leaves no segments, so the paint draws only
    // the frame and the scale.
    if (std::trunc(total) < 1) return out;
    std::vector<ShareEntry> entries = m_shares.entries(dataFormat(), sizeField());
    const bool sorted = m_options & 0x20;
    const int d = direction();
    bool fromLast; // lay the entries from the last to the first
    // Sorted, directions 1 and 3 take the entries from the last; unsorted, directions 0 and 2 do.
    // Sort bits 6-7 equal to 0 pass true to sortShares.
    if (sorted) {
        sortShares(entries, ((m_options >> 6) & 0x3) == 0);
        fromLast = d == 1 || d == 3;
    } else {
        fromLast = d == 0 || d == 2;
    }
    // Pixels per unit of value along the bar's axis: the height for directions 0 and 1, the width
    // otherwise. Example: height 200 and total 50 give 4, so a value of 10 takes 40 pixels.
    const double unit = (d <= 1 ? m_plotH : m_plotW) / total;
    double offset = 0;
    const std::size_t n = entries.size();
    for (std::size_t k = 0; k < n; ++k) {
        const ShareEntry &e = entries[fromLast ? n - 1 - k : k];
        // Entries of value 0 get no segment and do not move the offset.
        if (e.value == 0) continue;
        const double length = unit * e.value;
        out.push_back({offset, length, e});
        offset += length;
    }
    return out;
}

// Returns the frame pen as set, so the paint can base the separators on it.
QPen HMI_StatisticsBarChart::setPenStyle(QPainter &painter) const {
    QPen pen(rgbWithAlpha(m_frame, m_alpha));
    applyLineStyle(pen, m_frameStyle);
    pen.setWidth(m_frameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    return pen;
}

void HMI_StatisticsBarChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    setLabelFont(painter, m_scale.fontSize);
    // The picture is decoded from its bytes at every paint and drawn under everything else.
    if (m_options & 0x400) {
        QPixmap picture;
        if (!m_picture.isEmpty() && picture.loadFromData(m_picture)) painter.drawPixmap(rect(), picture);
    }
    const QRect plot(m_plotX, m_plotY, m_plotW, m_plotH);
    QPen lastPen = setPenStyle(painter);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    // drawScale leaves its 1-pixel scale pen on the painter, so with the scale shown the
    // separators take that pen instead of the frame pen.
    if (m_options & 0x10) {
        drawScale(painter);
        lastPen = painter.pen();
    }
    const std::vector<Segment> laid = segments();
    if (laid.empty()) return;
    const bool vertical = direction() <= 1;
    const auto area = [&](const Segment &s) {
        return vertical ? QRectF(m_plotX, m_plotY + s.offset, m_plotW, s.length)
                        : QRectF(m_plotX + s.offset, m_plotY, s.length, m_plotH);
    };
    QBrush pattern;
    for (const Segment &s : laid) {
        const QRectF r = area(s);
        // The same brush object is handed to fillShare for every segment.
        fillShare(pattern, s.entry, m_alpha, [&](const QBrush &brush) { painter.fillRect(r, brush); });
    }
    for (const Segment &s : laid) {
        QPen separator = lastPen;
        separator.setColor(rgbWithAlpha(s.entry.c, m_alpha));
        painter.setPen(separator);
        const QRectF r = area(s);
        // The separator marks the segment's edge on the side the direction names: top for 0,
        // bottom for 1, left for 2, right for 3.
        switch (direction()) {
        case 0:
            painter.drawLine(m_plotX, int(r.top()), m_plotX + m_plotW, int(r.top()));
            break;
        case 1:
            painter.drawLine(m_plotX, int(r.top() + r.height()), m_plotX + m_plotW,
                             int(r.top() + r.height()));
            break;
        case 2:
            painter.drawLine(int(r.left()), m_plotY, int(r.left()), m_plotY + m_plotH);
            break;
        default:
            painter.drawLine(int(r.left() + r.width()), m_plotY, int(r.left() + r.width()),
                             m_plotY + m_plotH);
            break;
        }
    }
    // The frame is drawn again last so that the fills and separators do not cover it.
    setPenStyle(painter);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

void HMI_StatisticsBarChart::drawScale(QPainter &painter) {
    painter.setPen(QPen(rgbWithAlpha(m_scale.colour, m_alpha), 1));
    const QFontMetrics metrics = painter.fontMetrics();
    const int fontHeight = metrics.height();
    const int n = m_scale.ticks, m = m_scale.labels;
    const int d = direction();
    const bool vertical = d <= 1;
    // Ticks reach 4 pixels out from the plot, left of it when vertical and below it when
    // horizontal, and are never counted from the far end.
    for (int i = 0; i < n; ++i) {
        if (vertical) {
            const int y = spread(m_plotY, m_plotH, n, i, false);
            painter.drawLine(m_plotX - 4, y, m_plotX, y);
        } else {
            const int x = spread(m_plotX, m_plotW, n, i, false);
            painter.drawLine(x, m_plotY + m_plotH + 4, x, m_plotY + m_plotH);
        }
    }
    for (int i = 0; i < m; ++i) {
        const QString text = barLabel(m, i);
        const int width = metrics.horizontalAdvance(text);
        // Vertical labels end 4 pixels left of the plot with the baseline half a font height below
        // the position; horizontal ones are centred one font height below the plot. Directions 1
        // and 3 count labels from the far end.
        if (vertical) {
            const int y = spread(m_plotY, m_plotH, m, i, d == 1);
            painter.drawText(m_plotX - 4 - width, y + fontHeight / 2, text);
        } else {
            const int x = spread(m_plotX, m_plotW, m, i, d == 3);
            painter.drawText(x - width / 2, m_plotY + m_plotH + fontHeight, text);
        }
    }
}
