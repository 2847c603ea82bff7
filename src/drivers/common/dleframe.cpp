#include "drivers/common/dleframe.h"

#include "drivers/common/framing.h"

#include <algorithm>
#include <cstring>

namespace drv::dle {

FrameBuilder::FrameBuilder(char *buffer, std::size_t capacity) : m_buffer(buffer), m_capacity(capacity) {
    std::memset(m_buffer, 0, m_capacity);
    raw(kDle);
    raw(kStx);
}

void FrameBuilder::raw(std::uint8_t byte) {
    if (!m_ok || m_size >= m_capacity) {
        m_ok = false;
        return;
    }
    m_buffer[m_size++] = static_cast<char>(byte);
}

FrameBuilder &FrameBuilder::plain(std::uint8_t byte) {
    raw(byte);
    m_sum += byte;
    ++m_logical;
    return *this;
}

FrameBuilder &FrameBuilder::plain(const std::uint8_t *bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        plain(bytes[i]);
    return *this;
}

FrameBuilder &FrameBuilder::doubled(std::uint8_t byte) {
    plain(byte);
    if (byte == kDle) raw(kDle);
    return *this;
}

FrameBuilder &FrameBuilder::plainLe(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        plain(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
}

FrameBuilder &FrameBuilder::doubledLe(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        doubled(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
}

FrameBuilder &FrameBuilder::finish() {
    raw(kDle);
    raw(kEtx);
    raw(static_cast<std::uint8_t>(hexDigit((m_sum & 0xFF) >> 4)));
    raw(static_cast<std::uint8_t>(hexDigit(m_sum & 0xF)));
    return *this;
}

namespace {

// Where a frame stands after its first `length` bytes.
struct Scan {
    std::size_t logical = 2;    // bytes before doubling, DLE STX included
    std::size_t etx = SIZE_MAX; // index of the DLE of DLE ETX
    bool endsInDle = false;     // the last byte is a DLE whose partner has not come
};

Scan scan(const char *wire, std::size_t length) {
    Scan s;
    std::size_t i = 2;
    while (i < length) {
        if (static_cast<std::uint8_t>(wire[i]) != kDle) {
            ++s.logical;
            ++i;
            continue;
        }
        if (i + 1 == length) {
            s.endsInDle = true;
            break;
        }
        const auto next = static_cast<std::uint8_t>(wire[i + 1]);
        if (next == kEtx) {
            s.etx = i;
            break;
        }
        ++s.logical;
        i += next == kDle ? 2 : 1;
    }
    return s;
}

} // namespace

std::size_t receiveFrame(DriverPort *port, char *buffer, std::size_t capacity, std::size_t firstChunk,
                         std::size_t expectedLogical) {
    // No answer is shorter than the first chunk, so its wire bytes are all the frame's.
    std::size_t want = std::min(std::max<std::size_t>(firstChunk, 1), capacity);
    std::size_t got = receive(port, buffer, capacity, want);
    if (got < want) return got;
    for (;;) {
        const Scan s = scan(buffer, got);
        std::size_t need;
        if (s.etx != SIZE_MAX) {
            if (got >= s.etx + 4) return got;
            need = s.etx + 4 - got;
        } else {
            // DLE ETX has not come, so it starts at the next logical byte or later, and the frame
            // is at least that plus DLE ETX and two sum digits long. The shortest answer length
            // still possible is what it has to reach; a DLE waiting for its partner is already
            // here and may be the DLE of DLE ETX, so it counts as one of those bytes. Asking for
            // no more than that lower bound never reads past the frame, whichever of its bytes
            // turn out to be doubled.
            const std::size_t shortest = s.logical + 4;
            std::size_t least = SIZE_MAX;
            for (const std::size_t length : {firstChunk, expectedLogical})
                if (length >= shortest) least = std::min(least, length);
            if (least == SIZE_MAX) least = shortest;
            need = least - s.logical - (s.endsInDle ? 1 : 0);
        }
        if (got >= capacity) return got;
        want = std::min(need, capacity - got);
        const std::size_t more = receive(port, buffer + got, capacity - got, want);
        got += more;
        if (more < want) return got;
    }
}

bool unwrap(const char *wire, std::size_t length, Unwrapped &out, bool checkSum) {
    out.size = 0;
    if (length < 6 || static_cast<std::uint8_t>(wire[0]) != kDle ||
        static_cast<std::uint8_t>(wire[1]) != kStx)
        return false;
    out.bytes[0] = kDle;
    out.bytes[1] = kStx;
    std::size_t n = 2;
    unsigned sum = 0;
    std::size_t i = 2;
    for (;;) {
        if (i >= length) return false;
        auto byte = static_cast<std::uint8_t>(wire[i]);
        if (byte == kDle) {
            if (i + 1 >= length) return false;
            const auto next = static_cast<std::uint8_t>(wire[i + 1]);
            if (next == kEtx) break;
            // A lone DLE inside a frame is a framing error.
            if (next != kDle) return false;
            ++i;
        }
        if (n >= sizeof out.bytes) return false;
        out.bytes[n++] = byte;
        sum += byte;
        ++i;
    }
    // DLE ETX at i: exactly the two sum digits must follow.
    if (i + 4 != length) return false;
    if (checkSum) {
        const int high = hexValue(wire[i + 2]);
        const int low = hexValue(wire[i + 3]);
        if (high < 0 || low < 0 || static_cast<unsigned>(high * 16 + low) != (sum & 0xFF)) return false;
    }
    out.size = n;
    return true;
}

} // namespace drv::dle
