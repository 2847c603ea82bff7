#include "drivers/melfx/melfxmap.h"

#include "drivers/common/drivertexts.h"

namespace melfx {
namespace {

constexpr CpuModel kPlainModel{"0", "1", "7", "8", AddressMap::A};
constexpr CpuModel kEModelB{"E00", "E10", "E7", "E8", AddressMap::B};
constexpr CpuModel kEModelC{"E00", "E10", "E7", "E8", AddressMap::C};

constexpr std::int32_t kNone = -1;
constexpr std::int64_t kLargestAddress = 0xFFFF;

// How a device number becomes an address offset from its area's base.
enum class Step { BitsPerByte, BytesPerPoint2, BytesPerPoint4, Bit };

// One area of one device as the protocol gives it: numbers from `first` up to (not including)
// `end` map to base[map] + step(n - first). Where it states no end (kOpenEnd), the device's area in
// a map ends where another device's begins; the device ranges hold those ends.
struct Area {
    const char *name;
    std::int64_t first;
    std::int64_t end;
    Step step;
    std::int32_t base[3]; // maps A, B, C
};

constexpr std::int64_t kOpen = drv::kOpenEnd;

constexpr Area kByteAreas[] = {
    {"X", 0, kOpen, Step::BitsPerByte, {0x0080, 0x0240, 0x8CA0}},
    {"Y", 0, kOpen, Step::BitsPerByte, {0x00A0, 0x0180, 0x8BC0}},
    {"M", 0, 8000, Step::BitsPerByte, {0x0100, 0x0000, 0x8800}},
    {"M", 8000, kOpen, Step::BitsPerByte, {0x01E0, 0x01C0, 0x8C00}},
    {"S", 0, kOpen, Step::BitsPerByte, {0x0000, 0x0280, 0x8CE0}},
    {"TS", 0, kOpen, Step::BitsPerByte, {0x00C0, 0x0200, 0x8C60}},
    {"CS", 0, kOpen, Step::BitsPerByte, {0x01C0, 0x01E0, 0x8C40}},
    {"D", 0, 8000, Step::BytesPerPoint2, {0x1000, 0x4000, 0x4000}},
    {"D", 8000, kOpen, Step::BytesPerPoint2, {0x0E00, 0x0E00, 0x8000}},
    {"TN", 0, kOpen, Step::BytesPerPoint2, {0x0800, 0x1000, 0x1000}},
    {"CN", 0, kOpen, Step::BytesPerPoint2, {0x0A00, 0x0A00, 0x0A00}},
    {"CN2", 200, kOpen, Step::BytesPerPoint4, {0x0C00, 0x0C00, 0x0C00}},
    {"R", 0, kOpen, Step::BytesPerPoint2, {kNone, kNone, 0x0000}},
};

constexpr Area kBitAreas[] = {
    {"X", 0, kOpen, Step::Bit, {0x0400, 0x1200, 0x6500}},
    {"Y", 0, kOpen, Step::Bit, {0x0500, 0x0C00, 0x5E00}},
    {"M", 0, 8000, Step::Bit, {0x0800, 0x0000, 0x4000}},
    {"M", 8000, kOpen, Step::Bit, {0x0F00, 0x0E00, 0x6000}},
    {"S", 0, kOpen, Step::Bit, {0x0000, 0x1400, 0x6700}},
    {"TS", 0, kOpen, Step::Bit, {0x0600, 0x1000, 0x6300}},
    {"CS", 0, kOpen, Step::Bit, {0x0E00, 0x0F00, 0x6200}},
};

std::int64_t offsetOf(Step step, std::int64_t k) {
    switch (step) {
    case Step::BitsPerByte:
        return k / 8;
    case Step::BytesPerPoint2:
        return 2 * k;
    case Step::BytesPerPoint4:
        return 4 * k;
    case Step::Bit:
        return k;
    }
    return 0;
}

// How many bytes (or force addresses) hold one number.
std::int64_t widthOf(Step step) {
    return step == Step::BytesPerPoint2 ? 2 : step == Step::BytesPerPoint4 ? 4 : 1;
}

// The device numbers that `bytes` bytes from the address of number k of an area cover,
// counted from k's first number in them.
std::int64_t numbersIn(Step step, std::int64_t bytes) {
    switch (step) {
    case Step::BitsPerByte:
        return 8 * bytes;
    case Step::BytesPerPoint2:
        return (bytes + 1) / 2;
    case Step::BytesPerPoint4:
        return (bytes + 3) / 4;
    case Step::Bit:
        return bytes;
    }
    return bytes;
}

// Where the formula puts number n, in the map's 16-bit address space.
template <std::size_t N>
drv::MemorySpan spanOf(const Area (&areas)[N], AddressMap map, const char (&device)[4], std::int64_t n) {
    const Area *area = drv::areaHolding(areas, device, n);
    if (!area) return {};
    const std::int32_t base = area->base[static_cast<int>(map)];
    if (base == kNone) return {};
    const std::int64_t address = base + offsetOf(area->step, n - area->first);
    const std::int64_t end = address + widthOf(area->step);
    if (end - 1 > kLargestAddress) return {};
    return {address, end};
}

} // namespace

drv::ranges::Family familyOf(AddressMap map) {
    switch (map) {
    case AddressMap::A:
        return drv::ranges::familyOf(drv::ranges::kMelFxA);
    case AddressMap::C:
        return drv::ranges::familyOf(drv::ranges::kMelFxC);
    case AddressMap::B:
        break;
    }
    return drv::ranges::familyOf(drv::ranges::kMelFxB);
}

CpuModel cpuModelFor(const char *settings) {
    if (drv::settingsIs(settings, "FX2") || drv::settingsIs(settings, "FX-0N") ||
        drv::settingsIs(settings, "FX-1S"))
        return kPlainModel;
    if (drv::settingsIs(settings, "FX-3U")) return kEModelC;
    return kEModelB;
}

const char *readCommandFor(const CpuModel &model, const char (&device)[4]) {
    return model.map == AddressMap::C && drv::deviceIs(device, "R") ? "E06" : model.read;
}

const char *writeCommandFor(const CpuModel &model, const char (&device)[4]) {
    return model.map == AddressMap::C && drv::deviceIs(device, "R") ? "E16" : model.write;
}

std::int32_t runByteAddress(AddressMap map, const char (&device)[4], std::int32_t n, std::int64_t bytes) {
    const Area *area = drv::areaHolding(kByteAreas, device, n);
    if (!area || bytes < 1 || area->base[static_cast<int>(map)] == kNone) return kNone;
    // A bit device's bytes start with the 8 points of the byte that holds n.
    const std::int64_t k = std::int64_t(n) - area->first;
    const std::int64_t first = area->step == Step::BitsPerByte ? area->first + k / 8 * 8 : n;
    if (!drv::ranges::runInRange(familyOf(map), device, first, numbersIn(area->step, bytes))) return kNone;
    const std::int64_t address = area->base[static_cast<int>(map)] + offsetOf(area->step, k);
    return address + bytes - 1 <= kLargestAddress ? static_cast<std::int32_t>(address) : kNone;
}

std::int32_t bitAddress(AddressMap map, const char (&device)[4], std::int32_t n) {
    const drv::MemorySpan bit = forceBitOf(map, device, n);
    if (bit.empty() || !drv::ranges::rangeFor(familyOf(map), device, n)) return kNone;
    return static_cast<std::int32_t>(bit.first);
}

drv::MemorySpan bytesOf(AddressMap map, const char (&device)[4], std::int64_t n) {
    return spanOf(kByteAreas, map, device, n);
}

drv::MemorySpan forceBitOf(AddressMap map, const char (&device)[4], std::int64_t n) {
    return spanOf(kBitAreas, map, device, n);
}

bool isInputOrOutput(const char (&device)[4]) {
    return drv::deviceIs(device, "X") || drv::deviceIs(device, "Y");
}

} // namespace melfx
