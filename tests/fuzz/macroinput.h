#pragma once
// The macro harness's input: a small header (the macro the scheduler's thread runs, what runs
// after it, the sizes of the two tables), "macro.dat", "DeviceAddress.dat", then the compiled
// programs, each as its id, its size and its bytes ("macro/byte_<id>.mco").
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzzmacro {

// Set in the options: after the run, one periodic scan and one round-robin start of the
// scheduler, as a page refresh makes them.
inline constexpr std::uint8_t kThenSchedule = 0x01;

#pragma pack(push, 1)
struct Header {
    std::uint8_t macroId = 1;
    std::uint8_t options = 0;
    std::uint16_t macroDatSize = 0;
    std::uint16_t deviceAddressSize = 0;
};
struct ProgramHead {
    std::uint8_t id = 0;
    std::uint16_t size = 0;
};
#pragma pack(pop)
static_assert(sizeof(Header) == 6);
static_assert(sizeof(ProgramHead) == 3);

struct Program {
    std::uint8_t id;
    std::string bytes;
};

inline std::string encode(Header header, std::string_view macroDat, std::string_view deviceAddress,
                          const std::vector<Program> &programs) {
    header.macroDatSize = static_cast<std::uint16_t>(macroDat.size());
    header.deviceAddressSize = static_cast<std::uint16_t>(deviceAddress.size());
    std::string bytes(reinterpret_cast<const char *>(&header), sizeof header);
    bytes.append(macroDat);
    bytes.append(deviceAddress);
    for (const Program &program : programs) {
        const ProgramHead head{program.id, static_cast<std::uint16_t>(program.bytes.size())};
        bytes.append(reinterpret_cast<const char *>(&head), sizeof head);
        bytes.append(program.bytes);
    }
    return bytes;
}

} // namespace fuzzmacro
