#pragma once
// The raw 32-bit value an item or slider value becomes on its device: BCD or float bits by
// the device's data format, then printed with no decimals and read back as an unsigned 32-bit
// number, a negative value wrapping to its two's complement.
#include <cstdint>

namespace valuewrite {

// The raw value for a device of the given data format (2 BCD, 3 float, else plain).
uint32_t rawFor(uint8_t dataFormat, double value);

} // namespace valuewrite
