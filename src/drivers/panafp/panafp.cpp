// The FP-series driver: "%", station, "#", command, XOR check, CR; the PLC answers "%",
// station, "$", the command's answer, check, CR. Words travel low byte first.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/common/xorascii.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace drv;
namespace xa = drv::xorascii;

// A read's answer, 4 characters per word plus 9, fits the 168-character reply buffer.
constexpr int kMostWords = 39;
// "%", station, "!" or "$", two code characters, check, CR: a refusal and a write's answer.
constexpr std::size_t kShortAnswer = 9;

enum class Operand { Decimal4, Decimal5, Hex5, Flags };

struct Device {
    const char *name;
    const char *read;
    const char *write;    // nullptr: no word write
    const char *bitWrite; // nullptr: no bit write
    Operand operand;
};

constexpr Device kDevices[] = {
    {"WX", "RCCX", "WCCX", nullptr, Operand::Decimal4}, {"WY", "RCCY", "WCCY", nullptr, Operand::Decimal4},
    {"WR", "RCCR", "WCCR", nullptr, Operand::Decimal4}, {"WL", "RCCL", "WCCL", nullptr, Operand::Decimal4},
    {"T", "RCCT", nullptr, "WCST", Operand::Flags},     {"C", "RCCC", nullptr, "WCSC", Operand::Flags},
    {"DT", "RDD", "WDD", nullptr, Operand::Decimal5},   {"LD", "RDL", "WDL", nullptr, Operand::Decimal5},
    {"FL", "RDF", "WDF", nullptr, Operand::Decimal5},   {"IDX", "RDI", "WDI", nullptr, Operand::Hex5},
    {"SV", "RS", "WS", nullptr, Operand::Decimal4},     {"EV", "RK", "WK", nullptr, Operand::Decimal4},
};

const Device *deviceFor(const char (&name)[4]) {
    return findNamed(kDevices, name);
}

DriverState<> g_state;
const drv::ranges::Family kFamily = drv::ranges::familyOf(drv::ranges::kPanaFp);

// The two station characters: upper-case hex, station 0 as EE.
void stationText(int station, char (&text)[2]) {
    text[0] = station == 0 ? 'E' : hexDigit(static_cast<unsigned>(station) >> 4);
    text[1] = station == 0 ? 'E' : hexDigit(static_cast<unsigned>(station));
}

void beginFrame(FrameBuilder &frame, int station) {
    char text[2];
    stationText(station, text);
    frame.put('%').put(text[0]).put(text[1]).put('#');
}

// Puts the first and last address of words words from first; false (nothing put) when either
// does not fit the device's operand.
bool putRange(FrameBuilder &frame, const Device &device, std::int64_t first, std::int64_t words) {
    const std::int64_t last = first + words - 1;
    if (words < 1) return false;
    switch (device.operand) {
    case Operand::Decimal4:
    case Operand::Flags:
        if (!xa::fitsDecimal(first, 4) || !xa::fitsDecimal(last, 4)) return false;
        xa::putDecimal(frame, static_cast<std::uint32_t>(first), 4);
        xa::putDecimal(frame, static_cast<std::uint32_t>(last), 4);
        return true;
    case Operand::Decimal5:
        if (!xa::fitsDecimal(first, 5) || !xa::fitsDecimal(last, 5)) return false;
        xa::putDecimal(frame, static_cast<std::uint32_t>(first), 5);
        xa::putDecimal(frame, static_cast<std::uint32_t>(last), 5);
        return true;
    case Operand::Hex5:
        // The index registers: IX alone, IX and IY together, or IY alone.
        if (first == 0 && words == 1) {
            frame.put("X000000000");
            return true;
        }
        if (first == 0 && words == 2) {
            frame.put("D000000000");
            return true;
        }
        if (first == 1 && words == 1) {
            frame.put("Y000000000");
            return true;
        }
        if (!xa::fitsHex(first, 5) || !xa::fitsHex(last, 5)) return false;
        frame.putHex(static_cast<std::uint32_t>(first), 5).putHex(static_cast<std::uint32_t>(last), 5);
        return true;
    }
    return false;
}

// An answer of want characters from the station: "%", station, the mark, a matching check and CR.
bool framedFrom(std::size_t got, std::size_t want, int station, char mark) {
    const char *a = g_state.reply;
    char text[2];
    stationText(station, text);
    return got == want && a[0] == '%' && a[1] == text[0] && a[2] == text[1] && a[3] == mark &&
           a[got - 1] == '\r' && xa::checkMatches(a, a + got - 3, a + got - 3);
}

// A good answer: "$" and the command's answer code.
bool answerPasses(std::size_t got, std::size_t want, int station, const char *command) {
    const char *a = g_state.reply;
    return framedFrom(got, want, station, '$') && a[4] == command[0] && a[5] == command[1];
}

// The station's whole refusal: "!" and an error code.
bool refusal(std::size_t got, int station) {
    return framedFrom(got, kShortAnswer, station, '!');
}

// Sends a frame and reads its answer; false when the frame could not be written.
bool exchange(DriverPort *port, FrameBuilder &frame, std::size_t want, std::size_t &got) {
    xa::putCheck(frame);
    frame.put('\r');
    if (!frame.ok() || !sendFrame(port, frame.data(), frame.size())) return false;
    got = xa::receiveAnswer(port, g_state.reply, sizeof g_state.reply, kShortAnswer, want);
    return true;
}

// Sends a write frame; 1 when its answer passes and stands as the one to this frame.
std::int32_t sendWrite(DriverPort *port, FrameBuilder &frame, int station, const char *command) {
    std::size_t got = 0;
    if (!exchange(port, frame, kShortAnswer, got)) return 0;
    return answerStands(port, answerPasses(got, kShortAnswer, station, command), refusal(got, station)) ? 1 : 0;
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearExchange();
    const Device *device = deviceFor(request.device);
    const int points = request.count;
    // Requests no frame can carry are refused before anything is sent, the error text as it was.
    if (!device || points < 1 || points > kMostWords || request.kind < 1 || request.kind > 3 ||
        request.address < 0)
        return g_state.refuseRead();
    // A run the family's ranges refuse is never framed: the poll table drops such entries too.
    if (!drv::ranges::requestInRange(kFamily, request)) return g_state.refuseRead();
    const std::int64_t first = device->operand == Operand::Flags ? std::int64_t{request.address} / 16
                                                                 : std::int64_t{request.address};
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    beginFrame(frame, request.station);
    frame.put(device->read);
    if (!putRange(frame, *device, first, points)) return g_state.refuseRead();
    const std::size_t want = 4 * static_cast<std::size_t>(points) + kShortAnswer;
    std::size_t got = 0;
    if (!exchange(port, frame, want, got)) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }
    const char *data = g_state.reply + 6;
    const bool whole = answerPasses(got, want, request.station, device->read) &&
                       (request.kind == 3 || allHex(data, 4 * static_cast<std::size_t>(points)));
    if (!answerStands(port, whole, refusal(got, request.station))) return g_state.failRead(request);
    if (request.kind < 3) {
        // Each word comes low byte first; the reply text wants it high byte first.
        ResultWriter text(g_state.result, sizeof g_state.result);
        for (int w = 0; w < points; ++w) {
            const char *d = data + 4 * w;
            const char word[4] = {d[2], d[3], d[0], d[1]};
            text.appendChars(word, 4);
        }
    }
    g_state.clearError();
    return g_state.result;
}

// A word as it travels: low byte first.
void putWord(FrameBuilder &frame, unsigned word) {
    frame.putHex(word & 0xFF, 2).putHex((word >> 8) & 0xFF, 2);
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, int count,
                        int writeMode) {
    g_state.clearExchange();
    const Device *device = deviceFor(tag.device);
    if (!device || tag.address < 0) return 0;
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    beginFrame(frame, tag.station);
    if (tag.kind == 1) {
        // Only the timer and counter contacts have a bit command.
        if (!device->bitWrite || !xa::fitsDecimal(tag.address, 4)) return 0;
        frame.put(device->bitWrite);
        xa::putDecimal(frame, static_cast<std::uint32_t>(tag.address), 4);
        frame.put(value != 0 ? '1' : '0');
        return sendWrite(port, frame, tag.station, device->bitWrite);
    }
    if ((tag.kind != 2 && tag.kind != 3) || !device->write || writeMode < 1 || writeMode > 3 || count < 1)
        return 0;
    // A double word always covers the two addresses its data fills.
    const bool twoWords = (tag.flags & 0x10) != 0;
    const int words = twoWords ? 2 : 1;
    frame.put(device->write);
    if (!putRange(frame, *device, tag.address, words)) return 0;
    const auto raw = static_cast<std::uint32_t>(value);
    putWord(frame, raw & 0xFFFF);
    if (twoWords) putWord(frame, raw >> 16);
    return sendWrite(port, frame, tag.station, device->write);
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    g_state.clearExchange();
    const Device *device = deviceFor(tag.device);
    const std::size_t length = 4 * static_cast<std::size_t>(wordCount);
    if (!device || !device->write || tag.address < 0 || flagWriteMode(tag.flags) == 0 || wordCount < 1 ||
        !hexText || strnlen(hexText, length) < length || !allHex(hexText, length))
        return 0;
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    beginFrame(frame, tag.station);
    frame.put(device->write);
    if (!putRange(frame, *device, tag.address, wordCount)) return 0;
    for (int w = 0; w < wordCount; ++w) {
        const char *d = hexText + 4 * w;
        frame.put(d[2]).put(d[3]).put(d[0]).put(d[1]);
    }
    return sendWrite(port, frame, tag.station, device->write);
}

} // namespace

#include "drivers/common/driverentries.h"
