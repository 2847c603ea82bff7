#pragma once
// Binary frames between DLE STX and DLE ETX with a two-character sum: assembling them with DLE
// doubling, reading one off the line and unwrapping it again.
#include "drivers/common/driverport.h"

#include <cstddef>
#include <cstdint>

namespace drv::dle {

inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;

// Builds DLE STX ... DLE ETX sum in a fixed buffer. Every byte put after DLE STX counts once
// towards the sum; doubled bytes go on the wire twice when they are a DLE. Once something does
// not fit, the frame is marked broken and stays so: the caller sends nothing.
class FrameBuilder {
public:
    FrameBuilder(char *buffer, std::size_t capacity);

    // A byte sent as it is (headers, codes).
    FrameBuilder &plain(std::uint8_t byte);
    FrameBuilder &plain(const std::uint8_t *bytes, std::size_t count);
    // A byte whose DLE is sent twice (lengths, numbers, counts, data).
    FrameBuilder &doubled(std::uint8_t byte);
    // Little-endian numbers of `bytes` bytes, plain or doubled.
    FrameBuilder &plainLe(std::uint32_t value, int bytes);
    FrameBuilder &doubledLe(std::uint32_t value, int bytes);
    // DLE ETX and the sum as two upper-case hex digits.
    FrameBuilder &finish();

    // Bytes put since DLE STX, as they count before doubling.
    std::size_t logicalSize() const { return m_logical; }
    const char *data() const { return m_buffer; }
    std::size_t size() const { return m_size; }
    bool ok() const { return m_ok; }

private:
    void raw(std::uint8_t byte);

    char *m_buffer;
    std::size_t m_capacity;
    std::size_t m_size = 0;
    std::size_t m_logical = 0;
    unsigned m_sum = 0;
    bool m_ok = true;
};

// Reads one frame into buffer, to its DLE ETX and two sum digits and never past them, whichever
// of its bytes are doubled. The answers a request can get are `firstChunk` bytes long (the
// shortest, a refusal without data) or `expectedLogical` (a good answer; 0 when it has no set
// length), both counted from DLE STX to the last sum digit before doubling; each read asks for
// the least the frame can still need, so a refusal is taken whole at once and a good answer in a
// read or two. Stops early when the line stays quiet (a read returns short) or the buffer is
// full. The number of bytes received.
std::size_t receiveFrame(DriverPort *port, char *buffer, std::size_t capacity, std::size_t firstChunk,
                         std::size_t expectedLogical);

// A received frame with its doubled DLEs taken out: bytes[0..1] are DLE STX and bytes[2..size)
// run up to the last byte before DLE ETX, so offsets match those of the frame on the wire when
// nothing before them was doubled.
struct Unwrapped {
    std::uint8_t bytes[512];
    std::size_t size = 0;
};

// Unwraps wire[0..length): DLE STX at the start, a doubled DLE taken once, the frame ending
// with DLE ETX and exactly two sum digits. False when any of that is missing or, with
// checkSum, when the sum of the bytes between DLE STX and DLE ETX does not match.
bool unwrap(const char *wire, std::size_t length, Unwrapped &out, bool checkSum = true);

} // namespace drv::dle
