/*
 * Builds the byte images that the alarm history loaders read. Device and group records are each
 * written into a BinWriter of fixed size at fixed offsets. These pieces are then assembled into
 * the BgMonitor file or into a screen-file part record, and history records are written on their
 * own.
 */
#include "support/alarmhistoryrecords.h"

#include "support/screenwriter.h"

#include <cstring>

namespace ahrec {
namespace {
void f64(BinWriter &w, qsizetype at, double v) {
    // The double's bit pattern is copied unchanged into an integer, so the loader reads back the
    // exact value; int64_t(v) would instead truncate it to a whole number.
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.i64(at, bits);
}
} // namespace

QByteArray deviceBytes(const Device &d) {
    BinWriter w(103);
    w.bytes(0, devrec::tagBytes(d.tag));
    w.u16(21, d.limitSources);
    w.bytes(23, devrec::tagBytes(d.firstTag));
    w.bytes(44, devrec::tagBytes(d.secondTag));
    w.u8(65, d.firstRelation).u8(66, d.secondRelation);
    f64(w, 67, d.firstLimit);
    f64(w, 75, d.secondLimit);
    w.u8(83, d.alarmBitState).u8(84, d.restoreTracking).u16(85, d.comment).u16(87, d.action);
    f64(w, 89, d.resetValue);
    return w.data();
}

QByteArray groupBytes(const Group &g) {
    BinWriter w(4044);
    w.u16(55, g.fontSize).u32(57, g.headerColour).u32(61, g.frameColour);
    w.u8(65, g.frameStyle).u8(66, g.frameWidth).u8(67, g.securityLevel).u32(68, g.optionA);
    w.utf16(72, g.fileName, 32).utf16(136, g.folderName, 32);
    w.u16(200, g.rows).u16(202, g.interval);
    w.bytes(204, devrec::tagBytes(g.exportBit));
    w.bytes(225, devrec::tagBytes(g.deleteBit));
    w.bytes(246, devrec::tagBytes(g.dateWords));
    for (int k = 0; k < 6; ++k) {
        // Column k's block starts at 313 + 554k, so column 5 spans 3083 to 3637, where the
        // condition fields begin. Widths sit apart in their own table at 3936 + 2k.
        const Column &c = g.columns[std::size_t(k)];
        const qsizetype at = 313 + 554 * k;
        // The mode goes in bits 8 and up and the shown flag in bit 18, so a shown column of mode 3
        // gives 0x300 | 0x40000 = 0x40300.
        w.u32(at, uint32_t(c.mode) << 8 | (c.shown ? 1u << 18 : 0u));
        w.utf16(at + 4, c.title, 128);
        w.u16(at + 260, c.titleComment);
        w.utf16(at + 262, c.fixedText, 128);
        w.u32(at + 518, c.colour);
        w.text(at + 522, c.format, 30);
        w.u16(3936 + 2 * k, c.width);
    }
    w.u16(3637 + 8, g.conditionMode);
    w.bytes(3637 + 13, devrec::tagBytes(g.conditionTag));
    w.u16(3926, g.x).u16(3928, g.y).u16(3930, g.width).u16(3932, g.height).u16(3934, g.rowHeight);
    w.u16(3948, g.groupNumber).u32(3950, g.optionB).u16(3954, g.messageBoxGroup).u16(3956, g.commentGroup);
    w.bytes(4000, devrec::tagBytes(g.actionOffsetTag));
    // Only the device count is stored in the group record. The device records themselves follow it
    // in the file or in the part's trail.
    w.u16(4042, uint16_t(g.devices.size()));
    return w.data();
}

QByteArray bgMonitorDat(const QList<Group> &groups) {
    BinWriter w;
    // The group count is a 4-byte integer in native order, unlike the 16-bit device count in each
    // group record.
    QByteArray count(4, '\0');
    const int32_t n = int32_t(groups.size());
    std::memcpy(count.data(), &n, 4);
    w.append(count);
    for (const Group &g : groups) {
        w.append(QByteArray(10, '\0'));
        w.append(groupBytes(g));
        for (const Device &d : g.devices)
            w.append(deviceBytes(d));
    }
    return w.data();
}

QByteArray partRecord(const Group &group, const QByteArray &picture) {
    // Part type 27, whose 4044-byte payload holds the group record. The device records and then
    // the picture block are appended in trail order.
    screenfile::PartRecordWriter w(27, 4044, "alarmhistory");
    w.payload().bytes(0, groupBytes(group));
    for (const Device &d : group.devices)
        w.trail(deviceBytes(d));
    w.trail(screenfile::pictureBlock(picture));
    return w.bytes();
}

QByteArray historyBytes(const History &r) {
    BinWriter w(64);
    w.i32(0, r.sequence).u16(4, r.group).u16(6, r.device);
    w.i64(8, r.occur).i64(16, r.restore).i64(24, r.check).i32(32, r.count).u8(36, r.active);
    // The accumulated time is stored as text in 17 bytes, for example "00:00:00".
    w.text(37, r.accumulated, 17);
    w.u16(54, r.comment).u16(56, r.commentGroup).u16(58, r.textSet).u16(60, r.action);
    return w.data();
}

} // namespace ahrec
