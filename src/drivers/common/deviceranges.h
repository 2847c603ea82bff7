#pragma once
// The device ranges of each PLC family this program has a driver for: which device names a
// family knows, which device numbers each covers and where its map breaks into areas. The
// runtime checks its poll lists and the device monitor's joined reads against them; each driver
// refuses a read they refuse before anything is sent, and the drivers that address one shared
// memory map (MelFX, MelA, VigorV, DeltaDVP) take their own read and write limits from them.
// Header-only, so the runtime and the driver libraries share it without linking each other.
//
// Where a family puts every device into one memory map, a device's area ends where the map
// gives the next bytes (or the next force or set-bit addresses) to another device, or where
// the protocol says the device ends, whichever comes first: a request that ran further would
// read or change another device's memory under this device's numbers. An area that nothing
// follows for a long way keeps the end the family's devices were always given.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace drv::ranges {

// One device name of a family, or one area of it: numbers first .. end - 1 exist, and map
// onto one run of the PLC's memory. Where a device's map breaks (a second area for the special
// relays, say), it has one row per area, and no read may run from one into the next.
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
    // A read starts at the first number of the group of this many (counted from the area's
    // first number) that holds its address: the byte or the word of points its driver reads.
    std::int64_t group = 1;
    // Counts of 8-point bytes are asked for in whole words: an odd count takes one byte more.
    bool evenBytes = false;
    // The driver reads a unit that the area's end cuts only up to that end; the rest of its
    // word reads as 0. A read may then start its last unit anywhere before the end.
    bool clipsLastGroup = false;
    // The driver shows the part of an answer past the area's end as 0: the byte that pads an odd
    // count of 8-point bytes to a word may lie past it, so the area's last byte reads alone.
    bool zeroPastEnd = false;
};

// Row shapes of the byte-addressed memory maps.
// X and Y counted in 8-point bytes, read from the byte that holds the address, in whole words;
// a word past the area's end shows 0 there.
constexpr DeviceRange pointBytes(const char *name, std::int64_t first, std::int64_t end) {
    return {name, first, end, 8, 1, 16, 8, true, false, true};
}
// Bit devices counted in 16-point words, read from the group of `group` points holding the address.
constexpr DeviceRange pointWords(const char *name, std::int64_t first, std::int64_t end,
                                 std::int64_t group = 8, bool clips = false) {
    return {name, first, end, 16, 1, 16, group, false, clips};
}
// Word devices, one word a number.
constexpr DeviceRange wordNumbers(const char *name, std::int64_t first, std::int64_t end) {
    return {name, first, end, 1, 1, 1, 1, false, false};
}
// 32-bit counters: two words a number.
constexpr DeviceRange doubleWords(const char *name, std::int64_t first, std::int64_t end) {
    return {name, first, end, 1, 2, 1, 1, false, false};
}

// The last device number whose address still fits a 16-bit field of `base + step(n - first)`.
constexpr std::int64_t endForWords(std::int64_t first, std::int64_t base, std::int64_t bytesPerNumber) {
    return first + (0xFFFF - base) / bytesPerNumber + 1;
}

// The DVP map: one Modbus address a number in one address space, which coils and registers
// share (the timer and counter contacts and values are the same addresses by design). Bit reads
// ask for 16 coils a unit, X and Y 8 a unit in whole 16s; word reads one register a word, X, Y
// and the 32-bit counters one a number of two words. The high blocks of M and D lie elsewhere.
inline constexpr DeviceRange kDeltaDvp[] = {
    {"S", 0, 1024, 16, 1},
    {"X", 0, 256, 8, 2, 1, 1, true, false, true},
    {"Y", 0, 256, 8, 2, 1, 1, true, false, true},
    {"TS", 0, 512, 16, 1},
    {"M", 0, 1536, 16, 1},
    {"M", 1536, 1536 + 0x10000 - 0xB000, 16, 1},
    {"CS", 0, 512, 16, 1},
    {"TN", 0, 512, 16, 1},
    {"CN", 0, 512, 16, 1},
    {"CN2", 0, 512, 16, 2},
    {"D", 0, 4096, 16, 1},
    {"D", 4096, 4096 + (0xB000 - 0x9000), 16, 1},
};

// The three FX maps (one per group of CPU models). M and D from 8000 (the special relays and
// registers) lie elsewhere in every map; R exists only in map C, in a memory of its own.
inline constexpr DeviceRange kMelFxA[] = {
    pointWords("S", 0, 1024),     pointBytes("X", 0, 256),      pointBytes("Y", 0, 256),
    pointWords("TS", 0, 512),     pointWords("M", 0, 1536),     pointWords("CS", 0, 256),
    pointWords("M", 8000, 20544), wordNumbers("TN", 0, 256),    wordNumbers("CN", 0, 256),
    doubleWords("CN2", 200, 328), wordNumbers("D", 8000, 8256), wordNumbers("D", 0, 8000),
};
inline constexpr DeviceRange kMelFxB[] = {
    pointWords("M", 0, 3072),     pointBytes("Y", 0, 512),    pointWords("M", 8000, 8256),
    pointWords("CS", 0, 256),     pointWords("TS", 0, 512),   pointBytes("X", 0, 512),
    pointWords("S", 0, 15360),    wordNumbers("CN", 0, 256),  doubleWords("CN2", 200, 328),
    wordNumbers("D", 8000, 8256), wordNumbers("TN", 0, 6144), wordNumbers("D", 0, 8000),
};
inline constexpr DeviceRange kMelFxC[] = {
    wordNumbers("CN", 0, 256),
    doubleWords("CN2", 200, 456),
    wordNumbers("TN", 0, 6144),
    wordNumbers("D", 0, 8000),
    wordNumbers("D", 8000, 9024),
    pointWords("M", 0, 7680),
    pointBytes("Y", 0, 512),
    pointWords("M", 8000, 8512),
    pointWords("CS", 0, 256),
    pointWords("TS", 0, 512),
    pointBytes("X", 0, 512),
    pointWords("S", 0, 39168),
    wordNumbers("R", 0, endForWords(0, 0x0000, 2)),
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

// The two A-series memory maps. Bit devices are read in 16-point groups, whatever the kind of
// the read; a group that an area's end cuts is read only up to it. M, L and S name one area (so
// do their special relays, read from the group of 8992 on, written from 9000 on; 8992-8999 are
// no device and hold no byte in either map, so they read as 0). In map 1 a bit read of a word
// device asks for two words a unit and shows the first. D, V and R, and the special areas, keep
// their old ends where nothing follows for long.
inline constexpr DeviceRange kMelA1[] = {
    pointWords("X", 0, 2048, 16, true),
    pointWords("Y", 0, 2048, 16, true),
    pointWords("M", 0, 2048, 16, true),
    pointWords("L", 0, 2048, 16, true),
    pointWords("S", 0, 2048, 16, true),
    pointWords("B", 0, 1024, 16, true),
    pointWords("F", 0, 256, 16, true),
    pointWords("M", 8992, 9256, 16, true),
    pointWords("L", 8992, 9256, 16, true),
    pointWords("S", 8992, 9256, 16, true),
    pointWords("TT", 0, 256, 16, true),
    pointWords("CT", 0, 256, 16, true),
    wordNumbers("D", 0, 1024),
    wordNumbers("W", 0, 1024),
    wordNumbers("TN", 0, 256),
    wordNumbers("CN", 0, 256),
    pointWords("TC", 0, 256, 16, true),
    pointWords("CC", 0, 768, 16, true),
    wordNumbers("D", 9000, 9256),
    wordNumbers("A", 0, 2),
    wordNumbers("Z", 0, 1),
    wordNumbers("V", 0, 7),
    wordNumbers("R", 0, 8192),
};
inline constexpr DeviceRange kMelA2[] = {
    wordNumbers("R", 0, 8192),
    pointWords("X", 0, 16384, 16, true),
    pointWords("Y", 0, 8192, 16, true),
    pointWords("M", 0, 8192, 16, true),
    pointWords("L", 0, 8192, 16, true),
    pointWords("S", 0, 8192, 16, true),
    pointWords("B", 0, 8192, 16, true),
    pointWords("F", 0, 2048, 16, true),
    pointWords("TT", 0, 2048, 16, true),
    pointWords("TC", 0, 4096, 16, true),
    pointWords("CT", 0, 1024, 16, true),
    pointWords("CC", 0, 2048, 16, true),
    pointWords("M", 8992, 9256, 16, true),
    pointWords("L", 8992, 9256, 16, true),
    pointWords("S", 8992, 9256, 16, true),
    wordNumbers("A", 0, 2),
    wordNumbers("D", 9000, 9256),
    wordNumbers("CN", 0, 1024),
    wordNumbers("W", 0, 8192),
    wordNumbers("D", 0, 8192),
    wordNumbers("TN", 0, 2048),
    wordNumbers("Z", 0, 8),
    wordNumbers("V", 0, 7),
};

// The FX computer-link module: the head device carries four decimal digits after a one-letter
// name and three after a two-letter one. X and Y are counted in 8-point bytes, read in whole
// words (a word past the area's end shows 0 there); TS and CS are read in points, so the word
// that their end cuts is asked for only up to it.
inline constexpr DeviceRange kFxModule[] = {
    {"X", 0, 10000, 8, 1, 8, 1, true, false, true},
    {"Y", 0, 10000, 8, 1, 8, 1, true, false, true},
    {"M", 0, 10000, 1, 1},
    {"S", 0, 10000, 1, 1},
    {"D", 0, 10000, 1, 1},
    {"R", 0, 10000, 1, 1},
    {"TS", 0, 1000, 16, 1, 16, 1, false, true},
    {"CS", 0, 1000, 16, 1, 16, 1, false, true},
    {"TN", 0, 1000, 1, 1},
    {"CN", 0, 1000, 1, 1},
    {"CN2", 0, 1000, 1, 2},
};

// The FP series: word areas by four decimal digits, data areas by five, the index registers by
// five hex digits; timer and counter contacts are read in words of 16 (number div 16 in four
// digits).
inline constexpr DeviceRange kPanaFp[] = {
    {"WX", 0, 10000, 1, 1},     {"WY", 0, 10000, 1, 1},      {"WR", 0, 10000, 1, 1},
    {"WL", 0, 10000, 1, 1},     {"T", 0, 160000, 16, 1, 16}, {"C", 0, 160000, 16, 1, 16},
    {"DT", 0, 100000, 1, 1},    {"LD", 0, 100000, 1, 1},     {"FL", 0, 100000, 1, 1},
    {"IDX", 0, 0x100000, 1, 1}, {"SV", 0, 10000, 1, 1},      {"EV", 0, 10000, 1, 1},
};

// The CJ1 series over FINS: area address plus the area's offset in four hex digits; the
// completion flags are read one item per flag.
inline constexpr DeviceRange kOmCj1[] = {
    {"CIO", 0, 0x10000, 1, 1},        {"W", 0, 0x10000, 1, 1},       {"H", 0, 0x10000, 1, 1},
    {"A", 0, 0x10000, 1, 1},          {"D", 0, 0x10000, 1, 1},       {"TN", 0, 0x10000, 1, 1},
    {"CN", 0, 0x8000, 1, 1},          {"TK", 0, 0x10000, 1, 1},      {"IR", 0, 0x10000 - 0x100, 1, 1},
    {"DR", 0, 0x10000 - 0x200, 1, 1}, {"TT", 0, 0x10000, 16, 1, 16}, {"CT", 0, 0x8000, 16, 1, 16},
};

// The host-link C mode: beginning words in four decimal digits; the timer and counter flags are
// read one character per flag.
inline constexpr DeviceRange kOmHost[] = {
    {"_ir", 0, 10000, 1, 1}, {"SR", 0, 10000, 1, 1},      {"LR", 0, 10000, 1, 1}, {"HR", 0, 10000, 1, 1},
    {"_TC", 0, 10000, 1, 1}, {"TC", 0, 10000, 16, 1, 16}, {"DM", 0, 10000, 1, 1}, {"AR", 0, 10000, 1, 1},
};

// The V-series memory map. X and Y are counted in 8-point bytes, the other bit devices in
// 16-point words, and a word of any bit device holds 16 points; M (to 5120) and D (to 9000) have
// a second area from 9000; the 32-bit counters start at 200. M's special relays are read in
// 16-point words counted from 0, as the image holds them: from the word of 8992 (8992-8999 are
// no device and read as 0) to the word of 9248, which their end cuts.
inline constexpr DeviceRange kVigorV[] = {
    pointBytes("X", 0, 512),   pointBytes("Y", 0, 512),
    pointWords("M", 0, 5120),  pointWords("M", 8992, 9256, 16, true),
    pointWords("S", 0, 1024),  pointWords("TS", 0, 256),
    pointWords("CS", 0, 512),  wordNumbers("TN", 0, 256),
    wordNumbers("CN", 0, 256), doubleWords("CN2", 200, 328),
    wordNumbers("D", 0, 9000), wordNumbers("D", 9000, 9256),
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

// The CPU model's map of the FX programming port: the settings text chooses it, as the driver does.
inline Family melFxFamily(std::string_view settings) {
    if (settings == "FX2" || settings == "FX-0N" || settings == "FX-1S") return familyOf(kMelFxA);
    if (settings == "FX-3U") return familyOf(kMelFxC);
    return familyOf(kMelFxB);
}

// The A series' map by CPU model; a model the driver does not know has no map (and reads nothing).
inline Family melAFamily(std::string_view settings) {
    if (settings == "MelA1SH" || settings == "MelA2SH") return familyOf(kMelA1);
    if (settings == "MelA2US") return familyOf(kMelA2);
    return {};
}

// The family of a driver library by its name and the channel's settings text (the CPU model,
// up to its first NUL); an unknown family (no ranges) for any other.
inline Family familyFor(std::string_view library, std::string_view settings) {
    if (library == "DeltaDVP") return familyOf(kDeltaDvp);
    if (library == "MelFX") return melFxFamily(settings);
    if (library == "ModbusAsciiM" || library == "ModbusRtuM") return familyOf(kModbusMaster);
    if (library == "ThermoCtl") return familyOf(kThermoCtl);
    if (library == "S7x300") return familyOf(kS7x300);
    if (library == "S7x200") return familyOf(kS7x200);
    if (library == "MelA") return melAFamily(settings);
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

// Device numbers the `count` units a read counts cover from where it starts. Bit reads of a
// bit device count 8- or 16-point groups; every other read counts words.
inline std::int64_t countedSpan(const DeviceRange &range, std::uint8_t kind, std::int64_t count) {
    const bool bits = kind == 1 && range.bitPoints > 1;
    const std::int64_t unit = bits ? range.bitPoints : range.wordNumbers;
    if (bits) return count * unit;
    return (count * unit + range.wordsPerNumber - 1) / range.wordsPerNumber;
}

// Device numbers the answer to a read of `count` units of `kind` covers from where it starts:
// the counted units, and the byte that pads an odd count of 8-point bytes to a word.
inline std::int64_t readSpan(const DeviceRange &range, std::uint8_t kind, std::uint16_t count) {
    const bool bits = kind == 1 && range.bitPoints > 1;
    const bool padded = range.evenBytes && (bits ? range.bitPoints : range.wordNumbers) == 8;
    return countedSpan(range, kind, std::int64_t(count) + (padded ? count & 1 : 0));
}

// Device numbers of a read that must lie in its area: the whole answer, or only the counted
// units where the driver shows 0 past the area's end.
inline std::int64_t spanInArea(const DeviceRange &range, std::uint8_t kind, std::uint16_t count) {
    return range.zeroPastEnd ? countedSpan(range, kind, count) : readSpan(range, kind, count);
}

// The first number a read from `address` covers: the start of the group that holds it.
inline std::int64_t readStart(const DeviceRange &range, std::int64_t address) {
    return range.first + (address - range.first) / range.group * range.group;
}

// Where the runs of a row may end: its end, or, where the driver reads the unit that its end
// cuts short, wherever a last unit that starts before the end ends (for reads that start on a
// group, the end of the group that the area's end cuts).
inline std::int64_t readLimit(const DeviceRange &range) {
    if (!range.clipsLastGroup) return range.end;
    return range.end + std::max(range.group, range.bitPoints) - 1;
}

// Whether a read of `count` units from `address` of the named device lies wholly inside one
// area of one of the family's devices, counted from where its driver starts it: never past its
// end, never from one area into the next. What its framing asks for beyond what it shows (the
// second word of a map-1 A-series bit read of a word device), or beyond its counted units where
// the driver shows 0 past the end, may lie past the end. Computed in 64 bits, so no address
// near the ends of the 32-bit range can wrap.
inline bool readInRange(const Family &family, const char (&device)[4], std::int32_t address,
                        std::uint8_t kind, std::uint16_t count) {
    const DeviceRange *range = rangeFor(family, device, address);
    return range && count >= 1 &&
           readLimit(*range) - readStart(*range, address) >= spanInArea(*range, kind, count);
}

// The device numbers of the area that holds `address`, from where a read of it starts to the
// area's end; 0 where no area holds it. An answer that runs further shows 0 past them.
inline std::int64_t numbersToEnd(const Family &family, const char (&device)[4], std::int64_t address) {
    const DeviceRange *range = rangeFor(family, device, address);
    return range ? range->end - readStart(*range, address) : 0;
}

// The same check of a driver's read request (device, address, kind, count).
template <typename Request> bool requestInRange(const Family &family, const Request &request) {
    return readInRange(family, request.device, request.address, request.kind, request.count);
}

// Whether the numbers [first, first + span) all lie in the row of the named device that holds
// `first`: what a write's bytes or bits cover, from the group its driver starts it at.
inline bool runInRange(const Family &family, const char (&device)[4], std::int64_t first, std::int64_t span) {
    const DeviceRange *range = rangeFor(family, device, first);
    return range && span >= 1 && range->end - first >= span;
}

} // namespace drv::ranges
