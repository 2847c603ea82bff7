#include "logging/recipevalues.h"

#include "core/plcaccess.h"
#include "core/valuehelpers.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace recipevalues {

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
    if (base.kind == kKindBit && itemWidth == 0) {
        tag.address = int32_t(uint32_t(base.address) + uint32_t(item));
        tag.offset = base.offset + int32_t((base.bitInByte() + uint32_t(item)) / 8);
        return tag;
    }
    tag.address = int32_t(uint32_t(base.address) + uint32_t(steps.address) * uint32_t(item));
    tag.offset = int32_t(uint32_t(base.offset) + uint32_t(steps.bytes) * uint32_t(item));
    return tag;
}

double readItem(DeviceTag &tag, int itemWidth, uint8_t format) {
    plcAccess.readDevice(tag);
    if (itemWidth == 0) return (tag.value >> tag.bitInByte()) & 1;
    return ValueHelpers::toDouble(format, uint8_t(itemWidth - 1), tag.value);
}

namespace {
int64_t clamped(double v, double low, double high) {
    if (std::isnan(v)) return 0;
    return int64_t(std::clamp(v, low, high));
}
} // namespace

int32_t encode(double value, uint8_t format) {
    switch (format) {
    case kFormatBcd:
        return ValueHelpers::binaryToBcd(int32_t(clamped(std::trunc(value), -2147483648.0, 2147483647.0)));
    case kFormatFloat: {
        const float f = float(value);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return int32_t(bits);
    }
    default:
        // "%.0f" rounds half to even, as nearbyint does in the default rounding mode; the
        // unsigned range is kept so an unsigned 32-bit value goes back unchanged.
        return int32_t(uint32_t(clamped(std::nearbyint(value), -2147483648.0, 4294967295.0)));
    }
}

QByteArray deviceLabel(const DeviceTag &tag) {
    return QByteArray(tag.name, int(qstrnlen(tag.name, 4))) + QByteArray::number(uint32_t(tag.address));
}

void writeBlocks(const DeviceTag &base, uint8_t tagWidth, Steps steps, const std::vector<int32_t> &values,
                 uint8_t format) {
    const bool words = tagWidth == kWidthWord;
    const std::size_t perBlock = words ? 8 : 4;
    for (std::size_t first = 0; first < values.size(); first += perBlock) {
        const std::size_t n = std::min(perBlock, values.size() - first);
        QByteArray hex;
        for (std::size_t k = 0; k < n; ++k) {
            int32_t v = values[first + k];
            if (words) {
                if (format == kFormatSigned || format == kFormatUnsigned)
                    v = std::clamp<int32_t>(v, -32768, 65535);
                hex += QByteArray::number(uint32_t(v) & 0xFFFF, 16).toUpper().rightJustified(4, '0');
            } else {
                const QByteArray digits =
                    QByteArray::number(uint32_t(v), 16).toUpper().rightJustified(8, '0');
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
        plcAccess.writeBlockRecord(request, hex, uint16_t((words ? 2 : 4) * n));
    }
}

int32_t startedCommand(DeviceTag &command, bool &busy) {
    if (busy) {
        if (command.value == 0) busy = false;
        return 0;
    }
    const int32_t value = command.value;
    return value == 1 || value == 2 ? value : 0;
}

} // namespace recipevalues
