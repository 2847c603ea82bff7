// The DVP-series driver: Modbus ASCII with the DVP address map.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/common/modbus.h"

#include <cstring>

namespace {

using namespace drv;
using namespace drv::modbus;

// A reply of 4 characters per word plus 11 must fit the 168-character reply buffer.
constexpr int kMostReplyWords = 39;
constexpr int kMostBlockWords = 123;

// One row of the DVP address map.
struct Device {
    const char *name;
    std::int32_t base;
    std::int32_t limit;    // addresses from here on use the high block (or are refused)
    std::int32_t highBase; // Modbus address of the first high address; -1 refuses them
    bool bitWritable;
    bool half; // X, Y (8-point bytes) and CN2 (32-bit registers)
};

constexpr std::int32_t kNoLimit = 0x10000;
constexpr Device kDevices[] = {
    {"S", 0x0000, kNoLimit, -1, true, false},   {"X", 0x0400, 256, -1, true, true},
    {"Y", 0x0500, 256, -1, true, true},         {"TS", 0x0600, kNoLimit, -1, true, false},
    {"M", 0x0800, 1536, 0xB000, true, false},   {"CS", 0x0E00, kNoLimit, -1, true, false},
    {"TN", 0x0600, kNoLimit, -1, false, false}, {"CN", 0x0E00, kNoLimit, -1, false, false},
    {"CN2", 0x0E00, kNoLimit, -1, false, true}, {"D", 0x1000, 4096, 0x9000, false, false},
};

const Device *deviceFor(const char (&name)[4]) {
    return findNamed(kDevices, name);
}

// The Modbus address of device address a, or -1 when the run of span addresses from it is not
// wholly inside the device's low or high block (the high block only where the map has one).
// Worked in 64 bits: an address from a damaged project near the end of the 32-bit range must be
// refused, never wrapped onto another register.
std::int32_t modbusAddress(const Device &device, std::int32_t a, std::int64_t span) {
    if (a < 0 || span < 1) return -1;
    const std::int64_t first = a;
    const std::int64_t last = first + span - 1;
    std::int64_t address = -1;
    if (last < device.limit)
        address = std::int64_t(device.base) + first;
    else if (first >= device.limit && device.highBase >= 0)
        address = std::int64_t(device.highBase) + (first - device.limit);
    if (address < 0 || address + span - 1 > 0xFFFF) return -1;
    return static_cast<std::int32_t>(address);
}

// The 32-bit counters are read and written as whole two-word registers.
bool isCn2(const Device &device) {
    return std::strcmp(device.name, "CN2") == 0;
}

// The library's one state block; every call overwrites it.
DriverState<> g_state;
const drv::ranges::Family kFamily = drv::ranges::familyOf(drv::ranges::kDeltaDvp);

Buffers buffers() {
    return {g_state.frame, sizeof g_state.frame, g_state.reply, sizeof g_state.reply};
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearExchange();
    const Device *device = deviceFor(request.device);
    if (!device) return g_state.failRead(request);
    const int count = request.count;
    const bool bits = request.kind == 1;
    const bool cn2 = isCn2(*device);
    int quantity, replyWords;
    std::size_t dataBytes;
    if (bits) {
        // X and Y count 8-point bytes; coils are asked for in whole 16s.
        quantity = device->half ? (count * 8 + 15) / 16 * 16 : count * 16;
        replyWords = device->half ? (count + 1) / 2 : count;
        dataBytes = static_cast<std::size_t>(quantity) / 8;
    } else {
        quantity = device->half ? count / 2 : count;
        replyWords = device->half ? 2 * quantity : count;
        dataBytes = 2 * static_cast<std::size_t>(replyWords);
    }
    // X and Y are asked for in whole 16s, which may reach past the points the request names;
    // only those points must be inside the device, the whole quantity inside the address space.
    const std::int64_t points = bits && device->half ? std::int64_t(count) * 8 : quantity;
    const std::int32_t address = modbusAddress(*device, request.address, points);
    if (quantity < 1 || replyWords > kMostReplyWords || address < 0 || address + quantity - 1 > 0xFFFF ||
        !drv::ranges::requestInRange(kFamily, request))
        return g_state.failRead(request);

    const std::uint8_t function = bits ? kReadDiscreteInputs : kReadHoldingRegisters;
    Message query(request.station, function);
    query.put16(static_cast<unsigned>(address)).put16(static_cast<unsigned>(quantity));
    Message reply;
    Outcome outcome = transact(port, kAscii, buffers(), query, 3 + dataBytes, reply);
    if (outcome == Outcome::PortFailed) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }
    if (outcome == Outcome::Good) outcome = checkReadReply(reply, request.station, function, dataBytes);
    // An exception answer is a failed read like any other: it carries no data.
    if (!answerStands(port, outcome == Outcome::Good)) return g_state.failRead(request);

    ResultWriter text(g_state.result, sizeof g_state.result);
    if (bits) {
        // The first data byte holds coils 0-7: it becomes the word's low byte.
        for (int w = 0; w < replyWords; ++w)
            text.appendWord(static_cast<unsigned>(reply[4 + 2 * w] << 8 | reply[3 + 2 * w]));
    } else if (request.kind == 2 && cn2) {
        // A 32-bit counter comes high word first; the image keeps it low word first.
        for (int g = 0; g < quantity; ++g) {
            text.appendWord(reply.word(5 + 4 * static_cast<std::size_t>(g)));
            text.appendWord(reply.word(3 + 4 * static_cast<std::size_t>(g)));
        }
    } else if (request.kind == 2) {
        for (int w = 0; w < replyWords; ++w)
            text.appendWord(reply.word(3 + 2 * static_cast<std::size_t>(w)));
    }
    g_state.clearError();
    return g_state.result;
}

std::int32_t sendWrite(DriverPort *port, const Message &request) {
    if (!request.ok()) return 0;
    return sendAndDrain(port, kAscii, buffers(), request, kWriteReplySize) ? 1 : 0;
}

// Words to consecutive addresses: coils as 16 per word (low byte first on the wire), registers
// as they are, 32-bit counters as whole registers high word first. The quantity and byte count
// always describe the data that follows.
std::int32_t writeWords(DriverPort *port, const DeviceTag &tag, bool bits, const std::uint16_t *words,
                        int wordCount) {
    const Device *device = deviceFor(tag.device);
    if (!device || wordCount < 1) return 0;
    const bool cn2 = isCn2(*device);
    // Word writes to the 8-point inputs and outputs have no register form.
    if (!bits && device->half && !cn2) return 0;
    if (!bits && cn2 && wordCount % 2 != 0) return 0;
    const int quantity = bits ? 16 * wordCount : cn2 ? wordCount / 2 : wordCount;
    const std::int32_t address = modbusAddress(*device, tag.address, quantity);
    if (address < 0) return 0;

    Message request(tag.station, bits ? kWriteMultipleCoils : kWriteMultipleRegisters);
    request.put16(static_cast<unsigned>(address))
        .put16(static_cast<unsigned>(quantity))
        .put8(static_cast<unsigned>(2 * wordCount));
    for (int i = 0; i < wordCount; ++i) {
        if (bits)
            request.put8(words[i] & 0xFF).put8(words[i] >> 8);
        else if (cn2)
            request.put16(words[i % 2 == 0 ? i + 1 : i - 1]);
        else
            request.put16(words[i]);
    }
    return sendWrite(port, request);
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, int /*count*/,
                        int /*writeMode*/) {
    g_state.clearExchange();
    const Device *device = deviceFor(tag.device);
    if (!device) return 0;
    const int mode = flagWriteMode(tag.flags);
    // Write mode 0 asks for no change.
    if (mode == 0) return 1;
    if (mode == 1 && tag.kind == 1) {
        const std::int32_t address = modbusAddress(*device, tag.address, 1);
        if (!device->bitWritable || address < 0) return 0;
        Message request(tag.station, kWriteSingleCoil);
        request.put16(static_cast<unsigned>(address)).put16(value != 0 ? 0xFF00 : 0x0000);
        return sendWrite(port, request);
    }
    const auto raw = static_cast<std::uint32_t>(value);
    const std::uint16_t words[2] = {static_cast<std::uint16_t>(raw & 0xFFFF),
                                    static_cast<std::uint16_t>(raw >> 16)};
    // A 32-bit counter is always written whole.
    const int wordCount = flagWidth(tag.flags) == 3 || isCn2(*device) ? 2 : 1;
    return writeWords(port, tag, tag.kind == 1, words, wordCount);
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    g_state.clearExchange();
    std::uint16_t words[kMostBlockWords];
    if (wordCount < 1 || wordCount > kMostBlockWords || !parseHexWords(hexText, wordCount, words)) return 0;
    return writeWords(port, tag, tag.kind == 1, words, wordCount);
}

} // namespace

#include "drivers/common/driverentries.h"
