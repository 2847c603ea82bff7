// The DVP-series driver: Modbus ASCII with the DVP address map.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/common/modbus.h"
#include "drivers/deltadvp/dvpmap.h"

#include <cstring>

namespace {

using namespace drv;
using namespace drv::modbus;

// A reply of 4 characters per word plus 11 must fit the 168-character reply buffer.
constexpr int kMostReplyWords = 39;
constexpr int kMostBlockWords = 123;

using dvp::Device;

// The 32-bit counters are read and written as whole two-word registers.
bool isCn2(const Device &device) {
    return std::strcmp(device.name, "CN2") == 0;
}

// The library's one state block; every call overwrites it.
DriverState<> g_state;

Buffers buffers() {
    return {g_state.frame, sizeof g_state.frame, g_state.reply, sizeof g_state.reply};
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearExchange();
    const Device *device = dvp::deviceFor(request.device);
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
    // Every coil or register counted must be the device's own. X and Y are asked for in whole
    // 16s from the coil the address names: the coils past the area's end (up to 15 of them,
    // where a read starts inside a byte) are the next device's, and show as 0.
    const bool padded = bits && device->half && !cn2;
    const std::int32_t address =
        dvp::runAddress(request.device, request.address, padded ? 8 * count : quantity);
    if (quantity < 1 || replyWords > kMostReplyWords || address < 0 ||
        !drv::ranges::requestInRange(dvp::family(), request))
        return g_state.failRead(request);
    const std::int64_t shownCoils =
        padded ? drv::ranges::numbersToEnd(dvp::family(), request.device, request.address) : quantity;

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
    const bool refused = outcome == Outcome::Good && refuses(reply, query);
    if (outcome == Outcome::Good) outcome = checkReadReply(reply, request.station, function, dataBytes);
    // An exception answer is a failed read like any other: it carries no data.
    if (!answerStands(port, outcome == Outcome::Good, refused)) return g_state.failRead(request);

    ResultWriter text(g_state.result, sizeof g_state.result);
    if (bits) {
        // The first data byte holds coils 0-7: it becomes the word's low byte.
        for (int w = 0; w < replyWords; ++w) {
            unsigned word = static_cast<unsigned>(reply[4 + 2 * w] << 8 | reply[3 + 2 * w]);
            const std::int64_t own = shownCoils - 16 * std::int64_t(w);
            if (own < 16) word &= own > 0 ? (1u << own) - 1 : 0u;
            text.appendWord(word);
        }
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
    const Device *device = dvp::deviceFor(tag.device);
    if (!device || wordCount < 1) return 0;
    const bool cn2 = isCn2(*device);
    // Word writes to the 8-point inputs and outputs have no register form.
    if (!bits && device->half && !cn2) return 0;
    if (!bits && cn2 && wordCount % 2 != 0) return 0;
    const int quantity = bits ? 16 * wordCount : cn2 ? wordCount / 2 : wordCount;
    const std::int32_t address = dvp::runAddress(tag.device, tag.address, quantity);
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
    const Device *device = dvp::deviceFor(tag.device);
    if (!device) return 0;
    const int mode = flagWriteMode(tag.flags);
    // Write mode 0 asks for no change.
    if (mode == 0) return 1;
    if (mode == 1 && tag.kind == 1) {
        const std::int32_t address = dvp::runAddress(tag.device, tag.address, 1);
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
