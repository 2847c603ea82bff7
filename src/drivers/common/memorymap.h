#pragma once
// Where one device number lives in a PLC's memory map, for the drivers that address one shared
// map: the bytes (or force and set-bit addresses) that hold it.
#include <cstdint>

namespace drv {

// Addresses first .. end - 1 of one address space; empty where the map has no place for the number.
struct MemorySpan {
    std::int64_t first = -1;
    std::int64_t end = -1;
    bool empty() const { return first < 0; }
};

} // namespace drv
