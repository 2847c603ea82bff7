#include "drivers/common/modbusmaster.h"

#include "drivers/common/framing.h"

#include <algorithm>

namespace drv::modbus {
namespace {

// A Modbus data table as the panel names it.
struct Table {
    const char *name;
    std::uint8_t readFunction;
    bool bits;     // 16 coils or inputs per reply word; otherwise one register per word
    bool writable; // "MB" by 05/0F, "MW" by 06/10
};

constexpr Table kTables[] = {
    {"MB", kReadCoils, true, true},
    {"MBR", kReadDiscreteInputs, true, false},
    {"MW", kReadHoldingRegisters, false, true},
    {"MWR", kReadInputRegisters, false, false},
};

const Table *tableFor(const char (&device)[4]) {
    for (const Table &table : kTables)
        if (deviceIs(device, table.name)) return &table;
    return nullptr;
}

constexpr int kMostReadWords = static_cast<int>((kResultTextSize - 1) / 4);
constexpr int kMostWriteRegisters = 123;
constexpr std::int64_t kLastAddress = 0xFFFF;
// Flag bit 4, the low bit of the width field, marks a two-word value for these tables.
constexpr std::uint16_t kTwoWordFlag = 0x0010;

// True when [first, first + span) stays inside the 16-bit Modbus address space.
bool spanFits(std::int32_t first, std::int64_t span) {
    return first >= 0 && first + span - 1 <= kLastAddress;
}

} // namespace

Master::Master(const Transport &transport, int wordsPerRequest, DriverState<> &state)
    : m_transport(transport), m_wordsPerRequest(wordsPerRequest), m_state(state) {}

Buffers Master::buffers() {
    return {m_state.frame, sizeof m_state.frame, m_state.reply, sizeof m_state.reply};
}

const char *Master::read(DriverPort *port, const ReadRequest &request) {
    m_state.clearExchange();
    const Table *table = tableFor(request.device);
    const int count = request.count;
    const int unit = table && table->bits ? 16 : 1;
    if (!table || count < 1 || count > kMostReadWords ||
        !spanFits(request.address, static_cast<std::int64_t>(count) * unit))
        return m_state.failRead(request); // answered as a failed exchange, nothing sent

    ResultWriter text(m_state.result, sizeof m_state.result);
    Message reply;
    for (int first = 0; first < count; first += m_wordsPerRequest) {
        const int words = std::min(m_wordsPerRequest, count - first);
        Message query(request.station, table->readFunction);
        query.put16(static_cast<unsigned>(request.address + first * unit))
            .put16(static_cast<unsigned>(words * unit));
        const std::size_t dataBytes = 2 * static_cast<std::size_t>(words);
        Outcome outcome = transact(port, m_transport, buffers(), query, 3 + dataBytes, reply);
        if (outcome == Outcome::PortFailed) {
            // The port is gone: the station's error must still say so.
            m_state.clearResult();
            m_state.setCommError(request.connection, request.station);
            return nullptr;
        }
        const bool refused = outcome == Outcome::Good && refuses(reply, query);
        if (outcome == Outcome::Good)
            outcome = checkReadReply(reply, request.station, table->readFunction, dataBytes);
        if (!answerStands(port, outcome == Outcome::Good, refused) && outcome == Outcome::Good)
            outcome = Outcome::Failed;
        if (outcome != Outcome::Good) {
            // One failed request fails the whole read, so later words never move into its place.
            m_state.clearResult();
            reportFailure(m_state, outcome, request.connection, request.station);
            return m_state.result;
        }
        for (int w = 0; w < words; ++w) {
            const std::size_t at = 3 + 2 * static_cast<std::size_t>(w);
            // The first data byte holds points 0-7 of the word; the image keeps them in the
            // word's low byte, where a bit device's byte address/8 finds them.
            text.appendWord(table->bits ? static_cast<unsigned>(reply[at + 1] << 8 | reply[at])
                                        : reply.word(at));
        }
    }
    m_state.clearError();
    return m_state.result;
}

std::int32_t Master::sendWrite(DriverPort *port, const Message &request) {
    if (!request.ok()) return 0;
    return sendAndDrain(port, m_transport, buffers(), request, kWriteReplySize) ? 1 : 0;
}

std::int32_t Master::writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value) {
    m_state.clearExchange();
    const Table *table = tableFor(tag.device);
    // Input tables cannot be written: nothing is sent.
    if (!table || !table->writable) return 0;
    const bool twoWords = (tag.flags & kTwoWordFlag) != 0;
    const auto raw = static_cast<std::uint32_t>(value);
    const unsigned low = raw & 0xFFFF, high = raw >> 16;
    const int words = twoWords ? 2 : 1;
    const int unit = table->bits ? 16 : 1;
    if (!spanFits(tag.address, static_cast<std::int64_t>(words) * unit)) return 0;
    const auto address = static_cast<unsigned>(tag.address);

    if (table->bits && flagWriteMode(tag.flags) == 1) {
        Message request(tag.station, kWriteSingleCoil);
        request.put16(address).put16(value != 0 ? 0xFF00 : 0x0000);
        return sendWrite(port, request);
    }
    if (table->bits) {
        // Coils 0-7 of each 16 are the word's low byte, as the reads return them; the low
        // word goes first, so the coils line up with the value's bits.
        Message request(tag.station, kWriteMultipleCoils);
        request.put16(address)
            .put16(static_cast<unsigned>(16 * words))
            .put8(static_cast<unsigned>(2 * words));
        request.put8(low & 0xFF).put8(low >> 8);
        if (twoWords) request.put8(high & 0xFF).put8(high >> 8);
        return sendWrite(port, request);
    }
    if (twoWords) {
        Message request(tag.station, kWriteMultipleRegisters);
        request.put16(address).put16(2).put8(4).put16(low).put16(high);
        return sendWrite(port, request);
    }
    Message request(tag.station, kWriteSingleRegister);
    request.put16(address).put16(low);
    return sendWrite(port, request);
}

std::int32_t Master::writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    m_state.clearExchange();
    const Table *table = tableFor(tag.device);
    std::uint16_t words[kMostWriteRegisters];
    if (!table || table->bits || !table->writable || wordCount < 1 || wordCount > kMostWriteRegisters ||
        !spanFits(tag.address, wordCount) || !parseHexWords(hexText, wordCount, words))
        return 0;
    Message request(tag.station, kWriteMultipleRegisters);
    request.put16(static_cast<unsigned>(tag.address))
        .put16(static_cast<unsigned>(wordCount))
        .put8(static_cast<unsigned>(2 * wordCount));
    for (int i = 0; i < wordCount; ++i)
        request.put16(words[i]);
    return sendWrite(port, request);
}

} // namespace drv::modbus
