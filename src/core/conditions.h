#pragma once
// The limit and condition blocks that parts embed: a device compared with two limits, and
// the interlock condition with its edge and hold state that persists between tests.
#include "core/devicetypes.h"

#include <cstdint>

#pragma pack(push, 1)
struct LimitBlock {
    uint8_t head[3];
    DeviceTag tag;
    uint8_t limitSources; // bits 0-1 = 1: lower is a device; bits 2-3 = 1: upper is a device
    uint8_t unused;
    DeviceTag lowerTag;
    DeviceTag upperTag;
    uint8_t firstCode;  // lower against value: 0 equal, 1 less, 2 less or equal, 3 not equal
    uint8_t secondCode; // value against upper: 0 none, 1 less, 2 less or equal, 3 not equal
    double lowerConstant;
    double upperConstant;

    bool lowerIsDevice() const { return (limitSources & 0x03) == 1; }
    bool upperIsDevice() const { return ((limitSources >> 2) & 0x03) == 1; }
};

struct ConditionBlock {
    uint8_t latch;
    uint8_t phase;
    uint32_t stamp; // seconds, low 32 bits of the calendar time
    uint16_t delay; // seconds
    uint16_t modeWord;
    LimitBlock limit;
    DeviceTag patternTags[8];
    uint8_t patternBits; // mode 4: bit i for device i; modes 5 and 6: edge memory

    uint8_t patternCount() const { return modeWord & 0xFF; }
    uint8_t mode() const { return (modeWord >> 8) & 0x0F; }
    bool patternAnyMatch() const { return (modeWord >> 12) & 1; }
};
#pragma pack(pop)
static_assert(sizeof(LimitBlock) == 86);
static_assert(sizeof(ConditionBlock) == 265);
