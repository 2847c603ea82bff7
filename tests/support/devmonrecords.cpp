/*
 * Builds one sample record per part type with device tags at that type's offsets. For each tag, it
 * notes in m_expected the code it should be listed under and its 21-byte image. A DevicePart owns
 * the PartRecordWriter, the address counter and this list. newTag hands out unique addresses,
 * device() places a tag and expects it, and place() alone puts a tag in the bytes without listing
 * it. Helpers add limits, conditions, value operations and ranges, and the order of expect calls
 * is the order of the list. deviceSample picks the layout by type.
 */
#include "support/devmonrecords.h"

namespace devmonrec {

namespace {
// Every item block is filled with this byte, so fields a sample does not set are not zero.
constexpr char kNoise = char(0x11);
}

// Each type gets its own record name, such as "dev17", and an address base of type × 1000 (17000),
// so tags of different types do not share addresses.
DevicePart::DevicePart(uint16_t type)
    : m_type(type), m_record(type, screenfile::payloadSize(type), "dev" + QByteArray::number(type)),
      m_nextAddress(int32_t(type) * 1000) {}

// Overwrites the whole payload with zeros.
DevicePart &DevicePart::quiet() {
    payload().bytes(0, QByteArray(screenfile::payloadSize(m_type), '\0'));
    return *this;
}

void DevicePart::position(qsizetype xAt, qsizetype yAt) {
    // Position words are type-specific: type 17 gives 117 and 40017.
    m_posX = uint16_t(100 + m_type);
    m_posY = uint16_t(40000 + m_type); // above 32767: the words are unsigned
    payload().u16(xAt, m_posX).u16(yAt, m_posY);
}

// Each call takes the next address; the offset is twice it, as for a word device, so type 20's
// first tag has address 20000 and offset 40000. An unnamed tag keeps every other field.
devrec::Tag DevicePart::newTag(bool named) {
    devrec::Tag t;
    t.connection = 1;
    t.name = named ? QByteArray("D") : QByteArray();
    t.address = m_nextAddress++;
    t.station = 3;
    t.kind = 2;
    t.value = 0x5A5A;
    t.offset = t.address * 2;
    t.flags = devrec::flags(2);
    return t;
}

// Creates, places and expects a tag in one step, and returns it so callers can derive further
// expected entries.
devrec::Tag DevicePart::device(BinWriter &w, qsizetype at, uint8_t kind, bool named) {
    const devrec::Tag t = newTag(named);
    place(w, at, t);
    expect(kind, t);
    return t;
}

void DevicePart::expect(uint8_t kind, const devrec::Tag &t) {
    m_expected.append({kind, devrec::tagBytes(t)});
}

// Writes limit flags 0x0005 at t + 21 and the two limit tags at t + 23 and t + 44. The upper tag
// is expected before the lower one.
void DevicePart::limits(BinWriter &w, qsizetype t, uint8_t kind) {
    w.u16(t + 21, 0x0005);
    const devrec::Tag lower = newTag(), upper = newTag();
    place(w, t + 23, lower);
    place(w, t + 44, upper);
    expect(kind, upper);
    expect(kind, lower);
}

// The word at c + 8 holds the mode in its high byte and the pattern count in its low byte. Each
// mode expects a different set of the condition's tags.
void DevicePart::condition(qsizetype c, int mode) {
    BinWriter &p = payload();
    switch (mode) {
    case 3: {
        // In mode 3 the trigger at c + 13 is expected as 8, then the range limits as 13, upper
        // before lower.
        p.u16(c + 8, 0x0300 | 2); // the pattern count means nothing in this mode
        p.u16(c + 34, 0x0005);
        const devrec::Tag trigger = newTag(), lower = newTag(), upper = newTag();
        place(c + 13, trigger);
        place(c + 36, lower);
        place(c + 57, upper);
        expect(8, trigger);
        expect(13, upper);
        expect(13, lower);
        break;
    }
    case 4:
        // A pattern count of 2 lists only the first two pattern slots, as 11.
        p.u16(c + 8, 0x0400 | 2);
        device(c + 96, 11);
        device(c + 117, 11);
        place(c + 138, newTag()); // a third slot beyond the count
        break;
    case 1:
        // Mode 1 lists only the tag at c + 13, as 8.
        p.u16(c + 8, 0x0100 | 5);
        device(c + 13, 8);
        break;
    default:
        // Mode 0 places a tag but lists nothing.
        p.u16(c + 8, 0x0005);
        place(c + 13, newTag());
        break;
    }
}

// Sets bit 27 of the word at v and writes five tags 30 bytes apart from v + 167, expected as 9.
// The five at v + 13 are expected as 10 only when both is set; otherwise they are placed unlisted.
void DevicePart::valueOperation(qsizetype v, bool both) {
    payload().u32(v, 1u << 27);
    for (int i = 0; i < 5; ++i)
        device(v + 167 + 30 * i, 9);
    for (int i = 0; i < 5; ++i) {
        if (both)
            device(v + 13 + 30 * i, 10);
        else
            place(v + 13 + 30 * i, newTag());
    }
}

// Writes 0x30 at r and places the limits at r + 17 and r + 38. The upper one is expected as 18
// before the lower as 19.
void DevicePart::range(qsizetype r) {
    payload().u8(r, 0x30);
    const devrec::Tag lower = newTag(), upper = newTag();
    place(r + 17, lower);
    place(r + 38, upper);
    expect(18, upper);
    expect(19, lower);
}

// A 76-byte noise item with flags 0x0014 and two tags at 2 and 23, both expected as 6.
QByteArray DevicePart::colourRange() {
    BinWriter w = item(76);
    w.u16(0, 0x0014);
    device(w, 2, 6);
    device(w, 23, 6);
    return w.data();
}

// Returns a writer of the given size with every byte set to the noise value.
BinWriter DevicePart::item(qsizetype size) {
    BinWriter w(size);
    for (qsizetype i = 0; i < size; ++i)
        w.u8(i, uint8_t(kNoise));
    return w;
}

void DevicePart::picture() {
    // The picture text carries the type, such as "picture of 17", so the blocks differ between
    // types.
    trail(screenfile::pictureBlock("picture of " + QByteArray::number(m_type)));
}

namespace {

// The states of a state lamp or switch: the first compares a range, the second does not.
void states(DevicePart &d, qsizetype countAt) {
    // Two 606-byte states. The first has byte 43 set to 2 and its limits expected as 12; the
    // second has 1 there and its limit tags placed unlisted. Two pictures and four 0x44 bytes
    // follow.
    d.payload().u16(countAt, 2);
    for (int i = 0; i < 2; ++i) {
        BinWriter state = DevicePart::item(566 + 40);
        state.u8(43, i == 0 ? 2 : 1);
        d.device(state, 46, 5);
        if (i == 0) {
            d.limits(state, 46, 12);
        } else {
            state.u16(67, 0x0005); // no range compare: its limit devices are not listed
            DevicePart::place(state, 69, d.newTag());
            DevicePart::place(state, 90, d.newTag());
        }
        d.trail(state.data());
    }
    d.picture();
    d.picture();
    d.trail(QByteArray(4, char(0x44)));
}

// Each entry lists its watched tag at 0 as 5, then its limits at 21, 23 and 44 under limitKind.
void alarmEntries(DevicePart &d, qsizetype countAt, qsizetype size, uint8_t limitKind) {
    d.payload().u16(countAt, 2);
    for (int i = 0; i < 2; ++i) {
        BinWriter entry = DevicePart::item(size);
        d.device(entry, 0, 5);
        d.limits(entry, 0, limitKind);
        d.trail(entry.data());
    }
}

// m words from a fresh device at `at` on: the address steps by 16 for a bit device.
void consecutive(DevicePart &d, qsizetype at, int m, uint8_t kind, bool bitDevice = false) {
    // Only the first tag is placed; the rest are derived. Type 21 with m = 3 expects addresses
    // 21000-21002 at offsets 42000, 42002 and 42004. A bit device at 23000 expects 23000 and
    // 23016.
    devrec::Tag t = d.newTag();
    if (bitDevice) t.kind = 1;
    d.place(at, t);
    for (int i = 0; i < m; ++i) {
        devrec::Tag e = t;
        e.address = t.address + (bitDevice ? 16 : 1) * i;
        e.offset = t.offset + 2 * i;
        d.expect(kind, e);
    }
}

void chartItems(DevicePart &d, qsizetype countAt, qsizetype size, qsizetype tagAt, uint8_t kind) {
    // The item count here is a single byte.
    d.payload().u8(countAt, 2);
    for (int i = 0; i < 2; ++i) {
        BinWriter item = DevicePart::item(size);
        d.device(item, tagAt, kind);
        d.trail(item.data());
    }
}

void colourRanges(DevicePart &d, qsizetype countAt) {
    d.payload().u16(countAt, 2);
    d.trail(d.colourRange());
    d.trail(d.colourRange());
}

} // namespace

// Types outside the switch get only the record the constructor set up.
DevicePart deviceSample(uint16_t type) {
    DevicePart d(type);
    BinWriter &p = d.payload();
    switch (type) {
    case 17:
        d.position(968, 970);
        d.device(999, 1);
        d.device(1020, 7);
        d.device(1053, 4);
        d.limits(1053, 12);
        d.condition(1169, 3);
        d.picture();
        d.picture();
        break;
    case 18: {
        d.position(960, 962);
        d.device(999, 4);
        d.limits(999, 12);
        d.condition(1103, 4);
        p.u16(1472, 2);
        // Two action items: the first target is a bit tag and the second a word tag, each expected
        // under its own kind, then a tag at 37 as 7.
        for (int i = 0; i < 2; ++i) {
            BinWriter action = DevicePart::item(67);
            devrec::Tag target = d.newTag();
            target.kind = i == 0 ? 1 : 2;
            DevicePart::place(action, 16, target);
            d.expect(target.kind, target);
            d.device(action, 37, 7);
            d.trail(action.data());
        }
        d.picture();
        d.picture();
        break;
    }
    case 19:
        d.position(968, 970);
        d.device(987, 5);
        d.limits(987, 12);
        d.picture();
        d.picture();
        break;
    case 20:
        d.position(43, 45);
        d.device(84, 3);
        d.limits(84, 12);
        d.condition(188, 1);
        d.valueOperation(453, true);
        colourRanges(d, 801);
        d.picture();
        break;
    case 21:
        d.position(43, 45);
        p.u8(71, 5);
        consecutive(d, 78, 3, 14);
        d.condition(120, 3);
        d.picture();
        break;
    case 22:
        d.position(43, 45);
        d.device(77, 5);
        d.limits(77, 12);
        d.condition(160, 3);
        d.valueOperation(425, true);
        colourRanges(d, 773);
        d.picture();
        break;
    case 23:
        d.position(43, 45);
        p.u8(70, 4);
        consecutive(d, 72, 2, 5, true);
        d.condition(93, 4);
        d.picture();
        break;
    case 24: {
        d.position(43, 45);
        p.u32(73, 1u << 14);
        d.device(79, 69);
        d.condition(273, 3);
        // Each row lists the tags at 2 and 23 and places a third at 44 unlisted, matching two
        // devices per row.
        p.u8(70, 3); // three columns: two column items, two devices per row
        for (int i = 0; i < 2; ++i) {
            BinWriter column = DevicePart::item(357);
            for (qsizetype at : {208, 238, 268, 298, 328})
                d.device(column, at, 9);
            d.trail(column.data());
        }
        p.u16(71, 2);
        for (int i = 0; i < 2; ++i) {
            BinWriter row = DevicePart::item(107);
            d.device(row, 2, 5);
            d.device(row, 23, 5);
            DevicePart::place(row, 44, d.newTag());
            d.trail(row.data());
        }
        colourRanges(d, 586);
        d.picture();
        break;
    }
    case 25:
        d.position(43, 45);
        p.u16(58, 0x0300);
        d.device(68, 69);
        d.device(100, 5);
        d.condition(121, 1);
        p.u16(734, 2);
        for (int i = 0; i < 2; ++i) {
            BinWriter item = DevicePart::item(1098);
            d.device(item, 23, 6);
            // Only the first item's tag at 2 is listed; it is expected after the tag at 23.
            if (i == 0)
                d.device(item, 2, 6);
            else
                DevicePart::place(item, 2, d.newTag(false)); // unnamed: not listed
            d.trail(item.data());
        }
        d.valueOperation(386, true);
        d.picture();
        break;
    case 26:
        d.position(43, 45);
        d.condition(68, 1);
        // Bits 13, 14, 15 and 22 are set together with the four tags expected as 28 to 31.
        p.u32(365, (1u << 13) | (1u << 14) | (1u << 15) | (1u << 22));
        d.device(394, 28);
        d.device(415, 29);
        d.device(373, 30);
        d.device(436, 31);
        alarmEntries(d, 457, 103, 6);
        d.picture();
        break;
    case 27:
        d.position(43, 45);
        d.device(225, 20);
        d.device(204, 32);
        p.u32(3950, (1u << 13) | (1u << 14) | (1u << 15) | (1u << 22));
        d.device(3979, 28);
        d.device(4000, 29);
        d.device(3958, 30);
        d.device(4021, 31);
        alarmEntries(d, 4042, 103, 6);
        d.picture();
        break;
    case 28:
        d.position(43, 45);
        d.range(118);
        d.device(177, 20);
        d.condition(198, 3);
        d.valueOperation(463, false);
        p.u8(804, 2);
        for (int line = 0; line < 2; ++line) {
            // The first line has two points and the second one. Each head stores its count at
            // offset 1, and each point is a plain 21-byte tag.
            const int points = line == 0 ? 2 : 1;
            BinWriter head = DevicePart::item(9);
            head.u16(1, uint16_t(points));
            d.trail(head.data());
            for (int i = 0; i < points; ++i) {
                BinWriter point(21);
                d.device(point, 0, 5);
                d.trail(point.data());
            }
        }
        d.picture();
        break;
    case 29:
        d.position(43, 45);
        d.range(118);
        d.device(177, 20);
        p.u8(198, 1);
        d.device(201, 8);
        d.valueOperation(222, false);
        chartItems(d, 563, 27, 6, 5);
        d.picture();
        break;
    case 30:
        d.position(43, 45);
        d.range(98);
        d.device(171, 21);
        d.condition(192, 4);
        d.valueOperation(457, false);
        chartItems(d, 797, 34, 13, 5);
        d.picture();
        break;
    case 31:
        d.position(43, 45);
        p.u8(118, 0xF0);
        d.device(156, 22);
        d.device(135, 23);
        d.device(214, 24);
        d.device(193, 25);
        d.device(235, 20);
        p.u8(256, 1);
        d.device(259, 8);
        d.valueOperation(280, false);
        p.u8(621, 2);
        for (int i = 0; i < 2; ++i) {
            BinWriter line = DevicePart::item(48);
            d.device(line, 6, 26);
            d.device(line, 27, 27);
            d.trail(line.data());
        }
        d.picture();
        break;
    case 32:
        d.position(43, 45);
        d.condition(88, 3);
        d.valueOperation(353, false);
        chartItems(d, 693, 34, 13, 5);
        d.picture();
        break;
    case 33:
        d.position(43, 45);
        d.condition(78, 1);
        d.valueOperation(343, false);
        chartItems(d, 683, 34, 13, 5);
        d.picture();
        break;
    case 34:
        d.position(43, 45);
        d.device(72, 5);
        d.range(119);
        d.condition(651, 3);
        d.valueOperation(916, false);
        colourRanges(d, 1296);
        d.picture();
        break;
    case 35:
        d.position(43, 45);
        d.device(81, 5);
        d.range(102);
        d.condition(161, 4);
        d.valueOperation(426, false);
        p.u16(774, 2);
        for (int i = 0; i < 2; ++i) {
            BinWriter range = DevicePart::item(80);
            range.u16(0, 0); // listed whatever the flags say
            // The second tag is made first, so it has the lower address, yet the first one is
            // expected first.
            const devrec::Tag second = d.newTag(), first = d.newTag();
            DevicePart::place(range, 2, second);
            DevicePart::place(range, 23, first);
            d.expect(6, first);
            d.expect(6, second);
            d.trail(range.data());
        }
        d.picture();
        break;
    case 37: {
        d.position(1, 3);
        d.device(143, 43);
        p.u8(181, 0xF3); // bits 2-3 clear: one-word coordinates
        devrec::Tag xy = d.newTag();
        xy.kind = 1;
        d.place(182, xy);
        d.expect(88, xy);
        d.condition(225, 3);
        devrec::Tag next = xy;
        // The coordinate pair's second word is a bit device 16 addresses on and one word further,
        // expected after the condition tags.
        next.address += 16;
        next.offset += 2;
        d.expect(88, next);
        break;
    }
    case 38: {
        d.position(1, 3);
        d.device(143, 43);
        p.u8(173, 0xF3);
        const devrec::Tag xy = d.device(174, 88);
        d.condition(217, 1);
        d.valueOperation(482, false);
        devrec::Tag next = xy;
        // A word device steps by one address, unlike type 37.
        next.address += 1;
        next.offset += 2;
        d.expect(88, next);
        p.u16(803, 2);
        for (int i = 0; i < 2; ++i) {
            BinWriter rule = DevicePart::item(93);
            if (i == 0) {
                // The first rule places its tag unlisted and lists its limits as 6. The second
                // lists its tag as 6 and writes 0x0005 as its limit flags.
                rule.u8(1, 0x40);
                DevicePart::place(rule, 2, d.newTag());
                d.limits(rule, 2, 6);
            } else {
                rule.u8(1, 0xBF);
                d.device(rule, 2, 6);
                rule.u16(23, 0x0005);
            }
            d.trail(rule.data());
        }
        break;
    }
    case 39:
        d.position(960, 962);
        d.condition(995, 3);
        d.picture();
        d.picture();
        break;
    case 49:
        d.position(43, 45);
        d.range(220);
        p.u32(279, (1u << 27) | (1u << 28) | (1u << 29));
        d.device(295, 33);
        d.device(316, 34);
        d.device(337, 35);
        p.u32(76, (1u << 16) | (1u << 17) | (1u << 18));
        consecutive(d, 80, 4, 36);
        consecutive(d, 101, 4, 37);
        consecutive(d, 122, 4, 38);
        p.u16(410, 2);
        for (int i = 0; i < 2; ++i) {
            BinWriter pen = DevicePart::item(353);
            for (qsizetype at : {204, 234, 264, 294, 324})
                d.device(pen, at, 9);
            // Pen flags: bit 5 maximum and bit 6 minimum ask for statistics; bit 8 alone does not.
            pen.u16(0, i == 0 ? 0x0060 : 0x0100);
            d.device(pen, 2, i == 0 ? 40 : 9);
            d.trail(pen.data());
        }
        d.picture();
        break;
    case 50:
        d.position(43, 45);
        d.device(62, 30);
        d.device(83, 28);
        d.device(104, 32);
        d.condition(140, 3);
        alarmEntries(d, 437, 95, 12);
        d.picture();
        break;
    case 52: {
        d.position(43, 45);
        // Bits 0, 3 and 7 list the slots at 1158 + 21 × 0, 3 and 7 (offsets 0, 63 and 147); the
        // other slots are placed unlisted.
        p.u8(1157, 0x89); // bits 0, 3 and 7
        d.device(1158, 44);
        d.device(1158 + 63, 47);
        d.device(1158 + 147, 51);
        for (int b : {1, 2, 4, 5, 6})
            d.place(1158 + 21 * b, d.newTag());
        d.device(1135, 8);
        d.device(1351, 52);
        // Storage items 0, 4, 5, 10 and 13 from one base word.
        p.u16(1327, (1u << 0) | (1u << 4) | (1u << 5) | (1u << 10) | (1u << 13));
        devrec::Tag base = d.newTag();
        base.flags = 0xC0C5; // other flag bits stay as they are
        d.place(1329, base);
        struct Item {
            int code;
            int words; // words from the base
            uint16_t width;
        };
        for (const Item &item :
             {Item{53, 0, 2}, Item{57, 1, 3}, Item{58, 3, 3}, Item{63, 5, 2}, Item{66, 6, 3}}) {
            devrec::Tag e = base;
            e.address = base.address + item.words;
            e.offset = base.offset + 2 * item.words;
            // Bits 4-5 and 12-13 are cleared and set to the width: width 3 gives 0xF0F5, width 2
            // gives 0xE0E5.
            e.flags = uint16_t(0xC0C5 & ~0x3030) | uint16_t(item.width << 4) | uint16_t(item.width << 12);
            d.expect(uint8_t(item.code), e);
        }
        p.u8(1406, 2);
        d.trail(DevicePart::item(71).data());
        d.trail(DevicePart::item(71).data());
        d.picture();
        break;
    }
    case 54:
        d.position(43, 45);
        p.u8(58, 0xF3);
        d.device(59, 69);
        d.device(89, 5);
        d.condition(110, 4);
        d.picture();
        break;
    case 55:
        d.position(8, 10);
        states(d, 48);
        break;
    case 56:
        d.position(8, 10);
        p.u8(32, 0xEF); // bit 4 clear: bit devices
        p.u8(33, 3);
        d.device(34, 1);
        d.device(55, 1);
        d.device(76, 1);
        d.place(97, d.newTag());
        d.place(118, d.newTag());
        d.condition(204, 3);
        states(d, 493);
        break;
    case 62:
        d.position(43, 45);
        d.device(82, 5);
        d.range(103);
        d.condition(194, 1);
        d.picture();
        break;
    case 65:
        d.position(43, 45);
        d.device(111, 5);
        d.condition(132, 3);
        p.u16(429, 2);
        d.trail(DevicePart::item(48).data());
        d.trail(DevicePart::item(48).data());
        d.picture();
        break;
    case 67:
        d.position(43, 45);
        p.u32(78, 1u << 10);
        d.device(87, 30);
        p.u8(84, 2);
        d.trail(DevicePart::item(364).data());
        d.trail(DevicePart::item(364).data());
        d.picture();
        break;
    default:
        break;
    }
    return d;
}

// Lists every type the switch handles, 31 in all.
QList<uint16_t> deviceTypes() {
    return {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
            33, 34, 35, 37, 38, 39, 49, 50, 52, 54, 55, 56, 62, 65, 67};
}

} // namespace devmonrec
