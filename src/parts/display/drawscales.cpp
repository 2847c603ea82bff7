/*
 * Paints the drawing shapes that need their own small algorithms: a linear scale, a pair of axes,
 * a circular scale and a table. Each one unpacks its counts and switches from bit fields of the
 * generic DrawShape record: param1, param2, option, fillMode and, for the circle, the low words of
 * its colours. Each then builds a path or draws lines with the pen it is given or builds.
 * paintTable also takes the row heights, column widths and colours that HMI_Draw keeps beside the
 * shape.
 */
#include "parts/display/drawscales.h"

#include "parts/display/partframe.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace drawscales {

namespace {

// A point along the scale (pos) and across it (across), for either direction.
QPointF at(bool vertical, double pos, double across) {
    // Swapping the coordinates lets one routine serve both the horizontal and the vertical scale.
    return vertical ? QPointF(across, pos) : QPointF(pos, across);
}

} // namespace

void paintLinearScale(QPainter &p, const DrawShape &s, int x0, int y0, const QPen &pen) {
    // param1's low byte is the number of divisions, param2's the minor ticks per division,
    // fillMode's the minor tick length.
    const int n = uint8_t(s.param1);
    const int sub = uint8_t(s.param2);
    const int m = s.fillMode & 0xFF;
    // option: bits 0-1 nonzero mean vertical, bits 2-3 the side (0 near edge, 1 middle, 2 far
    // edge), bit 4 a base line, bit 5 minor ticks.
    const bool vertical = (s.option & 0x03) != 0;
    const int side = (s.option >> 2) & 0x03;
    const bool baseLine = s.option & 0x10;
    const bool minor = s.option & 0x20;
    // No divisions: nothing to step along.
    if (n == 0) return;
    // A base line on side 3 has no position, so nothing is drawn.
    if (baseLine && side == 3) return;

    // Along the scale: start and length; across it: start and extent.
    const double start = vertical ? y0 : x0;
    const double length = vertical ? s.height : s.width;
    const int a0 = vertical ? x0 : y0;
    const int extent = vertical ? s.width : s.height;
    const double major = length / n;

    QPainterPath path;
    auto line = [&](double pos, double from, double to) {
        path.moveTo(at(vertical, pos, from));
        path.lineTo(at(vertical, pos, to));
    };
    if (baseLine) {
        // The base sits on the near edge, the middle or the far edge of the box; extent / 2 is
        // integer division.
        const double base = side == 0 ? a0 : side == 1 ? a0 + extent / 2 : a0 + extent;
        // With a base line there is one full-height line at the start, then, for each division, a
        // base segment and a full line at its end: n + 1 full lines in all.
        line(start, a0 + extent, a0);
        for (int l = 0; l < n; ++l) {
            const double next = start + (l + 1) * major;
            path.moveTo(at(vertical, start + l * major, base));
            path.lineTo(at(vertical, next, base));
            line(next, a0, a0 + extent);
        }
    } else {
        // Without a base line the same n + 1 full lines are drawn, with no segment joining them.
        for (int l = 0; l <= n; ++l)
            line(start + l * major, a0, a0 + extent);
    }
    if (minor && side != 3 && sub > 0) {
        // With major 50 and sub 5 the step is 10, so each division gets 4 minor ticks, at +10,
        // +20, +30 and +40.
        const double step = major / sub;
        double from = a0, to = a0 + m;
        // A centred minor tick spans m / 2 on each side of the middle, in integer division.
        if (side == 1) from = a0 + extent / 2 - m / 2, to = a0 + extent / 2 + m / 2;
        if (side == 2) from = a0 + extent - m, to = a0 + extent;
        for (int l = 0; l < n; ++l)
            for (int h = 1; h < sub; ++h)
                line(start + l * major + h * step, from, to);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The whole scale is one path, so it is stroked once with a single pen.
    p.drawPath(path);
}

void paintAxes(QPainter &p, const DrawShape &s) {
    // fillMode is the tick length t; param1 and param2 each carry a major count in bits 0-6 and a
    // minor count in bits 8-14, horizontal and vertical.
    const int t = s.fillMode;
    const int nh = s.param1 & 0x7F, sh = (s.param1 >> 8) & 0x7F;
    const int nv = s.param2 & 0x7F, sv = (s.param2 >> 8) & 0x7F;
    const int lw = s.lineWidth;
    // A nonzero line style moves both axes inward by t, so the ticks lie outside them.
    const bool outside = s.lineStyle != 0;
    const bool axisLines = s.option & 0x01;
    const int w = s.width, h = s.height;
    // c is half the line width rounded up (3 gives 2), so a line at c stays fully inside the part.
    const int c = lw / 2 + lw % 2;
    QPen pen(QBrush(partframe::colorWord(s.lineColor)), lw, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    if (axisLines) {
        if (outside) {
            p.drawLine(c + t, c, c + t, c + h - t);
            p.drawLine(c + t, h + c - t, w - c, h + c - t);
        } else {
            p.drawLine(c, c, c, h);
            p.drawLine(c, h, w, h);
        }
    }
    // A major count of 0 or 1 has no step between ticks: only the axis lines are drawn.
    if (nv > 1) {
        // Inside, with h 100 and 5 majors, the spacing is 25; the minor spacing is 25 / (sv + 1),
        // all in integer division, so the last tick can fall short of the end.
        const int iv = (outside ? h - t : h) / (nv - 1);
        const int mv = iv / (sv + 1);
        // Ticks run only for i up to nv − 2, from the top; the bottom position, where the two axes
        // meet, gets no tick.
        for (int i = 0; i <= nv - 2; ++i) {
            p.drawLine(c, c + i * iv, c + t, c + i * iv);
            for (int o = 1; o <= sv; ++o) {
                const int y = c + o * mv + i * iv;
                if (outside)
                    p.drawLine(c + (t + 1) / 2, y, c + t, y);
                else
                    p.drawLine(c, y, c + (t + 1) / 2, y);
            }
        }
    }
    if (nh > 1) {
        const int jh = (outside ? w - t : w) / (nh - 1);
        const int mh = jh / (sh + 1);
        if (outside) {
            for (int i = 0; i <= nh - 2; ++i) {
                // Outside, the horizontal ticks are stepped leftward from the right edge and hang
                // below the axis, which is raised by t.
                p.drawLine(w - c - i * jh, h + c - t, w - c - i * jh, h + c);
                for (int o = 1; o <= sh; ++o) {
                    const int x = w - c - o * mh - i * jh;
                    p.drawLine(x, h + c - t, x, h + c - (t + 1) / 2);
                }
            }
        } else {
            // Inside, major ticks start at i = 1, skipping the one that would lie on the vertical
            // axis, and rise t above the bottom.
            for (int i = 1; i <= nh - 1; ++i)
                p.drawLine(c + i * jh, h - t, c + i * jh, h);
            for (int i = 0; i <= nh - 2; ++i)
                for (int o = 1; o <= sh; ++o) {
                    const int x = c + o * mh + i * jh;
                    p.drawLine(x, h - (t + 1) / 2, x, h);
                }
        }
    }
}

void paintCircularScale(QPainter &p, const DrawShape &s, int32_t angle, int partWidth, int partHeight,
                        const QPen &pen) {
    // option: bits 0-1 the arc's position, bit 2 arc line, bit 3 minor ticks, bits 5-12 major
    // divisions g, bits 13-20 minor divisions q; the low words of backColor and patternColor are
    // the major and minor tick lengths.
    const int position = s.option & 0x03;
    // Position 3 has no arc and no tick radii: there is nothing to draw.
    if (position == 3) return;
    const bool arcLine = s.option & 0x04;
    const bool minor = s.option & 0x08;
    const int g = (s.option >> 5) & 0xFF;
    const int q = (s.option >> 13) & 0xFF;
    const int lmaj = int(s.backColor & 0xFFFF), lmin = int(s.patternColor & 0xFFFF);
    const int w = s.width, h = s.height;

    // Subtracting the rotation keeps angles in (0, 360]: with angle 30, 90 gives 60, 10 gives 340,
    // and 30 itself gives 360.
    auto shifted = [angle](int a) { return a > angle ? a - angle : a - angle + 360; };
    const int start = shifted(s.param2), end = shifted(s.param1);
    // The sweep runs counter-clockwise from start to end, wrapping: start 340 and end 60 give 80;
    // equal angles give a full 360.
    const int sweep = start < end ? end - start : end - start + 360;
    // u is the angle of one major division and step that of one minor; a zero count gives 0.
    const double u = g > 0 ? double(sweep) / g : 0.0;
    const double step = q > 0 ? u / q : 0.0;

    const int cx = partWidth / 2, cy = partHeight / 2;
    constexpr float k = 0.017453292f;
    auto point = [&](double rho, double theta) {
        // The y term is subtracted because screen y grows downward, so angles turn
        // counter-clockwise, the same way arcTo measures them.
        return QPointF(cx + rho * std::cos(theta * k), cy - rho * std::sin(theta * k));
    };
    QRectF arc;
    double r = 0, majorIn = 0, majorOut = 0, minorIn = 0, minorOut = 0;
    // Position 0 puts the arc on the outer edge with ticks pointing in, 1 insets it by half a
    // major tick and centres the ticks on it, 2 insets it by a whole tick and points them out to
    // the edge.
    if (position == 0) {
        arc = QRectF(cx - w / 2, cy - h / 2, w - 1, h - 1);
        r = w / 2;
        majorIn = r, majorOut = r - lmaj, minorIn = r, minorOut = r - lmin;
    } else if (position == 1) {
        arc = QRectF(cx - w / 2 + lmaj / 2, cy - h / 2 + lmaj / 2, w - lmaj - 1, h - lmaj - 1);
        r = w / 2 - lmaj / 2;
        majorIn = r + lmaj / 2, majorOut = r - lmaj / 2, minorIn = r + lmin / 2, minorOut = r - lmin / 2;
    } else {
        arc = QRectF(cx - w / 2 + lmaj, cy - h / 2 + lmaj, w - 2 * lmaj - 1, h - 2 * lmaj - 1);
        r = w / 2 - lmaj;
        majorIn = r, majorOut = r + lmaj, minorIn = r, minorOut = r + lmin;
    }
    p.save();
    // The reset draws around the part's centre in untransformed coordinates; save and restore give
    // the caller back its painter state.
    p.resetTransform();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (arcLine) {
        QPainterPath path;
        auto tick = [&](double theta, double from, double to) {
            path.moveTo(point(from, theta));
            path.lineTo(point(to, theta));
            // Each tick ends by moving back onto the arc, so the next arcTo carries on from the
            // arc rather than from the tick's tip.
            path.moveTo(point(r, theta));
        };
        double theta = start;
        path.moveTo(point(r, theta));
        tick(theta, majorIn, majorOut);
        // g arcs of u degrees with a tick at each end make g + 1 major ticks.
        for (int i = 0; i < g; ++i) {
            path.arcTo(arc, theta, u);
            theta += u;
            tick(theta, majorIn, majorOut);
        }
        if (minor && q > 0) {
            // Minor ticks are walked back from the end; the extra step after each group of q − 1
            // passes over the major tick position.
            theta = start + sweep;
            for (int i = 0; i < g; ++i) {
                for (int j = 1; j < q; ++j) {
                    theta -= step;
                    tick(theta, minorIn, minorOut);
                }
                theta -= step;
            }
        }
        p.drawPath(path);
    } else {
        auto tick = [&](double theta, double from, double to) {
            const QPointF a = point(from, theta), b = point(to, theta);
            // Coordinates are truncated to whole pixels for the line.
            p.drawLine(int(a.x()), int(a.y()), int(b.x()), int(b.y()));
        };
        for (int i = 0; i <= g; ++i)
            tick(start + i * u, majorIn, majorOut);
        if (minor && q > 0)
            for (int i = 0; i < g; ++i)
                for (int j = 1; j < q; ++j)
                    tick(start + i * u + j * step, minorIn, minorOut);
    }
    p.restore();
}

void paintTable(QPainter &p, const HMI_Draw &draw, int x0, int y0, const QPen &framePen) {
    const DrawShape &s = draw.shapeData();
    const auto &colors = draw.tableColors();
    const std::vector<uint16_t> &heights = draw.rowHeights();
    const std::vector<uint16_t> &widths = draw.columnWidths();
    // Rows and columns beyond the sizes the record carries have no size to draw with.
    const int rows = std::min<int>(s.option & 0xFF, int(heights.size()));
    const int columns = std::min<int>((s.option >> 10) & 0xFF, int(widths.size()));
    const bool headerRow = s.option & (1u << 8);
    const bool headerColumn = s.option & (1u << 18);
    const bool filled = s.option & (1u << 20);
    const int w = s.width, h = s.height;
    const int headerHeight = heights.empty() ? 0 : heights.front();
    const int headerWidth = widths.empty() ? 0 : widths.front();

    auto fill = [&](const QPainterPath &area, uint32_t color, uint8_t code, uint32_t patternColor) {
        // The solid colour goes down first and the pattern, in its own colour, over it.
        p.fillPath(area, partframe::colorWord(color));
        QBrush pattern(partframe::colorWord(patternColor));
        HMI_Draw::brushStyle(code, pattern);
        p.fillPath(area, pattern);
    };
    auto rect = [](int x, int y, int rw, int rh) {
        QPainterPath path;
        path.addRect(x, y, rw, rh);
        return path;
    };

    // A zero pattern code leaves the table unfilled, whatever bit 20 says.
    if (filled && s.patternCode != 0) {
        fill(rect(x0, y0, w, h), s.backColor, s.patternCode, s.patternColor);
        if (s.option & (1u << 22)) {
            uint16_t acc = 0;
            for (int i = 0; i < columns; ++i) {
                // With a header column the bands fall on columns 0, 2, 4 …, without one on 1, 3, 5
                // …; the header fill then paints over column 0.
                if ((i % 2 == 0) == headerColumn)
                    fill(rect(x0 + acc, y0, widths[i], h), colors[6], s.patternCode, colors[7]);
                // The running offset is 16-bit and wraps past 65535.
                acc = uint16_t(acc + widths[i]);
            }
        }
        if (s.option & (1u << 21)) {
            uint16_t acc = 0;
            for (int i = 0; i < rows; ++i) {
                if ((i % 2 == 0) == headerRow)
                    fill(rect(x0, y0 + acc, w, heights[i]), colors[2], s.patternCode, colors[3]);
                acc = uint16_t(acc + heights[i]);
            }
        }
        if (headerRow) {
            // The header row takes its pattern code from borderFlag and the header column from
            // pictureFlag.
            fill(rect(x0, y0, w, headerHeight), colors[0], s.borderFlag, colors[1]);
            if (headerColumn) {
                // The corner cell is split along its diagonal between the two headers.
                QPainterPath column;
                // The header column's path climbs from the top-left corner to the corner cell's
                // bottom-right, so that cell's lower-left triangle gets the column colour and its
                // upper-right keeps the row's.
                column.moveTo(x0, y0);
                column.lineTo(x0 + headerWidth, y0 + headerHeight);
                column.lineTo(x0 + headerWidth, y0 + h);
                column.lineTo(x0, y0 + h);
                column.closeSubpath();
                fill(column, colors[4], s.pictureFlag, colors[5]);
            }
        } else if (headerColumn) {
            fill(rect(x0, y0, headerWidth, h), colors[4], s.pictureFlag, colors[5]);
        }
    }
    p.setBrush(Qt::NoBrush);

    QPen grid;
    HMI_Draw::penStyle(uint8_t(s.param1), uint8_t(s.param2), colors[8], grid);
    p.setPen(grid);
    uint16_t acc = 0;
    // Rows − 1 lines go between rows at the summed heights; the last row's height sets no line.
    for (int i = 1; i < rows; ++i) {
        acc = uint16_t(acc + heights[i - 1]);
        p.drawLine(x0, y0 + acc, x0 + w, y0 + acc);
    }
    acc = 0;
    for (int i = 1; i < columns; ++i) {
        acc = uint16_t(acc + widths[i - 1]);
        p.drawLine(x0 + acc, y0, x0 + acc, y0 + h);
    }
    // The frame is drawn last, over the fills and the grid.
    p.setPen(framePen);
    p.drawRect(x0, y0, w, h);
}

} // namespace drawscales
