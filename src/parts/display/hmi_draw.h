#pragma once
// HMI_Draw owns one static drawing of a screen: its shape record, point list, table sizes
// and rotation, painted as given and never refreshed; clicks pass through to what lies below.
#include <QBrush>
#include <QLabel>
#include <QPen>
#include <array>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// The shape record the factory fills field by field; coordinates are page coordinates.
struct DrawShape {
    uint8_t kind;
    int16_t x;      // or the first point's x of a line
    int16_t y;      // or the first point's y
    int16_t width;  // or the second point's x of a line
    int16_t height; // or the second point's y
    int16_t param1; // end angle, corner radius x, point offset x, picture x, ...
    int16_t param2; // start angle, corner radius y, point offset y, picture y, ...
    uint32_t lineColor;
    uint16_t lineStyle;
    uint16_t lineWidth;
    uint32_t backColor;
    uint32_t patternColor;
    uint16_t fillMode;
    uint32_t option;
    uint8_t patternCode;
    uint8_t borderFlag;
    uint8_t pictureFlag;
};
#pragma pack(pop)
static_assert(sizeof(DrawShape) == 38);

class HMI_Draw : public QLabel {
public:
    enum Kind : uint8_t {
        Line = 2,
        Rectangle = 3,
        Ellipse = 4,
        Arc = 5,
        Polygon = 6,
        RoundedRectangle = 7,
        Marker = 8,
        Sector = 9,
        TickScale = 10,
        LineScale = 11,
        CircularScale = 12,
        Polyline = 13,
        Picture = 14,
        Table = 15,
    };

    explicit HMI_Draw(QWidget *parent);
    ~HMI_Draw() override;

    DrawShape &shapeData() { return m_shape; }
    const DrawShape &shapeData() const { return m_shape; }

    void allocatePoints(uint16_t count);
    void setPoint(uint16_t index, const int16_t xy[2]);
    uint16_t pointCount() const { return uint16_t(m_points.size()); }
    const std::vector<std::array<int16_t, 2>> &points() const { return m_points; }

    void setRotation(uint16_t centreX, uint16_t centreY, int32_t angle);
    uint16_t rotationCentreX() const { return m_centreX; }
    uint16_t rotationCentreY() const { return m_centreY; }
    int32_t rotationAngle() const { return m_angle; }

    void setRowHeights(uint16_t count, const uint16_t *heights);
    void setColumnWidths(uint16_t count, const uint16_t *widths);
    void setTableColors(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5,
                        uint32_t c6, uint32_t c7, uint32_t c8);
    const std::vector<uint16_t> &rowHeights() const { return m_rowHeights; }
    const std::vector<uint16_t> &columnWidths() const { return m_columnWidths; }
    bool rowHeightsAllocated() const { return m_rowHeightsAllocated; }
    bool columnWidthsAllocated() const { return m_columnWidthsAllocated; }
    const std::array<uint32_t, 9> &tableColors() const { return m_tableColors; }

    static void penStyle(uint8_t code, uint8_t width, uint32_t colorWord, QPen &pen);
    static void brushStyle(uint8_t code, QBrush &brush);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Local;
    void paintLine(QPainter &p, const Local &l);
    void paintRectangle(QPainter &p, const Local &l);
    void paintEllipse(QPainter &p, const Local &l);
    void paintArc(QPainter &p, const Local &l);
    void paintPointPath(QPainter &p, const Local &l, bool closed);
    void paintRoundedRectangle(QPainter &p, const Local &l);
    void paintMarker(QPainter &p, const Local &l);
    void paintSector(QPainter &p, const Local &l);
    void paintPicture(QPainter &p, const Local &l);
    // The fill rule of the closed shapes: colour, then pattern, then the optional outline.
    template <typename Fill, typename Outline> void fillAndOutline(QPainter &p, Fill fill, Outline outline);

    DrawShape m_shape{};
    std::vector<std::array<int16_t, 2>> m_points;
    std::vector<uint16_t> m_rowHeights;
    std::vector<uint16_t> m_columnWidths;
    bool m_rowHeightsAllocated = false;
    bool m_columnWidthsAllocated = false;
    uint16_t m_centreX = 0;
    uint16_t m_centreY = 0;
    int32_t m_angle = 0;
    QBrush m_patternBrush;
    QPen m_pen;
    std::array<uint32_t, 9> m_tableColors{};
};
