#pragma once
// The 27-byte number-format block an input hands its keypad layer: levels, digits, format and
// font, which the layer's character rules and the keypad's value labels read.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct InputInfo {
    uint8_t reserved[16];
    uint8_t displayLevel;
    uint8_t operateLevel;
    uint8_t zeroPad;
    uint8_t maxChars; // most characters that may be typed
    uint8_t decimals;
    uint8_t spacing;
    uint8_t picture;
    uint8_t displayFormat; // 0 hex, 1 signed decimal, 2 octal, 3 binary, 4 with point, 5 text
    uint16_t fontSize;
    uint8_t alignment;
};
#pragma pack(pop)
static_assert(sizeof(InputInfo) == 27);
static_assert(offsetof(InputInfo, maxChars) == 19);
static_assert(offsetof(InputInfo, displayFormat) == 23);
