#include "drivers/vigorv/vigorvmap.h"

#include "drivers/common/drivertexts.h"

namespace vigorv {
namespace {

// One area of one device as the protocol gives it: numbers from `first` (up to the next area's
// first, where the device has a second area from 9000) at base + their offset, and at bitBase +
// their offset as set-bit addresses (-1: none).
struct Area {
    const char *name;
    std::int64_t first;
    std::int64_t end;
    std::int64_t base;
    std::int64_t bitBase;
};

constexpr std::int64_t kOpen = drv::kOpenEnd;
constexpr std::int64_t kSecondArea = 9000;
// M8992-M8999 are no device: the special relays' first image word is counted from 8992, but
// their bytes (and set-bit addresses) begin at M9000.
constexpr std::int64_t kBeforeSpecialRelays = 8992;
constexpr std::int64_t kLargestAddress = 0xFFFF;

constexpr Device kDevices[] = {
    {"X", Layout::Points, true},  {"Y", Layout::Points, true},   {"M", Layout::Points, false},
    {"S", Layout::Points, false}, {"TS", Layout::Points, false}, {"CS", Layout::Points, false},
    {"TN", Layout::Words, false}, {"CN", Layout::Words, false},  {"CN2", Layout::DoubleWords, false},
    {"D", Layout::Words, false},
};

constexpr Area kAreas[] = {
    {"X", 0, kOpen, 0x0000, 0x0000},
    {"Y", 0, kOpen, 0x0040, 0x0200},
    {"M", 0, kBeforeSpecialRelays, 0x0080, 0x0400},
    {"M", kSecondArea, kOpen, 0x03E0, 0x1F00},
    {"S", 0, kOpen, 0x0300, 0x1800},
    {"TS", 0, kOpen, 0x0380, 0x1C00},
    {"CS", 0, kOpen, 0x03A0, 0x1D00},
    {"TN", 0, kOpen, 0x1400, -1},
    {"CN", 0, kOpen, 0x1800, -1},
    {"CN2", 200, kOpen, 0x1A00, -1},
    {"D", 0, kSecondArea, 0x1C00, -1},
    {"D", kSecondArea, kOpen, 0x1600, -1},
};

std::int64_t widthOf(Layout layout) {
    return layout == Layout::Points ? 1 : layout == Layout::Words ? 2 : 4;
}

std::int64_t offsetOf(Layout layout, std::int64_t k) {
    return layout == Layout::Points ? k / 8 : widthOf(layout) * k;
}

std::int64_t checked(std::int64_t address, std::int64_t width) {
    return address >= 0 && address + width - 1 <= kLargestAddress ? address : -1;
}

} // namespace

const Device *deviceFor(const char (&name)[4]) {
    return drv::findNamed(kDevices, name);
}

drv::ranges::Family family() {
    return drv::ranges::familyOf(drv::ranges::kVigorV);
}

std::int64_t byteAddress(const char (&name)[4], std::int64_t n) {
    const Device *device = deviceFor(name);
    const Area *area = drv::areaHolding(kAreas, name, n);
    if (!device || !area) return -1;
    return checked(area->base + offsetOf(device->layout, n - area->first), widthOf(device->layout));
}

std::int64_t setBitAddress(const char (&name)[4], std::int64_t n) {
    const Area *area = drv::areaHolding(kAreas, name, n);
    if (!area || area->bitBase < 0) return -1;
    return checked(area->bitBase + (n - area->first), 1);
}

drv::MemorySpan bytesOf(const char (&name)[4], std::int64_t n) {
    const std::int64_t address = byteAddress(name, n);
    if (address < 0) return {};
    return {address, address + widthOf(deviceFor(name)->layout)};
}

drv::MemorySpan setBitOf(const char (&name)[4], std::int64_t n) {
    const std::int64_t address = setBitAddress(name, n);
    if (address < 0) return {};
    return {address, address + 1};
}

std::int64_t numbersCovered(const Device &device, std::int64_t n, std::int64_t bytes, std::int64_t &first) {
    switch (device.layout) {
    case Layout::Points:
        // Every area of a bit device starts on a byte: its 8-point groups are n's own.
        first = n - n % 8;
        return 8 * bytes;
    case Layout::Words:
        first = n;
        return (bytes + 1) / 2;
    case Layout::DoubleWords:
        first = n;
        return (bytes + 3) / 4;
    }
    first = n;
    return bytes;
}

} // namespace vigorv
