#pragma once
// The device ranges of each PLC family this program has a driver for: which device names a
// family knows and which device numbers each covers. The runtime checks its poll lists against
// them before a request reaches a driver; the drivers check their own exact address maps.
// Header-only, so the runtime and the driver libraries share it without linking each other.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace drv::ranges {

// One device name of a family: numbers first .. end - 1 exist.
struct DeviceRange {
    const char *name;
    std::int64_t first;
    std::int64_t end;
    // Device numbers one unit of a bit read's count covers: 8 or 16 points of a bit device (a
    // byte or a word of them), 1 where a bit read of a word device reads whole words.
    std::int64_t bitPoints;
    std::int64_t wordsPerNumber; // 2 for the 32-bit counters, whose numbers hold two words each
};

// The last device number whose address still fits a 16-bit field of `base + step(n - first)`.
constexpr std::int64_t endForBits(std::int64_t first, std::int64_t base) {
    return first + (0x10000 - base) * 8;
}
constexpr std::int64_t endForWords(std::int64_t first, std::int64_t base, std::int64_t bytesPerNumber) {
    return first + (0xFFFF - base) / bytesPerNumber + 1;
}

// The DVP map: Modbus addresses base + n below the limit, the high block's after it.
inline constexpr DeviceRange kDeltaDvp[] = {
    {"S", 0, 0x10000, 16, 1},
    {"X", 0, 256, 8, 1},
    {"Y", 0, 256, 8, 1},
    {"TS", 0, 0x10000 - 0x0600, 16, 1},
    {"M", 0, 1536 + 0x10000 - 0xB000, 16, 1},
    {"CS", 0, 0x10000 - 0x0E00, 16, 1},
    {"TN", 0, 0x10000 - 0x0600, 16, 1},
    {"CN", 0, 0x10000 - 0x0E00, 16, 1},
    {"CN2", 0, 0x10000 - 0x0E00, 16, 2},
    {"D", 0, 4096 + 0x10000 - 0x9000, 16, 1},
};

// The FX maps: every number that at least one CPU model's map can address in four hex digits.
inline constexpr DeviceRange kMelFx[] = {
    {"X", 0, endForBits(0, 0x0080), 8, 1},         {"Y", 0, endForBits(0, 0x00A0), 8, 1},
    {"M", 0, endForBits(8000, 0x01C0), 16, 1},     {"S", 0, endForBits(0, 0x0000), 16, 1},
    {"TS", 0, endForBits(0, 0x00C0), 16, 1},       {"CS", 0, endForBits(0, 0x01C0), 16, 1},
    {"D", 0, endForWords(8000, 0x0E00, 2), 16, 1}, {"TN", 0, endForWords(0, 0x0800, 2), 16, 1},
    {"CN", 0, endForWords(0, 0x0A00, 2), 16, 1},   {"CN2", 200, endForWords(200, 0x0C00, 4), 16, 2},
    {"R", 0, endForWords(0, 0x0000, 2), 16, 1},
};

// The four Modbus data tables, each a 16-bit address space.
inline constexpr DeviceRange kModbusMaster[] = {
    {"MB", 0, 0x10000, 16, 1},
    {"MBR", 0, 0x10000, 16, 1},
    {"MW", 0, 0x10000, 16, 1},
    {"MWR", 0, 0x10000, 16, 1},
};

// The temperature controllers read no device name: any non-negative address names the
// register of its low byte, so a run may go on past the largest address.
inline constexpr DeviceRange kThermoCtl[] = {
    {nullptr, 0, INT64_MAX, 16, 1},
};

// The S7 families: a bit point is numbered byte x 10 + bit, so one 16-point group spans 20
// numbers; a word is numbered by its first byte; timers and counters by their number.
inline constexpr std::int64_t kS7BitEnd = 0x10000 * 10;
inline constexpr DeviceRange kS7x300[] = {
    {"I", 0, kS7BitEnd, 20, 1}, {"Q", 0, kS7BitEnd, 20, 1}, {"M", 0, kS7BitEnd, 20, 1},
    {"IW", 0, 0x10000, 16, 1},  {"QW", 0, 0x10000, 16, 1},  {"MW", 0, 0x10000, 16, 1},
    {"T", 0, 0x10000, 16, 1},   {"C", 0, 0x10000, 16, 1},
};
inline constexpr DeviceRange kS7x200[] = {
    {"V", 0, kS7BitEnd, 20, 1}, {"I", 0, kS7BitEnd, 20, 1},  {"Q", 0, kS7BitEnd, 20, 1},
    {"M", 0, kS7BitEnd, 20, 1}, {"SM", 0, kS7BitEnd, 20, 1}, {"S", 0, kS7BitEnd, 20, 1},
    {"TS", 0, 0x10000, 16, 1},  {"CS", 0, 0x10000, 16, 1},   {"VW", 0, 0x10000, 16, 1},
    {"IW", 0, 0x10000, 16, 1},  {"QW", 0, 0x10000, 16, 1},   {"MW", 0, 0x10000, 16, 1},
    {"SMw", 0, 0x10000, 16, 1}, {"SW", 0, 0x10000, 16, 1},   {"TN", 0, 0x10000, 16, 1},
    {"CN", 0, 0x10000, 16, 1},
};

// The A-series memory maps, both CPU maps together: every number up to where the next area of
// either map begins. Bit devices are read in 16-point words; M, L and S run on into the special
// relays from 9000, D into the special registers.
inline constexpr DeviceRange kMelA[] = {
    {"X", 0, 2048, 16, 1},  {"Y", 0, 2048, 16, 1},  {"M", 0, 9256, 16, 1},  {"L", 0, 9256, 16, 1},
    {"S", 0, 9256, 16, 1},  {"B", 0, 8192, 16, 1},  {"F", 0, 2048, 16, 1},  {"TT", 0, 2048, 16, 1},
    {"CT", 0, 1024, 16, 1}, {"TC", 0, 2048, 16, 1}, {"CC", 0, 1024, 16, 1}, {"D", 0, 9256, 1, 1},
    {"W", 0, 8192, 1, 1},   {"TN", 0, 2048, 1, 1},  {"CN", 0, 1024, 1, 1},  {"A", 0, 2, 1, 1},
    {"Z", 0, 7, 1, 1},      {"V", 0, 7, 1, 1},      {"R", 0, 8192, 1, 1},
};

// The FX computer-link module: the head device carries four decimal digits after a one-letter
// name and three after a two-letter one. X and Y are counted in 8-point bytes.
inline constexpr DeviceRange kFxModule[] = {
    {"X", 0, 10000, 8, 1}, {"Y", 0, 10000, 8, 1}, {"M", 0, 10000, 1, 1},  {"S", 0, 10000, 1, 1},
    {"D", 0, 10000, 1, 1}, {"R", 0, 10000, 1, 1}, {"TS", 0, 1000, 16, 1}, {"CS", 0, 1000, 16, 1},
    {"TN", 0, 1000, 1, 1}, {"CN", 0, 1000, 1, 1}, {"CN2", 0, 1000, 1, 2},
};

// The FP series: word areas by four decimal digits, data areas by five, the index registers by
// five hex digits; timer and counter contacts are read in words of 16 (number div 16 in four
// digits).
inline constexpr DeviceRange kPanaFp[] = {
    {"WX", 0, 10000, 1, 1},  {"WY", 0, 10000, 1, 1},     {"WR", 0, 10000, 1, 1},  {"WL", 0, 10000, 1, 1},
    {"T", 0, 160000, 16, 1}, {"C", 0, 160000, 16, 1},    {"DT", 0, 100000, 1, 1}, {"LD", 0, 100000, 1, 1},
    {"FL", 0, 100000, 1, 1}, {"IDX", 0, 0x100000, 1, 1}, {"SV", 0, 10000, 1, 1},  {"EV", 0, 10000, 1, 1},
};

// The CJ1 series over FINS: area address plus the area's offset in four hex digits; the
// completion flags are read one item per flag.
inline constexpr DeviceRange kOmCj1[] = {
    {"CIO", 0, 0x10000, 1, 1},        {"W", 0, 0x10000, 1, 1},   {"H", 0, 0x10000, 1, 1},
    {"A", 0, 0x10000, 1, 1},          {"D", 0, 0x10000, 1, 1},   {"TN", 0, 0x10000, 1, 1},
    {"CN", 0, 0x8000, 1, 1},          {"TK", 0, 0x10000, 1, 1},  {"IR", 0, 0x10000 - 0x100, 1, 1},
    {"DR", 0, 0x10000 - 0x200, 1, 1}, {"TT", 0, 0x10000, 16, 1}, {"CT", 0, 0x8000, 16, 1},
};

// The host-link C mode: beginning words in four decimal digits; the timer and counter flags are
// read one character per flag.
inline constexpr DeviceRange kOmHost[] = {
    {"_ir", 0, 10000, 1, 1}, {"SR", 0, 10000, 1, 1},  {"LR", 0, 10000, 1, 1}, {"HR", 0, 10000, 1, 1},
    {"_TC", 0, 10000, 1, 1}, {"TC", 0, 10000, 16, 1}, {"DM", 0, 10000, 1, 1}, {"AR", 0, 10000, 1, 1},
};

// The V-series memory map: every number up to where the next area begins. X and Y are counted
// in 8-point bytes, the other bit devices in 16-point words; M and D run on from 9000 into
// their second areas; the 32-bit counters start at 200.
inline constexpr DeviceRange kVigorV[] = {
    {"X", 0, 512, 8, 1},     {"Y", 0, 512, 8, 1},   {"M", 0, 9256, 16, 1}, {"S", 0, 1024, 16, 1},
    {"TS", 0, 256, 16, 1},   {"CS", 0, 256, 16, 1}, {"TN", 0, 256, 1, 1},  {"CN", 0, 200, 1, 1},
    {"CN2", 200, 256, 1, 2}, {"D", 0, 9256, 1, 1},
};

// The FB series: register names followed by four decimal digits, R and D by five; the 32-bit
// counters are read as whole two-word registers.
inline constexpr DeviceRange kFaconFb[] = {
    {"X", 0, 10000, 1, 1},   {"Y", 0, 10000, 1, 1},  {"M", 0, 10000, 1, 1},  {"S", 0, 10000, 1, 1},
    {"TS", 0, 10000, 1, 1},  {"CS", 0, 10000, 1, 1}, {"TN", 0, 10000, 1, 1}, {"CN", 0, 10000, 1, 1},
    {"CN2", 0, 10000, 1, 2}, {"R", 0, 100000, 1, 1}, {"D", 0, 100000, 1, 1},
};

struct Family {
    const DeviceRange *ranges = nullptr;
    std::size_t count = 0;
    bool known() const { return ranges != nullptr; }
};

template <std::size_t N> constexpr Family familyOf(const DeviceRange (&ranges)[N]) {
    return {ranges, N};
}

// The family of a driver library by its name; an unknown family (no ranges) for any other.
inline Family familyForLibrary(std::string_view library) {
    if (library == "DeltaDVP") return familyOf(kDeltaDvp);
    if (library == "MelFX") return familyOf(kMelFx);
    if (library == "ModbusAsciiM" || library == "ModbusRtuM") return familyOf(kModbusMaster);
    if (library == "ThermoCtl") return familyOf(kThermoCtl);
    if (library == "S7x300") return familyOf(kS7x300);
    if (library == "S7x200") return familyOf(kS7x200);
    if (library == "MelA") return familyOf(kMelA);
    if (library == "FxModule") return familyOf(kFxModule);
    if (library == "PanaFP") return familyOf(kPanaFp);
    if (library == "OmCJ1") return familyOf(kOmCj1);
    if (library == "OmHost") return familyOf(kOmHost);
    if (library == "VigorV") return familyOf(kVigorV);
    if (library == "FaconFB") return familyOf(kFaconFb);
    return {};
}

// Device names are up to four characters, NUL-terminated only when shorter.
inline bool sameName(const char (&device)[4], const char *name) {
    const std::size_t length = std::strlen(name);
    return length <= 4 && std::memcmp(device, name, length) == 0 && (length == 4 || device[length] == '\0');
}

inline const DeviceRange *rangeFor(const Family &family, const char (&device)[4]) {
    for (std::size_t i = 0; i < family.count; ++i)
        if (!family.ranges[i].name || sameName(device, family.ranges[i].name)) return &family.ranges[i];
    return nullptr;
}

// Whether a read of `count` units (bit reads: 8- or 16-point groups; others: words) from
// `address` of the named device lies wholly inside one of the family's devices. Computed in
// 64 bits, so no address near the ends of the 32-bit range can wrap.
inline bool readInRange(const Family &family, const char (&device)[4], std::int32_t address,
                        std::uint8_t kind, std::uint16_t count) {
    const DeviceRange *range = rangeFor(family, device);
    if (!range || count < 1 || address < range->first) return false;
    const std::int64_t span = kind == 1
                                  ? std::int64_t(count) * range->bitPoints
                                  : (std::int64_t(count) + range->wordsPerNumber - 1) / range->wordsPerNumber;
    return range->end - address >= span;
}

} // namespace drv::ranges
