/*
 * Converts a double into the raw word for a device: BCD of the truncated whole part for format 2,
 * float bits for format 3, otherwise the printed 32-bit integer.
 */
#include "parts/operating/valuewrite.h"

#include "core/valuehelpers.h"

#include <cmath>
#include <cstring>

namespace valuewrite {

uint32_t rawFor(uint8_t dataFormat, double value) {
    if (dataFormat == 2) {
        // NaN, infinity or a magnitude of 9.2e18 or more becomes 0. Other values are truncated
        // toward zero and negatives wrap, so -1 becomes 0xFFFFFFFF before the BCD step.
        const uint32_t whole =
            std::isfinite(value) && std::fabs(value) < 9.2e18 ? uint32_t(uint64_t(int64_t(value))) : 0u;
        return uint32_t(ValueHelpers::binaryToBcd(int32_t(whole)));
    }
    if (dataFormat == 3) {
        const float f = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits; // a whole number below 2^32 prints and reads back as itself
    }
    return static_cast<uint32_t>(ValueHelpers::printedInt32(value));
}

} // namespace valuewrite
