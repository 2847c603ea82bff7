#pragma once
// The alarm files harness's input: which file (a group's alarm history file, or the advance
// alarm region of the battery-backed memory file), a few choices of the project around it,
// then the file's bytes (the region's from its first byte on).
#include "fuzzinput.h"

#include <cstdint>

namespace fuzzalarm {

enum Target : std::uint8_t { HistoryFile = 0, RetainedRegion = 1, kTargetCount };

#pragma pack(push, 1)
struct Header {
    std::uint8_t target = HistoryFile;
    // History file: bit 0 accumulate mode, bit 1 newest first. Retained region: bits 0-1 the
    // first group's save options (dump file, CSV file).
    std::uint8_t options = 0;
    std::uint8_t size = 5;   // the advance alarm history group's size
    std::uint8_t passes = 2; // monitor passes or scans, with the alarm bits changing between them
};
#pragma pack(pop)
static_assert(sizeof(Header) == 4);

} // namespace fuzzalarm
