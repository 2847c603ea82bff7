#pragma once
// The A-series CPU models and their two memory maps: where each device number is read from and
// written to, and the bytes that hold it.
#include "drivers/common/deviceranges.h"
#include "drivers/common/memorymap.h"

#include <cstdint>

namespace mela {

enum class Map { None, One, Two };

struct Model {
    std::uint8_t selector;
    Map map;
};

// Chosen by the whole settings text; any other text has no map (selector 0x00).
Model modelFor(const char *settings);

// The device areas of a map: where each device's numbers stop before another device's memory.
drv::ranges::Family familyOf(Map map);

// Whether the name is one of the bit devices (X to CC); false for word devices and unknown names.
bool isBitDevice(const char (&device)[4]);
bool isKnownDevice(const char (&device)[4]);

// The address a read of n starts at: the 16-point group that holds n for a bit device (in map 2
// the group of 8992 starts one byte before the special relays' first byte), the word for a word
// device; -1 where the map gives none.
std::int64_t readAddress(Map map, const char (&device)[4], std::int64_t n);
// The address a write of n starts at: the 8-point group that holds n, or the word; -1 where the
// map gives none (M, L and S from 8992 to 8999 are no device, though the special relays' first
// read group is counted from 8992; map 2 has no M, L or S from 8192 to 8991).
std::int64_t writeAddress(Map map, const char (&device)[4], std::int64_t n);
// The bytes that hold n: a bit device's 8-point group (two bytes of it in map 1), a word's two
// bytes; empty where the map gives none (no byte belongs to M, L or S 8992-8999).
drv::MemorySpan bytesOf(Map map, const char (&device)[4], std::int64_t n);

} // namespace mela
