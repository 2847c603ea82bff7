// The temperature-controller driver: fixed 7-byte requests that read or write one register each.
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"

#include <cstring>

namespace {

using namespace drv;

constexpr char kRead = 0x52;  // 'R'
constexpr char kWrite = 0x57; // 'W'
constexpr std::size_t kRequestSize = 7;
constexpr std::size_t kAnswerSize = 8;
constexpr char kAnswerMark = 0x07;
constexpr int kMostReadWords = static_cast<int>((kResultTextSize - 1) / 4);

// The library's one state block; every call overwrites it.
DriverState<> g_state;
// Kept for the record; the port's own read time-out is what bounds a reply.
std::int32_t g_replyTimeout = 0;

// Only the low byte of the address names a register.
std::uint8_t registerOf(std::int64_t address) {
    return static_cast<std::uint8_t>(address & 0xFF);
}

// Device numbers are never negative; every other address names the register of its low byte.
bool addressInRange(std::int32_t address) {
    return address >= 0;
}

std::size_t buildRequest(char command, int station, std::uint8_t reg, unsigned value) {
    char *f = g_state.frame;
    f[0] = command;
    f[1] = static_cast<char>(station);
    f[2] = 0x00;
    f[3] = static_cast<char>(reg);
    f[4] = static_cast<char>((value >> 8) & 0xFF);
    f[5] = static_cast<char>(value & 0xFF);
    f[6] = static_cast<char>(byteSum(f, f + 6));
    return kRequestSize;
}

const char *readRegisters(DriverPort *port, const ReadRequest &request) {
    g_state.clearExchange();
    if (request.count < 1 || request.count > kMostReadWords || !addressInRange(request.address)) {
        g_state.setCommError(request.connection, request.station);
        return g_state.result;
    }
    ResultWriter text(g_state.result, sizeof g_state.result);
    for (int i = 0; i < request.count; ++i) {
        const std::size_t length =
            buildRequest(kRead, request.station, registerOf(std::int64_t(request.address) + i), 0);
        if (!sendFrame(port, g_state.frame, length)) {
            // The port is gone: the station's error must still say so.
            g_state.clearResult();
            g_state.setCommError(request.connection, request.station);
            return nullptr;
        }
        std::memset(g_state.reply, 0, sizeof g_state.reply);
        const std::size_t got = receive(port, g_state.reply, sizeof g_state.reply, kAnswerSize);
        if (!answerStands(port, got == kAnswerSize && g_state.reply[0] == kAnswerMark)) {
            // One failed register fails the whole read, so later words never move into its place.
            g_state.clearResult();
            g_state.setCommError(request.connection, request.station);
            return g_state.result;
        }
        const auto *answer = reinterpret_cast<const unsigned char *>(g_state.reply);
        text.appendWord(static_cast<unsigned>(answer[5] << 8 | answer[6]));
    }
    g_state.clearError();
    return g_state.result;
}

std::int32_t writeRegister(DriverPort *port, const DeviceTag &tag, std::int32_t value) {
    g_state.clearExchange();
    if (!addressInRange(tag.address)) return 0;
    const std::size_t length =
        buildRequest(kWrite, tag.station, registerOf(tag.address), static_cast<std::uint32_t>(value));
    if (!sendFrame(port, g_state.frame, length)) return 0;
    // The answer's length is not known: whatever comes until the reply time is over is all of it.
    receiveToTimeout(port, g_state.reply, sizeof g_state.reply);
    return 1;
}

// The reply time-out base by line speed.
std::int32_t baseFor(std::int32_t baud) {
    switch (baud) {
    case 2400:
        return 78000;
    case 4800:
        return 56000;
    case 9600:
        return 42000;
    case 19200:
        return 35000;
    case 38400:
        return 28000;
    default:
        return -1;
    }
}

} // namespace

extern "C" {

std::int32_t Initial_Setting(std::int32_t baudRate, std::int32_t receiveTime, const char * /*select*/) {
    const std::int32_t base = baseFor(baudRate);
    if (base >= 0)
        g_replyTimeout = static_cast<std::int32_t>(static_cast<std::uint16_t>(receiveTime)) * 10000 + base;
    return 1;
}

const char *OnReaddata(DriverPort *port, const ReadRequest *request, const char * /*settings*/) {
    return guardEntry<const char *>(
        nullptr, [&]() -> const char * { return request ? readRegisters(port, *request) : nullptr; });
}

std::int32_t OnWritedata(DriverPort *port, const WriteRequest *request, std::int32_t value,
                         std::uint16_t /*count*/, std::uint8_t /*writeMode*/, const char * /*settings*/) {
    return guardEntry<std::int32_t>(
        0, [&]() -> std::int32_t { return request ? writeRegister(port, request->tag, value) : 0; });
}

// These controllers take one register at a time; a block has nothing to go to.
std::int32_t cOnWritedata(DriverPort * /*port*/, const WriteRequest * /*request*/, const char * /*hexText*/,
                          std::uint16_t /*wordCount*/, const char * /*settings*/) {
    return 1;
}

const char *Communication_String() {
    return g_state.error;
}

} // extern "C"
