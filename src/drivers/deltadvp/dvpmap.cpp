#include "drivers/deltadvp/dvpmap.h"

#include "drivers/common/drivertexts.h"

namespace dvp {
namespace {

// One area of one device as the protocol gives it: numbers from `first` up to `end` at base +
// (a - offsetFrom); where it states no end (kOpen), the area ends where another device's begins.
struct Area {
    const char *name;
    std::int64_t first;
    std::int64_t end;
    std::int64_t base;
    std::int64_t offsetFrom;
};

constexpr std::int64_t kOpen = drv::kOpenEnd;
constexpr std::int64_t kLargestAddress = 0xFFFF;

constexpr Device kDevices[] = {
    {"S", true, false},   {"X", true, true},   {"Y", true, true},    {"TS", true, false},
    {"M", true, false},   {"CS", true, false}, {"TN", false, false}, {"CN", false, false},
    {"CN2", false, true}, {"D", false, false},
};

// The high block of D keeps the register number itself as its offset.
constexpr Area kAreas[] = {
    {"S", 0, kOpen, 0x0000, 0},   {"X", 0, 256, 0x0400, 0},    {"Y", 0, 256, 0x0500, 0},
    {"TS", 0, kOpen, 0x0600, 0},  {"M", 0, 1536, 0x0800, 0},   {"M", 1536, kOpen, 0xB000, 1536},
    {"CS", 0, kOpen, 0x0E00, 0},  {"TN", 0, kOpen, 0x0600, 0}, {"CN", 0, kOpen, 0x0E00, 0},
    {"CN2", 0, kOpen, 0x0E00, 0}, {"D", 0, 4096, 0x1000, 0},   {"D", 4096, kOpen, 0x8000, 0},
};

} // namespace

const Device *deviceFor(const char (&name)[4]) {
    return drv::findNamed(kDevices, name);
}

drv::ranges::Family family() {
    return drv::ranges::familyOf(drv::ranges::kDeltaDvp);
}

std::int64_t modbusAddressOf(const char (&name)[4], std::int64_t a) {
    const Area *area = drv::areaHolding(kAreas, name, a);
    if (!area) return -1;
    const std::int64_t address = area->base + (a - area->offsetFrom);
    return address <= kLargestAddress ? address : -1;
}

drv::MemorySpan addressesOf(const char (&name)[4], std::int64_t a) {
    const std::int64_t address = modbusAddressOf(name, a);
    if (address < 0) return {};
    return {address, address + 1};
}

std::int32_t runAddress(const char (&name)[4], std::int64_t a, std::int64_t span) {
    if (!drv::ranges::runInRange(family(), name, a, span)) return -1;
    return static_cast<std::int32_t>(modbusAddressOf(name, a));
}

} // namespace dvp
