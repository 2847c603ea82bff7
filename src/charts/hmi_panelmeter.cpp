/*
 * Draws a value on a dial, an arc or a full circle whose geometry a preset derives from the plot
 * area. Around it go an optional face, scale labels and ticks, an indicator sector, a needle or
 * both, a hub, and up to five text boxes filled from the comment store. setPlotArea must run
 * before setMeterType, since the dial is computed once at that call. On a part refresh, refresh
 * reads the value and takes the look of the first matching colour range or the defaults, and
 * paintEvent draws the frame, then the dial, then the text boxes.
 */
#include "charts/hmi_panelmeter.h"

#include "core/commentstore.h"
#include "screen/partevents.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace charts;

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The point at distance rho from the centre along the angle.
QPointF along(double cx, double cy, double angle, double rho) {
    // Angles run counter-clockwise from the positive x axis, so y is subtracted for the screen's
    // downward y: angle 90 at rho 10 gives (cx, cy - 10).
    return {cx + rho * std::cos(radians(angle)), cy - rho * std::sin(radians(angle))};
}

QPoint truncated(QPointF p) {
    return {int(p.x()), int(p.y())};
}

QString scaleText(double value) {
    return labelText(value + 0.0); // no "-0"
}

int sixteenths(double degrees) {
    // QPainter arcs take sixteenths of a degree: 90 degrees becomes 1440.
    return int(degrees * 16);
}
} // namespace

HMI_PanelMeter::HMI_PanelMeter(QWidget *parent, const char *payload) : ValueChart(parent, payload, 69) {
    // Zero-filled, so drawTextBoxes finds no text source in any item before setAppearance runs.
    m_appearance = QByteArray(kAppearanceSize, '\0');
}

void HMI_PanelMeter::setMeterStyleBlock(const char *block) {
    std::memcpy(&m_style, block, sizeof m_style);
    // Without hub flag 0x10 the hub radius is forced to 0, and drawDial then draws no hub.
    if (!(m_style.flags & 0x10)) m_style.hubRadius = 0;
    m_defaults.pattern = m_style.indicatorPattern;
    m_defaults.colour1 = m_style.indicatorColour1;
    m_defaults.colour2 = m_style.indicatorColour2;
    m_current.pattern = m_defaults.pattern;
    m_current.colour1 = m_defaults.colour1;
    m_current.colour2 = m_defaults.colour2;
}

void HMI_PanelMeter::setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height) {
    m_area = QRect(x, y, width, height);
}

void HMI_PanelMeter::setMeterType(uint16_t type) {
    m_type = type;
    // The low nibble picks the preset and the next nibble the quarter-turn start that only preset
    // 13 uses; higher bits such as 0x200, 0x400 and 0x1000 are read at paint time.
    m_dial = dialFor(type & 0xF, (type >> 4) & 0xF, m_area);
}

HMI_PanelMeter::Dial HMI_PanelMeter::dialFor(int preset, int q, QRect area) {
    const double x = area.x(), y = area.y(), w = area.width(), h = area.height();
    const double w2 = area.width() / 2, h2 = area.height() / 2;
    const double half = std::min(area.width(), area.height()) / 2;
    struct Row {
        double cx, cy, radius, start, end;
    };
    // Each row gives centre, radius, start and end angle. Example: preset 0 on area (0, 0, 200,
    // 100) is centred at (100, 99) with radius 99 over 60 to 120 degrees, and preset 13 with q = 1
    // spans -90 to 270. The halves are integer: width 201 gives w2 = 100.
    const Row rows[] = {
        {x + w2, y + h - 1, h - 1, 60, 120},
        {x + w2 - 0.5, y, h - 1, 240, 300},
        {x + w - 1, y + h2 - 0.5, w - 1, 150, 210},
        {x, y + h2, w - 1, 330, 390},
        {x, y + h - 1, w - 1, 0, 90},
        {x + w - 1, y + h - 1, h - 1, 90, 180},
        {x + w - 1, y, w - 1, 180, 270},
        {x, y, w - 1, 270, 360},
        {x + w2, y + h - 1, h - 1, 0, 180},
        {x + w2 - 0.5, y, h - 1, 180, 360},
        {x + w - 0.5, y + h2 - 0.5, w - 0.5, 90, 270},
        {x, y + h2, w - 1, 270, 450},
        {x + w2, y + h2, half, 0, 270},
        {x + w2, y + h2, half, -90.0 * q, -90.0 * q + 360},
    };
    // Presets above 13 return a default Dial, which paintEvent treats as no dial.
    if (preset < 0 || preset > 13) return {};
    const Row &r = rows[preset];
    return {r.cx, r.cy, r.radius, r.start, r.end, true};
}

void HMI_PanelMeter::setColorsAndFrameLine(uint32_t background, uint32_t frame, uint8_t style,
                                           uint8_t width) {
    m_background = background;
    m_frame = frame;
    m_frameStyle = style;
    m_frameWidth = width;
    m_alpha = int(frame >> 24);
}

void HMI_PanelMeter::setScaleBlock(const char *block) {
    std::memcpy(&m_scale, block, sizeof m_scale);
}

void HMI_PanelMeter::setAppearance(const char *record) {
    std::memcpy(m_appearance.data(), record, kAppearanceSize);
    uint32_t text;
    // The text colour is the 4-byte word at offset 69 of the record, copied in host byte order; it
    // seeds both the default and the current text colour.
    std::memcpy(&text, record + 69, sizeof text);
    m_defaults.text = text;
    m_current.text = text;
}

void HMI_PanelMeter::setTextBoxRect(int box, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    if (box >= 1 && box <= 5) m_boxes[std::size_t(box - 1)] = QRect(x, y, width, height);
}

void HMI_PanelMeter::allocateColorRanges(uint32_t count, uint16_t) {
    m_ranges.assign(count, ColorRangeEntry{});
}

void HMI_PanelMeter::setColorRange(uint32_t index, const char *entry) {
    if (index < m_ranges.size()) std::memcpy(&m_ranges[index], entry, sizeof(ColorRangeEntry));
}

bool HMI_PanelMeter::event(QEvent *e) {
    if (m_gate.consumes(*this)) return true;
    if (e->type() == partevents::PartRefreshEvent) {
        refresh();
        return true;
    }
    return QWidget::event(e);
}

void HMI_PanelMeter::refresh() {
    bool replaced = false;
    if (!readValue(replaced)) return;
    Look look = m_defaults;
    // The first matching range in order wins, and a change is flagged only when the resulting look
    // differs from the current one, whichever range produced it.
    for (const ColorRangeEntry &e : m_ranges) {
        if (!rangeMatches(e.limits, m_value, m_format, m_size)) continue;
        look = {e.pattern, e.colour1, e.colour2, e.textColour};
        break;
    }
    if (!(look == m_current)) {
        m_current = look;
        m_changed = true;
    }
    repaintIfChanged();
}

double HMI_PanelMeter::valueAngle(const Dial &d, bool ccw, double value, double minimum, double maximum,
                                  double span) {
    const double sweep = d.end - d.start;
    // Counter-clockwise maps the minimum to the start angle; otherwise the maximum sits at the
    // start. Example: arc 60 to 120, range 0 to 100 and value 25 give 75 counter-clockwise and 105
    // otherwise.
    double a = ccw ? d.start + (value - minimum) * sweep / span : d.start + (maximum - value) * sweep / span;
    if (a < d.start) a = d.start;
    if (a > d.end) a = d.end;
    return a;
}

double HMI_PanelMeter::valueAngle() const {
    return valueAngle(m_dial, counterClockwise(), m_value, m_minimum, m_maximum, m_span);
}

std::vector<HMI_PanelMeter::Label> HMI_PanelMeter::arcLabels(const Dial &d, bool ccw, int count,
                                                             double minEnd, double maxEnd) {
    std::vector<Label> out;
    const double sweep = d.end - d.start;
    for (int i = 0; i < count; ++i) {
        // Computed from the ends, not accumulated: the last label is the end value itself.
        const double angle = count == 1 ? d.start : d.start + sweep * i / (count - 1);
        // Example: 3 labels on 60 to 120 with ends 0 and 100 sit at 60, 90 and 120, reading 0, 50,
        // 100 counter-clockwise or 100, 50, 0 otherwise.
        const double offset = count == 1 ? 0.0 : (maxEnd - minEnd) * i / (count - 1);
        out.push_back({angle, scaleText(ccw ? minEnd + offset : maxEnd - offset)});
    }
    return out;
}

std::vector<HMI_PanelMeter::Label> HMI_PanelMeter::fullLabels(const Dial &d, bool ccw, int count,
                                                              double minEnd, double maxEnd) {
    std::vector<Label> out;
    const double sweep = d.end - d.start;
    for (int i = 0; i < count; ++i) {
        // A full circle divides by count so the last label does not land back on the first: 4
        // labels over 0 to 100 read 0, 25, 50 and 75.
        const double step = sweep * i / count;
        double angle = ccw ? d.start + step : d.start - step;
        // Alignment reads the angle within one turn, whatever the start.
        angle = std::fmod(angle, 360.0);
        if (angle < 0) angle += 360.0;
        out.push_back({angle, scaleText(minEnd + (maxEnd - minEnd) * i / count)});
    }
    return out;
}

QPoint HMI_PanelMeter::placeLabel(QPointF anchor, double angle, int width, int height) {
    const double px = anchor.x(), py = anchor.y();
    // Near the top the text is centred with its baseline 4 pixels above the anchor, on the left it
    // ends at the anchor and near the bottom it hangs below. Anything else, including angles of
    // 360 or more from arcs such as 330 to 390, starts 4 pixels right.
    if (angle >= 45 && angle < 135) return {int(px - width / 2), int(py - 4)};
    if (angle >= 135 && angle < 225) return {int(px - width), int(py + height / 2)};
    if (angle >= 225 && angle < 315) return {int(px - width / 2), int(py + height)};
    return {int(px + 4), int(py + height / 2)};
}

HMI_PanelMeter::Needle HMI_PanelMeter::needle(int shape, double cx, double cy, double a, double W, double L) {
    Needle n;
    const QPointF c(cx, cy), half(0.5, 0.5);
    const auto d = [](double angle) { return QPointF(std::cos(radians(angle)), -std::sin(radians(angle))); };
    // d gives the screen direction of an angle; tip points get half a pixel added before
    // truncation so that positive coordinates land on the nearest pixel.
    switch (shape) {
    case 0:
        n.line = QLineF(QPointF(int(cx), int(cy)), QPointF(truncated(c + L * d(a) + half)));
        n.hasLine = true;
        break;
    case 1: {
        // Shape 1: an arrow whose head is 1.4 W long and 2 W wide at its base, with a one-pixel
        // line or, for wider needles, a W-wide rectangular shaft up to the head.
        const QPointF tip = c + L * d(a) + half;
        const QPointF base = c + (L - 1.4 * W) * d(a);
        n.head << tip << base + W * d(a + 90) << base + W * d(a - 90) << tip;
        if (W == 1) {
            n.line = QLineF(QPointF(int(cx), int(cy)), QPointF(truncated(c + (L - 1.4) * d(a) + half)));
            n.hasLine = true;
        } else {
            const QPointF bMinus = c + (W / 2) * d(a - 90), bPlus = c + (W / 2) * d(a + 90);
            const QPointF shaft = (L - 1.4 * W) * d(a);
            n.shaft << bMinus << bMinus + shaft << bPlus + shaft << bPlus << bMinus;
        }
        break;
    }
    case 2: {
        // Shape 2: a wedge from a W-wide base at the centre to a tip 10 pixels short of L.
        const QPointF tip = c + (L - 10) * d(a) + half;
        n.head << tip << c + (W / 2) * d(a + 90) << c + (W / 2) * d(a - 90) << tip;
        break;
    }
    default: {
        // Other shapes: a line stopping 3 W short of L, with a five-pointed star of radius W at
        // its end whose sixth point repeats the first to close it.
        const QPointF end = c + (L - 3 * W) * d(a) + half;
        n.line = QLineF(QPointF(int(cx), int(cy)), QPointF(truncated(end)));
        n.hasLine = true;
        for (int k = 1; k <= 6; ++k) {
            const int j = k == 6 ? 1 : k;
            n.star << end + W * QPointF(std::cos(radians(144.0 * j)), std::sin(radians(144.0 * j)));
        }
        break;
    }
    }
    return n;
}

void HMI_PanelMeter::setPenStyle(QPainter &painter, uint8_t style, int width, uint32_t colour) const {
    // Starts from the current pen, so settings such as its join style survive.
    QPen pen = painter.pen();
    pen.setWidth(width);
    pen.setBrush(QBrush(rgbWithAlpha(colour, m_alpha)));
    pen.setCapStyle(Qt::FlatCap);
    applyLineStyle(pen, style);
    painter.setPen(pen);
}

void HMI_PanelMeter::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    setLabelFont(painter, m_scale.fontSize);
    if (!m_picture.isEmpty()) {
        // Decoded at every paint unless asked to keep the first decoding.
        QPixmap picture = m_keepDecoded ? m_decoded : QPixmap();
        if (picture.isNull() && picture.loadFromData(m_picture) && m_keepDecoded) m_decoded = picture;
        if (!picture.isNull()) painter.drawPixmap(rect(), picture);
    }
    // Type bit 0x400 fills the plot area with the background colour and bit 0x1000 draws the frame
    // one pixel in from the right and bottom edges.
    if (m_type & 0x400) painter.fillRect(m_area, colourWord(m_background));
    setPenStyle(painter, m_frameStyle, m_frameWidth, m_frame);
    QPen framePen = painter.pen();
    framePen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(framePen);
    if (m_type & 0x1000) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_area.x(), m_area.y(), m_area.width() - 1, m_area.height() - 1);
    }
    // Presets 14 and 15 fix no dial: the frame and the text boxes only.
    if (m_dial.valid) drawDial(painter, (m_type & 0xF) == 13);
    drawTextBoxes(painter);
}

void HMI_PanelMeter::drawDial(QPainter &painter, bool full) {
    const Dial &d = m_dial;
    const double sweep = d.end - d.start;
    const QRectF square(d.cx - d.radius, d.cy - d.radius, 2 * d.radius, 2 * d.radius);
    const QRect box(int(square.x()), int(square.y()), int(square.width()), int(square.height()));
    const auto dialShape = [&](const QRect &r, double start, double span) {
        // Preset 13 draws whole ellipses; other dials draw pies over the arc, so the face is a
        // sector with edges back to the centre.
        if (full)
            painter.drawEllipse(r);
        else
            painter.drawPie(r, sixteenths(start), sixteenths(span));
    };
    // Face.
    if (m_style.flags & 0x4) {
        setPenStyle(painter, 0, m_frameWidth, m_frame);
        painter.setBrush(Qt::NoBrush);
        dialShape(box, d.start, sweep);
        if (m_style.flags & 0x8)
            twoPassFill(m_style.facePattern, m_style.faceColour1, m_style.faceColour2, m_alpha,
                        [&](const QBrush &b) {
                            painter.setBrush(b);
                            dialShape(box, d.start, sweep);
                        });
        painter.setBrush(Qt::NoBrush);
    }
    const bool scale = m_type & 0x200;
    if (scale) {
        painter.setPen(QPen(rgbWithAlpha(m_scale.colour, m_alpha), 1));
        const QFontMetrics metrics = painter.fontMetrics();
        const std::vector<Label> labels =
            full ? fullLabels(d, counterClockwise(), m_scale.labels, m_scale.first, m_scale.last)
                 : arcLabels(d, counterClockwise(), m_scale.labels, m_scale.first, m_scale.last);
        for (const Label &label : labels) {
            const QPointF anchor = along(d.cx, d.cy, label.angle, d.radius + 4);
            painter.drawText(
                placeLabel(anchor, label.angle, metrics.horizontalAdvance(label.text), metrics.height()),
                label.text);
        }
    }
    // Indicator.
    if (m_span > 0) {
        const double a = valueAngle();
        const uint8_t style = indicatorStyle();
        // Styles 1 and 2 fill a sector when a pattern is set; every style other than 1 draws the
        // needle, so style 2 shows both.
        if ((style == 1 || style == 2) && m_current.pattern > 0) {
            // Either way the sector covers the part of the arc from the minimum to the value.
            double start = counterClockwise() ? d.start : a;
            double span = counterClockwise() ? a - d.start : d.end - a;
            QRect pie = box;
            if (full && span == 360) {
                start = 0;
                span = 360;
            }
            const auto sector = [&] { painter.drawPie(pie, sixteenths(start), sixteenths(span)); };
            twoPassFill(m_current.pattern, m_current.colour1, m_current.colour2, m_alpha,
                        [&](const QBrush &b) {
                            painter.setBrush(b);
                            sector();
                        });
            // The outline is one pixel only for a clockwise full dial with style 2 and a pattern
            // of 8 or more; otherwise it takes the frame width.
            const bool thin = full && !counterClockwise() && style == 2 && m_current.pattern >= 8;
            painter.setPen(QPen(rgbWithAlpha(m_current.colour1, m_alpha), thin ? 1 : m_frameWidth));
            painter.setBrush(Qt::NoBrush);
            sector();
        }
        if (style != 1) drawNeedle(painter, a);
    }
    // Hub.
    if ((m_style.flags & 0x10) && m_style.hubRadius > 0) {
        // The hub is drawn after the indicator, so it covers the needle's root; on arc dials it is
        // also a pie over the arc.
        const double r = m_style.hubRadius;
        const QRect hub(int(d.cx - r), int(d.cy - r), int(2 * r), int(2 * r));
        if (m_style.hubPattern > 0) {
            setPenStyle(painter, 0, m_frameWidth, m_frame);
            twoPassFill(m_style.hubPattern, m_style.hubColour1, m_style.hubColour2, m_alpha,
                        [&](const QBrush &b) {
                            painter.setBrush(b);
                            dialShape(hub, d.start, sweep);
                        });
        }
        setPenStyle(painter, 0, m_frameWidth, m_frame);
        painter.setBrush(Qt::NoBrush);
        dialShape(hub, d.start, sweep);
    }
    // Ticks.
    if (scale) {
        painter.setPen(QPen(rgbWithAlpha(m_scale.colour, m_alpha), 1));
        // Full dials divide by n so that no tick repeats the start; arcs divide by n - 1 so that
        // both ends get one: 5 ticks over 0 to 180 fall at 0, 45, 90, 135 and 180.
        const int n = m_scale.ticks;
        for (int i = 0; i < n; ++i) {
            double angle;
            if (full)
                angle = d.start + sweep * i / n;
            else
                angle = n == 1 ? d.start : d.start + sweep * i / (n - 1);
            painter.drawLine(truncated(along(d.cx, d.cy, angle, d.radius)),
                             truncated(along(d.cx, d.cy, angle, d.radius + 4)));
        }
    }
}

void HMI_PanelMeter::drawNeedle(QPainter &painter, double angle) {
    const int shape = (m_style.flags >> 5) & 0x3;
    const Needle n = needle(shape, m_dial.cx, m_dial.cy, angle, m_style.needleWidth, m_style.needleLength);
    const QColor colour = rgbWithAlpha(m_style.needleColour, m_alpha);
    QPen pen(colour);
    pen.setCapStyle(Qt::FlatCap);
    // Line and star needles are stroked at the needle width; arrow and wedge needles are filled
    // paths with a one-pixel mitred outline.
    if (shape == 0 || shape == 3) {
        pen.setWidth(m_style.needleWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(n.line);
        if (shape == 3) painter.drawPolyline(n.star);
        return;
    }
    pen.setWidth(1);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    if (n.hasLine) painter.drawLine(n.line);
    QPainterPath path;
    path.addPolygon(n.head);
    path.closeSubpath();
    if (!n.shaft.isEmpty()) {
        path.addPolygon(n.shaft);
        path.closeSubpath();
    }
    painter.fillPath(path, colour);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void HMI_PanelMeter::drawTextBoxes(QPainter &painter) {
    const auto byteAt = [&](int at) { return uint8_t(m_appearance[at]); };
    const auto wordAt = [&](int at) { return uint16_t(byteAt(at) | byteAt(at + 1) << 8); };
    const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
    for (int i = 0; i < 5; ++i) {
        // Each of the five items is 72 bytes from offset 141. Its first byte holds the source in
        // the low nibble (1 for listText by number, 2 for text by parent name, group and number)
        // and the alignment in the high nibble, taken modulo 3 as left, centre or right.
        const int item = 141 + 72 * i;
        const int source = byteAt(item) & 0xF;
        if (source != 1 && source != 2) continue;
        const int alignment = (byteAt(item) >> 4) % 3;
        const int maxChars = byteAt(item + 2), maxLines = byteAt(item + 3);
        const int group = wordAt(item + 4), number = wordAt(item + 6);
        int size = 0;
        const QString text = source == 1 ? commentStore.listText(number, &size)
                                         : commentStore.text(parentName, group, number, &size);
        const QStringList parts = text.split(QLatin1Char('\n'));
        QFont font(QString::fromLatin1(partframe::kPanelFontFamily));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        // The size the store reports wins when positive; otherwise the word at offset 66 applies,
        // never below 1 pixel.
        font.setPixelSize(std::max(1, size > 0 ? size : int(wordAt(66))));
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int lineHeight = metrics.height();
        painter.setPen(QPen(rgbWithAlpha(m_current.text, m_alpha), 1));
        const QRect &box = m_boxes[std::size_t(i)];
        // Bytes 73 to 75 give the box background; byte 76 set shows it at the chart alpha, and
        // clear leaves it fully transparent.
        const uint32_t background =
            uint32_t(byteAt(73)) | uint32_t(byteAt(74)) << 8 | uint32_t(byteAt(75)) << 16;
        painter.fillRect(box, rgbWithAlpha(background, byteAt(76) ? m_alpha : 0));
        const int lines = std::min<int>(maxLines, int(parts.size()));
        // The lines are centred vertically as a block: box y 10, height 40, line height 12 and 2
        // lines give top 18.
        const int top = box.y() + box.height() / 2 - (lineHeight * lines) / 2;
        for (int j = 0; j < lines; ++j) {
            const QString line = parts[j].left(maxChars);
            const QRect row(box.x(), top + j * lineHeight, box.width(), lineHeight);
            int flags = Qt::AlignVCenter;
            if (metrics.horizontalAdvance(line) > box.width() || alignment == 0)
                flags |= Qt::AlignLeft;
            else
                flags |= alignment == 1 ? Qt::AlignHCenter : Qt::AlignRight;
            painter.drawText(row, flags, line);
        }
    }
}
