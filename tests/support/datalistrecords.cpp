/*
 * Builds the data-list record (type 24) by writing its fixed fields into the payload, then
 * trailing the column blocks, row blocks, colour-range blocks and the picture, in that order.
 * Column, Row and Range each produce a fixed-size block (357, 107 and 76 bytes). The column count
 * written at 70 decides how many column blocks follow, whatever the list holds.
 */
#include "support/datalistrecords.h"

#include "support/binwriter.h"
#include "support/screenwriter.h"

#include <cstring>

namespace datalistrec {

namespace {
// Stores the double's raw bit pattern through an integer, copied with memcpy.
void f64(BinWriter &w, qsizetype at, double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.i64(at, bits);
}
} // namespace

QByteArray Column::bytes() const {
    BinWriter w(357);
    w.u16(0, flags).utf16(2, title, 16).u8(34, red).u8(35, green).u8(36, blue);
    w.u8(38, digits).u8(39, decimals).u8(40, alignment);
    // Operations are written only when present and are cut to 316 bytes.
    if (!operations.isEmpty()) w.bytes(41, operations.left(316));
    return w.data();
}

QByteArray Row::bytes() const {
    BinWriter w(107);
    w.u16(0, number);
    // At most five tags fit, 21 bytes apart from offset 2 (the last ends at 107); further tags are
    // ignored.
    for (int k = 0; k < tags.size() && k < 5; ++k)
        w.bytes(2 + 21 * k, devrec::tagBytes(tags[k]));
    return w.data();
}

QByteArray Range::bytes() const {
    BinWriter w(76);
    w.u16(0, modes).bytes(2, devrec::tagBytes(lowerTag)).bytes(23, devrec::tagBytes(upperTag));
    w.u8(44, lowerCode).u8(45, upperCode);
    f64(w, 46, lower);
    f64(w, 54, upper);
    w.u32(71, textColour);
    return w.data();
}

QByteArray DataList::record(const QByteArray &name) const {
    screenfile::PartRecordWriter r(24, 588, name);
    BinWriter &p = r.payload();
    // A negative columnCount derives the count as one more than the given columns, so two columns
    // give 3; it is stored in one byte.
    const int c = columnCount >= 0 ? columnCount : int(columns.size()) + 1;
    p.u16(55, fontSize).u32(57, textColour).u32(61, lineColour);
    p.u8(65, borderStyle).u8(66, borderWidth).u8(67, level).u8(68, visibleRows).u8(70, uint8_t(c));
    p.u16(71, uint16_t(rows.size())).u32(73, options).u16(77, groupNumber);
    p.bytes(79, devrec::tagBytes(groupTag)).utf16(101, labelTitle, 84).u32(269, labelTitleColour);
    p.bytes(273, devrec::conditionBytes(condition));
    p.i16(562, x).i16(564, y).u16(566, width).u16(568, height).u16(570, rowHeight).u16(572, numberWidth);
    // Six 16-bit widths fill offsets 574 to 585.
    for (int i = 0; i < 6; ++i)
        p.u16(574 + 2 * i, widths[size_t(i)]);
    p.u16(586, uint16_t(ranges.size()));
    // The file holds C - 1 columns, whatever the list was given.
    for (int i = 0; i < c - 1; ++i)
        r.trail(i < columns.size() ? columns[i].bytes() : Column{}.bytes());
    for (const Row &row : rows)
        r.trail(row.bytes());
    for (const Range &range : ranges)
        r.trail(range.bytes());
    r.trail(screenfile::pictureBlock(picture));
    return r.bytes();
}

} // namespace datalistrec
