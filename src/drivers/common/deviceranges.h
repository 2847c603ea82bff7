#pragma once
// The device ranges of each PLC family this program has a driver for: which device names a
// family knows, which device numbers each covers and where its map breaks into areas. The
// runtime checks its poll lists and the device monitor's joined reads against them; each driver
// refuses a read they refuse before anything is sent, and checks its own exact address map too.
// Header-only, so the runtime and the driver libraries share it without linking each other.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace drv::ranges {

// One device name of a family, or one segment of it: numbers first .. end - 1 exist, and map
// onto one run of the PLC's memory. Where a device's map breaks (a second area for the special
// relays, say), it has one row per segment, and no read may run from one into the next.
struct DeviceRange {
    const char *name;
    std::int64_t first;
    std::int64_t end;
    // Device numbers one unit of a bit read's count covers: 8 or 16 points of a bit device (a
    // byte or a word of them), 20 where a bit is numbered byte x 10 + bit, 1 where a bit read
    // of a word device reads whole words.
    std::int64_t bitPoints;
    std::int64_t wordsPerNumber; // 2 for the 32-bit counters, whose numbers hold two words each
    // Device numbers one word of a word read covers: 16 points of a bit device that the driver
    // reads as words (20 where a bit is numbered byte x 10 + bit), 2 where words are numbered
    // by their first byte, else 1.
    std::int64_t wordNumbers = 1;
};

// The last device number whose address still fits a 16-bit field of `base + step(n - first)`.
constexpr std::int64_t endForBits(std::int64_t first, std::int64_t base) {
    return first + (0x10000 - base) * 8;
}
constexpr std::int64_t endForWords(std::int64_t first, std::int64_t base, std::int64_t bytesPerNumber) {
    return first + (0xFFFF - base) / bytesPerNumber + 1;
}

// The DVP map: Modbus addresses base + n below the limit, the high block's after it. Every
// device is read as coils (16 a unit) or as registers at its own address; a word read of X or Y
// asks for one register per two words.
inline constexpr DeviceRange kDeltaDvp[] = {
    {"S", 0, 0x10000, 16, 1},
    {"X", 0, 256, 8, 2},
    {"Y", 0, 256, 8, 2},
    {"TS", 0, 0x10000 - 0x0600, 16, 1},
    {"M", 0, 1536, 16, 1},
    {"M", 1536, 1536 + 0x10000 - 0xB000, 16, 1},
    {"CS", 0, 0x10000 - 0x0E00, 16, 1},
    {"TN", 0, 0x10000 - 0x0600, 16, 1},
    {"CN", 0, 0x10000 - 0x0E00, 16, 1},
    {"CN2", 0, 0x10000 - 0x0E00, 16, 2},
    {"D", 0, 4096, 16, 1},
    {"D", 4096, 4096 + 0x10000 - 0x9000, 16, 1},
};

// The FX maps: every number that at least one CPU model's map can address in four hex digits.
// M and D from 8000 (the special relays and registers) lie elsewhere in every map. Bit devices
// are read in bytes, 16 points to a word; word devices in words whatever the kind of the read.
inline constexpr DeviceRange kMelFx[] = {
    {"X", 0, endForBits(0, 0x0080), 8, 1, 16},     {"Y", 0, endForBits(0, 0x00A0), 8, 1, 16},
    {"M", 0, 8000, 16, 1, 16},                     {"M", 8000, endForBits(8000, 0x01C0), 16, 1, 16},
    {"S", 0, endForBits(0, 0x0000), 16, 1, 16},    {"TS", 0, endForBits(0, 0x00C0), 16, 1, 16},
    {"CS", 0, endForBits(0, 0x01C0), 16, 1, 16},   {"D", 0, 8000, 1, 1},
    {"D", 8000, endForWords(8000, 0x0E00, 2), 1, 1}, {"TN", 0, endForWords(0, 0x0800, 2), 1, 1},
    {"CN", 0, endForWords(0, 0x0A00, 2), 1, 1},    {"CN2", 200, endForWords(200, 0x0C00, 4), 1, 2},
    {"R", 0, endForWords(0, 0x0000, 2), 1, 1},
};

// The four Modbus data tables, each a 16-bit address space: coils and inputs are read 16 to a
// word, registers one to a word, whatever the kind of the read.
inline constexpr DeviceRange kModbusMaster[] = {
    {"MB", 0, 0x10000, 16, 1, 16},
    {"MBR", 0, 0x10000, 16, 1, 16},
    {"MW", 0, 0x10000, 1, 1},
    {"MWR", 0, 0x10000, 1, 1},
};

// The temperature controllers read no device name: any non-negative address names the
// register of its low byte, so a run may go on past the largest address.
inline constexpr DeviceRange kThermoCtl[] = {
    {nullptr, 0, INT64_MAX, 16, 1},
};

// The S7 families: a bit point is numbered byte x 10 + bit, so one 16-point group spans 20
// numbers; a word is numbered by its first byte, so it spans 2; timers and counters by their
// number. Every read of a byte-addressed device asks for two bytes a word, whatever its kind;
// the timer and counter status bits of the S7x200 are asked for 16 to a word.
inline constexpr std::int64_t kS7BitEnd = 0x10000 * 10;
inline constexpr DeviceRange kS7x300[] = {
    {"I", 0, kS7BitEnd, 20, 1, 20}, {"Q", 0, kS7BitEnd, 20, 1, 20}, {"M", 0, kS7BitEnd, 20, 1, 20},
    {"IW", 0, 0x10000, 1, 1, 2},    {"QW", 0, 0x10000, 1, 1, 2},    {"MW", 0, 0x10000, 1, 1, 2},
    {"T", 0, 0x10000, 1, 1},        {"C", 0, 0x10000, 1, 1},
};
inline constexpr DeviceRange kS7x200[] = {
    {"V", 0, kS7BitEnd, 20, 1, 20}, {"I", 0, kS7BitEnd, 20, 1, 20},  {"Q", 0, kS7BitEnd, 20, 1, 20},
    {"M", 0, kS7BitEnd, 20, 1, 20}, {"SM", 0, kS7BitEnd, 20, 1, 20}, {"S", 0, kS7BitEnd, 20, 1, 20},
    {"TS", 0, 0x10000, 16, 1, 16},  {"CS", 0, 0x10000, 16, 1, 16},   {"VW", 0, 0x10000, 1, 1, 2},
    {"IW", 0, 0x10000, 1, 1, 2},    {"QW", 0, 0x10000, 1, 1, 2},     {"MW", 0, 0x10000, 1, 1, 2},
    {"SMw", 0, 0x10000, 1, 1, 2},   {"SW", 0, 0x10000, 1, 1, 2},     {"TN", 0, 0x10000, 1, 1},
    {"CN", 0, 0x10000, 1, 1},
};

// The A-series memory maps, both CPU maps together: every number up to where the next area of
// either map begins. Bit devices are read in 16-point words, whatever the kind of the read. The
// special relays of M, L and S (read from the group of 8992 on) and the special registers of D
// (from 9000) have areas of their own.
inline constexpr DeviceRange kMelA[] = {
    {"X", 0, 2048, 16, 1, 16},     {"Y", 0, 2048, 16, 1, 16},  {"M", 0, 8992, 16, 1, 16},
    {"M", 8992, 9256, 16, 1, 16},  {"L", 0, 8992, 16, 1, 16},  {"L", 8992, 9256, 16, 1, 16},
    {"S", 0, 8992, 16, 1, 16},     {"S", 8992, 9256, 16, 1, 16}, {"B", 0, 8192, 16, 1, 16},
    {"F", 0, 2048, 16, 1, 16},     {"TT", 0, 2048, 16, 1, 16}, {"CT", 0, 1024, 16, 1, 16},
    {"TC", 0, 2048, 16, 1, 16},    {"CC", 0, 1024, 16, 1, 16}, {"D", 0, 9000, 1, 1},
    {"D", 9000, 9256, 1, 1},       {"W", 0, 8192, 1, 1},       {"TN", 0, 2048, 1, 1},
    {"CN", 0, 1024, 1, 1},         {"A", 0, 2, 1, 1},          {"Z", 0, 7, 1, 1},
    {"V", 0, 7, 1, 1},             {"R", 0, 8192, 1, 1},
};

// The FX computer-link module: the head device carries four decimal digits after a one-letter
// name and three after a two-letter one. X and Y are counted in 8-point bytes.
inline constexpr DeviceRange kFxModule[] = {
    {"X", 0, 10000, 8, 1, 8}, {"Y", 0, 10000, 8, 1, 8}, {"M", 0, 10000, 1, 1},         {"S", 0, 10000, 1, 1},
    {"D", 0, 10000, 1, 1},    {"R", 0, 10000, 1, 1},    {"TS", 0, 1000, 16, 1, 16},    {"CS", 0, 1000, 16, 1, 16},
    {"TN", 0, 1000, 1, 1}, {"CN", 0, 1000, 1, 1}, {"CN2", 0, 1000, 1, 2},
};

// The FP series: word areas by four decimal digits, data areas by five, the index registers by
// five hex digits; timer and counter contacts are read in words of 16 (number div 16 in four
// digits).
inline constexpr DeviceRange kPanaFp[] = {
    {"WX", 0, 10000, 1, 1},  {"WY", 0, 10000, 1, 1},     {"WR", 0, 10000, 1, 1},  {"WL", 0, 10000, 1, 1},
    {"T", 0, 160000, 16, 1, 16}, {"C", 0, 160000, 16, 1, 16},    {"DT", 0, 100000, 1, 1}, {"LD", 0, 100000, 1, 1},
    {"FL", 0, 100000, 1, 1}, {"IDX", 0, 0x100000, 1, 1}, {"SV", 0, 10000, 1, 1},  {"EV", 0, 10000, 1, 1},
};

// The CJ1 series over FINS: area address plus the area's offset in four hex digits; the
// completion flags are read one item per flag.
inline constexpr DeviceRange kOmCj1[] = {
    {"CIO", 0, 0x10000, 1, 1},        {"W", 0, 0x10000, 1, 1},   {"H", 0, 0x10000, 1, 1},
    {"A", 0, 0x10000, 1, 1},          {"D", 0, 0x10000, 1, 1},   {"TN", 0, 0x10000, 1, 1},
    {"CN", 0, 0x8000, 1, 1},          {"TK", 0, 0x10000, 1, 1},  {"IR", 0, 0x10000 - 0x100, 1, 1},
    {"DR", 0, 0x10000 - 0x200, 1, 1}, {"TT", 0, 0x10000, 16, 1, 16}, {"CT", 0, 0x8000, 16, 1, 16},
};

// The host-link C mode: beginning words in four decimal digits; the timer and counter flags are
// read one character per flag.
inline constexpr DeviceRange kOmHost[] = {
    {"_ir", 0, 10000, 1, 1}, {"SR", 0, 10000, 1, 1},  {"LR", 0, 10000, 1, 1}, {"HR", 0, 10000, 1, 1},
    {"_TC", 0, 10000, 1, 1}, {"TC", 0, 10000, 16, 1, 16}, {"DM", 0, 10000, 1, 1}, {"AR", 0, 10000, 1, 1},
};

// The V-series memory map: every number up to where the next area begins. X and Y are counted
// in 8-point bytes, the other bit devices in 16-point words, and a word of any bit device holds
// 16 points; M (to 5120) and D (to 8000) have a second area from 9000, with nothing between;
// the 32-bit counters start at 200.
inline constexpr DeviceRange kVigorV[] = {
    {"X", 0, 512, 8, 1, 16},   {"Y", 0, 512, 8, 1, 16},   {"M", 0, 5120, 16, 1, 16},
    {"M", 9000, 9256, 16, 1, 16}, {"S", 0, 1024, 16, 1, 16}, {"TS", 0, 256, 16, 1, 16},
    {"CS", 0, 256, 16, 1, 16}, {"TN", 0, 256, 1, 1},      {"CN", 0, 200, 1, 1},
    {"CN2", 200, 256, 1, 2},   {"D", 0, 8000, 1, 1},      {"D", 9000, 9256, 1, 1},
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

// The row of the named device that holds `number`; null when the family has no such device or
// the number lies outside it (or in a gap between its areas).
inline const DeviceRange *rangeFor(const Family &family, const char (&device)[4], std::int64_t number) {
    for (std::size_t i = 0; i < family.count; ++i) {
        const DeviceRange &range = family.ranges[i];
        if ((!range.name || sameName(device, range.name)) && number >= range.first && number < range.end)
            return &range;
    }
    return nullptr;
}

// Device numbers a read of `count` units of `kind` covers from its address: bit reads of a bit
// device count 8- or 16-point groups; every other read counts words, as many as its driver asks
// the PLC for.
inline std::int64_t readSpan(const DeviceRange &range, std::uint8_t kind, std::uint16_t count) {
    if (kind == 1 && range.bitPoints > 1) return std::int64_t(count) * range.bitPoints;
    return (std::int64_t(count) * range.wordNumbers + range.wordsPerNumber - 1) / range.wordsPerNumber;
}

// Whether a read of `count` units from `address` of the named device lies wholly inside one
// area of one of the family's devices: never past its end, never from one area into the next.
// Computed in 64 bits, so no address near the ends of the 32-bit range can wrap.
inline bool readInRange(const Family &family, const char (&device)[4], std::int32_t address,
                        std::uint8_t kind, std::uint16_t count) {
    const DeviceRange *range = rangeFor(family, device, address);
    return range && count >= 1 && range->end - address >= readSpan(*range, kind, count);
}

// The same check of a driver's read request (device, address, kind, count).
template <typename Request> bool requestInRange(const Family &family, const Request &request) {
    return readInRange(family, request.device, request.address, request.kind, request.count);
}

} // namespace drv::ranges
