// The A-series CPU-port driver: a selector byte with the control lines low, then a
// length-prefixed binary frame with a byte sum, addressed into the CPU's memory map.
#include "drivers/mela/mela.h"
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/mela/melamap.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

using namespace drv;

constexpr std::uint8_t kCmdRead = 0x02;
constexpr std::uint8_t kCmdWriteBytes = 0x04;
constexpr std::uint8_t kCmdWriteEntries = 0x06;
std::atomic<int> g_pauseMs{30};
// A read answer is the byte count plus 5 and must fit the reply buffer.
constexpr std::int64_t kReplySize = 168;
// The result text holds 41 words.
constexpr std::int64_t kMostReadWords = 41;
// Map 2 block writes go out 10 words per exchange.
constexpr int kEntryWordsPerFrame = 10;

using ::mela::Map;
using ::mela::Model;

// The bytes of the memory map that a device's area takes: from the first number that has a
// place in the map to the last byte of its last number.
drv::MemorySpan areaBytes(Map map, const drv::ranges::DeviceRange &area, const char (&device)[4]) {
    drv::MemorySpan first;
    for (std::int64_t n = area.first; n < area.end && first.empty(); ++n)
        first = ::mela::bytesOf(map, device, n);
    const drv::MemorySpan last = ::mela::bytesOf(map, device, area.end - 1);
    if (first.empty() || last.empty()) return {};
    return {first.first, last.end};
}

// Whether numbers [first, first + span) of the device lie in one of its areas of the map, and the
// first has a write address: what a write's bytes or bits cover.
bool writableRun(Map map, const char (&device)[4], std::int64_t first, std::int64_t span) {
    return drv::ranges::runInRange(::mela::familyOf(map), device, first, span) &&
           ::mela::writeAddress(map, device, first) >= 0;
}

// The 8-point group that holds n, counted from the start of n's area.
std::int64_t writeGroupStart(Map map, const char (&device)[4], std::int64_t n) {
    const drv::ranges::DeviceRange *area = drv::ranges::rangeFor(::mela::familyOf(map), device, n);
    if (!area || !::mela::isBitDevice(device)) return n;
    return area->first + (n - area->first) / 8 * 8;
}

DriverState<> g_state;

// Reads the rest of an answer whose head (`got` bytes in the reply buffer) is a frame's but not
// the one asked for, up to the end its length byte gives; it is a whole refusal when its sum adds
// up there. A length that no reply can have gives the answer up at its start.
void readRefusal(DriverPort *port, std::size_t got) {
    const auto *reply = reinterpret_cast<const std::uint8_t *>(g_state.reply);
    const std::size_t whole = std::size_t{reply[0]} + 2;
    if (whole <= got || whole > sizeof g_state.reply) {
        abandonAnswer(port);
        return;
    }
    got += receive(port, g_state.reply + got, sizeof g_state.reply - got, whole - got);
    const bool sumAddsUp =
        got == whole && byteSum(g_state.reply, g_state.reply + whole - 1) == reply[whole - 1];
    answerStands(port, false, sumAddsUp);
}

// Kept for the record; the port's own read time-out is what bounds a reply.
std::int32_t g_baudRate = 0;
std::int32_t g_replyTimeout = 0;

// Length, 0x00, 0xFF, command, body, sum of everything before the sum.
class Frame {
public:
    explicit Frame(std::uint8_t command) : m_builder(g_state.frame, sizeof g_state.frame) {
        m_builder.put('\0').put('\0').put(static_cast<char>(0xFF)).put(static_cast<char>(command));
    }
    Frame &byte(unsigned value) {
        m_builder.put(static_cast<char>(value & 0xFF));
        return *this;
    }
    Frame &address(std::int64_t value) {
        return byte(static_cast<unsigned>(value))
            .byte(static_cast<unsigned>(value >> 8))
            .byte(static_cast<unsigned>(value >> 16));
    }
    // Closes the frame; false when it did not fit.
    bool finish() {
        if (!m_builder.ok() || m_builder.size() > 0xFF) return false;
        g_state.frame[0] = static_cast<char>(m_builder.size() - 1);
        const std::uint8_t sum = byteSum(g_state.frame, g_state.frame + m_builder.size());
        m_builder.put(static_cast<char>(sum));
        return m_builder.ok();
    }
    std::size_t size() const { return m_builder.size(); }

private:
    FrameBuilder m_builder;
};

// The CPU listens for its selector while both lines are low, then takes the frame.
bool exchangeHead(DriverPort *port, std::uint8_t selector) {
    if (!port) return false;
    port->setRts(false);
    port->setDtr(false);
    const char select = static_cast<char>(selector);
    if (!sendFrame(port, &select, 1)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(g_pauseMs.load()));
    port->setRts(true);
    port->setDtr(true);
    return true;
}

bool sendExchange(DriverPort *port, std::uint8_t selector, const char *frame, std::size_t length) {
    return exchangeHead(port, selector) && sendFrame(port, frame, length);
}

const char *readDevices(DriverPort *port, const ReadRequest &request, const char *settings) {
    g_state.clearExchange();
    const Model model = ::mela::modelFor(settings);
    // Without a known CPU model there is no memory map: nothing is asked, nothing is told.
    if (model.map == Map::None) return g_state.result;
    const drv::ranges::Family family = ::mela::familyOf(model.map);
    // Requests no frame can carry, and runs that would reach another device's memory, are
    // refused before anything is sent, the error text as it was.
    if ((request.kind != 1 && request.kind != 2) || request.count < 1 ||
        !drv::ranges::requestInRange(family, request))
        return g_state.refuseRead();
    const drv::ranges::DeviceRange &area = *drv::ranges::rangeFor(family, request.device, request.address);
    const bool bit = ::mela::isBitDevice(request.device);
    const std::int64_t points = request.count;

    // A bit read asks for whole 16-point groups from the one that holds the address; where the
    // area's bytes begin later or end sooner than the groups (the special relays, a group that an
    // area's end cuts), only the area's bytes are asked for and the rest of the words read as 0.
    const std::int64_t first = bit ? drv::ranges::readStart(area, request.address) : request.address;
    const std::int64_t groupStart = ::mela::readAddress(model.map, request.device, first);
    std::int64_t wholeCount;
    if (model.map == Map::One)
        wholeCount = request.kind == 1 || bit ? 4 * points : 2 * points;
    else
        wholeCount = 2 * points;
    std::int64_t start = groupStart, end = groupStart + wholeCount;
    if (bit) {
        const drv::MemorySpan bytes = areaBytes(model.map, area, request.device);
        if (bytes.empty()) return g_state.refuseRead();
        start = std::max(start, bytes.first);
        end = std::min(end, bytes.end);
    }
    const std::int64_t byteCount = end - start;
    constexpr std::int64_t kMostWhole = 4 * kMostReadWords;
    if (groupStart < 0 || byteCount < 1 || byteCount + 5 > kReplySize || wholeCount > kMostWhole)
        return g_state.refuseRead();

    Frame frame(kCmdRead);
    frame.address(start).byte(static_cast<unsigned>(byteCount));
    if (!frame.finish()) return g_state.failRead(request);
    if (!sendExchange(port, model.selector, g_state.frame, frame.size())) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }

    // The head (length, 0x00, 0xFF, command) comes first, so that a refusal (a frame with another
    // command) is read to the end its length byte gives and fails as soon as it is through. A
    // head that is no frame's is read no further, and the line falls quiet before the next
    // request, as the rest of that answer may still be coming.
    const auto *reply = reinterpret_cast<const std::uint8_t *>(g_state.reply);
    std::size_t got = receive(port, g_state.reply, sizeof g_state.reply, 4);
    const bool framed = got == 4 && reply[1] == 0x00 && reply[2] == 0xFF;
    const bool head = framed && reply[3] == kCmdRead;
    if (framed && !head) {
        readRefusal(port, got);
        return g_state.failRead(request);
    }
    if (got == 4 && !head) abandonAnswer(port);
    const std::size_t want = static_cast<std::size_t>(byteCount) + 5;
    if (head) got += receive(port, g_state.reply + 4, sizeof g_state.reply - 4, want - 4);
    if (!answerStands(port, head && got == want)) return g_state.failRead(request);

    // The whole groups as the map lays them out, with the bytes that were not asked for absent.
    std::uint8_t data[kMostWhole] = {};
    bool present[kMostWhole] = {};
    for (std::int64_t i = 0; i < byteCount; ++i) {
        data[start - groupStart + i] = reply[4 + i];
        present[start - groupStart + i] = true;
    }
    ResultWriter text(g_state.result, sizeof g_state.result);
    const bool isX = deviceIs(request.device, "X");
    for (std::int64_t i = 0; i < points; ++i) {
        unsigned high = 0, low = 0;
        if (model.map == Map::One && bit) {
            const std::uint8_t *r = data + 4 * i;
            const bool *p = present + 4 * i;
            // Inputs read back inverted in the first byte of each pair, forced on by the second.
            if (p[2]) high = isX ? (~r[2] & 0xFF) | r[3] : r[2];
            if (p[0]) low = isX ? (~r[0] & 0xFF) | r[1] : r[0];
        } else {
            low = data[2 * i];
            high = data[2 * i + 1];
        }
        if (!text.appendWord(high << 8 | low)) return g_state.failRead(request);
    }
    g_state.clearError();
    return g_state.result;
}

// Sends a write frame and reads its 5-byte answer; a CPU that does not answer it whole has not
// taken the write. The answer names no request, so it counts only once it stands as the one to
// this frame.
std::int32_t runWrite(DriverPort *port, const Model &model, Frame &frame) {
    if (!frame.finish()) return 0;
    if (!sendExchange(port, model.selector, g_state.frame, frame.size())) return 0;
    constexpr std::size_t kWriteAnswerSize = 5;
    const std::size_t got = receive(port, g_state.reply, sizeof g_state.reply, kWriteAnswerSize);
    return answerStands(port, got == kWriteAnswerSize) ? 1 : 0;
}

// Value bytes as the map-1 byte write sends them: bit devices pair every byte with 0x00
// (X has the 0x00 first).
void putWriteBytes(Frame &frame, const char (&device)[4], const std::uint8_t *bytes, int count) {
    const bool bit = ::mela::isBitDevice(device);
    const bool isX = deviceIs(device, "X");
    for (int i = 0; i < count; ++i) {
        if (!bit)
            frame.byte(bytes[i]);
        else if (isX)
            frame.byte(0).byte(bytes[i]);
        else
            frame.byte(bytes[i]).byte(0);
    }
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, const char *settings) {
    g_state.clearExchange();
    const Model model = ::mela::modelFor(settings);
    const int mode = flagWriteMode(tag.flags);
    if (model.map == Map::None || mode == 0) {
        // The CPU is sent an empty request: the selector and a single 0x00.
        g_state.frame[0] = 0;
        if (!sendExchange(port, model.selector, g_state.frame, 1)) return 0;
        receive(port, g_state.reply, sizeof g_state.reply, 5);
        return 1;
    }
    if (!::mela::isKnownDevice(tag.device)) return 0;
    const bool bit = ::mela::isBitDevice(tag.device);
    const std::int64_t n = tag.address;

    if (mode == 1) {
        if (!writableRun(model.map, tag.device, n, 1)) return 0;
        std::int64_t address = ::mela::writeAddress(model.map, tag.device, n);
        if (model.map == Map::One && deviceIs(tag.device, "X")) ++address;
        const unsigned mask = 1u << (n & 7);
        Frame frame(kCmdWriteEntries);
        frame.byte(1).byte(value != 0 ? 0x00 : 0x01).address(address).byte(value != 0 ? mask : 0xFF - mask);
        return runWrite(port, model, frame);
    }

    // The value's bytes cover 8 points each of a bit device, from the group that holds n.
    const int byteCount = (tag.flags & 0x10) ? 4 : 2;
    const std::int64_t first = writeGroupStart(model.map, tag.device, n);
    if (!writableRun(model.map, tag.device, first, bit ? 8 * byteCount : byteCount / 2)) return 0;
    const std::int64_t address = ::mela::writeAddress(model.map, tag.device, first);
    const auto raw = static_cast<std::uint32_t>(value);
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
    if (model.map == Map::One) {
        Frame frame(kCmdWriteBytes);
        frame.address(address).byte(static_cast<unsigned>(bit ? 2 * byteCount : byteCount));
        putWriteBytes(frame, tag.device, bytes, byteCount);
        return runWrite(port, model, frame);
    }
    Frame frame(kCmdWriteEntries);
    frame.byte(static_cast<unsigned>(byteCount));
    for (int i = 0; i < byteCount; ++i)
        frame.byte(0x02).address(address + i).byte(bytes[i]);
    return runWrite(port, model, frame);
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount,
                        const char *settings) {
    g_state.clearExchange();
    const Model model = ::mela::modelFor(settings);
    if (model.map == Map::None) return 1;
    // A record without a device (the macro's raw send) would write into address 0 of the map.
    constexpr int kMostWords = 64;
    std::uint8_t bytes[2 * kMostWords];
    if (!::mela::isKnownDevice(tag.device) || wordCount > kMostWords ||
        !parseHexWordsLowFirst(hexText, wordCount, bytes))
        return 0;
    const bool bit = ::mela::isBitDevice(tag.device);
    const std::int64_t first = writeGroupStart(model.map, tag.device, tag.address);
    if (!writableRun(model.map, tag.device, first, (bit ? 16 : 1) * std::int64_t{wordCount})) return 0;

    if (model.map == Map::One) {
        Frame frame(kCmdWriteBytes);
        frame.address(::mela::writeAddress(model.map, tag.device, first))
            .byte(static_cast<unsigned>(bit ? 4 * wordCount : 2 * wordCount));
        putWriteBytes(frame, tag.device, bytes, 2 * wordCount);
        return runWrite(port, model, frame);
    }
    for (int done = 0; done < wordCount; done += kEntryWordsPerFrame) {
        const int words = wordCount - done < kEntryWordsPerFrame ? wordCount - done : kEntryWordsPerFrame;
        const std::int64_t at = first + (bit ? 16 : 1) * std::int64_t{done};
        const std::int64_t address = ::mela::writeAddress(model.map, tag.device, at);
        Frame frame(kCmdWriteEntries);
        frame.byte(static_cast<unsigned>(2 * words));
        for (int i = 0; i < 2 * words; ++i)
            frame.byte(0x02).address(address + i).byte(bytes[2 * done + i]);
        if (!runWrite(port, model, frame)) return 0;
    }
    return 1;
}

} // namespace

namespace drv::mela {

void setSelectorPause(std::chrono::milliseconds pause) {
    g_pauseMs = static_cast<int>(pause.count() < 0 ? 0 : pause.count());
}

} // namespace drv::mela

extern "C" {

std::int32_t Initial_Setting(std::int32_t baudRate, std::int32_t receiveTime, const char * /*select*/) {
    g_baudRate = baudRate;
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
