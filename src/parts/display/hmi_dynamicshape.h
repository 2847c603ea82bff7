#pragma once
// The dynamic shapes: a line, a rectangle and an ellipse whose colours, place and size follow a
// block of 32-bit device values on every refresh of their page or window. They write nothing,
// take no touch (mouse events pass through) and have no security gate.
#include "core/devicetypes.h"

#include <QWidget>
#include <cstdint>

namespace dynamicshape {

// One 0xRRGGBB colour of a part; the alpha is the line colour's, shared by all three.
struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    uint32_t value() const { return uint32_t(red) << 16 | uint32_t(green) << 8 | blue; }
    // Takes the low three bytes of a device value; true when they differ from the held ones.
    bool take(uint32_t v);
};

// Qt pen style of a line style code (0-4); a code beyond them draws solid.
Qt::PenStyle penStyle(uint8_t code);
// Qt brush style of a fill pattern code (0-12); a code beyond them lays no pattern.
Qt::BrushStyle brushStyle(uint8_t code);
// The tag of the value block: a 32-bit value of two words, whatever the record's flags said.
DeviceTag blockTag(const char *tagBytes);

// The box that keeps a rotated shape's centre and fits it at any angle: a square whose side is
// the diagonal of the unrotated box, centred on that box's centre.
QRect rotatedBox(int x, int y, int width, int height);

} // namespace dynamicshape

// The rectangle and the ellipse share their record and their refresh; only the drawing differs.
class HMI_DynamicBox : public QWidget {
public:
    static constexpr int kPayloadSize = 80;
    static constexpr int kGeometryAt = 72;

    // The record's x and y are shifted by the offsets (an in-page window's origin).
    HMI_DynamicBox(QWidget *parent, const char *record, int16_t xOffset, int16_t yOffset, bool ellipse);

    void setPen(uint8_t styleCode, uint8_t width);
    void setFill(uint8_t patternCode, uint32_t fillColor, uint32_t patternColor);
    void refresh();

    const dynamicshape::Rgb &lineColor() const { return m_line; }
    const dynamicshape::Rgb &fillColor() const { return m_fill; }
    const dynamicshape::Rgb &patternColor() const { return m_pattern; }
    QRect shapeBox() const { return QRect(m_x, m_y, m_width, m_height); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeRotated();

    bool m_ellipse;
    int32_t m_angle = 0;
    int m_penWidth = 1;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    int16_t m_x = 0, m_y = 0;
    uint16_t m_width = 0, m_height = 0;
    uint8_t m_deviceFlags = 0;
    uint8_t m_fillFlag = 0, m_borderFlag = 0, m_patternCode = 0;
    DeviceTag m_tag{};
    dynamicshape::Rgb m_line, m_fill, m_pattern;
    uint8_t m_alpha = 255;
    Qt::BrushStyle m_brush = Qt::NoBrush;
};

class HMI_DynamicRect : public HMI_DynamicBox {
public:
    HMI_DynamicRect(QWidget *parent, const char *record, int16_t xOffset, int16_t yOffset)
        : HMI_DynamicBox(parent, record, xOffset, yOffset, false) {}
};

class HMI_DynamicEllipse : public HMI_DynamicBox {
public:
    HMI_DynamicEllipse(QWidget *parent, const char *record, int16_t xOffset, int16_t yOffset)
        : HMI_DynamicBox(parent, record, xOffset, yOffset, true) {}
};

class HMI_DynamicLine : public QWidget {
public:
    static constexpr int kPayloadSize = 69;
    static constexpr int kGeometryAt = 61;

    HMI_DynamicLine(QWidget *parent, const char *record, int16_t xOffset, int16_t yOffset);

    void setPen(uint8_t styleCode, uint8_t width);
    void refresh();

    const dynamicshape::Rgb &lineColor() const { return m_line; }
    QLine ends() const { return QLine(m_x1, m_y1, m_x2, m_y2); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeRotated();

    int32_t m_angle = 0;
    int m_penWidth = 1;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    int16_t m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    uint8_t m_deviceFlags = 0;
    DeviceTag m_tag{};
    dynamicshape::Rgb m_line;
    uint8_t m_alpha = 255;
};
