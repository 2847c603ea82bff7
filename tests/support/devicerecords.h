#pragma once
// Test-side writer of the device records (device tag, limit block, condition block), laid
// out field by field at the documented offsets, independently of the production structs.
#include "support/binwriter.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>

namespace devrec {

// Flag word: bit number 0-3, width 4-5, format 6-7, grouping 8-9, write mode 10-11, words 12-13.
uint16_t flags(int width, int format = 0, int writeMode = 2, int wordsPerValue = 0, int bitNumber = 0);

struct Tag {
    uint8_t connection = 0;
    QByteArray name;
    int32_t address = 0;
    uint8_t station = 0;
    uint8_t kind = 2;
    int32_t value = 0;
    int32_t offset = 0;
    uint16_t flags = 0;
};
QByteArray tagBytes(const Tag &t); // 21 bytes

// An internal device by name and address with the byte offset of the internal memory map.
Tag internal(const QByteArray &name, int32_t address, uint16_t flagWord);

struct Limit {
    Tag tag;
    uint8_t sources = 0;
    Tag lower;
    Tag upper;
    uint8_t firstCode = 0;
    uint8_t secondCode = 0;
    double lowerConstant = 0;
    double upperConstant = 0;
};
QByteArray limitBytes(const Limit &l); // 86 bytes

struct Condition {
    uint8_t latch = 0;
    uint8_t phase = 0;
    uint32_t stamp = 0;
    uint16_t delay = 0;
    uint8_t mode = 0;
    uint8_t patternCount = 0;
    bool anyMatch = false;
    Limit limit;
    Tag patternTags[8];
    uint8_t patternBits = 0;
};
QByteArray conditionBytes(const Condition &c); // 265 bytes

// Copies writer bytes into a production record of exactly that size.
template <typename T> T as(const QByteArray &bytes) {
    T value;
    Q_ASSERT(bytes.size() == qsizetype(sizeof(T)));
    std::memcpy(&value, bytes.constData(), sizeof(T));
    return value;
}

} // namespace devrec
