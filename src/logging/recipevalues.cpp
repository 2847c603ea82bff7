/*
 * Converts recipe item values to and from PLC devices. itemSteps and stepTag place each item of a
 * record relative to its base tag, and stepTag needs the Steps that itemSteps gave for the same
 * base kind and item width. readItem and encode move one value in each direction, writeBlocks
 * packs encoded values into hexadecimal block writes, and startedCommand gates control-block
 * commands.
 */
#include "logging/recipevalues.h"

#include "core/plcaccess.h"
#include "core/valuehelpers.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace recipevalues {

// Steps per item as {address, bytes}: bit devices grouped 16 or 32 to an item advance 16 or 32
// addresses and 2 or 4 bytes, while word devices advance one or two addresses. Any other pair
// gives {0,0}.
Steps itemSteps(uint8_t kind, int itemWidth) {
    if (kind == kKindBit) {
        if (itemWidth == 0) return {1, 1};
        if (itemWidth == 1) return {16, 2};
        if (itemWidth == 2) return {32, 4};
    } else if (kind == kKindWord) {
        if (itemWidth == 1) return {1, 2};
        if (itemWidth == 2) return {2, 4};
    }
    return {0, 0};
}

DeviceTag stepTag(const DeviceTag &base, int itemWidth, Steps steps, int item) {
    DeviceTag tag = base;
    // Single bits step one address per item and carry into the byte offset every eighth bit: with
    // bitInByte 6, item 3 lands one byte on, since (6+3)/8 is 1.
    if (base.kind == kKindBit && itemWidth == 0) {
        tag.address = int32_t(uint32_t(base.address) + uint32_t(item));
        tag.offset = base.offset + int32_t((base.bitInByte() + uint32_t(item)) / 8);
        return tag;
    }
    // Unsigned arithmetic wraps rather than overflowing the signed fields.
    tag.address = int32_t(uint32_t(base.address) + uint32_t(steps.address) * uint32_t(item));
    tag.offset = int32_t(uint32_t(base.offset) + uint32_t(steps.bytes) * uint32_t(item));
    return tag;
}

double readItem(DeviceTag &tag, int itemWidth, uint8_t format) {
    plcAccess.readDevice(tag);
    // A single-bit item is just its bit of the read value. Wider items convert with itemWidth - 1
    // as the size argument.
    if (itemWidth == 0) return (tag.value >> tag.bitInByte()) & 1;
    return ValueHelpers::toDouble(format, uint8_t(itemWidth - 1), tag.value);
}

int32_t encode(double value, uint8_t format, uint8_t tagWidth) {
    const bool word = tagWidth == kWidthWord;
    switch (format) {
    case kFormatBcd: {
        // The digits of the integer part, held to the four or eight the device has.
        const int64_t whole = std::isnan(value) ? 0 : int64_t(std::clamp(std::trunc(value), 0.0, 99999999.0));
        // Example: 12345.7 becomes 9999 on a word device and 12345 on a wider one; negatives and
        // NaN give 0.
        return ValueHelpers::binaryToBcd(int32_t(std::min<int64_t>(whole, word ? 9999 : 99999999)));
    }
    case kFormatFloat: {
        // The float's raw bits are returned, so any precision beyond single precision is lost.
        const float f = float(value);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return int32_t(bits);
    }
    default: {
        // The "%.0f" integer, held to the device's range: a word to its signed or unsigned 16
        // bits, anything wider to 32 bits, where the unsigned range is kept so an unsigned
        // value goes back unchanged.
        const int64_t whole = ValueHelpers::printedInt64(value);
        if (word)
            return int32_t(format == kFormatSigned ? std::clamp<int64_t>(whole, -32768, 32767)
                                                   : std::clamp<int64_t>(whole, 0, 65535));
        // Example: 4294967295 keeps all 32 bits and returns as -1, while -5 on an unsigned word
        // device becomes 0.
        return int32_t(uint32_t(std::clamp<int64_t>(whole, INT32_MIN, UINT32_MAX)));
    }
    }
}

QByteArray deviceLabel(const DeviceTag &tag) {
    // At most four name bytes are read, so a name with no terminator still stops. The address
    // prints in unsigned decimal.
    return QByteArray(tag.name, int(qstrnlen(tag.name, 4))) + QByteArray::number(uint32_t(tag.address));
}

void writeBlocks(const DeviceTag &base, uint8_t tagWidth, Steps steps, const std::vector<int32_t> &values) {
    const bool words = tagWidth == kWidthWord;
    // Word tags send 8 values per request and others 4. Each request starts at the base stepped by
    // the index of its first value.
    const std::size_t perBlock = words ? 8 : 4;
    for (std::size_t first = 0; first < values.size(); first += perBlock) {
        const std::size_t n = std::min(perBlock, values.size() - first);
        QByteArray hex;
        for (std::size_t k = 0; k < n; ++k) {
            const int32_t v = values[first + k];
            if (words) {
                hex += QByteArray::number(uint32_t(v) & 0xFFFF, 16).toUpper().rightJustified(4, '0');
            } else {
                const QByteArray digits =
                    QByteArray::number(uint32_t(v), 16).toUpper().rightJustified(8, '0');
                // Two-word values put the low 16 bits first: 0x12345678 is sent as "56781234".
                hex += digits.mid(4) + digits.left(4);
            }
        }
        WriteRequest request{};
        request.writeMode = 3;
        request.tag = base;
        request.tag.kind = kKindWord;
        request.tag.flags = 0x5C20;
        request.tag.address = int32_t(uint32_t(base.address) + uint32_t(steps.address) * uint32_t(first));
        request.tag.offset = int32_t(uint32_t(base.offset) + uint32_t(steps.bytes) * uint32_t(first));
        // The length is 2 per word value and 4 per wider value, so 5 word values give 10.
        plcAccess.writeBlockRecord(request, hex, uint16_t((words ? 2 : 4) * n));
    }
}

// While busy this returns 0 and clears busy once the command device reads 0, so each command runs
// once per press. Example: after a run, values 1, 1, 0, 1 on later calls return 0, 0, 0 (clearing
// busy), then 1.
int32_t startedCommand(DeviceTag &command, bool &busy) {
    if (busy) {
        if (command.value == 0) busy = false;
        return 0;
    }
    const int32_t value = command.value;
    return value == 1 || value == 2 ? value : 0;
}

} // namespace recipevalues
