#include "support/chartrecords.h"

#include "support/screenwriter.h"

namespace chartrecords {

namespace {
void f64(BinWriter &w, qsizetype at, double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.i64(at, bits);
}

void common(BinWriter &w, const Common &c) {
    w.i16(43, int16_t(c.part.x())).i16(45, int16_t(c.part.y()));
    w.u16(47, uint16_t(c.part.width())).u16(49, uint16_t(c.part.height()));
    w.i16(51, int16_t(c.plot.x())).i16(53, int16_t(c.plot.y()));
    w.u16(55, uint16_t(c.plot.width())).u16(57, uint16_t(c.plot.height()));
    w.u32(59, c.fill).u32(63, c.frame).u8(67, c.frameStyle).u8(68, c.frameWidth);
    w.u8(69, c.security).u16(70, c.options);
}
} // namespace

QByteArray rangeBytes(const Range &r) {
    BinWriter w(59);
    w.u8(0, r.flags);
    f64(w, 1, r.minimum);
    f64(w, 9, r.maximum);
    w.bytes(17, devrec::tagBytes(r.minimumTag));
    w.bytes(38, devrec::tagBytes(r.maximumTag));
    return w.data();
}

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
        entry.u8(0, c.pattern).u32(1, c.a).u32(5, c.b).u32(9, c.c).bytes(13, devrec::tagBytes(c.tag));
        record.trail(entry.data());
    }
    record.trail(screenfile::pictureBlock(b.picture));
    return record.bytes();
}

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
    w.u8(563, uint8_t(t.announcedPens >= 0 ? t.announcedPens : t.pens.size()));
    for (const Pen &p : t.pens) {
        BinWriter entry(27);
        entry.u32(0, p.colour).u8(4, p.style).u8(5, p.width).bytes(6, devrec::tagBytes(p.tag));
        record.trail(entry.data());
    }
    record.trail(screenfile::pictureBlock(t.picture));
    return record.bytes();
}

} // namespace chartrecords
