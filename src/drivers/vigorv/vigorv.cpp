// The V-series driver: STX, station, command, address, byte count and data in hex, ETX and a
// two-digit sum; the PLC opens its answers with ACK.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/vigorv/vigorvmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using namespace drv;

// A read answer of 4 characters per word plus 10 must fit the 168-character reply buffer.
constexpr std::int64_t kMostReadWords = 39;
// An answer without data: ACK (a write's) or NAK (a refusal), station, command, status, ETX, sum.
constexpr std::size_t kShortAnswerSize = 10;
constexpr int kMostBlockWords = 38;

using vigorv::Device;

// Whether n has a byte and the numbers `bytes` bytes from it cover lie wholly in n's area of
// the map (M8992-M8999 lie in the special relays' area for reads, but have no byte).
bool bytesInArea(const Device &device, const char (&name)[4], std::int64_t n, std::int64_t bytes) {
    std::int64_t first = n;
    const std::int64_t span = vigorv::numbersCovered(device, n, bytes, first);
    return n >= 0 && bytes >= 1 && vigorv::byteAddress(name, n) >= 0 &&
           drv::ranges::runInRange(vigorv::family(), name, first, span);
}

DriverState<> g_state;

FrameBuilder startFrame(int station, const char *command) {
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    frame.put(kStx).putHex(static_cast<std::uint32_t>(station), 2).put(command);
    return frame;
}

void finish(FrameBuilder &frame) {
    frame.put(kEtx);
    frame.putHex(byteSum(frame.data() + 1, frame.data() + frame.size()), 2);
}

// The answer echoes station and command after the ACK.
bool echoes(const char *reply, int station, const char *command) {
    return reply[1] == hexDigit(static_cast<unsigned>(station) >> 4) &&
           reply[2] == hexDigit(static_cast<unsigned>(station)) && reply[3] == command[0] &&
           reply[4] == command[1];
}

// Whether the answer received is a whole NAK answer, ended by ETX and its sum.
bool nakWhole(std::size_t got) {
    return got == kShortAnswerSize && g_state.reply[0] == kNak && g_state.reply[got - 3] == kEtx;
}

// Reads an answer's first character and, for a refusal, the rest of it, so that none of it is
// left on the line for the next request. An answer that opens with neither ACK nor NAK is
// garbled: it is read no further, and the line falls quiet before the next request, as the rest
// of it may still be coming. The characters received.
std::size_t receiveHead(DriverPort *port) {
    std::size_t got = receive(port, g_state.reply, sizeof g_state.reply, 1);
    if (got == 1 && g_state.reply[0] == kNak)
        got += receive(port, g_state.reply + 1, sizeof g_state.reply - 1, kShortAnswerSize - 1);
    else if (got == 1 && g_state.reply[0] != kAck)
        abandonAnswer(port);
    return got;
}

// What a read asks the PLC for, and where its answer goes: answer byte k lands in byte slot
// k + slotShift of the reply words (slot 2w is word w's low byte), only answer bytes
// [shownFrom, shownTo) are shown, and every other slot reads 0. No address: refused.
struct ReadPlan {
    std::int64_t address = -1;
    std::int64_t byteCount = 0;
    std::int64_t words = 0;
    std::int64_t slotShift = 0;
    std::int64_t shownFrom = 0;
    std::int64_t shownTo = 0;
};

// The first number of the area that has a byte: the special relays' first read word is counted
// from 8992, though M8992-M8999 are no device.
std::int64_t firstWithBytes(const char (&name)[4], const drv::ranges::DeviceRange &area) {
    std::int64_t n = area.first;
    while (n < area.end && vigorv::byteAddress(name, n) < 0)
        ++n;
    return n;
}

// A bit device counted in 16-point words reads whole image words from the one that holds the
// address. Only the area's own bytes are asked for; where they fill the words unevenly (M's
// second area starts and ends inside a word) a byte of the area on the far side pads the count
// to whole words, and is not shown.
ReadPlan planPointWords(const ReadRequest &request, std::int64_t points) {
    const drv::ranges::DeviceRange &area =
        *drv::ranges::rangeFor(vigorv::family(), request.device, request.address);
    const std::int64_t first = drv::ranges::readStart(area, request.address);
    const std::int64_t placed = firstWithBytes(request.device, area);
    const std::int64_t ownFirst = std::max(first, placed);
    const std::int64_t ownEnd = std::min(first + 16 * points, area.end);
    ReadPlan plan;
    if (ownFirst >= ownEnd) return plan;
    const std::int64_t firstByte = vigorv::byteAddress(request.device, ownFirst);
    const std::int64_t ownBytes = vigorv::byteAddress(request.device, ownEnd - 1) + 1 - firstByte;
    // An odd count is padded with the byte after, where that is still the area's, or else with
    // the byte before.
    std::int64_t askFirst = firstByte;
    if ((ownBytes & 1) && ownEnd >= area.end) {
        if (ownFirst - 8 < placed) return plan;
        askFirst = firstByte - 1;
    }
    plan.address = askFirst;
    plan.byteCount = ownBytes + (ownBytes & 1);
    plan.words = points;
    plan.shownFrom = firstByte - askFirst;
    plan.shownTo = plan.shownFrom + ownBytes;
    plan.slotShift = (ownFirst - first) / 8 - plan.shownFrom;
    return plan;
}

// Word devices read their words, X and Y their bytes in whole words from the one that holds the
// address. The byte that pads an odd count of X or Y bytes to a word may lie past the area: it
// is asked for, and shown as 0.
ReadPlan planBytes(const Device &device, const ReadRequest &request, std::int64_t points) {
    ReadPlan plan;
    const std::int64_t byteCount = device.half && request.kind == 1 ? points + (points & 1) : 2 * points;
    const std::int64_t words = device.half ? (points + 1) / 2 : points;
    // The answer carries the bytes asked for: a count that does not give whole reply words
    // would be cut off mid-answer.
    if (byteCount != 2 * words) return plan;
    const bool padded = device.half && request.kind == 1 && (points & 1);
    if (!bytesInArea(device, request.device, request.address, padded ? points : byteCount)) return plan;
    plan.address = vigorv::byteAddress(request.device, request.address);
    plan.byteCount = byteCount;
    plan.words = words;
    plan.shownTo =
        padded ? std::min(byteCount,
                          drv::ranges::numbersToEnd(vigorv::family(), request.device, request.address) / 8)
               : byteCount;
    return plan;
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearExchange();
    const Device *device = vigorv::deviceFor(request.device);
    const std::int64_t points = request.count;
    // Requests no frame can carry are refused before anything is sent, the error text as it was;
    // a negative address has no byte: address % 8 would fold it onto the byte of 0.
    if (!device || points < 1 || request.address < 0 || (request.kind != 1 && request.kind != 2))
        return g_state.refuseRead();
    // A run the family's ranges refuse is never framed: the poll table drops such entries too.
    if (!drv::ranges::requestInRange(vigorv::family(), request)) return g_state.refuseRead();
    const ReadPlan plan = device->layout == vigorv::Layout::Points && !device->half
                              ? planPointWords(request, points)
                              : planBytes(*device, request, points);
    if (plan.address < 0 || plan.words > kMostReadWords) return g_state.refuseRead();

    FrameBuilder frame = startFrame(request.station, "51");
    frame.putHex(static_cast<std::uint32_t>(plan.address), 4)
        .putHex(static_cast<std::uint32_t>(plan.byteCount), 2);
    finish(frame);
    if (!frame.ok()) return g_state.failRead(request);
    if (!sendFrame(port, frame.data(), frame.size())) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }

    // A NAK fails the read as soon as it has come whole instead of at the time-out.
    const std::size_t dataChars = 2 * static_cast<std::size_t>(plan.byteCount);
    const std::size_t want = dataChars + 10;
    std::size_t got = receiveHead(port);
    if (got == 1 && g_state.reply[0] == kAck)
        got += receive(port, g_state.reply + 1, sizeof g_state.reply - 1, want - 1);
    const bool whole = got == want && g_state.reply[0] == kAck && g_state.reply[got - 3] == kEtx &&
                       echoes(g_state.reply, request.station, "51") && allHex(g_state.reply + 7, dataChars);
    const bool refused = nakWhole(got) && echoes(g_state.reply, request.station, "51");
    if (!answerStands(port, whole, refused)) return g_state.failRead(request);

    // The answer's bytes come in memory order: each word low byte first.
    std::uint8_t slots[2 * kMostReadWords] = {};
    for (std::int64_t k = plan.shownFrom; k < plan.shownTo; ++k) {
        const char *d = g_state.reply + 7 + 2 * k;
        const std::int64_t slot = k + plan.slotShift;
        if (slot >= 0 && slot < 2 * plan.words)
            slots[slot] = static_cast<std::uint8_t>(hexValue(d[0]) << 4 | hexValue(d[1]));
    }
    ResultWriter text(g_state.result, sizeof g_state.result);
    for (std::int64_t w = 0; w < plan.words; ++w)
        text.appendWord(static_cast<unsigned>(slots[2 * w + 1] << 8 | slots[2 * w]));
    g_state.clearError();
    return g_state.result;
}

// Sends the frame; the answer must open with ACK, echo the frame's station and command (a read's
// answer opens with ACK too) and stand as the answer to this frame for the write to have been taken.
std::int32_t sendWrite(DriverPort *port, FrameBuilder &frame) {
    finish(frame);
    if (!frame.ok() || !sendFrame(port, frame.data(), frame.size())) return 0;
    std::size_t got = receiveHead(port);
    if (got == 1 && g_state.reply[0] == kAck)
        got += receive(port, g_state.reply + 1, sizeof g_state.reply - 1, kShortAnswerSize - 1);
    // Station and command are the frame's characters 1 to 4, after STX.
    const bool echoed = std::memcmp(g_state.reply + 1, frame.data() + 1, 4) == 0;
    const bool taken =
        got == kShortAnswerSize && g_state.reply[0] == kAck && g_state.reply[got - 3] == kEtx && echoed;
    return answerStands(port, taken, nakWhole(got) && echoed) ? 1 : 0;
}

// Byte count of a word write: twice the count, doubled for a double word in mode 2; the
// 8-point inputs and outputs in mode 1 count bytes, rounded up to even.
std::int64_t writeByteCount(const Device &device, std::int64_t count, int mode, bool doubleWord) {
    if (device.half && mode == 1) return count + (count & 1);
    return 2 * count * (doubleWord && mode == 2 ? 2 : 1);
}

std::int32_t writeBytes(DriverPort *port, const DeviceTag &tag, const Device &device, std::int64_t byteCount,
                        const std::uint8_t *bytes, std::int64_t dataBytes) {
    // The data must be exactly what the byte count announces.
    if (byteCount != dataBytes || byteCount > 0xFF ||
        !bytesInArea(device, tag.device, tag.address, byteCount))
        return 0;
    FrameBuilder frame = startFrame(tag.station, "61");
    frame.putHex(static_cast<std::uint32_t>(vigorv::byteAddress(tag.device, tag.address)), 4)
        .putHex(static_cast<std::uint32_t>(byteCount), 2);
    for (std::int64_t i = 0; i < dataBytes; ++i)
        frame.putHex(bytes[i], 2);
    return sendWrite(port, frame);
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, int count,
                        int modeArgument) {
    g_state.clearExchange();
    const Device *device = vigorv::deviceFor(tag.device);
    if (!device) return 0;
    const int mode = flagWriteMode(tag.flags);
    if (mode == 1 && tag.kind == 1) {
        const std::int64_t bit = vigorv::setBitAddress(tag.device, tag.address);
        if (bit < 0 || !drv::ranges::rangeFor(vigorv::family(), tag.device, tag.address)) return 0;
        FrameBuilder frame = startFrame(tag.station, value != 0 ? "70" : "71");
        frame.putHex(static_cast<std::uint32_t>(bit), 4);
        return sendWrite(port, frame);
    }
    if (mode == 0) return 0;
    const bool doubleWord = flagWidth(tag.flags) == 3;
    const auto raw = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8),
                                   static_cast<std::uint8_t>(raw >> 16),
                                   static_cast<std::uint8_t>(raw >> 24)};
    return writeBytes(port, tag, *device, writeByteCount(*device, count, modeArgument, doubleWord), bytes,
                      doubleWord ? 4 : 2);
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    g_state.clearExchange();
    // A record without a device (the macro's raw send) has no address.
    const Device *device = vigorv::deviceFor(tag.device);
    if (!device || !hexText || wordCount < 1 || wordCount > kMostBlockWords) return 0;
    const std::size_t digits = 4 * static_cast<std::size_t>(wordCount);
    if (strnlen(hexText, digits) != digits) return 0;
    std::uint8_t bytes[2 * kMostBlockWords];
    if (!parseHexWordsLowFirst(hexText, wordCount, bytes)) return 0;
    const int mode = flagWriteMode(tag.flags);
    return writeBytes(port, tag, *device, writeByteCount(*device, wordCount, mode, flagWidth(tag.flags) == 3),
                      bytes, 2 * wordCount);
}

} // namespace

#include "drivers/common/driverentries.h"
