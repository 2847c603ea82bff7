// The A-series CPU-port driver: a selector byte with the control lines low, then a
// length-prefixed binary frame with a byte sum, addressed into the CPU's memory map.
#include "drivers/mela/mela.h"
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"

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
// Map 2 block writes go out 10 words per exchange.
constexpr int kEntryWordsPerFrame = 10;

enum class Map { None, One, Two };

struct Model {
    std::uint8_t selector;
    Map map;
};

Model modelFor(const char *settings) {
    if (settingsIs(settings, "MelA1SH") || settingsIs(settings, "MelA2SH")) return {0xA3, Map::One};
    if (settingsIs(settings, "MelA2US")) return {0xA4, Map::Two};
    return {0x00, Map::None};
}

// One device of the memory maps. Bit devices carry their read and write bases; word devices
// one base (and a second area from 9000 for D). limit1/limit2: addresses from 0 up to this
// (exclusive) exist in map 1 / map 2.
struct Device {
    const char *name;
    bool bit;
    std::int64_t base1, base2;
    std::int64_t limit1, limit2;
};

constexpr Device kDevices[] = {
    {"X", true, 0x8000, 0x90000, 2048, 2048},  {"Y", true, 0x8200, 0x90800, 2048, 2048},
    {"M", true, 0x8400, 0x90C00, 9256, 9256},  {"L", true, 0x8400, 0x90C00, 9256, 9256},
    {"S", true, 0x8400, 0x90C00, 9256, 9256},  {"B", true, 0x8600, 0x91000, 1024, 8192},
    {"F", true, 0x8700, 0x91400, 256, 2048},   {"TT", true, 0x8780, 0x91500, 256, 2048},
    {"CT", true, 0x87C0, 0x91800, 256, 1024},  {"TC", true, 0x9C00, 0x91600, 256, 2048},
    {"CC", true, 0x9C40, 0x91880, 256, 1024},  {"D", false, 0x8800, 0x96800, 9256, 9256},
    {"W", false, 0x9000, 0x92800, 1024, 8192}, {"TN", false, 0x9800, 0x9A800, 256, 2048},
    {"CN", false, 0x9A00, 0x92000, 256, 1024}, {"A", false, 0x9FF8, 0x919FC, 2, 2},
    {"Z", false, 0x9FFC, 0xF0002, 1, 7},       {"V", false, 0x9FFE, 0xF0012, 1, 7},
    {"R", false, 0xF2F4, 0x44000, 8192, 8192},
};

const Device *deviceFor(const char (&name)[4]) {
    return findNamed(kDevices, name);
}

bool isSpecialRelayDevice(const Device &device) {
    return std::strcmp(device.name, "M") == 0 || std::strcmp(device.name, "L") == 0 ||
           std::strcmp(device.name, "S") == 0;
}

// Whether [first, last] runs from one area of the device into the next. The special relays of
// M, L and S have their own area, read from the group of 8992 on and written from 9000 on; the
// special registers of D theirs from 9000 on.
bool crossesArea(const Device &device, std::int64_t first, std::int64_t last, bool write) {
    const auto crosses = [&](std::int64_t start) { return first < start && last >= start; };
    if (isSpecialRelayDevice(device)) return crosses(8992) || (write && crosses(9000));
    if (std::strcmp(device.name, "D") == 0) return crosses(9000);
    return false;
}

// Whether every address of [n, n + span) exists in the map, in one area: the maps name no
// addresses beyond these, and anything else would land in a neighbouring area of the CPU's memory.
bool inRange(const Device &device, Map map, std::int64_t n, std::int64_t span, bool write = false) {
    if (n < 0 || span < 1) return false;
    const std::int64_t limit = map == Map::One ? device.limit1 : device.limit2;
    const std::int64_t last = n + span - 1;
    if (last >= limit || crossesArea(device, n, last, write)) return false;
    // M, L and S of map 2 stop at 8191; the special relays start at 8992.
    if (map == Map::Two && isSpecialRelayDevice(device) && !(last < 8192 || n >= 8992)) return false;
    return true;
}

std::int64_t wordAddress(const Device &device, Map map, std::int64_t n) {
    if (std::strcmp(device.name, "D") == 0 && n >= 9000)
        return (map == Map::One ? 0x9D00 : 0x91A00) + 2 * (n - 9000);
    return (map == Map::One ? device.base1 : device.base2) + 2 * n;
}

// The address a read starts at: the 16-point group that holds n for bit devices.
std::int64_t readAddress(const Device &device, Map map, std::int64_t n) {
    if (!device.bit) return wordAddress(device, map, n);
    if (isSpecialRelayDevice(device) && n >= 8992) {
        if (map == Map::One) return 0x873E + 4 * ((n - 8992) / 16);
        if (n <= 9007) return 0x91980;
        return 0x9197F + 2 * ((n - 8992) / 16);
    }
    return map == Map::One ? device.base1 + 4 * (n / 16) : device.base2 + 2 * (n / 16);
}

// The address a write starts at: the 8-point group that holds n for bit devices.
std::int64_t writeAddress(const Device &device, Map map, std::int64_t n) {
    if (!device.bit) return wordAddress(device, map, n);
    if (isSpecialRelayDevice(device) && n >= 9000)
        return map == Map::One ? 0x8740 + 2 * ((n - 9000) / 8) : 0x91980 + (n - 9000) / 8;
    return map == Map::One ? device.base1 + 2 * (n / 8) : device.base2 + n / 8;
}

DriverState<> g_state;
const drv::ranges::Family kFamily = drv::ranges::familyOf(drv::ranges::kMelA);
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
    const Model model = modelFor(settings);
    // Without a known CPU model there is no memory map: nothing is asked, nothing is told.
    if (model.map == Map::None) return g_state.result;
    const Device *device = deviceFor(request.device);
    // Requests no frame can carry are refused before anything is sent, the error text as it was.
    if (!device || (request.kind != 1 && request.kind != 2) || request.count < 1)
        return g_state.refuseRead();
    const std::int64_t n = request.address;
    const std::int64_t points = request.count;
    // The run of device addresses the answer covers, checked before any address is computed.
    // A negative number has no group: n % 16 would fold it onto the group of 0.
    const std::int64_t span = device->bit ? (n % 16) + 16 * points : points;
    if (n < 0 || !inRange(*device, model.map, n - (device->bit ? n % 16 : 0), span) ||
        !drv::ranges::requestInRange(kFamily, request))
        return g_state.refuseRead();

    const std::int64_t address = readAddress(*device, model.map, n);
    std::int64_t byteCount;
    if (model.map == Map::One)
        byteCount = request.kind == 1 || device->bit ? 4 * points : 2 * points;
    else
        byteCount = 2 * points - (request.kind == 1 && address == 0x91980 ? 1 : 0);
    if (byteCount < 1 || byteCount + 5 > kReplySize || byteCount > 0xFF) return g_state.refuseRead();

    Frame frame(kCmdRead);
    frame.address(address).byte(static_cast<unsigned>(byteCount));
    if (!frame.finish()) return g_state.failRead(request);
    if (!sendExchange(port, model.selector, g_state.frame, frame.size())) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }

    // The head (length, 0x00, 0xFF, command) comes first so that a refusal fails at once. A
    // head that is not a read's is read no further, and the line falls quiet before the next
    // request, as the rest of that answer may still be coming.
    const auto *reply = reinterpret_cast<const std::uint8_t *>(g_state.reply);
    std::size_t got = receive(port, g_state.reply, sizeof g_state.reply, 4);
    const bool head = got == 4 && reply[1] == 0x00 && reply[2] == 0xFF && reply[3] == kCmdRead;
    if (got == 4 && !head) abandonAnswer(port);
    const std::size_t want = static_cast<std::size_t>(byteCount) + 5;
    if (head) got += receive(port, g_state.reply + 4, sizeof g_state.reply - 4, want - 4);
    if (!answerStands(port, head && got == want)) return g_state.failRead(request);

    ResultWriter text(g_state.result, sizeof g_state.result);
    const std::uint8_t *data = reply + 4;
    const bool isX = std::strcmp(device->name, "X") == 0;
    for (std::int64_t i = 0; i < points; ++i) {
        unsigned high, low;
        if (model.map == Map::One && device->bit) {
            const std::uint8_t *r = data + 4 * i;
            // Inputs read back inverted in the first byte of each pair, forced on by the second.
            high = isX ? (~r[2] & 0xFF) | r[3] : r[2];
            low = isX ? (~r[0] & 0xFF) | r[1] : r[0];
        } else {
            const std::int64_t at = 2 * i;
            low = at < byteCount ? data[at] : 0;
            high = at + 1 < byteCount ? data[at + 1] : 0;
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
void putWriteBytes(Frame &frame, const Device &device, const std::uint8_t *bytes, int count) {
    const bool isX = std::strcmp(device.name, "X") == 0;
    for (int i = 0; i < count; ++i) {
        if (!device.bit)
            frame.byte(bytes[i]);
        else if (isX)
            frame.byte(0).byte(bytes[i]);
        else
            frame.byte(bytes[i]).byte(0);
    }
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, const char *settings) {
    g_state.clearExchange();
    const Model model = modelFor(settings);
    const int mode = flagWriteMode(tag.flags);
    if (model.map == Map::None || mode == 0) {
        // The CPU is sent an empty request: the selector and a single 0x00.
        g_state.frame[0] = 0;
        if (!sendExchange(port, model.selector, g_state.frame, 1)) return 0;
        receive(port, g_state.reply, sizeof g_state.reply, 5);
        return 1;
    }
    const Device *device = deviceFor(tag.device);
    if (!device) return 0;
    const std::int64_t n = tag.address;

    if (mode == 1) {
        if (!inRange(*device, model.map, n, 1, true)) return 0;
        std::int64_t address = writeAddress(*device, model.map, n);
        if (model.map == Map::One && std::strcmp(device->name, "X") == 0) ++address;
        const unsigned mask = 1u << (n & 7);
        Frame frame(kCmdWriteEntries);
        frame.byte(1).byte(value != 0 ? 0x00 : 0x01).address(address).byte(value != 0 ? mask : 0xFF - mask);
        return runWrite(port, model, frame);
    }

    const int byteCount = (tag.flags & 0x10) ? 4 : 2;
    const std::int64_t span = device->bit ? 8 * byteCount : byteCount / 2;
    const std::int64_t first = device->bit ? n - n % 8 : n;
    if (n < 0 || !inRange(*device, model.map, first, span + (n - first), true)) return 0;
    const std::int64_t address = writeAddress(*device, model.map, n);
    const auto raw = static_cast<std::uint32_t>(value);
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
    if (model.map == Map::One) {
        Frame frame(kCmdWriteBytes);
        frame.address(address).byte(static_cast<unsigned>(device->bit ? 2 * byteCount : byteCount));
        putWriteBytes(frame, *device, bytes, byteCount);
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
    const Model model = modelFor(settings);
    if (model.map == Map::None) return 1;
    // A record without a device (the macro's raw send) would write into address 0 of the map.
    const Device *device = deviceFor(tag.device);
    constexpr int kMostWords = 64;
    std::uint8_t bytes[2 * kMostWords];
    if (!device || wordCount > kMostWords || !parseHexWordsLowFirst(hexText, wordCount, bytes)) return 0;
    const std::int64_t n = tag.address;
    const std::int64_t first = device->bit ? n - n % 8 : n;
    const std::int64_t span = device->bit ? 16 * std::int64_t{wordCount} + (n - first) : wordCount;
    if (n < 0 || !inRange(*device, model.map, first, span, true)) return 0;

    if (model.map == Map::One) {
        Frame frame(kCmdWriteBytes);
        frame.address(writeAddress(*device, model.map, n))
            .byte(static_cast<unsigned>(device->bit ? 4 * wordCount : 2 * wordCount));
        putWriteBytes(frame, *device, bytes, 2 * wordCount);
        return runWrite(port, model, frame);
    }
    for (int done = 0; done < wordCount; done += kEntryWordsPerFrame) {
        const int words = wordCount - done < kEntryWordsPerFrame ? wordCount - done : kEntryWordsPerFrame;
        const std::int64_t at = n + (device->bit ? 16 : 1) * std::int64_t{done};
        const std::int64_t address = writeAddress(*device, model.map, at);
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
