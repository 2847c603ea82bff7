/*
 * Builds the screen-file records of the chart parts. Each public function opens a PartRecordWriter
 * with the part's type number, payload size and name, and fills that payload at fixed offsets. It
 * then calls trail() once per list entry with a fixed-size block, and last with the picture block.
 * The local helpers write the layouts that several charts share. Counts are narrowed to their
 * field width, so a uint8 count of 256 entries reads 0 while all 256 entries are still trailed.
 */
#include "support/chartrecords.h"

#include "support/screenwriter.h"

namespace chartrecords {

namespace {
// Copies the double's bit pattern into an int64 and writes it little-endian, so 1.0 lands as 00 00
// 00 00 00 00 F0 3F.
void f64(BinWriter &w, qsizetype at, double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.i64(at, bits);
}

// Layout shared by the bar, trend, line and XY charts: part rectangle at 43, plot area at 51, fill
// and frame colours at 59 and 63, then style, width, security and a two-byte options word ending
// at 71. Their own fields therefore start at 72, and coordinates are narrowed to 16 bits.
void common(BinWriter &w, const Common &c) {
    w.i16(43, int16_t(c.part.x())).i16(45, int16_t(c.part.y()));
    w.u16(47, uint16_t(c.part.width())).u16(49, uint16_t(c.part.height()));
    w.i16(51, int16_t(c.plot.x())).i16(53, int16_t(c.plot.y()));
    w.u16(55, uint16_t(c.plot.width())).u16(57, uint16_t(c.plot.height()));
    w.u32(59, c.fill).u32(63, c.frame).u8(67, c.frameStyle).u8(68, c.frameWidth);
    w.u8(69, c.security).u16(70, c.options);
}
} // namespace

// 59 bytes: flags, minimum at 1 and maximum at 9, then the two tags at 17 and 38, 21 bytes apart,
// so the maximum tag ends at 59.
QByteArray rangeBytes(const Range &r) {
    BinWriter w(59);
    w.u8(0, r.flags);
    f64(w, 1, r.minimum);
    f64(w, 9, r.maximum);
    w.bytes(17, devrec::tagBytes(r.minimumTag));
    w.bytes(38, devrec::tagBytes(r.maximumTag));
    return w.data();
}

// Type 30 with a 798-byte payload; the channel count takes the last payload byte at 797.
QByteArray barChartRecord(const Bar &b) {
    screenfile::PartRecordWriter record(30, 798, "barchart");
    BinWriter &w = record.payload();
    common(w, b);
    w.u16(72, b.fontSize).u32(74, b.scaleColour).u16(78, b.ticks).u16(80, b.labels);
    f64(w, 82, b.labelFirst);
    f64(w, 90, b.labelLast);
    w.bytes(98, rangeBytes(b.range));
    w.i16(157, b.firstOffset).u16(159, b.thickness).u16(161, b.gap);
    f64(w, 163, b.base);
    w.bytes(171, devrec::tagBytes(b.baseTag));
    w.bytes(192, devrec::conditionBytes(b.interlock));
    w.u8(797, uint8_t(b.channels.size()));
    for (const Channel &c : b.channels) {
        BinWriter entry(34);
        // Each 34-byte channel entry holds the pattern, three colours and the tag at 13, the same
        // layout channels() uses below.
        entry.u8(0, c.pattern).u32(1, c.a).u32(5, c.b).u32(9, c.c).bytes(13, devrec::tagBytes(c.tag));
        record.trail(entry.data());
    }
    record.trail(screenfile::pictureBlock(b.picture));
    return record.bytes();
}

// Type 29 with a 564-byte payload. Its scale fields at 72 to 117 use the same offsets as
// scale46(), but the values come from the Trend's own members.
QByteArray trendChartRecord(const Trend &t) {
    screenfile::PartRecordWriter record(29, 564, "trendchart");
    BinWriter &w = record.payload();
    common(w, t);
    w.u16(72, t.fontSize).u32(74, t.scaleColour);
    w.u16(78, t.xTicks).u16(80, t.yTicks).u16(82, t.xLabels).u16(84, t.yLabels);
    f64(w, 86, t.xFirst);
    f64(w, 94, t.xLast);
    f64(w, 102, t.yBottom);
    f64(w, 110, t.yTop);
    w.bytes(118, rangeBytes(t.range));
    w.bytes(177, devrec::tagBytes(t.trigger));
    w.u8(198, t.sampleMode).u16(199, t.sampleSeconds);
    w.bytes(201, devrec::tagBytes(t.sampleTag));
    w.u8(562, t.samples);
    // With announcedPens at -1 the count is pens.size(). With announcedPens 3 and one pen, 3 is
    // written, yet only one 27-byte pen entry is trailed.
    w.u8(563, uint8_t(t.announcedPens >= 0 ? t.announcedPens : t.pens.size()));
    for (const Pen &p : t.pens) {
        BinWriter entry(27);
        entry.u32(0, p.colour).u8(4, p.style).u8(5, p.width).bytes(6, devrec::tagBytes(p.tag));
        record.trail(entry.data());
    }
    record.trail(screenfile::pictureBlock(t.picture));
    return record.bytes();
}

namespace {
// Writes the 46-byte scale at 72 to 117. The 8-byte yTop at 110 reaches 118, where the line
// chart's range and the XY chart's range flags begin.
void scale46(BinWriter &w, const Scale46 &s) {
    w.u16(72, s.fontSize).u32(74, s.colour);
    w.u16(78, s.xTicks).u16(80, s.yTicks).u16(82, s.xLabels).u16(84, s.yLabels);
    f64(w, 86, s.xFirst);
    f64(w, 94, s.xLast);
    f64(w, 102, s.yBottom);
    f64(w, 110, s.yTop);
}

// Ten bytes from at: font size, colour, ticks, labels. The statistics bar places it at 68 and the
// pie at 78, and in both it is followed directly by the interlock condition.
void percentScale(BinWriter &w, qsizetype at, const PercentScale &s) {
    w.u16(at, s.fontSize).u32(at + 2, s.colour).u16(at + 6, s.ticks).u16(at + 8, s.labels);
}

void channels(screenfile::PartRecordWriter &record, const QList<Channel> &list) {
    for (const Channel &c : list) {
        BinWriter entry(34);
        entry.u8(0, c.pattern).u32(1, c.a).u32(5, c.b).u32(9, c.c).bytes(13, devrec::tagBytes(c.tag));
        record.trail(entry.data());
    }
}
} // namespace

// Type 28 with an 805-byte payload. Points per line at 803 and the line count at 804 are written
// independently, so pointsPerLine need not match any line's points list.
QByteArray lineChartRecord(const Line &l) {
    screenfile::PartRecordWriter record(28, 805, "linechart");
    BinWriter &w = record.payload();
    common(w, l);
    scale46(w, l.scale);
    w.bytes(118, rangeBytes(l.range));
    w.bytes(177, devrec::tagBytes(l.trigger));
    w.bytes(198, devrec::conditionBytes(l.interlock));
    w.u8(803, l.pointsPerLine).u8(804, uint8_t(l.lines.size()));
    for (const ChartLine &line : l.lines) {
        BinWriter entry(9);
        // Each line trails a 9-byte header (flag 0x10 for two-word values, point count, colour,
        // style, width) and then one tag per point, so a line with three points adds 9 + 3 × 21 =
        // 72 bytes.
        entry.u8(0, line.twoWords ? 0x10 : 0).u16(1, uint16_t(line.points.size()));
        entry.u32(3, line.colour).u8(7, line.style).u8(8, line.width);
        record.trail(entry.data());
        for (const devrec::Tag &t : line.points)
            record.trail(devrec::tagBytes(t));
    }
    record.trail(screenfile::pictureBlock(l.picture));
    return record.bytes();
}

// Type 31 with a 622-byte payload: the X range values and tags run from 119 to 176 and the Y ones
// from 177 to 234, followed by the trigger, the sampling settings and the sample tag.
QByteArray xyPlaneChartRecord(const XY &x) {
    screenfile::PartRecordWriter record(31, 622, "xyplanechart");
    BinWriter &w = record.payload();
    common(w, x);
    scale46(w, x.scale);
    w.u8(118, x.rangeFlags);
    f64(w, 119, x.xMinimum);
    f64(w, 127, x.xMaximum);
    w.bytes(135, devrec::tagBytes(x.xMinimumTag));
    w.bytes(156, devrec::tagBytes(x.xMaximumTag));
    f64(w, 177, x.yMinimum);
    f64(w, 185, x.yMaximum);
    w.bytes(193, devrec::tagBytes(x.yMinimumTag));
    w.bytes(214, devrec::tagBytes(x.yMaximumTag));
    w.bytes(235, devrec::tagBytes(x.trigger));
    w.u8(256, x.sampleMode).u16(257, x.sampleSeconds);
    w.bytes(259, devrec::tagBytes(x.sampleTag));
    w.u8(620, x.pointsKept).u8(621, uint8_t(x.lines.size()));
    for (const XYLine &line : x.lines) {
        BinWriter entry(48);
        entry.u32(0, line.colour).u8(4, line.style).u8(5, line.width);
        entry.bytes(6, devrec::tagBytes(line.x)).bytes(27, devrec::tagBytes(line.y));
        record.trail(entry.data());
    }
    record.trail(screenfile::pictureBlock(x.picture));
    return record.bytes();
}

// Type 33 with a 684-byte payload. It skips common() because there is no fill colour, so the frame
// moves to 59 and the options to 66.
QByteArray statisticsBarChartRecord(const StatisticsBar &b) {
    screenfile::PartRecordWriter record(33, 684, "statisticsbarchart");
    BinWriter &w = record.payload();
    w.i16(43, int16_t(b.part.x())).i16(45, int16_t(b.part.y()));
    w.u16(47, uint16_t(b.part.width())).u16(49, uint16_t(b.part.height()));
    w.i16(51, int16_t(b.plot.x())).i16(53, int16_t(b.plot.y()));
    w.u16(55, uint16_t(b.plot.width())).u16(57, uint16_t(b.plot.height()));
    w.u32(59, b.frame).u8(63, b.frameStyle).u8(64, b.frameWidth).u8(65, b.security).u16(66, b.options);
    percentScale(w, 68, b.scale);
    w.bytes(78, devrec::conditionBytes(b.interlock));
    // Operations are copied raw, and only when set; a 316-byte block fills 343 to 658.
    if (!b.operations.isEmpty()) w.bytes(343, b.operations);
    w.u8(683, uint8_t(b.channels.size()));
    channels(record, b.channels);
    record.trail(screenfile::pictureBlock(b.picture));
    return record.bytes();
}

// Type 32 with a 694-byte payload. The centre and radius at 51 to 56 come before the rectangle at
// 57, and a background colour follows the frame colour.
QByteArray statisticsPieChartRecord(const StatisticsPie &p) {
    screenfile::PartRecordWriter record(32, 694, "statisticspiechart");
    BinWriter &w = record.payload();
    w.i16(43, int16_t(p.part.x())).i16(45, int16_t(p.part.y()));
    w.u16(47, uint16_t(p.part.width())).u16(49, uint16_t(p.part.height()));
    w.i16(51, int16_t(p.centre.x())).i16(53, int16_t(p.centre.y())).u16(55, p.radius);
    w.i16(57, int16_t(p.rect.x())).i16(59, int16_t(p.rect.y()));
    w.u16(61, uint16_t(p.rect.width())).u16(63, uint16_t(p.rect.height()));
    w.u32(65, p.frame).u32(69, p.background).u8(73, p.frameStyle).u8(74, p.frameWidth);
    w.u8(75, p.security).u16(76, p.options);
    percentScale(w, 78, p.scale);
    w.bytes(88, devrec::conditionBytes(p.interlock));
    w.u8(693, uint8_t(p.channels.size()));
    channels(record, p.channels);
    record.trail(screenfile::pictureBlock(p.picture));
    return record.bytes();
}

namespace {
// 62 bytes: the sources word, the lower tag at 2, the upper tag at 23, the two codes at 44 and 45,
// then the lower and upper values at 46 and 54.
QByteArray limitsBytes(const Limits &l) {
    BinWriter w(62);
    w.u16(0, l.sources).bytes(2, devrec::tagBytes(l.lowerTag)).bytes(23, devrec::tagBytes(l.upperTag));
    w.u8(44, l.lowerCode).u8(45, l.upperCode);
    f64(w, 46, l.lower);
    f64(w, 54, l.upper);
    return w.data();
}
} // namespace

// Type 34 with a 1298-byte payload. The style block runs from 178 to 213, and the appearance
// fields are addressed relative to 214.
QByteArray panelMeterRecord(const Meter &m) {
    screenfile::PartRecordWriter record(34, 1298, "panelmeter");
    BinWriter &w = record.payload();
    w.i16(43, int16_t(m.part.x())).i16(45, int16_t(m.part.y()));
    w.u16(47, uint16_t(m.part.width())).u16(49, uint16_t(m.part.height()));
    w.i16(51, int16_t(m.area.x())).i16(53, int16_t(m.area.y()));
    w.u16(55, uint16_t(m.area.width())).u16(57, uint16_t(m.area.height()));
    w.u32(59, m.background).u32(63, m.frame).u8(67, m.frameStyle).u8(68, m.frameWidth).u8(69, m.security);
    w.u16(70, m.type);
    w.bytes(72, devrec::tagBytes(m.tag));
    w.u16(93, m.fontSize).u32(95, m.scaleColour).u16(99, m.ticks).u16(101, m.labels);
    f64(w, 103, m.labelMin);
    f64(w, 111, m.labelMax);
    w.bytes(119, rangeBytes(m.range));
    w.u8(178, m.styleFlags).u32(179, m.needleColour).u8(183, m.needleWidth).u8(184, m.needleLength);
    w.u8(185, m.indicatorPattern).u32(186, m.indicator1).u32(190, m.indicator2);
    w.u8(194, m.facePattern).u32(195, m.face1).u32(199, m.face2);
    w.u16(203, m.hubRadius).u8(205, m.hubPattern).u32(206, m.hub1).u32(210, m.hub2);
    w.u16(214 + 66, m.textSize).u32(214 + 69, m.textColour);
    // boxBackground is split low byte first over 287 to 289, so 0x00112233 writes 33, 22, 11; the
    // filled flag takes 290.
    w.u8(214 + 73, uint8_t(m.boxBackground)).u8(214 + 74, uint8_t(m.boxBackground >> 8));
    w.u8(214 + 75, uint8_t(m.boxBackground >> 16)).u8(214 + 76, m.boxFilled ? 1 : 0);
    // Only the first five boxes are written. Box i's text item sits at 355 + 72 × i and its
    // rectangle at 1256 + 8 × i, so box 4 ends at 1295, just before the range count at 1296.
    for (int i = 0; i < m.boxes.size() && i < 5; ++i) {
        const TextBox &b = m.boxes[i];
        const qsizetype item = 214 + 141 + 72 * i;
        w.u8(item, uint8_t(b.source | b.alignment << 4)).u8(item + 2, b.maxChars).u8(item + 3, b.maxLines);
        w.u16(item + 4, b.group).u16(item + 6, b.number);
        const qsizetype at = 1256 + 8 * i;
        w.i16(at, int16_t(b.rect.x())).i16(at + 2, int16_t(b.rect.y()));
        w.u16(at + 4, uint16_t(b.rect.width())).u16(at + 6, uint16_t(b.rect.height()));
    }
    w.bytes(651, devrec::conditionBytes(m.interlock));
    if (!m.operations.isEmpty()) w.bytes(916, m.operations);
    w.u16(1296, uint16_t(m.ranges.size()));
    // Each 76-byte range holds the 62-byte limits, the pattern at 62 and three colours from 63;
    // byte 75 stays zero.
    for (const MeterRange &r : m.ranges) {
        BinWriter entry(76);
        entry.bytes(0, limitsBytes(r.limits));
        entry.u8(62, r.pattern).u32(63, r.colour1).u32(67, r.colour2).u32(71, r.text);
        record.trail(entry.data());
    }
    record.trail(screenfile::pictureBlock(m.picture));
    return record.bytes();
}

// Type 35 with a 776-byte payload. The range count is a 16-bit word at 774. Each 80-byte range
// holds the limits, then the bar pattern and colours at 62 and the background pattern and colours
// at 71.
QByteArray levelChartRecord(const Level &l) {
    screenfile::PartRecordWriter record(35, 776, "levelchart");
    BinWriter &w = record.payload();
    w.i16(43, int16_t(l.part.x())).i16(45, int16_t(l.part.y()));
    w.u16(47, uint16_t(l.part.width())).u16(49, uint16_t(l.part.height()));
    w.i16(51, int16_t(l.pictureOrigin.x())).i16(53, int16_t(l.pictureOrigin.y()));
    w.u8(55, l.barPattern).u32(56, l.bar1).u32(60, l.bar2);
    w.u8(64, l.backgroundPattern).u32(65, l.background1).u32(69, l.background2);
    w.u32(73, l.frame).u8(77, l.frameStyle).u8(78, l.frameWidth).u8(79, l.security).u8(80, l.options);
    w.bytes(81, devrec::tagBytes(l.tag));
    w.bytes(102, rangeBytes(l.range));
    w.bytes(161, devrec::conditionBytes(l.interlock));
    w.u16(774, uint16_t(l.ranges.size()));
    for (const LevelRange &r : l.ranges) {
        BinWriter entry(80);
        entry.bytes(0, limitsBytes(r.limits));
        entry.u8(62, r.barPattern).u32(63, r.bar1).u32(67, r.bar2);
        entry.u8(71, r.backgroundPattern).u32(72, r.background1).u32(76, r.background2);
        record.trail(entry.data());
    }
    record.trail(screenfile::pictureBlock(l.picture));
    return record.bytes();
}

// Type 49 with a 412-byte payload. The scale is written inline at 174 to 219, which is the
// scale46() layout moved 102 bytes later, and the range follows at 220.
QByteArray historyTrendChartRecord(const HistoryTrend &h) {
    screenfile::PartRecordWriter record(49, 412, "historytrendchart");
    BinWriter &w = record.payload();
    w.i16(43, int16_t(h.part.x())).i16(45, int16_t(h.part.y()));
    w.u16(47, uint16_t(h.part.width())).u16(49, uint16_t(h.part.height()));
    w.i16(51, int16_t(h.plot.x())).i16(53, int16_t(h.plot.y()));
    w.u16(55, uint16_t(h.plot.width())).u16(57, uint16_t(h.plot.height()));
    w.u32(59, h.fill).u32(63, h.frame).u8(67, h.frameStyle).u8(68, h.frameWidth);
    w.u32(69, h.cursor).u8(73, h.cursorStyle).u8(74, h.cursorWidth).u8(75, h.security).u32(76, h.options);
    w.bytes(80, devrec::tagBytes(h.cursorTime)).bytes(101, devrec::tagBytes(h.startTime));
    w.bytes(122, devrec::tagBytes(h.endTime)).bytes(143, devrec::tagBytes(h.fileSelect));
    w.u8(164, h.verticalGrid).u8(165, h.horizontalGrid);
    w.u32(166, h.verticalGridColour).u32(170, h.horizontalGridColour);
    const Scale46 &s = h.scale;
    w.u16(174, s.fontSize).u32(176, s.colour);
    w.u16(180, s.xTicks).u16(182, s.yTicks).u16(184, s.xLabels).u16(186, s.yLabels);
    f64(w, 188, s.xFirst);
    f64(w, 196, s.xLast);
    f64(w, 204, s.yBottom);
    f64(w, 212, s.yTop);
    w.bytes(220, rangeBytes(h.range));
    w.u32(279, h.referenceBits);
    // Three reference lines: colours every 4 bytes from 283, tags every 21 bytes from 295 and
    // values every 8 bytes from 358. Bytes 382 to 405 are not written.
    for (int i = 0; i < 3; ++i) {
        w.u32(283 + 4 * i, h.referenceColours[i]);
        w.bytes(295 + 21 * i, devrec::tagBytes(h.referenceTags[i]));
        f64(w, 358 + 8 * i, h.referenceValues[i]);
    }
    w.u16(406, h.blockId).u16(408, h.points).u16(410, uint16_t(h.pens.size()));
    for (const HistoryPen &p : h.pens) {
        BinWriter entry(353);
        entry.u16(0, p.flags).bytes(2, devrec::tagBytes(p.statistics)).i16(23, p.channel);
        entry.u32(25, p.lineColour).u8(29, p.lineStyle).u8(30, p.lineWidth);
        entry.u32(31, p.markerColour).u8(35, p.markerShape).u8(36, p.markerSize);
        // Each 353-byte pen entry keeps at most 316 bytes of operations from 37, which fills it
        // exactly; a shorter block leaves the rest zero.
        if (!p.operations.isEmpty()) entry.bytes(37, p.operations.left(316));
        record.trail(entry.data());
    }
    record.trail(screenfile::pictureBlock(h.picture));
    return record.bytes();
}

} // namespace chartrecords
