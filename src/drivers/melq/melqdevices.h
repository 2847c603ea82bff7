#pragma once
// The one-byte device codes the QnA and Q series frames name their devices by.
#include <cstdint>

namespace melq {

struct Device {
    const char *name;
    std::uint8_t code;
    bool bit; // bit devices count their points one by one
};

// The device of an exact, case-sensitive name (up to four characters, NUL-terminated only when
// shorter); null for an empty or unknown name, which no frame may be sent for.
const Device *deviceFor(const char (&name)[4]);

inline constexpr std::uint8_t kCodeZR = 0xB0;

} // namespace melq
