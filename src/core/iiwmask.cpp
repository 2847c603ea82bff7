/*
 * Changes the shared IIW mask with single atomic fetch operations and returns the value each one
 * produced.
 */
#include "core/iiwmask.h"

std::atomic<uint32_t> iiwMask{0};

namespace iiw {

namespace {
// Bit numbers wrap modulo 16, so bit 17 touches bit 1 and the mask never leaves bits 0–15.
uint32_t bitOf(uint8_t bit) {
    return 1u << (bit & 15u);
}
} // namespace

uint32_t setBit(uint8_t bit) {
    return iiwMask.fetch_or(bitOf(bit), std::memory_order_relaxed) | bitOf(bit);
}

uint32_t clearBit(uint8_t bit) {
    return iiwMask.fetch_and(~bitOf(bit), std::memory_order_relaxed) & ~bitOf(bit);
}

uint32_t toggleBit(uint8_t bit) {
    return iiwMask.fetch_xor(bitOf(bit), std::memory_order_relaxed) ^ bitOf(bit);
}

void reset() {
    iiwMask.store(0, std::memory_order_relaxed);
}

} // namespace iiw
