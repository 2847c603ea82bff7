// The FX computer-link module driver: ENQ, station, PC number "FF", command, wait digit,
// head device by name and decimal number, count, data and a two-digit sum; answers STX ... ETX.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using namespace drv;

constexpr char kEnq = 0x05;
// Answer sizes that must fit the 168-character reply buffer.
constexpr std::int64_t kMostWordReadWords = 40;
constexpr std::int64_t kMostBitReadWords = 10;
// A block-write frame of 17 characters plus 4 per word must fit the frame buffer.
constexpr int kMostBlockWords = 37;
// A write is answered ACK, station, "FF"; a refusal NAK, station, "FF" and a two-digit code.
constexpr std::size_t kAckAnswerSize = 5;
constexpr std::size_t kNakAnswerSize = 7;

// The protocol's device names; the second column is how many address digits follow the name
// in the five-character head device.
struct Device {
    const char *name;
    const char *sent;
    int digits;
};
constexpr Device kDevices[] = {
    {"X", "X", 4},   {"Y", "Y", 4},   {"M", "M", 4},   {"S", "S", 4},   {"D", "D", 4},    {"R", "R", 4},
    {"TS", "TS", 3}, {"CS", "CS", 3}, {"TN", "TN", 3}, {"CN", "CN", 3}, {"CN2", "CN", 3},
};

const Device *deviceFor(const char (&name)[4]) {
    return findNamed(kDevices, name);
}

bool named(const Device &device, const char *name) {
    return std::strcmp(device.name, name) == 0;
}

// Whether the run [address, address + span) can be written as head devices at all.
bool inRange(const Device &device, std::int64_t address, std::int64_t span) {
    const std::int64_t limit = device.digits == 4 ? 10000 : 1000;
    return address >= 0 && span >= 1 && address + span - 1 < limit;
}

DriverState<> g_state;
const drv::ranges::Family kFamily = drv::ranges::familyOf(drv::ranges::kFxModule);

// ENQ, station, "FF", command, wait digit "0", head device.
FrameBuilder startFrame(int station, const char *command, const Device &device, std::int64_t address) {
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    frame.put(kEnq).putHex(static_cast<std::uint32_t>(station), 2).put("FF").put(command).put('0');
    frame.put(device.sent);
    std::int64_t divisor = device.digits == 4 ? 1000 : 100;
    for (; divisor >= 1; divisor /= 10)
        frame.put(static_cast<char>('0' + (address / divisor) % 10));
    return frame;
}

void appendSum(FrameBuilder &frame) {
    frame.putHex(byteSum(frame.data() + 1, frame.data() + frame.size()), 2);
}

// The answer echoes the station and the PC number: an answer from another station is not ours.
bool echoes(const char *reply, int station) {
    return reply[1] == hexDigit(static_cast<unsigned>(station) >> 4) &&
           reply[2] == hexDigit(static_cast<unsigned>(station)) && reply[3] == 'F' && reply[4] == 'F';
}

// Whether the answer received is the station's whole NAK answer.
bool refusal(std::size_t got, int station) {
    return got == kNakAnswerSize && g_state.reply[0] == kNak && echoes(g_state.reply, station);
}

// Reads an answer's first character; a refusal is read to its end there, so that none of it is
// left on the line for the next request. An answer that opens with neither `opening` nor NAK is
// garbled: it is read no further, and the line falls quiet before the next request, as the rest
// of it may still be coming. The characters received.
std::size_t receiveHead(DriverPort *port, char opening) {
    std::size_t got = receive(port, g_state.reply, sizeof g_state.reply, 1);
    if (got == 1 && g_state.reply[0] == kNak)
        got += receive(port, g_state.reply + 1, sizeof g_state.reply - 1, kNakAnswerSize - 1);
    else if (got == 1 && g_state.reply[0] != opening)
        abandonAnswer(port);
    return got;
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearExchange();
    const Device *device = deviceFor(request.device);
    const std::int64_t points = request.count;
    // Requests no frame can carry are refused before anything is sent, the error text as it was.
    if (!device || points < 1) return g_state.refuseRead();
    // A run the family's ranges refuse is never framed: the poll table drops such entries too.
    if (!drv::ranges::requestInRange(kFamily, request)) return g_state.refuseRead();
    const bool bits = named(*device, "TS") || named(*device, "CS");
    const bool halfPoints = named(*device, "X") || named(*device, "Y");
    const bool cn2 = named(*device, "CN2");
    if (cn2 && points % 2 != 0) return g_state.refuseRead();
    // Reply words, the count sent, and the device addresses the request covers. A bit read asks
    // for its points only up to the area's end, where the three digits of the head device end
    // TS and CS: the rest of its last word reads 0. An odd count of X or Y bytes is asked for in
    // whole words: the byte that pads the last one may lie past the area, and shows as 0.
    const std::int64_t toEnd = drv::ranges::numbersToEnd(kFamily, request.device, request.address);
    const std::int64_t words = halfPoints ? (points + 1) / 2 : points;
    const std::int64_t count = bits         ? std::min(16 * points, toEnd)
                               : halfPoints ? words
                               : cn2        ? points / 2
                                            : points;
    const std::int64_t span = bits ? count : halfPoints ? 8 * points : count;
    const std::int64_t shownBytes = halfPoints ? std::min(2 * words, toEnd / 8) : 2 * words;
    if (words > (bits ? kMostBitReadWords : kMostWordReadWords) || !inRange(*device, request.address, span))
        return g_state.refuseRead();

    FrameBuilder frame = startFrame(request.station, bits ? "BR" : "WR", *device, request.address);
    frame.putHex(static_cast<std::uint32_t>(count), 2);
    appendSum(frame);
    if (!frame.ok()) return g_state.failRead(request);
    if (!sendFrame(port, frame.data(), frame.size())) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }

    const std::size_t want = static_cast<std::size_t>(bits ? count : 4 * words) + 8;
    // The first character tells a refusal, which fails without waiting for a reading's length.
    std::size_t got = receiveHead(port, kStx);
    if (got == 1 && g_state.reply[0] == kStx)
        got += receive(port, g_state.reply + 1, sizeof g_state.reply - 1, want - 1);
    const char *data = g_state.reply + 5;
    const bool whole = got == want && g_state.reply[0] == kStx && g_state.reply[got - 3] == kEtx &&
                       echoes(g_state.reply, request.station) &&
                       (bits ? allFlags(data, static_cast<std::size_t>(count))
                             : allHex(data, 4 * static_cast<std::size_t>(words)));
    if (!answerStands(port, whole, refusal(got, request.station))) return g_state.failRead(request);

    ResultWriter text(g_state.result, sizeof g_state.result);
    if (bits) {
        for (std::int64_t w = 0; w < points; ++w) {
            unsigned word = 0;
            for (std::int64_t b = 0; b < 16 && 16 * w + b < count; ++b)
                if (data[16 * w + b] == '1') word |= 1u << b;
            text.appendWord(word);
        }
    } else {
        // Words come as four hex digits each, high first, as the reply text wants them.
        for (std::int64_t w = 0; w < words; ++w) {
            char word[4] = {data[4 * w], data[4 * w + 1], data[4 * w + 2], data[4 * w + 3]};
            if (2 * w + 1 >= shownBytes) word[0] = word[1] = '0';
            text.appendChars(word, 4);
        }
    }
    g_state.clearError();
    return g_state.result;
}

// Sends a write frame; the module's ACK answer says it was taken, a NAK or silence that it was not.
// The ACK must stand as the answer to this frame: an earlier request's, late, takes nothing.
std::int32_t sendWrite(DriverPort *port, FrameBuilder &frame, int station) {
    appendSum(frame);
    if (!frame.ok() || !sendFrame(port, frame.data(), frame.size())) return 0;
    std::size_t got = receiveHead(port, kAck);
    if (got == 1 && g_state.reply[0] == kAck)
        got += receive(port, g_state.reply + 1, sizeof g_state.reply - 1, kAckAnswerSize - 1);
    const bool taken = got == kAckAnswerSize && g_state.reply[0] == kAck && echoes(g_state.reply, station);
    return answerStands(port, taken, refusal(got, station)) ? 1 : 0;
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, int count,
                        int /*writeMode*/) {
    g_state.clearExchange();
    const Device *device = deviceFor(tag.device);
    const int mode = flagWriteMode(tag.flags);
    // Modes 0 and 3 name no command; the runtime passes one value at a time.
    if (!device || count != 1 || mode == 0 || mode == 3) return 0;
    const auto raw = static_cast<std::uint32_t>(value);
    if (mode == 1 && tag.kind != 2) {
        if (!inRange(*device, tag.address, 1)) return 0;
        FrameBuilder frame = startFrame(tag.station, "BW", *device, tag.address);
        frame.putHex(1, 2).put(value != 0 ? '1' : '0');
        return sendWrite(port, frame, tag.station);
    }
    const bool twoWords = (tag.flags & 0x10) != 0;
    const bool keepCount = mode == 2 && named(*device, "CN2");
    const int sentCount = twoWords && !keepCount ? 2 : 1;
    if (!inRange(*device, tag.address, sentCount)) return 0;
    FrameBuilder frame = startFrame(tag.station, "WW", *device, tag.address);
    frame.putHex(static_cast<std::uint32_t>(sentCount), 2);
    if (twoWords)
        frame.putHex(raw & 0xFFFF, 4).putHex(raw >> 16, 4);
    else
        frame.putHex(raw & 0xFFFF, 4);
    return sendWrite(port, frame, tag.station);
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    g_state.clearExchange();
    // A record without a device (the macro's raw send) has nowhere to go.
    const Device *device = deviceFor(tag.device);
    if (!device || !hexText || wordCount < 1 || wordCount > kMostBlockWords ||
        !inRange(*device, tag.address, wordCount))
        return 0;
    const std::size_t digits = 4 * static_cast<std::size_t>(wordCount);
    if (strnlen(hexText, digits) != digits) return 0;
    if (!allHex(hexText, digits)) return 0;
    FrameBuilder frame = startFrame(tag.station, "WW", *device, tag.address);
    frame.putHex(static_cast<std::uint32_t>(wordCount), 2);
    for (std::size_t i = 0; i < digits; ++i)
        frame.put(hexDigit(static_cast<unsigned>(hexValue(hexText[i]))));
    return sendWrite(port, frame, tag.station);
}

} // namespace

#include "drivers/common/driverentries.h"
