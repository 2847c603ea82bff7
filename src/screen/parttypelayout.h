#pragma once
// The walk table of the screen-file records: per part type the fixed payload size and the
// trailing data that follows it, in file order. Records carry no length of their own, so
// this table is the only way to step from one record to the next.
#include <array>
#include <cstdint>

enum class TrailingKind : uint8_t {
    Array,          // count (u8 or u16 at offset) x size-byte entries
    ArrayLessOne,   // (u8 at offset) - 1 entries of size bytes; a count of 0 means none
    Picture,        // u32 length L, then L bytes
    SkipByField,    // (u16 at offset) bytes, read over unread
    TableGrid,      // C u16 widths, R u16 heights, 5C + 5R cell bytes (C, R from the u32 at offset)
    LineChartLines, // (u8 at offset) lines: 9-byte record, then (u16 at its +1) DeviceTags
    StatePictures,  // (u16 at offset) picture blocks, one per state
    FixedSkip,      // size bytes, read over unread
};

struct TrailingStep {
    TrailingKind kind = TrailingKind::FixedSkip;
    uint16_t offset = 0; // payload offset of the count or length field
    uint8_t width = 0;   // width of that field in bytes
    uint16_t size = 0;   // entry size (arrays) or run length (fixed skip)
};

struct PartTypeLayout {
    uint16_t payloadSize = 0; // 0: the type has no record layout
    uint8_t stepCount = 0;
    std::array<TrailingStep, 4> steps{};
};

inline constexpr int kHighestPartType = 67;
inline constexpr uint16_t kPartDataTableType = 53;
inline constexpr uint16_t kPartDataAddressType = 60;

// The layout of a type, or null for a type no reader knows (0, 3, 42-48, 51, 61, 63, 64, 66, above 67).
const PartTypeLayout *partTypeLayout(uint16_t type);
