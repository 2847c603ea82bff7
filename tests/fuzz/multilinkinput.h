#pragma once
// The multi-station link harness's input: which side reads (the server a station's lines and
// records, or a client station the server's image answers), how the bytes arrive, the sizes of
// the two images, then the bytes.
#include "fuzzinput.h"

#include <cstdint>

namespace fuzzlink {

enum Target : std::uint8_t { Server = 0, Client = 1, kTargetCount };

#pragma pack(push, 1)
struct Header {
    std::uint8_t target = Server;
    std::uint8_t chunk = 0;       // bytes per arrival; 0: all at once
    std::uint8_t room = 93;       // the server's read buffer: the smallest, plus 8 bytes each (93: 1 KiB)
    std::uint16_t com1Size = 128; // the served or mirrored images (taken modulo kMostImage + 1)
    std::uint16_t com2Size = 32;
};
#pragma pack(pop)
static_assert(sizeof(Header) == 7);

// Keeps a run small: the lines, not the image sizes, are what is under test.
inline constexpr std::uint16_t kMostImage = 1024;

} // namespace fuzzlink
