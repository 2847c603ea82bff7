/*
 * Paints one static shape record inside the part. paintEvent turns the record's page coordinates
 * into the part's own by subtracting the part's position, builds the pen from the record's line
 * style, width and colour, rotates the painter about the stored centre, and then hands off by kind
 * to a paint method here or to a drawscales function. The closed shapes share fillAndOutline, so
 * fill mode, pattern and border flag act the same way for each of them. The factory must fill the
 * record, the points, the table sizes and the rotation through the setters before the first paint,
 * because m_pen and m_patternBrush are rebuilt from them on every paint.
 */
#include "parts/display/hmi_draw.h"

#include "parts/display/drawscales.h"
#include "parts/display/partframe.h"

#include <QPainter>
#include <QPainterPath>

// The record in the part's own coordinates: page coordinates less the part's position.
struct HMI_Draw::Local {
    // For a line, w and h hold the second point in part coordinates, not a size.
    int x, y, w, h; // the shape's rectangle (a line: x, y first point, w, h second)
    int p1x, p1y;   // param1/param2 as a position (pictures)
    QRect rect() const { return QRect(x, y, w, h); }
};

namespace {

// Sweep from start to end counter-clockwise; equal angles close the circle.
int sweepDegrees(int endAngle, int startAngle) {
    // Example: start 300 and end 60 give 60 - 300 + 360 = 120 degrees; start 30 and end 90 give
    // 60.
    return startAngle < endAngle ? endAngle - startAngle : endAngle - startAngle + 360;
}

} // namespace

HMI_Draw::HMI_Draw(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("draw"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

HMI_Draw::~HMI_Draw() = default;

void HMI_Draw::allocatePoints(uint16_t count) {
    // Every point starts at (0, 0) until setPoint fills it, so a point left unset lands at the
    // path's offset.
    m_points.assign(count, {0, 0});
}

void HMI_Draw::setPoint(uint16_t index, const int16_t xy[2]) {
    // An index past the allocated count is ignored, so allocatePoints must come first.
    if (index < m_points.size()) m_points[index] = {xy[0], xy[1]};
}

void HMI_Draw::setRotation(uint16_t centreX, uint16_t centreY, int32_t angle) {
    m_centreX = centreX;
    m_centreY = centreY;
    m_angle = angle;
}

void HMI_Draw::setRowHeights(uint16_t count, const uint16_t *heights) {
    // A null array gives an empty list but still marks the heights as allocated.
    m_rowHeights.assign(heights, heights + (heights ? count : 0));
    m_rowHeightsAllocated = true;
}

void HMI_Draw::setColumnWidths(uint16_t count, const uint16_t *widths) {
    m_columnWidths.assign(widths, widths + (widths ? count : 0));
    m_columnWidthsAllocated = true;
}

void HMI_Draw::setTableColors(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5,
                              uint32_t c6, uint32_t c7, uint32_t c8) {
    m_tableColors = {c0, c1, c2, c3, c4, c5, c6, c7, c8};
}

// Flat caps keep line ends at their endpoints. A style code above 4 leaves the pen's current style
// in place.
void HMI_Draw::penStyle(uint8_t code, uint8_t width, uint32_t colorWord, QPen &pen) {
    pen.setWidth(width);
    pen.setBrush(QBrush(partframe::colorWord(colorWord)));
    pen.setCapStyle(Qt::FlatCap);
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine};
    if (code <= 4) pen.setStyle(styles[code]);
}

// Code 0 and codes above 12 leave the brush's style unchanged.
void HMI_Draw::brushStyle(uint8_t code, QBrush &brush) {
    if (code == 1)
        brush.setStyle(Qt::NoBrush);
    else if (code >= 2 && code <= 12)
        brush.setStyle(partframe::fillPatternStyle(code));
}

void HMI_Draw::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The pattern brush is reset so that a style from an earlier paint cannot carry over, and the
    // pen starts from the painter's default pen.
    m_patternBrush = QBrush();
    m_pen = p.pen();
    penStyle(uint8_t(m_shape.lineStyle), uint8_t(m_shape.lineWidth), m_shape.lineColor, m_pen);

    const int px = x(), py = y();
    // Example: a shape at page x 120 in a part placed at x 100 is drawn at local x 20.
    Local l{m_shape.x - px, m_shape.y - py,      m_shape.width,
            m_shape.height, m_shape.param1 - px, m_shape.param2 - py};
    // A line's width and height fields are its second point, so they move by the part's position
    // as well.
    if (m_shape.kind == Line) {
        l.w = m_shape.width - px;
        l.h = m_shape.height - py;
    }

    // The painter turns about the stored centre by m_angle degrees. The centre is in part
    // coordinates and is not shifted.
    p.translate(m_centreX, m_centreY);
    p.rotate(m_angle);
    p.translate(-int(m_centreX), -int(m_centreY));

    switch (m_shape.kind) {
    case Line:
        paintLine(p, l);
        break;
    case Rectangle:
        paintRectangle(p, l);
        break;
    case Ellipse:
        paintEllipse(p, l);
        break;
    case Arc:
        paintArc(p, l);
        break;
    case Polygon:
        paintPointPath(p, l, true);
        break;
    case RoundedRectangle:
        paintRoundedRectangle(p, l);
        break;
    case Marker:
        paintMarker(p, l);
        break;
    case Sector:
        paintSector(p, l);
        break;
    case Polyline:
        paintPointPath(p, l, false);
        break;
    case Picture:
        paintPicture(p, l);
        break;
    case TickScale:
        drawscales::paintLinearScale(p, m_shape, l.x, l.y, m_pen);
        break;
    case LineScale:
        drawscales::paintAxes(p, m_shape);
        break;
    case CircularScale:
        drawscales::paintCircularScale(p, m_shape, m_angle, width(), height(), m_pen);
        break;
    case Table:
        drawscales::paintTable(p, *this, l.x, l.y, m_pen);
        break;
    default:
        // Other kinds paint nothing.
        break;
    }
}

template <typename Fill, typename Outline>
void HMI_Draw::fillAndOutline(QPainter &p, Fill fill, Outline outline) {
    // When fill mode is not 1, only the outline is drawn, with no brush.
    if (m_shape.fillMode != 1) {
        p.setPen(m_pen);
        p.setBrush(Qt::NoBrush);
        outline();
        return;
    }
    // With a pattern, the back colour fills first and the pattern in its own colour is laid over
    // it. A pattern code of 0 fills nothing, even in fill mode.
    if (m_shape.patternCode != 0) {
        fill(QBrush(partframe::colorWord(m_shape.backColor)));
        brushStyle(m_shape.patternCode, m_patternBrush);
        m_patternBrush.setColor(partframe::colorWord(m_shape.patternColor));
        p.setBrush(m_patternBrush);
        fill(m_patternBrush);
    }
    if (m_shape.borderFlag == 1) {
        p.setPen(m_pen);
        outline();
    }
}

void HMI_Draw::paintLine(QPainter &p, const Local &l) {
    // A zero-length line draws nothing.
    if (l.x == l.w && l.y == l.h) return;
    p.setPen(m_pen);
    p.drawLine(QLineF(l.x, l.y, l.w, l.h));
}

void HMI_Draw::paintRectangle(QPainter &p, const Local &l) {
    // A miter join keeps the corners square.
    m_pen.setJoinStyle(Qt::MiterJoin);
    const QRect r = l.rect();
    fillAndOutline(
        p, [&](const QBrush &b) { p.fillRect(r, b); }, [&] { p.drawRect(QRectF(r)); });
}

void HMI_Draw::paintEllipse(QPainter &p, const Local &l) {
    const QRect r = l.rect();
    QPainterPath path;
    path.addEllipse(QRectF(r));
    fillAndOutline(
        p, [&](const QBrush &b) { p.fillPath(path, b); }, [&] { p.drawEllipse(r); });
}

void HMI_Draw::paintArc(QPainter &p, const Local &l) {
    p.setPen(m_pen);
    p.setBrush(Qt::NoBrush);
    const int start = m_shape.param2;
    // Qt counts arc angles in sixteenths of a degree. Example: start 0 and end 90 give
    // drawArc(rect, 0, 1440).
    p.drawArc(l.rect(), start * 16, sweepDegrees(m_shape.param1, start) * 16);
}

void HMI_Draw::paintPointPath(QPainter &p, const Local &l, bool closed) {
    if (m_points.empty()) return;
    // The points are relative to (param1, param2) in page coordinates, so the offset also
    // subtracts the part's position. Because of this, Local is not used here.
    const QPointF offset(m_shape.param1 - x(), m_shape.param2 - y());
    QPainterPath path;
    path.moveTo(QPointF(m_points[0][0], m_points[0][1]) + offset);
    for (size_t i = 1; i < m_points.size(); ++i)
        path.lineTo(QPointF(m_points[i][0], m_points[i][1]) + offset);
    if (!closed) {
        p.setPen(m_pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        return;
    }
    // The path closes back to the first point. The odd-even rule leaves the areas where the
    // outline crosses itself unfilled.
    path.lineTo(QPointF(m_points[0][0], m_points[0][1]) + offset);
    path.setFillRule(Qt::OddEvenFill);
    Q_UNUSED(l);
    fillAndOutline(
        p, [&](const QBrush &b) { p.fillPath(path, b); }, [&] { p.drawPath(path); });
}

void HMI_Draw::paintRoundedRectangle(QPainter &p, const Local &l) {
    // The roundness is a share of the size: a zero size has none and draws nothing.
    if (l.w == 0 || l.h == 0) return;
    // Example: param1 10 on a width of 40 gives 25 percent. Values above 100 are cut to 100, and a
    // value of zero or less draws a plain rectangle.
    const int roundX = m_shape.param1 * 100 / l.w;
    const int roundY = m_shape.param2 * 100 / l.h;
    QPainterPath path;
    if (roundX <= 0 || roundY <= 0)
        path.addRect(QRectF(l.rect()));
    else
        path.addRoundedRect(QRectF(l.rect()), std::min(roundX, 100), std::min(roundY, 100), Qt::RelativeSize);
    fillAndOutline(
        p, [&](const QBrush &b) { p.fillPath(path, b); }, [&] { p.drawPath(path); });
}

void HMI_Draw::paintMarker(QPainter &p, const Local &l) {
    if (l.w == 0 || l.h == 0) return;
    const QColor fill = partframe::colorWord(m_shape.backColor);
    // lineStyle picks the marker form: 0 an ellipse, 1 a rectangle, anything else a triangle with
    // its apex at the top centre. Markers are filled with the back colour and get no outline.
    if (m_shape.lineStyle == 0) {
        QPainterPath path;
        path.addEllipse(QRectF(l.rect()));
        p.fillPath(path, fill);
    } else if (m_shape.lineStyle == 1) {
        p.fillRect(l.rect(), fill);
    } else {
        QPainterPath path;
        path.moveTo(l.x + l.w / 2, l.y);
        path.lineTo(l.x + l.w, l.y + l.h);
        path.lineTo(l.x, l.y + l.h);
        path.closeSubpath();
        p.fillPath(path, fill);
    }
}

void HMI_Draw::paintSector(QPainter &p, const Local &l) {
    if (l.w == 0 || l.h == 0) return;
    QPainterPath path;
    // The path starts at the centre. arcTo draws a line out to the arc's start, and closeSubpath
    // returns to the centre to form the wedge. Angles are in degrees with param2 as the start.
    path.moveTo(l.x + l.w / 2, l.y + l.h / 2);
    path.arcTo(QRectF(l.rect()), m_shape.param2, sweepDegrees(m_shape.param1, m_shape.param2));
    path.closeSubpath();
    // The sector fills by drawing the path with the brush set, so until the outline pen is
    // set up those fills are stroked with the painter's initial pen.
    fillAndOutline(
        p,
        [&](const QBrush &b) {
            p.setBrush(b);
            p.drawPath(path);
        },
        [&] { p.drawPath(path); });
}

void HMI_Draw::paintPicture(QPainter &p, const Local &l) {
    // The picture shrinks by the line width, read as one byte, whenever a frame is drawn around
    // it.
    const int pw = l.w - int(uint8_t(m_shape.lineWidth));
    const int ph = l.h - int(uint8_t(m_shape.lineWidth));
    const QPixmap picture = pixmap();
    const auto drawFrame = [&] {
        m_pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(m_pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(l.rect()));
    };
    // With a pattern code, the line colour's alpha sets the opacity. An empty pixmap then draws
    // nothing, not even the frame. A nonzero fill mode draws the shrunk picture with a frame, and
    // zero draws it at full size without one.
    if (m_shape.patternCode != 0) {
        p.setOpacity(partframe::alphaOf(m_shape.lineColor) / 255.0);
        if (picture.width() == 0 || picture.height() == 0) return;
        if (m_shape.fillMode != 0) {
            p.drawPixmap(QRect(l.p1x, l.p1y, pw, ph), picture);
            drawFrame();
        } else {
            p.drawPixmap(QRect(l.p1x, l.p1y, l.w, l.h), picture);
        }
        return;
    }
    // Without a pattern code, the picture is drawn only when pictureFlag is 1. A nonzero fill mode
    // draws the frame even when no picture is drawn.
    if (m_shape.pictureFlag == 1 && !picture.isNull()) p.drawPixmap(QRect(l.p1x, l.p1y, pw, ph), picture);
    if (m_shape.fillMode != 0) drawFrame();
}
