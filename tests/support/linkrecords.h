#pragma once
// Test-side writers of the multi-station link's write record and the device tag inside it, at
// the documented offsets, independently of the production structs.
#include "support/binwriter.h"

#include <QByteArray>
#include <cstdint>

namespace linkrec {

// The write record's size: mode at 0, tag at 3, hex text at 86, word count at 150.
inline constexpr qsizetype kRecordSize = 156;

// A device as the write record's DeviceTag: word storage, one word, write mode 1.
inline QByteArray wordTag(uint8_t connection, const QByteArray &name, uint8_t station, int32_t offset,
                          int32_t value = 0) {
    BinWriter t(21);
    t.u8(0, connection).text(1, name, 4).i32(5, offset / 2).u8(9, station).u8(10, 2).i32(11, value);
    t.i32(15, offset).u16(19, uint16_t(2u << 4 | 1u << 10 | 1u << 12));
    return t.data();
}

inline QByteArray writeRecord(uint8_t mode, const QByteArray &tag, const QByteArray &text,
                              uint16_t words = 0) {
    BinWriter r{kRecordSize};
    r.u8(0, mode).bytes(3, tag).text(86, text, 64).u16(150, words);
    return r.data();
}

} // namespace linkrec
