#pragma once
// The FX programming-port command sets and the device-to-address maps of the FX CPU models.
#include "drivers/common/deviceranges.h"
#include "drivers/common/memorymap.h"

#include <cstdint>

namespace melfx {

enum class AddressMap { A, B, C };

// The commands of one CPU model together with its address map.
struct CpuModel {
    const char *read;
    const char *write;
    const char *forceOn;
    const char *forceOff;
    AddressMap map;
};

// Chosen by the whole settings text; a text naming no known model gets the "E" set with map B.
CpuModel cpuModelFor(const char *settings);

// Map C keeps the file registers R in their own area with their own commands.
const char *readCommandFor(const CpuModel &model, const char (&device)[4]);
const char *writeCommandFor(const CpuModel &model, const char (&device)[4]);

// The device areas of a map: where each device's numbers stop before another device's memory.
drv::ranges::Family familyOf(AddressMap map);

// Byte address of device n for a read or write of `bytes` bytes from it, or -1 when the map has
// no such device or the bytes would reach past n's area of the map (into another device's).
std::int32_t runByteAddress(AddressMap map, const char (&device)[4], std::int32_t n, std::int64_t bytes);
// Bit address of device n for forcing, or -1 (word devices cannot be forced; n outside its area).
std::int32_t bitAddress(AddressMap map, const char (&device)[4], std::int32_t n);

// The map's own formulas, whatever the areas: the bytes that hold device n (the file registers
// R in a memory of their own), and its force address; empty where the map gives n no address.
drv::MemorySpan bytesOf(AddressMap map, const char (&device)[4], std::int64_t n);
drv::MemorySpan forceBitOf(AddressMap map, const char (&device)[4], std::int64_t n);

// X and Y count their points in bytes of 8; every other bit device in words of 16.
bool isInputOrOutput(const char (&device)[4]);

} // namespace melfx
