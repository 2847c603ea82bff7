#pragma once
// Screen-file records of the chart parts (types 28 to 33), written field
// by field at their file offsets. Shared by the tests and the demo-project writer.
#include "support/devicerecords.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <cstdint>

namespace chartrecords {

struct Range {
    uint8_t flags = 0; // bit 4 dynamic minimum, bit 5 dynamic maximum
    double minimum = 0;
    double maximum = 100;
    devrec::Tag minimumTag;
    devrec::Tag maximumTag;
};
QByteArray rangeBytes(const Range &r); // 59 bytes

struct Channel {
    uint8_t pattern = 1;
    uint32_t a = 0, b = 0, c = 0;
    devrec::Tag tag;
};

// Common geometry: the part rectangle on the page and the plot area in page coordinates.
struct Common {
    QRect part{0, 0, 200, 150};
    QRect plot{20, 10, 160, 120};
    uint32_t fill = 0xFFFFFFFF;
    uint32_t frame = 0xFF000000;
    uint8_t frameStyle = 0, frameWidth = 1;
    uint8_t security = 0;
    uint16_t options = 0;
};

struct Bar : Common {
    // Scale (26-byte form).
    uint16_t fontSize = 10;
    uint32_t scaleColour = 0xFF000000;
    uint16_t ticks = 0, labels = 0;
    double labelFirst = 0, labelLast = 100;
    Range range;
    int16_t firstOffset = 10;
    uint16_t thickness = 20, gap = 10;
    double base = 0;
    devrec::Tag baseTag;
    devrec::Condition interlock;
    QList<Channel> channels;
    QByteArray picture;
};
QByteArray barChartRecord(const Bar &b);

struct Pen {
    uint32_t colour = 0;
    uint8_t style = 0, width = 1;
    devrec::Tag tag;
};

struct Trend : Common {
    uint16_t fontSize = 10;
    uint32_t scaleColour = 0xFF000000;
    uint16_t xTicks = 0, yTicks = 0, xLabels = 0, yLabels = 0;
    double xFirst = 0, xLast = 0, yBottom = 0, yTop = 0;
    Range range;
    devrec::Tag trigger;
    uint8_t sampleMode = 0;
    uint16_t sampleSeconds = 0;
    devrec::Tag sampleTag;
    uint8_t samples = 10;
    QList<Pen> pens;
    // Announced pens when not -1 (the record still carries pens.size() records).
    int announcedPens = -1;
    QByteArray picture;
};
QByteArray trendChartRecord(const Trend &t);

// The 46-byte scale of the line, trend and XY plane charts.
struct Scale46 {
    uint16_t fontSize = 10;
    uint32_t colour = 0xFF000000;
    uint16_t xTicks = 0, yTicks = 0, xLabels = 0, yLabels = 0;
    double xFirst = 0, xLast = 0, yBottom = 0, yTop = 0;
};

struct ChartLine {
    bool twoWords = false;
    uint32_t colour = 0;
    uint8_t style = 0, width = 1;
    QList<devrec::Tag> points;
};

struct Line : Common {
    Scale46 scale;
    Range range;
    devrec::Tag trigger;
    devrec::Condition interlock;
    uint8_t pointsPerLine = 2;
    QList<ChartLine> lines;
    QByteArray picture;
};
QByteArray lineChartRecord(const Line &l);

struct XYLine {
    uint32_t colour = 0;
    uint8_t style = 0, width = 1;
    devrec::Tag x, y;
};

struct XY : Common {
    Scale46 scale;
    uint8_t rangeFlags = 0; // bits 4..7 dynamic X minimum, X maximum, Y minimum, Y maximum
    double xMinimum = 0, xMaximum = 100, yMinimum = 0, yMaximum = 100;
    devrec::Tag xMinimumTag, xMaximumTag, yMinimumTag, yMaximumTag;
    devrec::Tag trigger;
    uint8_t sampleMode = 0;
    uint16_t sampleSeconds = 0;
    devrec::Tag sampleTag;
    uint8_t pointsKept = 10;
    QList<XYLine> lines;
    QByteArray picture;
};
QByteArray xyPlaneChartRecord(const XY &x);

// The statistics charts' part of the scale: no label values, the labels are percentages.
struct PercentScale {
    uint16_t fontSize = 10;
    uint32_t colour = 0xFF000000;
    uint16_t ticks = 0, labels = 0;
};

struct StatisticsBar {
    QRect part{0, 0, 200, 150};
    QRect plot{40, 10, 100, 100};
    uint32_t frame = 0xFF000000;
    uint8_t frameStyle = 0, frameWidth = 1;
    uint8_t security = 0;
    uint16_t options = 0;
    PercentScale scale;
    devrec::Condition interlock;
    QByteArray operations; // 316 bytes when set
    QList<Channel> channels;
    QByteArray picture;
};
QByteArray statisticsBarChartRecord(const StatisticsBar &b);

struct StatisticsPie {
    QRect part{0, 0, 200, 200};
    QPoint centre{100, 100};
    uint16_t radius = 60;
    QRect rect{10, 10, 180, 180};
    uint32_t frame = 0xFF000000;
    uint32_t background = 0;
    uint8_t frameStyle = 0, frameWidth = 1;
    uint8_t security = 0;
    uint16_t options = 0;
    PercentScale scale;
    devrec::Condition interlock;
    QList<Channel> channels;
    QByteArray picture;
};
QByteArray statisticsPieChartRecord(const StatisticsPie &p);

// A colour range's limits: sources bits 0-1 / 2-3 = 1 take the devices.
struct Limits {
    uint16_t sources = 0;
    devrec::Tag lowerTag, upperTag;
    uint8_t lowerCode = 2, upperCode = 2;
    double lower = 0, upper = 0;
};

struct MeterRange {
    Limits limits;
    uint8_t pattern = 1;
    uint32_t colour1 = 0, colour2 = 0, text = 0;
};

struct TextBox {
    QRect rect; // page coordinates
    uint8_t source = 0, alignment = 0, maxChars = 40, maxLines = 4;
    uint16_t group = 0, number = 0;
};

struct Meter {
    QRect part{0, 0, 200, 120};
    QRect area{0, 0, 200, 120}; // page coordinates
    uint32_t background = 0, frame = 0xFF000000;
    uint8_t frameStyle = 0, frameWidth = 1, security = 0;
    uint16_t type = 8; // preset 8, clockwise
    devrec::Tag tag;
    uint16_t fontSize = 10;
    uint32_t scaleColour = 0xFF000000;
    uint16_t ticks = 0, labels = 0;
    double labelMin = 0, labelMax = 100;
    Range range;
    // Style block.
    uint8_t styleFlags = 0; // indicator style 0: a needle
    uint32_t needleColour = 0;
    uint8_t needleWidth = 1, needleLength = 50;
    uint8_t indicatorPattern = 1;
    uint32_t indicator1 = 0, indicator2 = 0;
    uint8_t facePattern = 0;
    uint32_t face1 = 0, face2 = 0;
    uint16_t hubRadius = 0;
    uint8_t hubPattern = 0;
    uint32_t hub1 = 0, hub2 = 0;
    // Appearance.
    uint16_t textSize = 12;
    uint32_t textColour = 0;
    uint32_t boxBackground = 0; // red, green, blue
    bool boxFilled = false;
    QList<TextBox> boxes; // up to 5
    devrec::Condition interlock;
    QByteArray operations; // 316 bytes when set
    QList<MeterRange> ranges;
    QByteArray picture;
};
QByteArray panelMeterRecord(const Meter &m);

struct LevelRange {
    Limits limits;
    uint8_t barPattern = 1;
    uint32_t bar1 = 0, bar2 = 0;
    uint8_t backgroundPattern = 1;
    uint32_t background1 = 0, background2 = 0;
};

struct Level {
    QRect part{0, 0, 60, 200};
    QPoint pictureOrigin{0, 0}; // page coordinates
    uint8_t barPattern = 1;
    uint32_t bar1 = 0, bar2 = 0;
    uint8_t backgroundPattern = 1;
    uint32_t background1 = 0xFFFFFFFF, background2 = 0;
    uint32_t frame = 0xFF000000;
    uint8_t frameStyle = 0, frameWidth = 1, security = 0;
    uint8_t options = 0;
    devrec::Tag tag;
    Range range;
    devrec::Condition interlock;
    QList<LevelRange> ranges;
    QByteArray picture;
};
QByteArray levelChartRecord(const Level &l);

// The history trend chart (type 49): a logging block's samples, one trace per pen.
struct HistoryPen {
    uint16_t flags = 0; // bits 4-7 statistics written, bit 8 steps
    devrec::Tag statistics;
    int16_t channel = 0;
    uint32_t lineColour = 0xFF000000;
    uint8_t lineStyle = 0, lineWidth = 1;
    uint32_t markerColour = 0xFF000000;
    uint8_t markerShape = 1, markerSize = 3;
    QByteArray operations; // 316 bytes when set
};

struct HistoryTrend {
    QRect part{0, 0, 200, 150};
    QRect plot{20, 10, 160, 120}; // page coordinates
    uint32_t fill = 0xFFFFFFFF, frame = 0xFF000000, cursor = 0xFF0000FF;
    uint8_t frameStyle = 0, frameWidth = 1, cursorStyle = 0, cursorWidth = 1;
    uint8_t security = 0;
    uint32_t options = 0x800; // lines, scroll mode, time from left to right
    devrec::Tag cursorTime, startTime, endTime, fileSelect;
    uint8_t verticalGrid = 0, horizontalGrid = 0;
    uint32_t verticalGridColour = 0xFF808080, horizontalGridColour = 0xFF808080;
    Scale46 scale;
    Range range;
    // Reference lines: styles, widths, show and from-device bits as one word.
    uint32_t referenceBits = 0;
    uint32_t referenceColours[3] = {0, 0, 0};
    devrec::Tag referenceTags[3];
    double referenceValues[3] = {0, 0, 0};
    uint16_t blockId = 1;
    uint16_t points = 10;
    QList<HistoryPen> pens;
    QByteArray picture;
};
QByteArray historyTrendChartRecord(const HistoryTrend &h);

} // namespace chartrecords
