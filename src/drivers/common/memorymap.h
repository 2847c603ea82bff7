#pragma once
// Where one device number lives in a PLC's memory map, for the drivers that address one shared
// map: the bytes (or force and set-bit addresses) that hold it.
#include "drivers/common/drivertexts.h"

#include <cstddef>
#include <cstdint>

namespace drv {

// The end of an area whose protocol gives it none: it ends where another device's begins.
inline constexpr std::int64_t kOpenEnd = INT64_MAX;

// Addresses first .. end - 1 of one address space; empty where the map has no place for the number.
struct MemorySpan {
    std::int64_t first = -1;
    std::int64_t end = -1;
    bool empty() const { return first < 0; }
};

// The area of a formula table (entries with a device name and numbers first .. end - 1) that
// holds number n of the named device; null when none does.
template <typename Area, std::size_t N>
const Area *areaHolding(const Area (&areas)[N], const char (&device)[4], std::int64_t n) {
    for (const Area &area : areas)
        if (deviceIs(device, area.name) && n >= area.first && n < area.end) return &area;
    return nullptr;
}

} // namespace drv
