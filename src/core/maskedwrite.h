#pragma once
// A write through a mask: the value written is the one that reads back through the same mask
// as v, the target's other bits kept. Operation 1 AND, 2 OR, 3 XOR; anything else writes v.
#include <cstdint>

inline uint32_t writeThroughMask(uint32_t v, uint32_t target, uint32_t mask, uint8_t operation) {
    switch (operation) {
    case 1:
        return (v & mask) | (target & ~mask);
    case 2:
        return (v & ~mask) | (target & mask);
    case 3:
        return v ^ mask;
    default:
        return v;
    }
}
