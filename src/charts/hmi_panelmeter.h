#pragma once
// The panel meter: an arc or full-circle dial with face, scale, a needle or filled sector at
// one device's value, a hub and five comment text boxes. Colour ranges pick the indicator and
// text colours by value.
#include "charts/colourranges.h"
#include "charts/valuechart.h"

#include <QByteArray>
#include <QLabel>
#include <QLineF>
#include <QPixmap>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <array>
#include <vector>

#pragma pack(push, 1)
struct MeterStyleBlock {
    uint8_t flags; // bits 0-1 indicator, 2 face outline, 3 face fill, 4 hub, 5-6 needle shape
    uint32_t needleColour;
    uint8_t needleWidth;
    uint8_t needleLength;
    uint8_t indicatorPattern;
    uint32_t indicatorColour1;
    uint32_t indicatorColour2;
    uint8_t facePattern;
    uint32_t faceColour1;
    uint32_t faceColour2;
    uint16_t hubRadius;
    uint8_t hubPattern;
    uint32_t hubColour1;
    uint32_t hubColour2;
};
#pragma pack(pop)
static_assert(sizeof(MeterStyleBlock) == 36);

class HMI_PanelMeter : public charts::ValueChart {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 1298;
    static constexpr int kAppearanceSize = 437;

    HMI_PanelMeter(QWidget *parent, const char *payload);

    void setMeterStyleBlock(const char *block);
    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height);
    void setMeterType(uint16_t type);
    void setColorsAndFrameLine(uint32_t background, uint32_t frame, uint8_t style, uint8_t width);
    void setScaleBlock(const char *block);
    void setAppearance(const char *record);
    void setTextBoxRect(int box, int16_t x, int16_t y, uint16_t width, uint16_t height);
    void allocateColorRanges(uint32_t count, uint16_t entrySize);
    void setColorRange(uint32_t index, const char *entry);
    // The picture is decoded at every paint; kept, the first decoding serves every later paint
    // (a measure of what the decoding costs).
    void setKeepDecodedPicture(bool keep) { m_keepDecoded = keep; }

    // The dial the preset fixed: centre, radius, start and end angle in degrees.
    struct Dial {
        double cx = 0, cy = 0, radius = 0, start = 0, end = 0;
        bool valid = false; // presets 14 and 15 have no dial
    };
    static Dial dialFor(int preset, int quarterTurns, QRect area);
    const Dial &dial() const { return m_dial; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double span() const { return m_span; }
    // The angle of the current value, clamped into the dial.
    double valueAngle() const;
    static double valueAngle(const Dial &dial, bool counterClockwise, double value, double minimum,
                             double maximum, double span);
    // The scale labels: angle and text of each, arc or full dial.
    struct Label {
        double angle;
        QString text;
    };
    static std::vector<Label> arcLabels(const Dial &dial, bool counterClockwise, int count, double minEnd,
                                        double maxEnd);
    static std::vector<Label> fullLabels(const Dial &dial, bool counterClockwise, int count, double minEnd,
                                         double maxEnd);
    // Where a label goes for its anchor and angle: the text's left end and baseline.
    static QPoint placeLabel(QPointF anchor, double angle, int width, int height);
    // A needle's parts: the line (shapes 0, 1 with width 1, 3), the closed head or wedge, the
    // shaft outline of a wide arrow and the star of shape 3.
    struct Needle {
        QLineF line;
        bool hasLine = false;
        QPolygonF head, shaft, star;
    };
    static Needle needle(int shape, double cx, double cy, double angle, double width, double length);
    uint32_t indicatorColour1() const { return m_current.colour1; }
    uint32_t textColour() const { return m_current.text; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look {
        uint8_t pattern = 0;
        uint32_t colour1 = 0, colour2 = 0, text = 0;
        bool operator==(const Look &) const = default;
    };
    void refresh();
    void setPenStyle(QPainter &painter, uint8_t style, int width, uint32_t colour) const;
    void drawDial(QPainter &painter, bool full);
    void drawNeedle(QPainter &painter, double angle);
    void drawTextBoxes(QPainter &painter);
    uint8_t indicatorStyle() const { return m_style.flags & 0x3; }
    bool counterClockwise() const { return m_type & 0x100; }

    QRect m_area;
    uint16_t m_type = 0;
    Dial m_dial;
    MeterStyleBlock m_style{};
    uint32_t m_background = 0, m_frame = 0;
    uint8_t m_frameStyle = 0, m_frameWidth = 0;
    int m_alpha = 255;
    charts::ScaleBlock26 m_scale{};
    QByteArray m_appearance;
    std::array<QRect, 5> m_boxes{};
    Look m_defaults, m_current;
    std::vector<charts::ColorRangeEntry> m_ranges;
    bool m_keepDecoded = false;
    QPixmap m_decoded;
};
