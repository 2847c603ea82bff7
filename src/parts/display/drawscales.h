#pragma once
// The drawings painted by small algorithms rather than one Qt primitive: the linear scale and
// the table. Both paint in the part's local coordinates from the shape record.
#include "parts/display/hmi_draw.h"

class QPainter;
class QPen;

namespace drawscales {

// Major lines, base line and minor ticks of a linear scale whose box starts at (x0, y0).
void paintLinearScale(QPainter &p, const DrawShape &s, int x0, int y0, const QPen &pen);
// Axis lines and major and minor ticks of the axes, in the part's own coordinates.
void paintAxes(QPainter &p, const DrawShape &s);
// Arc and ticks of a circular scale centred in the part; the rotation angle shifts the scale's
// angles instead of turning the painter.
void paintCircularScale(QPainter &p, const DrawShape &s, int32_t angle, int partWidth, int partHeight,
                        const QPen &pen);
// Background, bands, headers, grid and frame of a table whose box starts at (x0, y0).
void paintTable(QPainter &p, const HMI_Draw &draw, int x0, int y0, const QPen &framePen);

} // namespace drawscales
