/*
 * Looks up a device name in a fixed table that pairs it with its one-byte frame code and whether
 * it counts bit points; empty names are refused before any search.
 */
#include "drivers/melq/melqdevices.h"

#include "drivers/common/drivertexts.h"

namespace melq {
namespace {

// ZR uses the shared kCodeZR, which buildFrame tests to add its extension byte.
constexpr Device kDevices[] = {
    {"X", 0x9C, true},   {"Y", 0x9D, true},  {"M", 0x90, true},      {"L", 0x92, true},   {"S", 0x98, true},
    {"B", 0xA0, true},   {"F", 0x93, true},  {"V", 0x94, true},      {"SM", 0x91, true},  {"SB", 0xA1, true},
    {"TT", 0xC1, true},  {"CT", 0xC4, true}, {"TC", 0xC0, true},     {"CC", 0xC3, true},  {"D", 0xA8, false},
    {"SD", 0xA9, false}, {"W", 0xB4, false}, {"SW", 0xB5, false},    {"TN", 0xC2, false}, {"CN", 0xC5, false},
    {"Z", 0xCC, false},  {"R", 0xAF, false}, {"ZR", kCodeZR, false},
};

} // namespace

const Device *deviceFor(const char (&name)[4]) {
    if (drv::deviceIsEmpty(name)) return nullptr;
    return drv::findNamed(kDevices, name);
}

} // namespace melq
