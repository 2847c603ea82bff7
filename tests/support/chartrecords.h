#pragma once
// Screen-file records of the bar chart (type 30) and the trend chart (type 29), written field
// by field at their file offsets. Shared by the tests and the demo-project writer.
#include "support/devicerecords.h"

#include <QByteArray>
#include <QList>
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

} // namespace chartrecords
