/*
 * Builds the logging file and the logging list's part record by writing each field at a fixed
 * offset into a zero-filled buffer of fixed size. loggingDat writes a five-byte header, then
 * blockBytes for each block. Each block is its 628-byte record followed directly by its channel
 * records.
 */
#include "support/loggingrecords.h"

namespace loggingrec {

QByteArray blockBytes(const Block &b) {
    BinWriter w(628);
    w.u16(0, b.id).u16(66, b.options).u16(68, b.fileLimit).u16(70, b.fileCapacity).u16(72, b.nearFullMargin);
    w.bytes(74, devrec::tagBytes(b.nearFullBit)).bytes(95, devrec::tagBytes(b.clearTrigger));
    w.bytes(137, devrec::tagBytes(b.clearDoneBit)).bytes(158, devrec::tagBytes(b.counterWord));
    w.bytes(179, devrec::tagBytes(b.exportRequestBit)).bytes(200, devrec::tagBytes(b.exportAckBit));
    w.u32(221, b.fileOptions).utf16(225, b.folder, 32).utf16(289, b.base, 96).text(481, b.dateFormat, 32);
    w.u16(513, b.triggerWord).bytes(515, devrec::tagBytes(b.sampleTrigger));
    w.bytes(536, devrec::tagBytes(b.exportTrigger)).bytes(557, devrec::tagBytes(b.busyBit));
    w.bytes(578, devrec::tagBytes(b.savingBit)).bytes(599, devrec::tagBytes(b.errorBit));
    w.u16(620, b.samplingPeriod).u16(622, b.exportPeriod).u16(624, b.capacity);
    // The channel records follow in list order, 88 bytes each, with only the flags and the tag
    // set.
    w.u16(626, uint16_t(b.channels.size()));
    for (const Channel &c : b.channels) {
        BinWriter ch(88);
        ch.u8(0, c.flags).bytes(2, devrec::tagBytes(c.tag));
        w.append(ch.data());
    }
    return w.data();
}

QByteArray loggingDat(const QList<Block> &blocks, bool present) {
    BinWriter w(5);
    w.u16(0, 1).u8(2, present ? 1 : 0).u16(3, uint16_t(blocks.size()));
    for (const Block &b : blocks)
        w.append(blockBytes(b));
    return w.data();
}

QByteArray columnBytes(const Column &c) {
    BinWriter w(364);
    w.i32(0, c.channel).u16(4, c.format).u8(6, c.digits).u8(7, c.decimals).utf16(8, c.title, 16);
    w.u32(40, c.colour).u16(44, c.width).u16(46, c.commentNumber).u32(48, c.formulaMode);
    // The formula fields are written only for a nonzero mode, at offsets counted from the mode's
    // own offset of 48; otherwise they stay zero.
    if (c.formulaMode) {
        int64_t bits;
        // This copies the double's bit pattern, so i64 stores its eight raw bytes unchanged.
        std::memcpy(&bits, &c.constant, sizeof bits);
        w.u8(48 + 162, c.formulaOperator).u8(48 + 166, 1).u8(48 + 196, 2).i64(48 + 196 + 22, bits);
    }
    return w.data();
}

QByteArray listPayload(const List &l, int columnCount) {
    BinWriter w(110);
    w.i16(43, l.x).i16(45, l.y).u16(47, l.width).u16(49, l.height).u32(55, l.tableColour);
    w.u16(63, l.fontSize).u16(71, l.rowHeight).u32(73, l.highlightColour).u8(77, l.securityLevel);
    // columnCount is cut to one byte, so a count of 256 would be stored as 0.
    w.u32(78, l.options).u16(82, l.rows).u8(84, uint8_t(columnCount)).u16(85, l.commentGroup);
    w.u16(108, l.blockId);
    return w.data();
}

} // namespace loggingrec
