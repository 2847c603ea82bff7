// The CJ1-series driver: FINS memory-area reads and writes carried in host-link frames, and the
// timer/counter completion flags forced on or off and then released.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/common/hostlink.h"
#include "drivers/common/xorascii.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace drv;
namespace hl = drv::hostlink;
namespace xa = drv::xorascii;

// Every answer fits the 168-character reply buffer: 4 characters per word plus 27, or 32 per
// flag word (16 two-character items) plus 27.
constexpr int kMostWords = 35;
constexpr int kMostFlagWords = 4;
// "@", unit, header, command echo, end code, FCS, "*", CR: a refusal and a write's answer.
constexpr std::size_t kShortAnswer = 27;
constexpr std::size_t kDataStart = 23;
// The header of a command, and the first characters of its answer after "@" and the unit.
constexpr const char *kHeader = "FA000000000";
constexpr const char *kAnswerHeader = "FA0040000000";

struct Area {
    const char *name;
    unsigned code;
    unsigned base; // added to the request's address
    bool flags;    // one item per completion flag
};

constexpr Area kAreas[] = {
    {"CIO", 0xB0, 0, false},     {"W", 0xB1, 0, false},  {"H", 0xB2, 0, false},
    {"A", 0xB3, 0, false},       {"D", 0x82, 0, false},  {"TN", 0x89, 0, false},
    {"CN", 0x89, 0x8000, false}, {"TK", 0x46, 0, false}, {"IR", 0xDC, 0x100, false},
    {"DR", 0xBC, 0x200, false},  {"TT", 0x09, 0, true},  {"CT", 0x09, 0x8000, true},
};

const Area *areaFor(const char (&name)[4]) {
    return findNamed(kAreas, name);
}

DriverState<> g_state;
const drv::ranges::Family kFamily = drv::ranges::familyOf(drv::ranges::kOmCj1);

// The area address of items items from the request's address, or -1 when they leave the
// four-digit address space.
std::int64_t areaAddress(const Area &area, std::int32_t address, std::int64_t items) {
    const std::int64_t first = std::int64_t{area.base} + address;
    if (address < 0 || items < 1 || !xa::fitsHex(first + items - 1, 4)) return -1;
    return first;
}

void beginCommand(FrameBuilder &frame, int unit, const char *command) {
    hl::begin(frame, unit);
    frame.put(kHeader).put(command);
}

// Area, address, bit 00 and the number of items: the operands of a memory-area read or write.
void putArea(FrameBuilder &frame, const Area &area, std::int64_t address, std::int64_t items) {
    frame.putHex(area.code, 2).putHex(static_cast<std::uint32_t>(address), 4).put("00");
    frame.putHex(static_cast<std::uint32_t>(items), 4);
}

// An answer that is a whole frame from the unit with the answer header and the command's echo.
bool answerFramed(std::size_t got, std::size_t want, int unit, const char *command) {
    const char *a = g_state.reply;
    return got == want && hl::answerFramed(a, got, unit) && std::memcmp(a + 3, kAnswerHeader, 12) == 0 &&
           std::memcmp(a + 15, command, 4) == 0;
}

// Sends a frame and reads its answer; false when the frame could not be written.
bool exchange(DriverPort *port, FrameBuilder &frame, std::size_t want, std::size_t &got) {
    hl::finish(frame);
    if (!frame.ok() || !sendFrame(port, frame.data(), frame.size())) return false;
    std::memset(g_state.reply, 0, sizeof g_state.reply);
    got = xa::receiveAnswer(port, g_state.reply, sizeof g_state.reply, kShortAnswer, want);
    return true;
}

// A write's answer: a whole frame echoing the command with the end code 0000.
bool answerAccepted(std::size_t got, int unit, const char *command) {
    return answerFramed(got, kShortAnswer, unit, command) && std::memcmp(g_state.reply + 19, "0000", 4) == 0;
}

// The unit's whole refusal of the command: a short answer echoing it with another end code.
bool refusal(std::size_t got, int unit, const char *command) {
    return answerFramed(got, kShortAnswer, unit, command) && std::memcmp(g_state.reply + 19, "0000", 4) != 0;
}

// Tells the line how a write's answer ended; true when the PLC accepted it and the answer stands
// as the one to this frame.
bool acceptanceStands(DriverPort *port, std::size_t got, int unit, const char *command) {
    return answerStands(port, answerAccepted(got, unit, command), refusal(got, unit, command));
}

// Whether a read's data is what it must be: items 00 or 01 for flags, hex digits for words.
bool dataSound(const char *data, std::size_t length, bool flags) {
    if (!flags) return allHex(data, length);
    for (std::size_t i = 0; i + 1 < length; i += 2)
        if (data[i] != '0' || (data[i + 1] != '0' && data[i + 1] != '1')) return false;
    return true;
}

// Sends a write frame; 1 when the PLC accepts it and its answer stands as the one to this frame.
std::int32_t sendWrite(DriverPort *port, FrameBuilder &frame, int unit, const char *command) {
    std::size_t got = 0;
    if (!exchange(port, frame, kShortAnswer, got)) return 0;
    return acceptanceStands(port, got, unit, command) ? 1 : 0;
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearExchange();
    const Area *area = areaFor(request.device);
    const int unit = request.station;
    const int points = request.count;
    // The flag areas hold bits: only bit reads make sense of their items. Requests no frame can
    // carry are refused before anything is sent, the error text as it was.
    if (!area || request.kind < 1 || request.kind > 3 || unit > hl::kMostUnit || points < 1 ||
        (area->flags && request.kind != 1) || points > (area->flags ? kMostFlagWords : kMostWords))
        return g_state.refuseRead();
    // A run the family's ranges refuse is never framed: the poll table drops such entries too.
    if (!drv::ranges::requestInRange(kFamily, request)) return g_state.refuseRead();
    const std::int64_t items = area->flags ? 16 * std::int64_t{points} : points;
    const std::int64_t address = areaAddress(*area, request.address, items);
    if (address < 0) return g_state.refuseRead();

    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    beginCommand(frame, unit, "0101");
    putArea(frame, *area, address, items);
    const std::size_t dataLength = static_cast<std::size_t>((area->flags ? 2 : 4) * items);
    const std::size_t want = dataLength + kShortAnswer;
    std::size_t got = 0;
    if (!exchange(port, frame, want, got)) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }
    const char *data = g_state.reply + kDataStart;
    // Data of any other form was garbled on the line.
    const bool whole = answerFramed(got, want, unit, "0101") &&
                       (request.kind == 3 || dataSound(data, dataLength, area->flags));
    if (!answerStands(port, whole, refusal(got, unit, "0101"))) return g_state.failRead(request);

    if (request.kind == 1 || request.kind == 2) {
        ResultWriter text(g_state.result, sizeof g_state.result);
        if (area->flags) {
            for (int w = 0; w < points; ++w) {
                unsigned word = 0;
                for (int i = 0; i < 16; ++i)
                    word |= static_cast<unsigned>(data[32 * w + 2 * i + 1] - '0') << i;
                text.appendWord(word);
            }
        } else {
            text.appendChars(data, dataLength);
        }
    }
    g_state.clearError();
    return g_state.result;
}

// Forces a completion flag on or off, then releases the forcing.
std::int32_t forceFlag(DriverPort *port, const Area &area, std::int64_t address, int unit,
                       std::int32_t value) {
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    beginCommand(frame, unit, "2301");
    frame.put("0001").put(value == 1 ? "0001" : "0000");
    frame.putHex(area.code, 2).putHex(static_cast<std::uint32_t>(address), 4).put("00");
    std::size_t got = 0;
    if (!exchange(port, frame, kShortAnswer, got)) return 0;
    const bool forced = acceptanceStands(port, got, unit, "2301");
    FrameBuilder cancel(g_state.frame, sizeof g_state.frame);
    beginCommand(cancel, unit, "2302");
    if (!exchange(port, cancel, kShortAnswer, got)) return 0;
    // A flag left forced is not the write that was asked for.
    const bool released = acceptanceStands(port, got, unit, "2302");
    return forced && released ? 1 : 0;
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, int /*count*/,
                        int /*writeMode*/) {
    g_state.clearExchange();
    const Area *area = areaFor(tag.device);
    const int unit = tag.station;
    const int mode = flagWriteMode(tag.flags);
    if (!area || unit > hl::kMostUnit) return 0;
    if (area->flags) {
        // Only the forced set/reset reaches a completion flag.
        const std::int64_t address = areaAddress(*area, tag.address, 1);
        if (mode != 1 || address < 0) return 0;
        return forceFlag(port, *area, address, unit, value);
    }
    if (mode != 1 && mode != 2) return 0;
    const bool twoWords = mode == 2 && (tag.flags & 0x10) != 0;
    const int items = twoWords ? 2 : 1;
    const std::int64_t address = areaAddress(*area, tag.address, items);
    if (address < 0) return 0;
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    beginCommand(frame, unit, "0102");
    putArea(frame, *area, address, items);
    const auto raw = static_cast<std::uint32_t>(value);
    frame.putHex(raw & 0xFFFF, 4);
    if (twoWords) frame.putHex(raw >> 16, 4);
    return sendWrite(port, frame, unit, "0102");
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    g_state.clearExchange();
    const Area *area = areaFor(tag.device);
    const int unit = tag.station;
    const std::size_t length = 4 * static_cast<std::size_t>(wordCount);
    if (!area || area->flags || unit > hl::kMostUnit || wordCount < 1 || !hexText ||
        strnlen(hexText, length) < length || !allHex(hexText, length))
        return 0;
    const std::int64_t address = areaAddress(*area, tag.address, wordCount);
    if (address < 0) return 0;
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    beginCommand(frame, unit, "0102");
    putArea(frame, *area, address, wordCount);
    for (std::size_t i = 0; i < length; ++i)
        frame.put(hexText[i]);
    return sendWrite(port, frame, unit, "0102");
}

} // namespace

#include "drivers/common/driverentries.h"
