/*
 * Builds mouse-transparent rectangle, ellipse and line parts from byte records at fixed offsets
 * and keeps them in step with a block of device values. On each PartRefreshEvent a copy of the
 * block tag reads consecutive 32-bit values in a fixed order: line colour, then (boxes only) fill
 * and pattern colour, then position if flag bit 0x02 is set, then size or second point if bit 0x04
 * is set. Rgb::take stores each colour and reports whether it changed, and the part is placed and
 * repainted only after a change. A rotated part is given the square box from rotatedBox so the
 * turned shape stays inside it.
 */
#include "parts/display/hmi_dynamicshape.h"

#include "core/plcaccess.h"
#include "screen/partevents.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace dynamicshape {

namespace {

// memcpy reads fields at unaligned record offsets such as 37.
template <typename T> T at(const char *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

// Reads the value the tag names and moves the tag on to the next 32-bit value of the block.
uint32_t readNext(DeviceTag &tag) {
    // The offset moves by 4 after each read, so the order of calls decides which value lands
    // where. Example: the first call reads offset o and the second reads o + 4.
    plcAccess.readDevice(tag);
    const uint32_t value = uint32_t(tag.value);
    tag.offset += 4;
    return value;
}

} // namespace

bool Rgb::take(uint32_t v) {
    // Only the low 24 bits count, and red comes from bits 16 to 23. Example: 0x12345678 gives red
    // 0x34, green 0x56, blue 0x78.
    v &= 0xFFFFFF;
    if (v == value()) return false;
    red = uint8_t(v >> 16);
    green = uint8_t(v >> 8);
    blue = uint8_t(v);
    return true;
}

Qt::PenStyle penStyle(uint8_t code) {
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                               Qt::DashDotDotLine};
    // Unknown codes fall back to a solid line.
    return code < std::size(kStyles) ? kStyles[code] : Qt::SolidLine;
}

Qt::BrushStyle brushStyle(uint8_t code) {
    static constexpr Qt::BrushStyle kStyles[] = {
        Qt::NoBrush,       Qt::SolidPattern,  Qt::HorPattern,       Qt::VerPattern,    Qt::FDiagPattern,
        Qt::BDiagPattern,  Qt::CrossPattern,  Qt::DiagCrossPattern, Qt::Dense6Pattern, Qt::Dense5Pattern,
        Qt::Dense4Pattern, Qt::Dense3Pattern, Qt::Dense2Pattern};
    // Code 0 and unknown codes give no brush, and code 1 gives a solid one.
    return code < std::size(kStyles) ? kStyles[code] : Qt::NoBrush;
}

DeviceTag blockTag(const char *tagBytes) {
    DeviceTag tag{};
    std::memcpy(&tag, tagBytes, sizeof tag);
    // The bits in 0xF030 are cleared, and then 0x0030 and 0x2000 are set. Those bits come out the
    // same whatever the record held there.
    tag.flags = uint16_t((tag.flags & ~0xF030u) | 0x0030u | 0x2000u);
    return tag;
}

QRect rotatedBox(int x, int y, int width, int height) {
    const int cx = x + width / 2;
    const int cy = y + height / 2;
    // The side is the diagonal, so the shape fits at any angle. Example: 30 by 40 at (0, 0) gives
    // d 50 and the box (-10, -5, 50, 50).
    const int d = int(std::sqrt(double(width) * width + double(height) * height));
    return QRect(cx - d / 2, cy - d / 2, d, d);
}

} // namespace dynamicshape

using dynamicshape::at;

namespace {

// A colour of the part with the line colour's alpha.
QColor colorOf(const dynamicshape::Rgb &rgb, uint8_t alpha) {
    return QColor(rgb.red, rgb.green, rgb.blue, alpha);
}

void applyRotation(QPainter &p, int32_t angle, int cx, int cy) {
    if (angle == 0) return;
    p.translate(cx, cy);
    p.rotate(angle);
    p.translate(-cx, -cy);
}

} // namespace

HMI_DynamicBox::HMI_DynamicBox(QWidget *parent, const char *record, int16_t xOffset, int16_t yOffset,
                               bool ellipse)
    : QWidget(parent), m_ellipse(ellipse) {
    setObjectName(QStringLiteral("dynamicrect"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // With no record, the part keeps its defaults and is not placed.
    if (!record) return;
    m_x = int16_t(at<int16_t>(record, 0) + xOffset);
    m_y = int16_t(at<int16_t>(record, 2) + yOffset);
    m_width = at<uint16_t>(record, 4);
    m_height = at<uint16_t>(record, 6);
    m_line = {uint8_t(record[8]), uint8_t(record[9]), uint8_t(record[10])};
    m_alpha = uint8_t(record[11]);
    m_fillFlag = uint8_t(record[23]);
    m_borderFlag = uint8_t(record[24]);
    m_deviceFlags = uint8_t(record[25]);
    m_tag = dynamicshape::blockTag(record + 26);
    m_angle = at<int32_t>(record, 48);
    // The first placement ignores the angle. Only a refresh that changes position or size calls
    // placeRotated.
    move(m_x, m_y);
    resize(m_width, m_height);
    setPen(uint8_t(record[20]), uint8_t(record[21]));
    if (m_fillFlag != 0) setFill(uint8_t(record[22]), at<uint32_t>(record, 12), at<uint32_t>(record, 16));
}

void HMI_DynamicBox::setPen(uint8_t styleCode, uint8_t width) {
    m_penWidth = width;
    m_penStyle = dynamicshape::penStyle(styleCode);
}

void HMI_DynamicBox::setFill(uint8_t patternCode, uint32_t fillColor, uint32_t patternColor) {
    m_patternCode = patternCode;
    m_brush = dynamicshape::brushStyle(patternCode);
    // The fill and pattern colour words are split starting from the low byte.
    m_fill = {uint8_t(fillColor), uint8_t(fillColor >> 8), uint8_t(fillColor >> 16)};
    m_pattern = {uint8_t(patternColor), uint8_t(patternColor >> 8), uint8_t(patternColor >> 16)};
}

void HMI_DynamicBox::refresh() {
    // Device reading is on only when bit 0x01 is set. Otherwise the part stays as built.
    if (!(m_deviceFlags & 0x01)) return;
    DeviceTag tag = m_tag;
    bool changed = m_line.take(dynamicshape::readNext(tag));
    // take comes first in each expression so that every colour is stored. Writing changed first
    // would skip the later take calls once one colour had changed.
    changed = m_fill.take(dynamicshape::readNext(tag)) || changed;
    changed = m_pattern.take(dynamicshape::readNext(tag)) || changed;
    if (m_deviceFlags & 0x02) {
        const uint32_t v = dynamicshape::readNext(tag);
        const auto x = int16_t(v >> 16), y = int16_t(v);
        changed = changed || x != m_x || y != m_y;
        m_x = x;
        m_y = y;
    }
    if (m_deviceFlags & 0x04) {
        const uint32_t v = dynamicshape::readNext(tag);
        const auto w = uint16_t(v >> 16), h = uint16_t(v);
        changed = changed || w != m_width || h != m_height;
        m_width = w;
        m_height = h;
    }
    if (!changed) return;
    // Geometry is set again only when position or size comes from the device. A change of colour
    // alone just repaints.
    if (m_deviceFlags & 0x06) {
        if (m_angle != 0)
            placeRotated();
        else
            setGeometry(m_x, m_y, m_width, m_height);
    }
    repaint();
}

void HMI_DynamicBox::placeRotated() {
    setGeometry(dynamicshape::rotatedBox(m_x, m_y, m_width, m_height));
}

bool HMI_DynamicBox::event(QEvent *event) {
    if (event->type() == PartRefreshEvent) {
        refresh();
        return true;
    }
    return QWidget::event(event);
}

void HMI_DynamicBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The rectangle is one pixel smaller so the border's right and bottom edges stay inside the
    // part.
    const QRect r(0, 0, width() - 1, height() - 1);
    applyRotation(p, m_angle, (width() - 1) / 2, (height() - 1) / 2);
    QPainterPath path;
    if (m_ellipse)
        path.addEllipse(r);
    else
        path.addRect(r);
    if (m_fillFlag != 0) {
        p.fillPath(path, colorOf(m_fill, m_alpha));
        // Codes 0 and 1 leave only the fill colour, and higher codes lay the pattern over it.
        if (m_patternCode > 1) p.fillPath(path, QBrush(colorOf(m_pattern, m_alpha), m_brush));
    }
    if (m_borderFlag != 0) {
        p.setPen(QPen(colorOf(m_line, m_alpha), m_penWidth, m_penStyle));
        p.setBrush(Qt::NoBrush);
        if (m_ellipse)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
}

HMI_DynamicLine::HMI_DynamicLine(QWidget *parent, const char *record, int16_t xOffset, int16_t yOffset)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dynamicline"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!record) return;
    m_x1 = int16_t(at<int16_t>(record, 0) + xOffset);
    m_y1 = int16_t(at<int16_t>(record, 2) + yOffset);
    m_x2 = int16_t(at<int16_t>(record, 4) + xOffset);
    m_y2 = int16_t(at<int16_t>(record, 6) + yOffset);
    m_line = {uint8_t(record[8]), uint8_t(record[9]), uint8_t(record[10])};
    m_alpha = uint8_t(record[11]);
    m_deviceFlags = uint8_t(record[14]);
    m_tag = dynamicshape::blockTag(record + 15);
    m_angle = at<int32_t>(record, 37);
    setPen(uint8_t(record[12]), uint8_t(record[13]));
}

void HMI_DynamicLine::setPen(uint8_t styleCode, uint8_t width) {
    m_penWidth = width;
    m_penStyle = dynamicshape::penStyle(styleCode);
}

void HMI_DynamicLine::refresh() {
    if (!(m_deviceFlags & 0x01)) return;
    DeviceTag tag = m_tag;
    // The points are written without being compared. A part with device-driven points is therefore
    // placed and repainted on every refresh.
    const bool colorChanged = m_line.take(dynamicshape::readNext(tag));
    if (m_deviceFlags & 0x02) {
        const uint32_t v = dynamicshape::readNext(tag);
        m_x1 = int16_t(v >> 16);
        m_y1 = int16_t(v);
    }
    if (m_deviceFlags & 0x04) {
        const uint32_t v = dynamicshape::readNext(tag);
        m_x2 = int16_t(v >> 16);
        m_y2 = int16_t(v);
    }
    if (!colorChanged && !(m_deviceFlags & 0x06)) return;
    if (m_deviceFlags & 0x06) {
        if (m_angle != 0) {
            placeRotated();
        } else {
            // A line along an axis still needs a part as wide as its pen.
            const int w = std::abs(m_x2 - m_x1), h = std::abs(m_y2 - m_y1);
            // Example: a line from (10, 5) to (60, 5) with a 3-pixel pen gets the geometry (10, 5,
            // 50, 3).
            setGeometry(std::min(m_x1, m_x2), std::min(m_y1, m_y2), w != 0 ? w : m_penWidth,
                        h != 0 ? h : m_penWidth);
        }
    }
    repaint();
}

void HMI_DynamicLine::placeRotated() {
    const int x = std::min(m_x1, m_x2), y = std::min(m_y1, m_y2);
    // The rotated box is built from the bounding rectangle of the two endpoints.
    setGeometry(dynamicshape::rotatedBox(x, y, std::abs(m_x2 - m_x1), std::abs(m_y2 - m_y1)));
}

bool HMI_DynamicLine::event(QEvent *event) {
    if (event->type() == PartRefreshEvent) {
        refresh();
        return true;
    }
    return QWidget::event(event);
}

void HMI_DynamicLine::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(QPen(colorOf(m_line, m_alpha), m_penWidth, m_penStyle));
    applyRotation(p, m_angle, width() / 2, height() / 2);
    // The endpoints are kept in page coordinates, so the part's position is subtracted from them.
    // Rotation turns about the part's centre.
    p.drawLine(m_x1 - x(), m_y1 - y(), m_x2 - x(), m_y2 - y());
}
