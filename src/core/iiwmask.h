#pragma once
// The internal bit word "IIW": one 16-bit mask shared by the button actions and the macro
// built-ins, changed bit by bit and written whole.
#include <atomic>
#include <cstdint>

// Only bits 0-15 are ever set; every change is one atomic read-modify-write.
extern std::atomic<uint32_t> iiwMask;

namespace iiw {
// Each returns the mask after the change.
uint32_t setBit(uint8_t bit);
uint32_t clearBit(uint8_t bit);
uint32_t toggleBit(uint8_t bit);
inline uint32_t value() {
    return iiwMask.load(std::memory_order_relaxed);
}
// Project reset.
void reset();
} // namespace iiw
