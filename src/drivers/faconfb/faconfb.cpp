// The FB-series driver: STX, station, command, fields with the device names written as text,
// a two-digit sum and ETX. Reads use 46, word writes 47 and bit writes 42.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace drv;

// A read answer of 4 characters per point plus 9 must fit the 168-character reply buffer.
constexpr std::int64_t kMostReadPoints = 39;
// Every answer opens STX, station, command, error code; a refusal stops there with sum and ETX.
constexpr std::size_t kShortAnswerSize = 9;
constexpr std::size_t kErrorCodeAt = 5;
constexpr int kMostBlockWords = 36;

struct Device {
    const char *name;
    const char *registerText; // for 46 and 47
    int digits;
    const char *bitText; // for 42; null when the device has no single bits
};

constexpr Device kDevices[] = {
    {"X", "WX", 4, "X"},        {"Y", "WY", 4, "Y"},    {"M", "WM", 4, "M"},      {"S", "WS", 4, "S"},
    {"TS", "WT", 4, "T"},       {"CS", "WC", 4, "C"},   {"TN", "RT", 4, nullptr}, {"CN", "RC", 4, nullptr},
    {"CN2", "DRC", 4, nullptr}, {"R", "R", 5, nullptr}, {"D", "D", 5, nullptr},
};

const Device *deviceFor(const char (&name)[4]) {
    return findNamed(kDevices, name);
}

bool isCn2(const Device &device) {
    return std::strcmp(device.name, "CN2") == 0;
}

// The address must be written in the field's digits: a longer number would shift every field
// after it.
bool inRange(int digits, std::int64_t a, std::int64_t span) {
    const std::int64_t limit = digits == 4 ? 10000 : 100000;
    return a >= 0 && span >= 1 && a + span - 1 < limit;
}

DriverState<> g_state;
const drv::ranges::Family kFamily = drv::ranges::familyOf(drv::ranges::kFaconFb);

FrameBuilder startFrame(int station, const char *command) {
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    frame.put(kStx).putHex(static_cast<std::uint32_t>(station), 2).put(command);
    return frame;
}

void putDecimal(FrameBuilder &frame, std::int64_t value, int digits) {
    std::int64_t divisor = 1;
    for (int i = 1; i < digits; ++i)
        divisor *= 10;
    for (; divisor >= 1; divisor /= 10)
        frame.put(static_cast<char>('0' + (value / divisor) % 10));
}

// The sum covers every character from STX on.
void finish(FrameBuilder &frame) {
    frame.putHex(byteSum(frame.data(), frame.data() + frame.size()), 2);
    frame.put(kEtx);
}

// Whether an answer opens as one to the request: STX, the station and command echoed.
bool opensAnswer(const char *reply, int station, const char *command) {
    return reply[0] == kStx && reply[1] == hexDigit(static_cast<unsigned>(station) >> 4) &&
           reply[2] == hexDigit(static_cast<unsigned>(station)) && reply[3] == command[0] &&
           reply[4] == command[1];
}

// The first characters of an answer: STX, the station and command echoed, error code 0.
bool answerPasses(const char *reply, int station, const char *command) {
    return opensAnswer(reply, station, command) && reply[kErrorCodeAt] == '0';
}

// Whether the answer received is the station's whole refusal of the command: an error code
// other than 0, ended by ETX.
bool refusal(std::size_t got, int station, const char *command) {
    const char *r = g_state.reply;
    return got == kShortAnswerSize && opensAnswer(r, station, command) && r[kErrorCodeAt] != '0' &&
           r[kShortAnswerSize - 1] == kEtx;
}

// Reads as many characters as a refusal has: the whole of a refusal or of a write's answer, the
// head of a read's. An answer that does not open as one to the request, or a refusal that ETX
// does not end there, is garbled: it is read no further, and the line falls quiet before the
// next request, as the rest of it may still be coming. The characters received.
std::size_t receiveHead(DriverPort *port, int station, const char *command) {
    const std::size_t got = receive(port, g_state.reply, sizeof g_state.reply, kShortAnswerSize);
    const char *r = g_state.reply;
    const bool known =
        opensAnswer(r, station, command) && (r[kErrorCodeAt] == '0' || r[kShortAnswerSize - 1] == kEtx);
    if (got == kShortAnswerSize && !known) abandonAnswer(port);
    return got;
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearExchange();
    const Device *device = deviceFor(request.device);
    const std::int64_t points = request.count;
    // Requests no frame can carry are refused before anything is sent, the error text as it was.
    if (!device || points < 1 || points > kMostReadPoints) return g_state.refuseRead();
    // A run the family's ranges refuse is never framed: the poll table drops such entries too.
    if (!drv::ranges::requestInRange(kFamily, request)) return g_state.refuseRead();
    const bool cn2 = isCn2(*device);
    // A 32-bit register is two words: CN2 is read as whole registers only.
    if (cn2 && (request.kind != 2 || points % 2 != 0)) return g_state.refuseRead();
    if (request.kind != 1 && request.kind != 2 && request.kind != 3) return g_state.refuseRead();
    const std::int64_t registers = cn2 ? points / 2 : points;
    if (!inRange(device->digits, request.address, registers)) return g_state.refuseRead();

    FrameBuilder frame = startFrame(request.station, "46");
    frame.putHex(static_cast<std::uint32_t>(registers), 2).put(device->registerText);
    putDecimal(frame, request.address, device->digits);
    finish(frame);
    if (!frame.ok()) return g_state.failRead(request);
    if (!sendFrame(port, frame.data(), frame.size())) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }

    // The length of a refusal first: an error code fails the read without waiting for more.
    const std::size_t want = 4 * static_cast<std::size_t>(points) + kShortAnswerSize;
    std::size_t got = receiveHead(port, request.station, "46");
    const bool passes = got == kShortAnswerSize && answerPasses(g_state.reply, request.station, "46");
    if (passes) got += receive(port, g_state.reply + got, sizeof g_state.reply - got, want - got);
    const char *data = g_state.reply + 6;
    const bool whole = passes && got == want && g_state.reply[got - 1] == kEtx &&
                       allHex(data, 4 * static_cast<std::size_t>(points));
    if (!answerStands(port, whole, refusal(got, request.station, "46"))) return g_state.failRead(request);
    ResultWriter text(g_state.result, sizeof g_state.result);
    if (cn2) {
        // A 32-bit register comes high word first; the image keeps it low word first.
        for (std::int64_t g = 0; g < registers; ++g) {
            text.appendChars(data + 8 * g + 4, 4);
            text.appendChars(data + 8 * g, 4);
        }
    } else {
        text.appendChars(data, 4 * static_cast<std::size_t>(points));
    }
    g_state.clearError();
    return g_state.result;
}

// Sends a write frame; the answer's error code says whether the PLC took it, once the answer
// stands as the one to this frame.
std::int32_t sendWrite(DriverPort *port, FrameBuilder &frame, int station, const char *command) {
    finish(frame);
    if (!frame.ok() || !sendFrame(port, frame.data(), frame.size())) return 0;
    const std::size_t got = receiveHead(port, station, command);
    const bool taken = got == kShortAnswerSize && answerPasses(g_state.reply, station, command) &&
                       g_state.reply[got - 1] == kEtx;
    return answerStands(port, taken, refusal(got, station, command)) ? 1 : 0;
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, int count,
                        int modeArgument) {
    g_state.clearExchange();
    const Device *device = deviceFor(tag.device);
    if (!device) return 0;
    const int mode = flagWriteMode(tag.flags);
    const auto raw = static_cast<std::uint32_t>(value);
    if (mode == 1) {
        if (!device->bitText || !inRange(4, tag.address, 1)) return 0;
        FrameBuilder frame = startFrame(tag.station, "42");
        frame.put(value != 0 ? '3' : '4').put(device->bitText);
        putDecimal(frame, tag.address, 4);
        return sendWrite(port, frame, tag.station, "42");
    }
    if (mode != 2 && mode != 3) return 0;

    FrameBuilder frame = startFrame(tag.station, "47");
    if (isCn2(*device)) {
        // One 32-bit register, high word first as its reads deliver it.
        if (count != 1 || !inRange(4, tag.address, 1)) return 0;
        frame.putHex(1, 2).put(device->registerText);
        putDecimal(frame, tag.address, device->digits);
        frame.putHex(raw, 8);
        return sendWrite(port, frame, tag.station, "47");
    }
    const bool doubleWord = flagWidth(tag.flags) == 3;
    const std::int64_t registers = modeArgument == 2 && doubleWord ? 2 * std::int64_t{count} : count;
    // The data must be exactly as many registers as the frame announces.
    if (registers != (doubleWord ? 2 : 1) || !inRange(device->digits, tag.address, registers)) return 0;
    frame.putHex(static_cast<std::uint32_t>(registers), 2).put(device->registerText);
    putDecimal(frame, tag.address, device->digits);
    if (doubleWord)
        frame.putHex(raw & 0xFFFF, 4).putHex(raw >> 16, 4);
    else
        frame.putHex(raw & 0xFFFF, 4);
    return sendWrite(port, frame, tag.station, "47");
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    g_state.clearExchange();
    // A record without a device (the macro's raw send) has no register to write.
    const Device *device = deviceFor(tag.device);
    if (!device || !hexText || wordCount < 1 || wordCount > kMostBlockWords) return 0;
    const std::size_t digits = 4 * static_cast<std::size_t>(wordCount);
    if (strnlen(hexText, digits) != digits) return 0;
    if (!allHex(hexText, digits)) return 0;
    const bool cn2 = isCn2(*device);
    const int mode = flagWriteMode(tag.flags);
    std::int64_t registers;
    if (cn2)
        registers = mode == 2 && wordCount % 2 == 0 ? wordCount / 2 : 0;
    else
        registers = mode >= 1 && mode <= 3 ? wordCount : 0;
    if (registers == 0 || !inRange(device->digits, tag.address, registers)) return 0;

    FrameBuilder frame = startFrame(tag.station, "47");
    frame.putHex(static_cast<std::uint32_t>(registers), 2).put(device->registerText);
    putDecimal(frame, tag.address, device->digits);
    for (int w = 0; w < wordCount; ++w) {
        // The text keeps 32-bit registers low word first; the PLC wants them high word first.
        const int from = cn2 ? (w % 2 == 0 ? w + 1 : w - 1) : w;
        for (int k = 0; k < 4; ++k)
            frame.put(hexDigit(static_cast<unsigned>(hexValue(hexText[4 * from + k]))));
    }
    return sendWrite(port, frame, tag.station, "47");
}

} // namespace

#include "drivers/common/driverentries.h"
