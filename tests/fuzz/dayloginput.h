#pragma once
// The day-file harness's input: the history trend chart's own choices (options, points, pens and
// their channels, the commands run after the load), then the day's log file.
#include "fuzzinput.h"

#include <cstdint>

namespace fuzzdaylog {

inline constexpr int kPens = 4;
inline constexpr int kCommands = 8;
// The history trend commands, from the hold (11800) to the file load (11810).
inline constexpr int kCommandKinds = 11;

#pragma pack(push, 1)
struct Header {
    // The chart's option bits 0-7 (data format, value size, drawing) and 16-18 (time outputs).
    std::uint8_t options = 0x10;
    std::uint8_t outputs = 0x7;
    std::uint8_t points = 10;
    std::uint8_t pens = 1;
    std::int8_t channels[kPens] = {0, 1, 2, 3};
    std::uint8_t statistics = 0xF0; // pen flag bits 4-7: the statistics written
    // History trend commands after the load, each the hold's number plus its value modulo the
    // command kinds: cursor, step, page and zoom, a release, another load.
    std::uint8_t commands[kCommands] = {2, 2, 4, 6, 8, 3, 9, 7};
};
#pragma pack(pop)
static_assert(sizeof(Header) == 17);

} // namespace fuzzdaylog
