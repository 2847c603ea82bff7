/*
 * Builds the byte images of three screen-file part records (types 54, 25 and 50) by writing each
 * field at a fixed offset of a BinWriter payload. Each record() opens a PartRecordWriter with a
 * type, a payload size and a name, and fills the payload. It then appends trailing blocks in
 * order: one block per word item or message entry, then the picture block. StateBlock, WordItem
 * and FloatingEntry each produce a fixed-size sub-block that is either embedded in the payload or
 * trailed after it. Doubles are stored as their raw 64-bit pattern.
 */
#include "support/commentrecords.h"

#include "support/screenwriter.h"

#include <cstring>

namespace commentrec {

namespace {
// Copies the double's bits into an integer with memcpy, so i64 writes the bit pattern and not a
// converted value.
void f64(BinWriter &w, qsizetype at, double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.i64(at, bits);
}
} // namespace

QByteArray StateBlock::bytes() const {
    BinWriter w(1036);
    // Source goes in bits 0-1 and blink in bits 4-5 of one byte, each masked to two bits; source 2
    // with blink 1 gives 0x12.
    w.u8(0, ownLook).u8(1, uint8_t((source & 3) | (blink & 3) << 4)).u32(2, color).u16(10, number);
    // Raw text bytes win over ownText and are cut to the 1024-byte field; otherwise the string is
    // written as UTF-16 with a limit of 512 units.
    if (!ownTextBytes.isEmpty())
        w.bytes(12, ownTextBytes.left(1024));
    else
        w.utf16(12, ownText, 512);
    return w.data();
}

QByteArray BitComment::record() const {
    screenfile::PartRecordWriter r(54, 2479, "bitcomment");
    BinWriter &p = r.payload();
    p.u16(55, fontSize).u8(57, alignment).u8(58, options).bytes(59, devrec::tagBytes(groupTag));
    p.u16(80, fixedGroup).u32(82, frameColor).u8(86, borderStyle).u8(87, borderWidth).u8(88, level);
    p.bytes(89, devrec::tagBytes(bit)).bytes(110, devrec::conditionBytes(interlock));
    // Each state block is 1036 bytes, so on fills 375-1410 and off fills 1411-2446, just before
    // the position fields at 2471.
    p.bytes(375, on.bytes()).bytes(1411, off.bytes());
    p.i16(2471, x).i16(2473, y).u16(2475, width).u16(2477, height);
    // The picture block is the only trailer of a bit comment and follows the fixed payload.
    r.trail(screenfile::pictureBlock(picture));
    return r.bytes();
}

QByteArray WordItem::bytes() const {
    BinWriter w(1098);
    w.u16(0, range.modes)
        .bytes(2, devrec::tagBytes(range.lowerTag))
        .bytes(23, devrec::tagBytes(range.upperTag));
    w.u8(44, range.lowerCode).u8(45, range.upperCode);
    f64(w, 46, range.lower);
    f64(w, 54, range.upper);
    w.bytes(62, state.bytes());
    return w.data();
}

QByteArray WordComment::record() const {
    screenfile::PartRecordWriter r(25, 1760, "wordcomment");
    BinWriter &p = r.payload();
    p.u16(55, fontSize).u8(57, alignment).u16(58, options).u32(60, defaultColor);
    p.bytes(68, devrec::tagBytes(groupTag)).u16(89, fixedGroup).u16(91, defaultNumber);
    p.u32(93, frameColor).u8(97, borderStyle).u8(98, borderWidth).u8(99, level);
    p.bytes(100, devrec::tagBytes(word)).bytes(121, devrec::conditionBytes(interlock));
    // An empty array writes 316 zero bytes; a longer one is cut to 316, and a shorter non-empty
    // one is written as it is.
    p.bytes(386, operations.isEmpty() ? QByteArray(316, '\0') : operations.left(316));
    // The item count is written as 16 bits, and the items trail in list order, each 1098 bytes: a
    // 62-byte range head plus a 1036-byte state block.
    p.i16(726, x).i16(728, y).u16(730, width).u16(732, height).u16(734, uint16_t(items.size()));
    p.utf16(736, defaultText, 512);
    // Items come before the picture, so the item count at 734 tells a reader where the picture
    // block starts.
    for (const WordItem &item : items)
        r.trail(item.bytes());
    r.trail(screenfile::pictureBlock(picture));
    return r.bytes();
}

QByteArray FloatingEntry::bytes() const {
    BinWriter w(95);
    w.bytes(0, devrec::tagBytes(watched)).u16(21, sources);
    w.bytes(23, devrec::tagBytes(limit1Tag)).bytes(44, devrec::tagBytes(limit2Tag));
    w.u8(65, mode).u8(66, type);
    f64(w, 67, limit1);
    f64(w, 75, limit2);
    w.u8(83, bitState).u16(85, row);
    return w.data();
}

QByteArray Floating::record() const {
    screenfile::PartRecordWriter r(50, 439, "localfloating");
    BinWriter &p = r.payload();
    p.u32(35, background).u16(55, fontSize).u8(57, vertical).u32(58, options);
    p.bytes(62, devrec::tagBytes(groupTag)).bytes(83, devrec::tagBytes(rowOffsetTag));
    p.u16(125, group).u16(127, maxLength).u16(129, spaces).u16(131, pause);
    p.u32(133, frameColor).u8(137, frameStyle).u8(138, frameWidth).u8(139, level);
    p.bytes(140, devrec::conditionBytes(interlock));
    // The entry count at 437 matches the number of 95-byte entry blocks that trail before the
    // picture.
    p.i16(429, x).i16(431, y).u16(433, width).u16(435, height).u16(437, uint16_t(entries.size()));
    for (const FloatingEntry &e : entries)
        r.trail(e.bytes());
    r.trail(screenfile::pictureBlock(picture));
    return r.bytes();
}

} // namespace commentrec
