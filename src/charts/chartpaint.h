#pragma once
// Painting steps the line, trend and XY plane charts share with each other: the frame pen and the
// scale left of and below the plot area.
#include "charts/chartcommon.h"

#include <QPen>
#include <QRect>

namespace charts {

// The frame pen: style code, width and colour word with the part alpha.
QPen framePen(uint32_t colour, uint8_t style, uint8_t width, int alpha);

// The 46-byte scale: Y ticks 5 pixels long left of the plot, X ticks 4 below it, Y labels from
// the top label down, X labels from the left when xFromLeft, else from the right edge.
void drawScale46(QPainter &painter, const ScaleBlock46 &scale, int alpha, const QRect &plot, bool xFromLeft);

} // namespace charts
