/*
 * Writes device tags, limit blocks and condition blocks as fixed-size byte images. tagBytes is the
 * 21-byte unit that limitBytes and conditionBytes embed at set offsets. internal() fills a Tag's
 * kind and memory offset from a table of internal areas.
 */
#include "support/devicerecords.h"

namespace devrec {

// Fields are shifted without masking, so an out-of-range value runs into the next field; flags(2)
// gives 0x0020.
uint16_t flags(int width, int format, int writeMode, int wordsPerValue, int bitNumber) {
    return uint16_t(bitNumber | width << 4 | format << 6 | writeMode << 10 | wordsPerValue << 12);
}

QByteArray tagBytes(const Tag &t) {
    BinWriter w(21);
    w.u8(0, t.connection).text(1, t.name, 4).i32(5, t.address).u8(9, t.station).u8(10, t.kind);
    w.i32(11, t.value).i32(15, t.offset).u16(19, t.flags);
    return w.data();
}

// The area table sets the kind and byte offset. Bit areas use one byte per 8 addresses, word areas
// two bytes per address: "HD" 10 gives 8256 + 20 = 8276, and "HM" 17 gives 64 + 2 = 66.
Tag internal(const QByteArray &name, int32_t address, uint16_t flagWord) {
    struct Area {
        const char *name;
        int base;
        bool bits;
    };
    static const Area areas[] = {{"HX", 0, true},     {"HY", 32, true},      {"HM", 64, true},
                                 {"HD", 8256, false}, {"HDR", 73790, false}, {"HB", 74302, true},
                                 {"HW", 82494, false}};
    Tag t;
    t.name = name;
    t.address = address;
    t.flags = flagWord;
    for (const Area &a : areas)
        if (name == a.name) {
            t.kind = a.bits ? 1 : 2;
            t.offset = a.bits ? a.base + address / 8 : a.base + address * 2;
        }
    return t;
}

QByteArray limitBytes(const Limit &l) {
    BinWriter w(86);
    w.bytes(3, tagBytes(l.tag)).u8(24, l.sources).bytes(26, tagBytes(l.lower)).bytes(47, tagBytes(l.upper));
    w.u8(68, l.firstCode).u8(69, l.secondCode);
    uint64_t bits;
    // Both constants are copied bitwise into 64-bit words.
    std::memcpy(&bits, &l.lowerConstant, 8);
    w.i64(70, int64_t(bits));
    std::memcpy(&bits, &l.upperConstant, 8);
    w.i64(78, int64_t(bits));
    return w.data();
}

QByteArray conditionBytes(const Condition &c) {
    BinWriter w(265);
    w.u8(0, c.latch).u8(1, c.phase).u32(2, c.stamp).u16(6, c.delay);
    // The pattern count is in the low byte, mode in bits 8-11 and anyMatch in bit 12; count 2,
    // mode 4 with anyMatch gives 0x1402.
    w.u16(8, uint16_t(c.patternCount | (c.mode & 0x0F) << 8 | (c.anyMatch ? 1 << 12 : 0)));
    w.bytes(10, limitBytes(c.limit));
    // Eight 21-byte pattern tags fill offsets 96-263, and the pattern-bits byte ends the 265-byte
    // block.
    for (int i = 0; i < 8; ++i)
        w.bytes(96 + 21 * i, tagBytes(c.patternTags[i]));
    w.u8(264, c.patternBits);
    return w.data();
}

} // namespace devrec
