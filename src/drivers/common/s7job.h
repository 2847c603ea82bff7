#pragma once
// The S7 job both S7 families carry inside their own link framing: a job header, one variable
// item (syntax id, transport size, element count, data block, area, bit address) and, for a
// write, the data part. The link layers add their framing around these bytes.
#include <cstddef>
#include <cstdint>

namespace drv::s7 {

inline constexpr std::uint8_t kProtocolId = 0x32;
inline constexpr std::uint8_t kJob = 0x01;
inline constexpr std::uint8_t kFunctionRead = 0x04;
inline constexpr std::uint8_t kFunctionWrite = 0x05;
inline constexpr std::uint8_t kSyntaxId = 0x10;
// The length of a job with one item and no data part.
inline constexpr std::size_t kJobSize = 24;
// The largest byte address of an area, and the largest timer or counter number, these
// families have: the device ranges the runtime checks its poll lists against end here too.
inline constexpr std::int64_t kMaxByteAddress = 0xFFFF;
inline constexpr std::int64_t kMaxNumber = 0xFFFF;

// The one variable of a job.
struct Item {
    std::uint8_t transportSize = 0;
    std::uint16_t elementCount = 0;
    std::uint16_t dbNumber = 0;
    std::uint8_t area = 0;
    std::uint32_t bitAddress = 0; // only the low 24 bits are sent
};

struct Job {
    std::uint8_t function = kFunctionRead;
    std::uint16_t reference = 0;
    Item item;
    const std::uint8_t *data = nullptr; // the data part of a write
    std::size_t dataSize = 0;
};

// Writes the job's bytes (header, item, data part) to out; the number written, or 0 when they
// do not fit in capacity or the data part is longer than its one-byte length field.
std::size_t encode(const Job &job, std::uint8_t *out, std::size_t capacity);

// The bit address of a bit device's point written as byte x 10 + bit, or -1 when the last
// digit names no bit (8 or 9) or the byte is beyond the area.
std::int64_t pointBitAddress(std::int64_t address);
// The bit address a read or write of `bytes` bytes from a byte address starts at: byte x 8, or
// -1 when any of those bytes lies beyond the area.
std::int64_t byteBitAddress(std::int64_t byteAddress, std::int64_t bytes = 1);
// Whether `count` timers or counters from `number` on all exist.
bool numbersExist(std::int64_t number, std::int64_t count);

} // namespace drv::s7
