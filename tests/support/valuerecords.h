/*
 * Builds part records for the tests out of plain structs whose fields carry defaults. For each
 * struct, payload() writes the fields at fixed offsets into a BinWriter exactly the size of the
 * record's payload. record() passes that same size, the type number and a name to
 * PartRecordWriter, copies the payload in and appends an empty picture block as the last trailing
 * block. For Combo, one 48-byte block per item comes before that picture block, and the item count
 * is stored in the payload. Tests change fields and then call record().
 */
#pragma once
// ASCII input and display, slider switch and combo box records (types 21, 23, 62, 65) for tests
// and the demo, laid out field by field from the record layout.
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"
#include "support/screenwriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace valuerec {

struct AsciiDisplay {
    int16_t x = 10, y = 10;
    uint16_t width = 200, height = 30;
    uint8_t displayLevel = 0;
    uint8_t count = 8;
    uint8_t options = 0; // bit 2 low byte first
    devrec::Tag tag = partdev::hd(200);
    devrec::Condition interlock;

    QByteArray payload() const {
        BinWriter w(390);
        // The ASCII records share the same fixed bytes at 55 to 68, so tests vary only the named
        // fields.
        w.u8(55, 16).u8(57, 4).u32(59, 0xFF000000).u32(63, 0xFF000000).u8(68, 1);
        w.u8(69, displayLevel).u8(70, count).u8(71, options);
        // Tags are placed 21 bytes apart throughout this file, for example 72 and 93 here, and 78,
        // 99 and 120 in AsciiInput.
        w.bytes(72, devrec::tagBytes(tag)).bytes(93, devrec::conditionBytes(interlock));
        // The geometry takes the last eight bytes, 382 to 389, which ends exactly at the payload
        // size of 390.
        w.i16(382, x).i16(384, y).u16(386, width).u16(388, height);
        return w.data();
    }
    // The 390 given to the writer must match the BinWriter size in payload(); a change to one
    // needs the same change to the other.
    QByteArray record() const {
        screenfile::PartRecordWriter r(23, 390, "asciidisplay");
        r.payload().bytes(0, payload());
        r.trail(screenfile::pictureBlock({}));
        return r.bytes();
    }
};

struct AsciiInput {
    int16_t x = 10, y = 50;
    uint16_t width = 200, height = 30;
    uint8_t displayLevel = 0, operateLevel = 0;
    uint8_t count = 8;
    uint8_t options = 0; // bit 3 low byte first, 4 visibility, 5 visible while ON, 6 pad spaces
    uint16_t inputId = 0;
    uint8_t keypadOption = 0;
    uint16_t keypadNumber = 0;
    devrec::Tag tag = partdev::hd(200);
    devrec::Tag visibility = partdev::hm(10);
    devrec::Condition interlock;

    QByteArray payload() const {
        BinWriter w(417);
        w.u8(55, 16).u8(57, 4).u32(59, 0xFF000000).u32(63, 0xFF000000).u8(68, 1);
        w.u8(69, displayLevel).u8(70, operateLevel).u8(71, count).u8(72, options);
        w.u16(73, inputId).u8(75, keypadOption).u16(76, keypadNumber);
        w.bytes(78, devrec::tagBytes(tag)).bytes(99, devrec::tagBytes(visibility));
        w.bytes(120, devrec::conditionBytes(interlock));
        // Geometry fills 409 to 416, the final bytes of the 417-byte payload.
        w.i16(409, x).i16(411, y).u16(413, width).u16(415, height);
        return w.data();
    }
    QByteArray record() const {
        screenfile::PartRecordWriter r(21, 417, "asciiinput");
        r.payload().bytes(0, payload());
        r.trail(screenfile::pictureBlock({}));
        return r.bytes();
    }
};

struct Slider {
    int16_t x = 10, y = 100;
    uint16_t width = 200, height = 40;
    uint8_t displayLevel = 0, operateLevel = 0;
    uint8_t direction = 3;
    devrec::Tag tag = partdev::hd(210);
    uint8_t rangeFlags = 0; // bit 4 minimum from its device, bit 5 maximum from its device
    double minimum = 0, maximum = 100;
    devrec::Tag minimumTag = partdev::hd(211);
    devrec::Tag maximumTag = partdev::hd(212);
    double step = 10;
    int16_t thickness = 10, knob = 20;
    devrec::Condition interlock;

    QByteArray payload() const {
        BinWriter w(493);
        // Unlike the ASCII records, the slider keeps x and y near the start of the payload and
        // places width and height after the level bytes.
        w.i16(43, x).i16(45, y).u8(75, displayLevel).u8(76, operateLevel).u8(77, direction);
        w.u16(78, width).u16(80, height).bytes(82, devrec::tagBytes(tag));
        w.u8(103, rangeFlags);
        // Each double takes 8 bytes through partdev::f64: minimum at 104 to 111 and maximum at 112
        // to 119, followed by the two range tags.
        partdev::f64(w, 104, minimum);
        partdev::f64(w, 112, maximum);
        w.bytes(120, devrec::tagBytes(minimumTag)).bytes(141, devrec::tagBytes(maximumTag));
        partdev::f64(w, 162, step);
        // These are fixed values at 178 to 189; bytes 170 to 177, after step, are not written.
        w.u32(178, 0xFFC0C0C0).u32(182, 0xFF00A000).u32(186, 0xFF404040);
        w.i16(190, thickness).i16(192, knob).bytes(194, devrec::conditionBytes(interlock));
        return w.data();
    }
    QByteArray record() const {
        screenfile::PartRecordWriter r(62, 493, "sliderswitch");
        r.payload().bytes(0, payload());
        r.trail(screenfile::pictureBlock({}));
        return r.bytes();
    }
};

struct ComboEntry {
    double value = 0;
    QString text;
    uint16_t commentNumber = 0;
    uint32_t background = 0xFFFFFFFF;
};

struct Combo {
    int16_t x = 10, y = 150;
    uint16_t width = 160, height = 100;
    uint16_t fontSize = 14;
    uint8_t displayLevel = 0, operateLevel = 0;
    uint16_t options = 0; // bit 0 drop-down, 3 comment texts, 9 confirmation
    uint16_t itemHeight = 25, scrollBarWidth = 20;
    devrec::Tag tag = partdev::hd(220);
    devrec::Condition interlock;
    QList<ComboEntry> items;

    QByteArray payload() const {
        BinWriter w(431);
        w.i16(43, x).i16(45, y).u16(47, width).u16(49, height).u16(70, fontSize);
        w.u8(72, displayLevel).u8(73, operateLevel).u16(74, options).u32(101, 0xFF000000);
        w.u16(105, itemHeight).u16(109, scrollBarWidth).bytes(111, devrec::tagBytes(tag));
        // The count is cast to 16 bits, so a list with more than 65535 items would store a wrapped
        // count.
        w.bytes(132, devrec::conditionBytes(interlock)).u16(429, uint16_t(items.size()));
        return w.data();
    }
    // The caller must pass a valid index. Bytes 0 and 1 are not written. The text gets 16 UTF-16
    // units, 10 to 41, which ends where commentNumber starts at 42.
    QByteArray itemBytes(int i) const {
        BinWriter w(48);
        partdev::f64(w, 2, items[i].value);
        w.utf16(10, items[i].text, 16).u16(42, items[i].commentNumber).u32(44, items[i].background);
        return w.data();
    }
    QByteArray record() const {
        screenfile::PartRecordWriter r(65, 431, "combobox");
        r.payload().bytes(0, payload());
        // Item blocks follow the payload in list order and come before the picture block, matching
        // the count written at 429.
        for (int i = 0; i < items.size(); ++i)
            r.trail(itemBytes(i));
        r.trail(screenfile::pictureBlock({}));
        return r.bytes();
    }
};

} // namespace valuerec
