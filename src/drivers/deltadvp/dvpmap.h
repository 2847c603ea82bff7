#pragma once
// The DVP address map: the Modbus address of each device number. Coils and registers share
// the one address space.
#include "drivers/common/deviceranges.h"
#include "drivers/common/memorymap.h"

#include <cstdint>

namespace dvp {

struct Device {
    const char *name;
    bool bitWritable;
    bool half; // X, Y (8-point bytes) and CN2 (32-bit registers)
};

// The device of that name, or null.
const Device *deviceFor(const char (&name)[4]);

// The device areas of the map: where each device's numbers stop before another device's addresses.
drv::ranges::Family family();

// The map's own formula: the Modbus address of device number a, or -1 where the map gives none.
std::int64_t modbusAddressOf(const char (&device)[4], std::int64_t a);
// The one address that holds a; empty where the map gives none.
drv::MemorySpan addressesOf(const char (&device)[4], std::int64_t a);

// The Modbus address of a, when the run of span numbers from it lies wholly in a's area of the
// map; else -1.
std::int32_t runAddress(const char (&device)[4], std::int64_t a, std::int64_t span);

} // namespace dvp
