#include "drivers/mela/melamap.h"

#include "drivers/common/drivertexts.h"

#include <cstring>

namespace mela {
namespace {

// One device of the memory maps: its read and write base in each map (a bit device reads its
// 16-point groups and writes its 8-point groups from there, a word device both).
struct Device {
    const char *name;
    bool bit;
    std::int64_t base1, base2;
};

constexpr Device kDevices[] = {
    {"X", true, 0x8000, 0x90000},  {"Y", true, 0x8200, 0x90800},   {"M", true, 0x8400, 0x90C00},
    {"L", true, 0x8400, 0x90C00},  {"S", true, 0x8400, 0x90C00},   {"B", true, 0x8600, 0x91000},
    {"F", true, 0x8700, 0x91400},  {"TT", true, 0x8780, 0x91500},  {"CT", true, 0x87C0, 0x91800},
    {"TC", true, 0x9C00, 0x91600}, {"CC", true, 0x9C40, 0x91880},  {"D", false, 0x8800, 0x96800},
    {"W", false, 0x9000, 0x92800}, {"TN", false, 0x9800, 0x9A800}, {"CN", false, 0x9A00, 0x92000},
    {"A", false, 0x9FF8, 0x919FC}, {"Z", false, 0x9FFC, 0xF0002},  {"V", false, 0x9FFE, 0xF0012},
    {"R", false, 0xF2F4, 0x44000},
};

// The special relays of M, L and S from 9000, read in 16-point groups from the group of 8992.
constexpr std::int64_t kSpecialReadFirst = 8992;
constexpr std::int64_t kSpecialWriteFirst = 9000;
// The special registers of D.
constexpr std::int64_t kSpecialRegisterFirst = 9000;
// The normal area of M, L and S: map 1 up to 8991, map 2 up to 8191.
constexpr std::int64_t kNormalRelayEnd1 = 8992;
constexpr std::int64_t kNormalRelayEnd2 = 8192;
constexpr std::int64_t kLargestAddress = 0xFFFFFF;

bool isSpecialRelayDevice(const Device &device) {
    return std::strcmp(device.name, "M") == 0 || std::strcmp(device.name, "L") == 0 ||
           std::strcmp(device.name, "S") == 0;
}

// Where the map has no address for n of a device: before 0, and M, L, S between their areas.
bool hasNoPlace(const Device &device, Map map, std::int64_t n) {
    if (n < 0 || map == Map::None) return true;
    if (!isSpecialRelayDevice(device)) return false;
    return n >= (map == Map::One ? kNormalRelayEnd1 : kNormalRelayEnd2) && n < kSpecialReadFirst;
}

std::int64_t baseOf(const Device &device, Map map) {
    return map == Map::One ? device.base1 : device.base2;
}

std::int64_t wordAddress(const Device &device, Map map, std::int64_t n) {
    if (std::strcmp(device.name, "D") == 0 && n >= kSpecialRegisterFirst)
        return (map == Map::One ? 0x9D00 : 0x91A00) + 2 * (n - kSpecialRegisterFirst);
    return baseOf(device, map) + 2 * n;
}

std::int64_t checked(std::int64_t address) {
    return address >= 0 && address <= kLargestAddress ? address : -1;
}

} // namespace

Model modelFor(const char *settings) {
    if (drv::settingsIs(settings, "MelA1SH") || drv::settingsIs(settings, "MelA2SH")) return {0xA3, Map::One};
    if (drv::settingsIs(settings, "MelA2US")) return {0xA4, Map::Two};
    return {0x00, Map::None};
}

drv::ranges::Family familyOf(Map map) {
    if (map == Map::One) return drv::ranges::familyOf(drv::ranges::kMelA1);
    if (map == Map::Two) return drv::ranges::familyOf(drv::ranges::kMelA2);
    return {};
}

bool isBitDevice(const char (&device)[4]) {
    const Device *entry = drv::findNamed(kDevices, device);
    return entry && entry->bit;
}

bool isKnownDevice(const char (&device)[4]) {
    return drv::findNamed(kDevices, device) != nullptr;
}

std::int64_t readAddress(Map map, const char (&name)[4], std::int64_t n) {
    const Device *device = drv::findNamed(kDevices, name);
    if (!device || hasNoPlace(*device, map, n)) return -1;
    if (!device->bit) return checked(wordAddress(*device, map, n));
    if (isSpecialRelayDevice(*device) && n >= kSpecialReadFirst) {
        const std::int64_t group = (n - kSpecialReadFirst) / 16;
        return checked(map == Map::One ? 0x873E + 4 * group : 0x9197F + 2 * group);
    }
    return checked(map == Map::One ? device->base1 + 4 * (n / 16) : device->base2 + 2 * (n / 16));
}

std::int64_t writeAddress(Map map, const char (&name)[4], std::int64_t n) {
    const Device *device = drv::findNamed(kDevices, name);
    if (!device || hasNoPlace(*device, map, n)) return -1;
    if (!device->bit) return checked(wordAddress(*device, map, n));
    if (isSpecialRelayDevice(*device) && n >= kSpecialReadFirst) {
        if (n < kSpecialWriteFirst) return -1;
        const std::int64_t group = (n - kSpecialWriteFirst) / 8;
        return checked(map == Map::One ? 0x8740 + 2 * group : 0x91980 + group);
    }
    return checked(map == Map::One ? device->base1 + 2 * (n / 8) : device->base2 + n / 8);
}

drv::MemorySpan bytesOf(Map map, const char (&name)[4], std::int64_t n) {
    const Device *device = drv::findNamed(kDevices, name);
    if (!device) return {};
    // M, L and S 8992-8999 are no device: the group of 8992 is read from the byte before 9000's
    // for alignment only, and in map 1 those two bytes are F248-F255's.
    const std::int64_t address = writeAddress(map, name, n);
    if (address < 0) return {};
    const std::int64_t width = device->bit && map == Map::Two ? 1 : 2;
    return {address, address + width};
}

} // namespace mela
