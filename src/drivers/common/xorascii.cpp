/*
 * Builds and checks the two-digit XOR check of ASCII frames, writes fixed-width decimal fields,
 * and tests whether a value fits a field. putCheck covers everything appended so far, so it must
 * come after the last character the check protects.
 */
#include "drivers/common/xorascii.h"

namespace drv::xorascii {

std::uint8_t xorCheck(const char *begin, const char *end) {
    unsigned check = 0;
    for (const char *p = begin; p < end; ++p)
        check ^= static_cast<unsigned char>(*p);
    return static_cast<std::uint8_t>(check);
}

void putCheck(FrameBuilder &frame) {
    frame.putHex(xorCheck(frame.data(), frame.data() + frame.size()), 2);
}

bool checkMatches(const char *begin, const char *end, const char *check) {
    const int high = hexValue(check[0]);
    const int low = hexValue(check[1]);
    // A negative hexValue for either digit fails the match before the sum is compared.
    return high >= 0 && low >= 0 && (high << 4 | low) == xorCheck(begin, end);
}

void putDecimal(FrameBuilder &frame, std::uint32_t value, int digits) {
    char text[10];
    // Digits are filled from the right, so 42 with 4 digits gives "0042".
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    for (int i = 0; i < digits; ++i)
        frame.put(text[i]);
}

bool fitsDecimal(std::int64_t value, int digits) {
    std::int64_t limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    return value >= 0 && value < limit;
}

bool fitsHex(std::int64_t value, int digits) {
    // Two digits give a limit of 1 << 8, which admits 0 to 255.
    return value >= 0 && value < (std::int64_t{1} << (4 * digits));
}

std::size_t receiveAnswer(DriverPort *port, char *buffer, std::size_t capacity, std::size_t refusalLength,
                          std::size_t want) {
    if (want > capacity) return 0;
    // When a refusal is no shorter than the whole answer, a single read is enough.
    if (refusalLength >= want) return receive(port, buffer, capacity, want);
    std::size_t got = receive(port, buffer, capacity, refusalLength);
    // A short read, or a CR at the end, ends the exchange here, so the rest is never waited for.
    if (got < refusalLength || buffer[got - 1] == '\r') return got;
    return got + receive(port, buffer + got, capacity - got, want - got);
}

} // namespace drv::xorascii
