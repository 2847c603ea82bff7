#pragma once
// What the chart parts share: their record blocks, the colour, line and fill codes, the value
// read, scale drawing, the repaint request and the sampling clock with its condition and trigger.
#include "core/conditions.h"
#include "core/devicetypes.h"
#include "core/valuehelpers.h"

#include <QColor>
#include <QString>
#include <Qt>
#include <cstdint>

class QBrush;
class QPainter;
class QPen;
class QRect;
class QWidget;
namespace partframe {
struct SecurityGate;
}

namespace charts {

#pragma pack(push, 1)
// The value range of the axis along which values are drawn.
struct RangeBlock {
    uint8_t flags; // bit 4 dynamic minimum, bit 5 dynamic maximum
    double minimum;
    double maximum;
    DeviceTag minimumTag;
    DeviceTag maximumTag;
};

// One scale along the value axis (bar chart).
struct ScaleBlock26 {
    uint16_t fontSize;
    uint32_t colour;
    uint16_t ticks;
    uint16_t labels;
    double first; // the label at the minimum end
    double last;  // the label at the maximum end
};

// The scale left (Y) and below (X) the plot area (line, trend and XY plane charts).
struct ScaleBlock46 {
    uint16_t fontSize;
    uint32_t colour;
    uint16_t xTicks;
    uint16_t yTicks;
    uint16_t xLabels;
    uint16_t yLabels;
    double xFirst;
    double xLast;
    double yBottom;
    double yTop;
};

// One bar: its fill pattern, colours A, B and the outline C, and its value device.
struct ChartChannel {
    uint8_t pattern;
    uint32_t colourA;
    uint32_t colourB;
    uint32_t colourC;
    DeviceTag tag;
};
#pragma pack(pop)
static_assert(sizeof(RangeBlock) == 59);
static_assert(sizeof(ScaleBlock26) == 26);
static_assert(sizeof(ScaleBlock46) == 46);
static_assert(sizeof(ChartChannel) == 34);

// A colour word's red, green and blue with the given alpha.
QColor rgbWithAlpha(uint32_t word, int alpha);
// A colour word with its own alpha byte.
QColor colourWord(uint32_t word);

// Line style codes 0..4 set solid..dash-dot-dot; any other code leaves the pen's style.
void applyLineStyle(QPen &pen, uint8_t code);
// Fill codes 1..12 set the brush style; any other code leaves it.
void applyFillPattern(QBrush &brush, uint8_t code);
// One bar body: fills by pattern code, then the outline in colour C with a one-pixel pen.
void drawBarBody(QPainter &painter, const QRect &rect, uint8_t pattern, uint32_t a, uint32_t b, uint32_t c,
                 int alpha);

// The value pipeline and guards of a chart value: mask, shift, formula, the BCD guard. The
// result is before the 16-bit cut, which cutToSize applies.
uint32_t readChartValue(DeviceTag &tag, ValueOperationBlock &operations, uint8_t format);
inline uint32_t cutToSize(uint32_t raw, uint8_t size) {
    return size == 0 ? (raw & 0xFFFF) : raw;
}

// Pixel of a value on a vertical value axis before clamping; a non-positive span has none.
int valueToY(double value, double maximum, int plotY, int plotH, double span);
int valueToXFromRight(double value, double maximum, int plotX, int plotW, double span);

// Position i of count along length from origin: count 0 has none, count 1 sits at the origin.
int scalePosition(int origin, int length, int count, int i);
// Label value i of count running from first to last; count 1 shows first.
double scaleLabelValue(double first, double last, int count, int i);
// "%.0f" for whole values, "%0.1f" otherwise.
QString labelText(double value);
// The panel label font at the scale's font size.
void setLabelFont(QPainter &painter, uint16_t fontSize);

// The head every chart payload begins with: the part's size from its width and height words at 47
// and 49, and the gate's user level from the byte at securityAt.
void applyPayloadHead(QWidget &part, partframe::SecurityGate &gate, const char *payload, int securityAt);

// A part inside pop-up window 1 or 2 has that window repainted; any other part itself.
void requestRepaint(QWidget &part);

// The range block copied in; the bounds start at its constants and the span between them.
void loadRange(RangeBlock &range, const char *block, double &minimum, double &maximum, double &span);
// True when the bounds differ from those drawn last, which then take them.
bool boundsRedrawn(double minimum, double maximum, double &drawnMinimum, double &drawnMaximum);

// Dynamic minimum and maximum: true when a bound changed.
bool followRange(RangeBlock &range, double &minimum, double &maximum, uint8_t format, uint8_t size);

// The sampling clock on milliseconds within the hour.
struct SamplingClock {
    uint32_t intervalMs = 1000;
    int last = 0;
    bool sampleDue = false;
    bool display = false;
    bool valuesRead = false;

    // After a refresh: true at a sample tick (the caller asks for a repaint).
    bool step();
};

// The sampling condition built from the mode code, seconds and condition device.
struct SamplingCondition {
    ConditionBlock block{};
    uint16_t seconds = 0;

    void setSeconds(uint16_t s);
    void setMode(uint8_t code);
    // With mode code 3 the clock's interval becomes the seconds.
    void setDevice(const DeviceTag &tag, SamplingClock &clock);
    uint8_t mode() const { return block.mode(); }
    // True when the refresh must stop here.
    bool stops();
};

// The edge trigger that clears the samples.
struct EdgeTrigger {
    DeviceTag tag{};
    bool present = false;
    bool falling = false;
    bool state = false;

    // Reads the bit and returns true when the trigger fires.
    bool fires();
};

} // namespace charts
