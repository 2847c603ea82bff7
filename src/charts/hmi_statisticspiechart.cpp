/*
 * Draws the statistics pie: the optional picture, the optional background fill, the frame and the
 * circle outline in the frame pen, an optional ring of ticks and percentage labels, then one pie
 * slice per channel. slices() turns the share entries into start and span angles, running
 * counter-clockwise from 90 degrees, and paintEvent converts them to the painter's sixteenths of a
 * degree. Whether the entries are sorted decides whether each slice's outline goes under or over
 * its fill.
 */
#include "charts/hmi_statisticspiechart.h"

#include "screen/partevents.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace charts;

HMI_StatisticsPieChart::HMI_StatisticsPieChart(QWidget *parent, const char *payload)
    : StatisticsChart(parent, payload, QStringLiteral("statisticspiechart"), 75) {}

void HMI_StatisticsPieChart::setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height,
                                         int16_t centreX, int16_t centreY, uint16_t radius) {
    m_rect = QRect(x, y, width, height);
    m_cx = centreX;
    m_cy = centreY;
    m_radius = radius;
}

void HMI_StatisticsPieChart::setFrameLine(uint8_t style, uint8_t width, uint32_t frame, uint32_t background) {
    m_frameStyle = style;
    m_frameWidth = width;
    m_frame = frame;
    m_background = background;
    // The top byte of the frame colour is the alpha that all drawing of this chart uses.
    m_alpha = int(frame >> 24);
}

std::vector<HMI_StatisticsPieChart::Slice> HMI_StatisticsPieChart::slices() const {
    std::vector<Slice> out;
    const double total = m_shares.total(dataFormat(), sizeField());
    // A total below 1 after truncation leaves the pie with no slices.
    if (std::trunc(total) < 1) return out;
    std::vector<ShareEntry> entries = m_shares.entries(dataFormat(), sizeField());
    // Order 0 puts the smallest first, the reverse of the bar chart's codes.
    if (m_options & 0x20) sortShares(entries, ((m_options >> 6) & 0x3) != 0);
    // Degrees per unit of value. Example: a total of 40 makes a value of 10 a 90-degree slice,
    // from 90 to 180 when it comes first.
    const double unit = 360.0 / total;
    double start = 90;
    // Entries are laid from the last to the first; each start is the previous end, and zero values
    // add nothing.
    for (std::size_t k = entries.size(); k-- > 0;) {
        const ShareEntry &e = entries[k];
        if (e.value == 0) continue;
        const double span = unit * e.value;
        out.push_back({start, span, e});
        start += span;
    }
    return out;
}

QPoint HMI_StatisticsPieChart::placeLabel(QPoint anchor, double angle, int w, int h) {
    // Only one turn is added, which covers the negative angles drawRing passes.
    if (angle < 0) angle += 360;
    const int x = anchor.x(), y = anchor.y();
    // Top band: centred, with the baseline on the anchor. Left band: text ends at the anchor.
    // Bottom band: centred one font height lower. The rest starts 2 pixels right of the anchor.
    if (angle >= 60 && angle <= 120) return {x - w / 2, y};
    if (angle > 120 && angle < 240) return {x - w, y + h / 2};
    if (angle >= 240 && angle <= 300) return {x - w / 2, y + h};
    return {x + 2, y + h / 2};
}

QPoint HMI_StatisticsPieChart::onCircle(double angle, double radius) const {
    const double a = angle * std::numbers::pi / 180.0;
    // Screen y grows downwards, hence the minus. Example: angle 90 and radius 50 give the point 50
    // pixels above the centre; coordinates are cut towards zero.
    return {int(m_cx + radius * std::cos(a)), int(m_cy - radius * std::sin(a))};
}

void HMI_StatisticsPieChart::setPenStyle(QPainter &painter) const {
    QPen pen(rgbWithAlpha(m_frame, m_alpha));
    applyLineStyle(pen, m_frameStyle);
    pen.setWidth(m_frameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
}

void HMI_StatisticsPieChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    setLabelFont(painter, m_scale.fontSize);
    if (m_options & 0x200) {
        QPixmap picture;
        if (!m_picture.isEmpty() && picture.loadFromData(m_picture)) painter.drawPixmap(rect(), picture);
    }
    if (m_options & 0x100) painter.fillRect(m_rect, colourWord(m_background));
    setPenStyle(painter);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_rect);
    const QRect square(m_cx - m_radius, m_cy - m_radius, 2 * m_radius, 2 * m_radius);
    painter.drawEllipse(square);
    if (m_options & 0x10) drawRing(painter);

    const std::vector<Slice> laid = slices();
    const bool sorted = m_options & 0x20;
    QBrush pattern;
    for (const Slice &s : laid) {
        // drawPie takes sixteenths of a degree; the products are truncated.
        const int start = int(s.start * 16), span = int(s.span * 16);
        const auto outline = [&] {
            painter.setPen(QPen(rgbWithAlpha(s.entry.c, m_alpha), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPie(square, start, span);
        };
        // Sorted, the outline is drawn first and the fill covers it; unsorted, the outline is
        // drawn over the fill.
        if (sorted) outline();
        // No pen while filling, so the fill adds no edge of its own.
        painter.setPen(Qt::NoPen);
        fillShare(pattern, s.entry, m_alpha, [&](const QBrush &brush) {
            painter.setBrush(brush);
            painter.drawPie(square, start, span);
        });
        if (!sorted) outline();
    }
}

void HMI_StatisticsPieChart::drawRing(QPainter &painter) {
    painter.setPen(QPen(rgbWithAlpha(m_scale.colour, m_alpha), 1));
    const QFontMetrics metrics = painter.fontMetrics();
    const int h = metrics.height();
    const int n = m_scale.ticks, m = m_scale.labels;
    for (int i = 0; i < n; ++i) {
        // Ticks go counter-clockwise from 12 o'clock and reach 4 pixels out from the circle.
        const double angle = 90.0 + i * 360.0 / n;
        painter.drawLine(onCircle(angle, m_radius), onCircle(angle, m_radius + 4));
    }
    for (int i = 0; i < m; ++i) {
        // Labels go clockwise from 12 o'clock. With 4 labels, 0 % sits at 90, 25 % at 0, 50 % at
        // -90 and 75 % at -180 degrees; 100 % is never drawn because i stays below m.
        const double angle = 90.0 - i * 360.0 / m;
        const QString text = percentText(i * 100.0 / m);
        const QPoint at =
            placeLabel(onCircle(angle, m_radius + 4), angle, metrics.horizontalAdvance(text), h);
        painter.drawText(at, text);
    }
}
