#pragma once
// The table harness's input: which reader (the first byte), four counts the project
// information block announces to the readers that take counts from it, then the file itself.
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzztables {

enum Reader : std::uint8_t {
    PagesSys,
    ProjectInformation,
    Comments,
    Passwords,
    AsciiCommands,
    AdvanceAlarms,
    SystemAlarm,
    TimeActions,
    SoundSetup,
    ParameterFile,
    SystemIni,
    OffsetFile,
    DeviceDat,
    kReaderCount
};

// Pages, windows, keypads and comment groups, as the block's u16 fields hold them.
struct Counts {
    std::uint16_t pages = 0, windows = 0, keypads = 0, commentGroups = 0;
};
inline constexpr std::size_t kHeaderSize = 9;

inline std::string encode(Reader reader, std::string_view file, Counts counts = {}) {
    std::string bytes(1, static_cast<char>(reader));
    for (std::uint16_t v : {counts.pages, counts.windows, counts.keypads, counts.commentGroups}) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    }
    bytes.append(file);
    return bytes;
}

} // namespace fuzztables
