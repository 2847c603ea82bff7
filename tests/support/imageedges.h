#pragma once
// The image units that hold a bit area's two ends: the image lays every bit device out in
// 16-point words (8-point bytes where the device is grouped by 8, 20 numbers a word where a bit
// is numbered byte x 10 + bit) counted from 0, whatever number the area starts at.
#include "drivers/common/deviceranges.h"

#include <array>
#include <cstdint>

namespace imageedges {

// Whether the row is a bit device's area: its bit reads count points. The DVP's word devices
// also count 16 coils a unit of a bit read, so its map says which names are bit devices.
inline bool countsPoints(const drv::ranges::DeviceRange &area) {
    return area.name != nullptr && area.bitPoints > 1;
}

// The first number of the image unit that holds the area's first number, and of the one that
// holds its last.
inline std::array<std::int64_t, 2> edgeUnits(const drv::ranges::DeviceRange &area) {
    const std::int64_t unit = area.bitPoints;
    const std::int64_t last = area.end - 1;
    return {area.first - area.first % unit, last - last % unit};
}

} // namespace imageedges
