/*
 * Lays out the bytes of an S7 job with one variable item, and checks addresses and numbers against
 * the area limits before any item is built. The range helpers report an out-of-range value as -1
 * or false, so a caller tests them first and fills an Item only from a result that passed.
 */
#include "drivers/common/s7job.h"

namespace drv::s7 {

std::size_t encode(const Job &job, std::uint8_t *out, std::size_t capacity) {
    // The data length travels in the header's one-byte field, so more than 0xFF bytes is refused;
    // a refusal writes nothing to out and returns 0.
    if (!out || job.dataSize > 0xFF || (job.dataSize > 0 && !job.data) || capacity < kJobSize + job.dataSize)
        return 0;
    const Item &item = job.item;
    // Multi-byte fields go high byte first: reference fills bytes 4-5, and the bit address keeps
    // only its low 24 bits.
    const std::uint8_t head[kJobSize] = {
        kProtocolId,
        kJob,
        0x00,
        0x00,
        static_cast<std::uint8_t>(job.reference >> 8),
        static_cast<std::uint8_t>(job.reference),
        0x00,
        0x0E, // parameter length: function, item count and one 12-byte item
        0x00,
        static_cast<std::uint8_t>(job.dataSize),
        job.function,
        0x01,
        0x12,
        0x0A,
        kSyntaxId,
        item.transportSize,
        static_cast<std::uint8_t>(item.elementCount >> 8),
        static_cast<std::uint8_t>(item.elementCount),
        static_cast<std::uint8_t>(item.dbNumber >> 8),
        static_cast<std::uint8_t>(item.dbNumber),
        item.area,
        static_cast<std::uint8_t>(item.bitAddress >> 16),
        static_cast<std::uint8_t>(item.bitAddress >> 8),
        static_cast<std::uint8_t>(item.bitAddress),
    };
    std::size_t size = 0;
    for (std::uint8_t byte : head)
        out[size++] = byte;
    for (std::size_t i = 0; i < job.dataSize; ++i)
        out[size++] = job.data[i];
    return size;
}

std::int64_t pointBitAddress(std::int64_t address) {
    if (address < 0 || address % 10 > 7 || address / 10 > kMaxByteAddress) return -1;
    // For example 123 is byte 12, bit 3, giving 12 x 8 + 3 = 99, while 128 names bit 8 and gives
    // -1.
    return address / 10 * 8 + address % 10;
}

std::int64_t byteBitAddress(std::int64_t byteAddress, std::int64_t bytes) {
    // The limit is reduced instead of adding to byteAddress, which avoids overflow: with 2 bytes,
    // 0xFFFE passes and 0xFFFF fails.
    if (byteAddress < 0 || bytes < 1 || byteAddress > kMaxByteAddress - (bytes - 1)) return -1;
    return byteAddress * 8;
}

bool numbersExist(std::int64_t number, std::int64_t count) {
    return number >= 0 && count >= 1 && number <= kMaxNumber - (count - 1);
}

} // namespace drv::s7
