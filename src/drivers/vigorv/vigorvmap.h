#pragma once
// The V-series memory map: where each device number sits among the PLC's bytes and set-bit
// addresses.
#include "drivers/common/deviceranges.h"
#include "drivers/common/memorymap.h"

#include <cstdint>

namespace vigorv {

// How a device's numbers take the map's bytes.
enum class Layout {
    Points,     // 8 points a byte
    Words,      // two bytes a number
    DoubleWords // four bytes a number (the 32-bit counters)
};

struct Device {
    const char *name;
    Layout layout;
    bool half; // X and Y: counted in 8-point bytes
};

// The device of that name, or null.
const Device *deviceFor(const char (&name)[4]);

// The device areas of the map: where each device's numbers stop before another device's memory.
drv::ranges::Family family();

// The map's own formulas: the byte address of n for reads and writes, and its set-bit address;
// -1 where the map gives n none (an unknown name, a number before the device's first, a device
// without set-bit addresses, M8992-M8999, which are no device).
std::int64_t byteAddress(const char (&device)[4], std::int64_t n);
std::int64_t setBitAddress(const char (&device)[4], std::int64_t n);
// The bytes and the set-bit address that hold n; empty where the map gives none.
drv::MemorySpan bytesOf(const char (&device)[4], std::int64_t n);
drv::MemorySpan setBitOf(const char (&device)[4], std::int64_t n);

// The device numbers that `bytes` bytes from n's byte cover, from the first number in them;
// `first` is set to that number.
std::int64_t numbersCovered(const Device &device, std::int64_t n, std::int64_t bytes, std::int64_t &first);

} // namespace vigorv
