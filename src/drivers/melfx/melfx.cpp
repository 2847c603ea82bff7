// The FX programming-port driver: turns the runtime's requests into STX ... ETX sum frames.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/melfx/melfxmap.h"

#include <cstring>
#include <initializer_list>

namespace {

using namespace drv;

// A read reply of 4 characters per word plus STX, ETX and the sum must fit the reply buffer.
constexpr int kMostReadWords = 41;
// A block-write frame of 13 characters plus 4 per word must fit the frame buffer.
constexpr int kMostBlockWords = 38;

// The library's one state block; every call overwrites it.
DriverState<> g_state;
// Kept for the record; the port's own read time-out is what bounds a reply.
std::int32_t g_replyTimeout = 0;

void appendSum(FrameBuilder &frame) {
    frame.putHex(byteSum(frame.data() + 1, frame.data() + frame.size()), 2);
}

// Requests this driver cannot put into a frame (unknown device, address out of range,
// unsupported kind or size) are answered as a failed exchange without sending anything.
const char *refuseRead(const ReadRequest &request) {
    g_state.setCommError(request.connection, request.station);
    return g_state.result;
}

// A reply of the length asked for, STX ... ETX, whose sum matches: one garbled on the line
// must not bring its words into the image.
bool replyIsWhole(std::size_t got, std::size_t want) {
    const char *r = g_state.reply;
    if (got != want || r[0] != kStx || r[got - 3] != kEtx) return false;
    const int high = hexValue(r[got - 2]), low = hexValue(r[got - 1]);
    return high >= 0 && low >= 0 && high * 16 + low == byteSum(r + 1, r + got - 2);
}

const char *readDevices(DriverPort *port, const ReadRequest &request, const char *settings) {
    g_state.clearExchange();
    const melfx::CpuModel model = melfx::cpuModelFor(settings);
    const int points = request.count;

    int byteCount = 0;
    if (request.kind == 1)
        byteCount = melfx::isInputOrOutput(request.device) ? points + (points & 1) : 2 * points;
    else if (request.kind == 2 || request.kind == 3)
        byteCount = 2 * points;
    const int words = byteCount / 2;
    // A run that leaves its device's area of this CPU's map would bring another device's
    // memory in under these device numbers. The byte that pads an odd count of X or Y bytes to
    // a word may lie past the area: it is asked for, and shown as 0.
    const bool padded = request.kind == 1 && melfx::isInputOrOutput(request.device) && (points & 1);
    const drv::ranges::Family family = melfx::familyOf(model.map);
    const std::int32_t address =
        melfx::runByteAddress(model.map, request.device, request.address, byteCount - (padded ? 1 : 0));
    if (words == 0 || words > kMostReadWords || address < 0 || !drv::ranges::requestInRange(family, request))
        return refuseRead(request);
    const std::int64_t shownBytes =
        padded ? drv::ranges::numbersToEnd(family, request.device, request.address) / 8 : byteCount;

    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    frame.put(kStx).put(melfx::readCommandFor(model, request.device)).putHex(address, 4).putHex(byteCount, 2);
    frame.put(kEtx);
    appendSum(frame);
    if (!frame.ok()) return refuseRead(request);
    if (!sendFrame(port, frame.data(), frame.size())) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }

    // A NAK is one byte: it fails the read as soon as it comes, not at the time-out.
    const std::size_t want = 4 * words + 4;
    std::size_t got = receive(port, g_state.reply, sizeof g_state.reply, 1);
    if (got == 1 && g_state.reply[0] != kNak)
        got += receive(port, g_state.reply + 1, sizeof g_state.reply - 1, want - 1);
    if (got == 1 && g_state.reply[0] == kNak) {
        bareRefusal(port);
        return refuseRead(request);
    }
    if (!answerStands(port, replyIsWhole(got, want))) return refuseRead(request);

    if (request.kind != 3) {
        // The PLC sends each word low byte first; the reply text wants it high byte first.
        ResultWriter text(g_state.result, sizeof g_state.result);
        for (int i = 0; i < words; ++i) {
            const char *d = g_state.reply + 1 + 4 * i;
            char word[4] = {d[2], d[3], d[0], d[1]};
            if (2 * i + 1 >= shownBytes) word[0] = word[1] = '0';
            if (!text.appendChars(word, 4)) return refuseRead(request);
        }
    }
    g_state.clearError();
    return g_state.result;
}

// Sends a frame that the PLC answers with one byte (ACK or NAK), which is read and not judged.
// Any other byte is garbled: more may still be coming, so the line falls quiet before the next
// request.
std::int32_t sendWrite(DriverPort *port, FrameBuilder &frame) {
    frame.put(kEtx);
    appendSum(frame);
    if (!frame.ok() || !sendFrame(port, frame.data(), frame.size())) return 0;
    if (receive(port, g_state.reply, sizeof g_state.reply, 1) == 1 && g_state.reply[0] != kAck &&
        g_state.reply[0] != kNak)
        abandonAnswer(port);
    return 1;
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, const char *settings) {
    g_state.clearExchange();
    const melfx::CpuModel model = melfx::cpuModelFor(settings);
    const int mode = flagWriteMode(tag.flags);
    if (mode == 0) return 1;

    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    if (mode == 1 && tag.kind == 1) {
        const std::int32_t bit = melfx::bitAddress(model.map, tag.device, tag.address);
        if (bit < 0) return 0;
        // The bit address goes low byte first.
        frame.put(kStx)
            .put(value != 0 ? model.forceOn : model.forceOff)
            .putHex(bit & 0xFF, 2)
            .putHex(bit >> 8, 2);
        return sendWrite(port, frame);
    }

    const int bytes = flagWidth(tag.flags) == 3 ? 4 : 2;
    const std::int32_t address = melfx::runByteAddress(model.map, tag.device, tag.address, bytes);
    if (address < 0) return 0;
    frame.put(kStx).put(melfx::writeCommandFor(model, tag.device)).putHex(address, 4).putHex(bytes, 2);
    const auto raw = static_cast<std::uint32_t>(value);
    for (int i = 0; i < bytes; ++i)
        frame.putHex(raw >> (8 * i), 2);
    return sendWrite(port, frame);
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount,
                        const char *settings) {
    g_state.clearExchange();
    const melfx::CpuModel model = melfx::cpuModelFor(settings);
    // A record without a device (the macro's raw send) has no address to write to.
    if (!hexText || wordCount <= 0 || wordCount > kMostBlockWords) return 0;
    const std::int32_t address = melfx::runByteAddress(model.map, tag.device, tag.address, 2 * wordCount);
    if (address < 0) return 0;
    const std::size_t digits = 4 * static_cast<std::size_t>(wordCount);
    if (strnlen(hexText, digits) != digits) return 0;
    if (!allHex(hexText, digits)) return 0;

    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    frame.put(kStx)
        .put(melfx::writeCommandFor(model, tag.device))
        .putHex(address, 4)
        .putHex(2 * wordCount, 2);
    for (int i = 0; i < wordCount; ++i) {
        const char *d = hexText + 4 * i;
        for (int k : {2, 3, 0, 1})
            frame.put(hexDigit(static_cast<unsigned>(hexValue(d[k]))));
    }
    return sendWrite(port, frame);
}

} // namespace

extern "C" {

std::int32_t Initial_Setting(std::int32_t /*baudRate*/, std::int32_t receiveTime, const char * /*select*/) {
    g_replyTimeout = static_cast<std::int32_t>(static_cast<std::uint16_t>(receiveTime)) * 10000;
    return 1;
}

const char *OnReaddata(DriverPort *port, const ReadRequest *request, const char *settings) {
    return guardEntry<const char *>(
        nullptr, [&]() -> const char * { return request ? readDevices(port, *request, settings) : nullptr; });
}

std::int32_t OnWritedata(DriverPort *port, const WriteRequest *request, std::int32_t value,
                         std::uint16_t /*count*/, std::uint8_t /*writeMode*/, const char *settings) {
    return guardEntry<std::int32_t>(
        0, [&]() -> std::int32_t { return request ? writeValue(port, request->tag, value, settings) : 0; });
}

std::int32_t cOnWritedata(DriverPort *port, const WriteRequest *request, const char *hexText,
                          std::uint16_t wordCount, const char *settings) {
    return guardEntry<std::int32_t>(0, [&]() -> std::int32_t {
        return request ? writeBlock(port, request->tag, hexText, wordCount, settings) : 0;
    });
}

const char *Communication_String() {
    return g_state.error;
}

} // extern "C"
