/*
 * Shared painting helpers for the charts: a frame pen built from a colour word, a line style code
 * and a width, and a scale drawn around a plot rectangle. The scale routine sets the pen and label
 * font once. It then draws Y ticks, X ticks, Y labels and X labels in that order, each spaced by
 * scalePosition over the plot's height or width.
 */
#include "charts/chartpaint.h"

#include <QFontMetrics>
#include <QPainter>

namespace charts {

QPen framePen(uint32_t colour, uint8_t style, uint8_t width, int alpha) {
    QPen pen(rgbWithAlpha(colour, alpha));
    applyLineStyle(pen, style);
    pen.setWidth(width);
    return pen;
}

void drawScale46(QPainter &painter, const ScaleBlock46 &scale, int alpha, const QRect &plot, bool xFromLeft) {
    const int plotX = plot.x(), plotY = plot.y(), plotW = plot.width(), plotH = plot.height();
    painter.setPen(QPen(rgbWithAlpha(scale.colour, alpha), 1));
    setLabelFont(painter, scale.fontSize);
    const QFontMetrics metrics = painter.fontMetrics();
    const int fontHeight = metrics.height();
    for (int i = 0; i < scale.yTicks; ++i) {
        const int t = scalePosition(plotY, plotH, scale.yTicks, i);
        painter.drawLine(plotX - 5, t, plotX - 1, t);
    }
    for (int i = 0; i < scale.xTicks; ++i) {
        const int t = scalePosition(plotX, plotW, scale.xTicks, i);
        painter.drawLine(t, plotY + plotH + 4, t, plotY + plotH);
    }
    for (int i = 0; i < scale.yLabels; ++i) {
        const int t = scalePosition(plotY, plotH, scale.yLabels, i);
        const QString text = labelText(scaleLabelValue(scale.yTop, scale.yBottom, scale.yLabels, i));
        // Each Y label is right-aligned 5 pixels left of the plot, and half the font height lowers
        // its baseline so the text centres on its tick.
        painter.drawText(plotX - 5 - metrics.horizontalAdvance(text), t + fontHeight / 2, text);
    }
    for (int i = 0; i < scale.xLabels; ++i) {
        const int offset = scalePosition(0, plotW, scale.xLabels, i);
        // With xFromLeft false, the same offsets are mirrored from the right edge, so the first
        // label sits at the plot's right end.
        const int t = xFromLeft ? plotX + offset : plotX + plotW - offset;
        const QString text = labelText(scaleLabelValue(scale.xFirst, scale.xLast, scale.xLabels, i));
        painter.drawText(t - metrics.horizontalAdvance(text) / 2, plotY + plotH + fontHeight + 3, text);
    }
}

} // namespace charts
