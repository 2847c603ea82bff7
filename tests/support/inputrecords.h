#pragma once
// Numeric input, keypad key and keypad label records (types 20, 39, 40, 41) for tests, laid
// out field by field from the record layout, and a keypad screen file built from keys.
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"
#include "support/screenwriter.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace inputrec {

struct NumInput {
    int16_t x = 100, y = 100;
    uint16_t width = 120, height = 40;
    uint8_t displayLevel = 0, operateLevel = 0;
    uint8_t digits = 5, decimals = 0;
    uint16_t options = 1; // display format in bits 0-3
    uint16_t inputId = 0;
    uint8_t keypadOption = 0;
    uint16_t keypadNumber = 0;
    devrec::Limit limit; // device, limit codes and constants
    uint32_t operationMode = 0;
    uint32_t maskConstant = 0;

    QByteArray payload() const {
        BinWriter w(803);
        w.bytes(0, QByteArray(803, '\0'));
        w.u8(55, 16).u8(57, 4).u32(59, 0xFF000000).u32(63, 0xFF000000);
        w.u8(69, displayLevel).u8(70, operateLevel).u8(71, digits).u8(72, decimals).u16(73, options);
        w.u16(76, inputId).u8(78, keypadOption).u16(79, keypadNumber);
        QByteArray block = devrec::limitBytes(limit);
        block[0] = 2; // word device, whole-value write
        w.bytes(81, block);
        w.u32(453, operationMode).u32(457, maskConstant);
        w.i16(793, x).i16(795, y).u16(797, width).u16(799, height).u16(801, 0);
        return w.data();
    }
    QByteArray record() const {
        screenfile::PartRecordWriter r(20, 803, "numinput");
        r.payload().bytes(0, payload());
        r.trail(screenfile::pictureBlock({}));
        return r.bytes();
    }
};

// A key: kind 0 types `character`; kind 4 runs `function`; delay and hold in seconds.
inline QByteArray keyRecord(int16_t x, int16_t y, uint8_t kind, char character, uint8_t function = 0,
                            uint16_t keypadNumber = 0, uint16_t delay = 0, uint16_t hold = 0) {
    BinWriter w(1364);
    w.bytes(0, QByteArray(1364, '\0'));
    w.i16(960, x).i16(962, y).u16(964, 40).u16(966, 40);
    w.u16(968, uint16_t(x)).u16(970, uint16_t(y)).u16(972, 40).u16(974, 40);
    w.u16(978, delay).u16(980, hold);
    w.u8(986, 255).u8(989, kind).u8(990, uint8_t(character)).u8(992, function).u16(993, keypadNumber);
    screenfile::PartRecordWriter r(39, 1364, "keypadbutton");
    r.payload().bytes(0, w.data());
    r.trail(screenfile::pictureBlock({})).trail(screenfile::pictureBlock({}));
    return r.bytes();
}

// A value (type 40) or range (type 41) label in the given display mode.
inline QByteArray labelRecord(uint16_t type, int16_t x, int16_t y, uint8_t mode = 0) {
    BinWriter w(103);
    w.bytes(0, QByteArray(103, '\0'));
    w.i16(43, x)
        .i16(45, y)
        .u16(47, 150)
        .u16(49, 30)
        .u16(55, 12)
        .u8(57, 4)
        .u32(59, 0xFF000000)
        .u32(63, 0xFF000000);
    w.u8(70, mode).i16(95, x).i16(97, y).u16(99, 150).u16(101, 30);
    screenfile::PartRecordWriter r(type, 103, type == 40 ? "valuedisplay" : "rangedisplay");
    r.payload().bytes(0, w.data());
    r.trail(screenfile::pictureBlock({}));
    return r.bytes();
}

// The keys '1', '5', '.', Enter (function 1) and Cancel (function 4) at (0, 40 x i), a value
// label at (50, 0) and a range label at (50, 40).
inline screenfile::ScreenFileWriter numberPad() {
    return screenfile::ScreenFileWriter()
        .size(220, 220)
        .add(keyRecord(0, 0, 0, '1'))
        .add(keyRecord(0, 40, 0, '5'))
        .add(keyRecord(0, 80, 0, '.'))
        .add(keyRecord(0, 120, 4, 0, 1))
        .add(keyRecord(0, 160, 4, 0, 4))
        .add(labelRecord(40, 50, 0))
        .add(labelRecord(41, 50, 40));
}

} // namespace inputrec
