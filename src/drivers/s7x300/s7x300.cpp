// The S7x300 driver: S7 jobs through an MPI serial adapter. The adapter is opened once with a
// fixed connect sequence; every telegram then travels between DLE STX handshakes, its 0x10
// bytes doubled and closed by DLE ETX and an XOR block check, and the adapter's acknowledgement
// telegram goes back to it once the response has been taken.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/common/s7job.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace drv;

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kDle = 0x10;
// The adapter's acknowledgement and response telegrams each fit this many bytes as received.
constexpr std::size_t kTelegramSize = 288;
// Adapter header of a data telegram, before the sequence number.
constexpr std::uint8_t kDataHeader[] = {0x00, 0x0C, 0x03, 0x03, 0xF1};
// The response's data part starts here in the telegram with its doubled bytes taken once.
constexpr std::size_t kDataOffset = 24;
// Where a telegram carries its sequence number.
constexpr std::size_t kSequenceAt = 5;
// A read's reply text holds four digits per word.
constexpr int kMostReadWords = static_cast<int>((kResultTextSize - 1) / 4);
// Data words of one write job inside the 256-byte PDU the connect sets up.
constexpr int kMostWriteWords = 114;

enum class Kind { Bit, Word, TimerCounter };

struct Device {
    const char *name;
    Kind kind;
    std::uint8_t area;
    std::uint8_t transportSize;
};

constexpr Device kDevices[] = {
    {"I", Kind::Bit, 0x81, 0x02},          {"Q", Kind::Bit, 0x82, 0x02},
    {"M", Kind::Bit, 0x83, 0x02},          {"IW", Kind::Word, 0x81, 0x02},
    {"QW", Kind::Word, 0x82, 0x02},        {"MW", Kind::Word, 0x83, 0x02},
    {"T", Kind::TimerCounter, 0x1D, 0x1D}, {"C", Kind::TimerCounter, 0x1C, 0x1C},
};

const Device *deviceFor(const char (&name)[4]) {
    return findNamed(kDevices, name);
}

// The connect telegrams, block checks included, sent as they stand.
constexpr std::uint8_t kConnect1[] = {0x01, 0x03, 0x02, 0x17, 0x00, 0x9F, 0x01, 0x3C, 0x00,
                                      0x90, 0x01, 0x14, 0x00, 0x00, 0x14, 0x02, 0x00, 0x0F,
                                      0x05, 0x01, 0x00, 0x03, 0x00, 0x10, 0x03, 0x3D};
constexpr std::uint8_t kConnect2[] = {0x00, 0x0D, 0x00, 0x03, 0xE0, 0x04, 0x00, 0x80, 0x00, 0x02, 0x01, 0x06,
                                      0x01, 0x00, 0x00, 0x01, 0x02, 0x02, 0x01, 0x00, 0x10, 0x03, 0x7D};
constexpr std::uint8_t kConnect3[] = {0x00, 0x0C, 0x03, 0x03, 0x05, 0x01, 0x10, 0x03, 0x1B};
constexpr std::uint8_t kConnect4[] = {0x00, 0x0C, 0x03, 0x03, 0xF1, 0x00, 0x32, 0x01, 0x00,
                                      0x00, 0xFF, 0xFF, 0x00, 0x08, 0x00, 0x00, 0xF0, 0x00,
                                      0x00, 0x03, 0x00, 0x03, 0x01, 0x00, 0x10, 0x03, 0x24};
constexpr std::uint8_t kConnect5[] = {0x00, 0x0C, 0x03, 0x03, 0xB0, 0x01, 0x00, 0x10, 0x03, 0xAE};
constexpr std::uint8_t kDleStx[] = {kDle, kStx};
constexpr std::uint8_t kStxOnly[] = {kStx};
constexpr std::uint8_t kDleOnly[] = {kDle};

// One connect step: what goes out, how many bytes come back and what they must show. With
// `last` set, the first byte must be `first` and the last `last`; otherwise the answer must be
// `first` (and `second` when two bytes are read).
struct ConnectStep {
    const std::uint8_t *send;
    std::size_t sendSize;
    std::size_t readSize;
    std::uint8_t first;
    std::uint8_t second;
    bool firstAndLast;
};

template <std::size_t N>
constexpr ConnectStep step(const std::uint8_t (&bytes)[N], std::size_t readSize, std::uint8_t first,
                           std::uint8_t second = 0, bool firstAndLast = false) {
    return {bytes, N, readSize, first, second, firstAndLast};
}

constexpr ConnectStep kConnectSteps[] = {
    step(kStxOnly, 1, kDle),  step(kConnect1, 2, kDle, kStx),       step(kDleOnly, 12, 0x01, 0x4F, true),
    step(kDleStx, 1, kDle),   step(kConnect2, 2, kDle, kStx),       step(kDleOnly, 23, 0x00, 0x4F, true),
    step(kDleStx, 1, kDle),   step(kConnect3, 2, kDle, kStx),       step(kDleOnly, 9, 0x00, 0x1B, true),
    step(kDleStx, 1, kDle),   step(kConnect4, 2, kDle, kStx),       step(kDleOnly, 10, 0x00, 0xAE, true),
    step(kDleOnly, 1, kStx),  step(kDleOnly, 29, 0x00, 0xD7, true), step(kDleStx, 1, kDle),
    step(kConnect5, 1, kDle),
};
constexpr int kConnectAttempts = 5;

struct State : DriverTexts {
    // A telegram as sent: every byte may be doubled, then DLE ETX and the check.
    std::uint8_t wire[2 * kTelegramSize + 3] = {};
    std::size_t wireSize = 0;
    std::uint8_t ack[kTelegramSize] = {};
    std::size_t ackSize = 0;
    std::uint8_t response[kTelegramSize] = {};
    std::size_t responseSize = 0;
    // The response with its doubled bytes taken once, up to DLE ETX.
    std::uint8_t body[kTelegramSize] = {};
    std::size_t bodySize = 0;
    bool connected = false;
    std::uint8_t sequence = 0;
    // The sequence number of the telegram last built, which its response echoes.
    std::uint8_t sent = 0;
};

State g_state;
const drv::ranges::Family kFamily = drv::ranges::familyOf(drv::ranges::kS7x300);

bool send(DriverPort *port, const std::uint8_t *bytes, std::size_t size) {
    return sendFrame(port, reinterpret_cast<const char *>(bytes), size);
}

std::size_t readBytes(DriverPort *port, std::uint8_t *buffer, std::size_t capacity, std::size_t want) {
    return receive(port, reinterpret_cast<char *>(buffer), capacity, want);
}

// Reads one telegram up to its DLE ETX and the block check after it, so a complete telegram is
// taken without waiting out the time-out; stops early when the line stays quiet or the buffer
// is full. The number of bytes received.
std::size_t readTelegram(DriverPort *port, std::uint8_t *buffer, std::size_t capacity) {
    std::size_t size = 0;
    bool afterDle = false;
    while (size < capacity) {
        if (readBytes(port, buffer + size, capacity - size, 1) != 1) return size;
        const std::uint8_t byte = buffer[size++];
        if (afterDle) {
            afterDle = false;
            if (byte == kEtx) return size + readBytes(port, buffer + size, capacity - size, 1);
        } else if (byte == kDle) {
            afterDle = true;
        }
    }
    return size;
}

// Takes a received telegram apart: the bytes before DLE ETX with each doubled DLE taken once.
// False unless it ends with DLE ETX and a block check that is the XOR of every byte before it.
bool unwrap(const std::uint8_t *raw, std::size_t size, std::uint8_t *out, std::size_t capacity,
            std::size_t &outSize) {
    outSize = 0;
    if (size < 3 || raw[size - 3] != kDle || raw[size - 2] != kEtx) return false;
    std::uint8_t check = 0;
    for (std::size_t i = 0; i + 1 < size; ++i)
        check ^= raw[i];
    if (check != raw[size - 1]) return false;
    for (std::size_t i = 0; i + 3 < size; ++i) {
        if (raw[i] == kDle) {
            // Inside the telegram a DLE only ever comes doubled.
            if (i + 4 >= size || raw[i + 1] != kDle) return false;
            ++i;
        }
        if (outSize == capacity) return false;
        out[outSize++] = raw[i];
    }
    return true;
}

std::uint8_t nextSequence() {
    std::uint8_t value = g_state.sequence++;
    if (value == 0) {
        value = 1;
        g_state.sequence = 2;
    }
    return value;
}

// Builds the wire form of a data telegram around an S7 job: adapter header, sequence number,
// the job, each 0x10 doubled, DLE ETX and the XOR of everything before the check.
bool buildTelegram(const s7::Job &job) {
    std::uint8_t body[kTelegramSize];
    std::size_t size = 0;
    for (std::uint8_t byte : kDataHeader)
        body[size++] = byte;
    const std::size_t sequenceAt = size++;
    const std::size_t jobSize = s7::encode(job, body + size, sizeof body - size);
    if (jobSize == 0) return false;
    body[sequenceAt] = g_state.sent = nextSequence();
    size += jobSize;

    std::size_t out = 0;
    std::uint8_t check = 0;
    auto put = [&](std::uint8_t byte) {
        g_state.wire[out++] = byte;
        check ^= byte;
    };
    for (std::size_t i = 0; i < size; ++i) {
        put(body[i]);
        if (body[i] == kDle) put(kDle);
    }
    put(kDle);
    put(kEtx);
    g_state.wire[out++] = check;
    g_state.wireSize = out;
    return true;
}

enum class Link { Ok, PortFailed, Failed };

// Reads the handshake bytes the adapter answers with; true when they are the expected ones.
// Anything else is garbled or no answer to what was sent, and more of it may still be coming:
// it is read no further, and the line falls quiet before the next request.
template <std::size_t N> bool handshake(DriverPort *port, const std::uint8_t (&expected)[N]) {
    std::uint8_t answer[N] = {};
    const std::size_t got = readBytes(port, answer, N, N);
    if (got == N && std::memcmp(answer, expected, N) == 0) return true;
    if (got == N) abandonAnswer(port);
    return false;
}

Link connect(DriverPort *port) {
    std::uint8_t answer[32];
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        bool passed = true;
        for (const ConnectStep &s : kConnectSteps) {
            if (!send(port, s.send, s.sendSize)) return Link::PortFailed;
            const std::size_t got = readBytes(port, answer, sizeof answer, s.readSize);
            if (got != s.readSize) {
                passed = false;
            } else if (s.firstAndLast) {
                passed = answer[0] == s.first && answer[got - 1] == s.second;
            } else {
                passed = answer[0] == s.first && (got < 2 || answer[1] == s.second);
            }
            if (!passed) {
                // A garbled answer read whole: the next attempt must not go out into the rest.
                if (got == s.readSize) answerStands(port, false);
                break;
            }
        }
        if (passed) {
            g_state.connected = true;
            g_state.sequence = 1;
            return Link::Ok;
        }
    }
    return Link::Failed;
}

// Runs the handshake of one telegram exchange with the telegram in g_state.wire. The response
// stays in g_state.response; `respond` is called with it before it is acknowledged. A missing
// handshake byte or acknowledgement telegram ends the exchange: the adapter has not taken the
// telegram, and the link is opened afresh by the next read.
template <typename Respond> Link exchange(DriverPort *port, Respond &&respond) {
    std::uint8_t answer[2];
    g_state.ackSize = g_state.responseSize = 0;
    if (!send(port, kStxOnly, 1)) return Link::PortFailed;
    if (!handshake(port, kDleOnly)) return Link::Failed;
    if (!send(port, g_state.wire, g_state.wireSize)) return Link::PortFailed;
    if (!handshake(port, kDleStx)) return Link::Failed;
    if (!send(port, kDleOnly, 1)) return Link::PortFailed;
    g_state.ackSize = readTelegram(port, g_state.ack, sizeof g_state.ack);
    std::size_t ackBody = 0;
    std::uint8_t scratch[kTelegramSize];
    if (!unwrap(g_state.ack, g_state.ackSize, scratch, sizeof scratch, ackBody)) return Link::Failed;
    if (!send(port, kDleOnly, 1)) return Link::PortFailed;
    if (!handshake(port, kStxOnly)) return Link::Failed;
    if (!send(port, kDleOnly, 1)) return Link::PortFailed;
    g_state.responseSize = readTelegram(port, g_state.response, sizeof g_state.response);
    // Nothing came: there is no response to acknowledge.
    if (g_state.responseSize == 0) return Link::Failed;
    const bool good = respond();
    if (!send(port, kDleStx, sizeof kDleStx)) return Link::PortFailed;
    readBytes(port, answer, sizeof answer, 1);
    if (!send(port, g_state.ack, g_state.ackSize)) return Link::PortFailed;
    readBytes(port, answer, sizeof answer, 1);
    return good ? Link::Ok : Link::Failed;
}

// Whether the response is a whole telegram of this adapter, taken apart into g_state.body.
bool responseIsWhole() {
    const std::uint8_t *r = g_state.response;
    const std::size_t n = g_state.responseSize;
    if (n < 3 || r[0] != 0x00 || r[1] != 0x0C || r[n - 2] != kEtx) return false;
    return unwrap(r, n, g_state.body, sizeof g_state.body, g_state.bodySize);
}

// Whether the response is whole, answers the telegram just sent (its sequence number echoed)
// and carries `dataBytes` of data.
bool responseHolds(std::size_t dataBytes) {
    return responseIsWhole() && g_state.bodySize >= kDataOffset + dataBytes &&
           g_state.body[kSequenceAt] == g_state.sent;
}

// A timer or counter as the PLC keeps it: three BCD digits and a time base in the high nibble.
unsigned timerValue(std::uint8_t b0, std::uint8_t b1) {
    unsigned value = (b0 & 0x0Fu) * 100 + (b1 >> 4) * 10 + (b1 & 0x0Fu);
    if (b0 >> 4 == 1) value *= 10;
    if (b0 >> 4 == 2) value *= 100;
    // A value beyond one word shows as the largest word rather than wrapping.
    return value > 0xFFFF ? 0xFFFF : value;
}

std::uint8_t bcd(unsigned value) {
    return static_cast<std::uint8_t>((value / 10 % 10) << 4 | value % 10);
}

// A word in units of 10 ms as the timer bytes the PLC takes, in the finest base that holds it.
void putTimerValue(std::uint8_t *out, unsigned v) {
    if (v <= 999) {
        out[0] = static_cast<std::uint8_t>(v / 100);
        out[1] = bcd(v % 100);
    } else if (v <= 9999) {
        out[0] = static_cast<std::uint8_t>(0x10 + v / 1000);
        out[1] = bcd(v / 10 % 100);
    } else {
        out[0] = static_cast<std::uint8_t>(0x20 + v / 10000);
        out[1] = bcd(v / 100 % 100);
    }
}

// The item that covers `words` words from a request's address; false when it cannot be sent, or
// when any of its timers, counters or bytes lies past the end of the area: the PLC would answer
// for memory no device number names.
bool itemFor(const Device &device, std::int64_t address, int words, s7::Item &item) {
    std::int64_t bitAddress;
    if (device.kind == Kind::TimerCounter) {
        bitAddress = s7::numbersExist(address, words) ? address : -1;
        item.elementCount = static_cast<std::uint16_t>(words);
    } else {
        bitAddress = s7::byteBitAddress(device.kind == Kind::Bit && address >= 0 ? address / 10 : address,
                                        2 * std::int64_t{words});
        item.elementCount = static_cast<std::uint16_t>(2 * words);
    }
    if (bitAddress < 0) return false;
    item.transportSize = device.transportSize;
    item.area = device.area;
    item.dbNumber = 0;
    item.bitAddress = static_cast<std::uint32_t>(bitAddress);
    return true;
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearResult();
    const Device *device = deviceFor(request.device);
    const int points = request.count;
    s7::Item item;
    // Requests no telegram can carry are refused before anything is sent, the error text as it was.
    if (!device || request.kind < 1 || request.kind > 3 || points < 1 || points > kMostReadWords ||
        !itemFor(*device, request.address, points, item) ||
        !drv::ranges::requestInRange(kFamily, request))
        return g_state.refuseRead();

    if (!g_state.connected) {
        const Link link = connect(port);
        if (link == Link::PortFailed) {
            g_state.setCommError(request.connection, request.station);
            return nullptr;
        }
        if (link != Link::Ok) return g_state.failRead(request);
    }

    s7::Job job;
    job.function = s7::kFunctionRead;
    job.reference = 0x3301;
    job.item = item;
    if (!buildTelegram(job)) return g_state.failRead(request);
    const std::size_t dataBytes = 2 * static_cast<std::size_t>(points);
    const Link link = exchange(port, [&] { return responseHolds(dataBytes); });
    if (link == Link::PortFailed) {
        g_state.connected = false;
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }
    // Judged once the handshake is through, so that no wait falls between its steps.
    const bool stands = answerStands(port, link == Link::Ok);
    if (link != Link::Ok) {
        g_state.connected = false;
        return g_state.failRead(request);
    }
    if (!stands) return g_state.failRead(request);

    ResultWriter text(g_state.result, sizeof g_state.result);
    const std::uint8_t *data = g_state.body + kDataOffset;
    for (int i = 0; i < points; ++i) {
        const std::uint8_t b0 = data[2 * i];
        const std::uint8_t b1 = data[2 * i + 1];
        unsigned word;
        if (device->kind == Kind::Bit)
            word = static_cast<unsigned>(b1) << 8 | b0;
        else if (device->kind == Kind::Word)
            word = static_cast<unsigned>(b0) << 8 | b1;
        else
            word = timerValue(b0, b1);
        if (!text.appendWord(word)) return g_state.failRead(request);
    }
    g_state.clearError();
    return g_state.result;
}

// Data part of a whole-value or block write: a header with the length, then two bytes a word.
std::size_t putWordData(const Device &device, const std::uint16_t *words, int count, std::uint8_t *out) {
    std::size_t size = 0;
    if (device.kind == Kind::TimerCounter) {
        const unsigned bytes = 2u * static_cast<unsigned>(count);
        out[size++] = 0x00;
        out[size++] = 0x09;
        out[size++] = static_cast<std::uint8_t>(bytes >> 8);
        out[size++] = static_cast<std::uint8_t>(bytes);
        for (int i = 0; i < count; ++i, size += 2)
            putTimerValue(out + size, words[i]);
    } else {
        const unsigned bits = 16u * static_cast<unsigned>(count);
        out[size++] = 0x30;
        out[size++] = 0x04;
        out[size++] = static_cast<std::uint8_t>(bits >> 8);
        out[size++] = static_cast<std::uint8_t>(bits);
        for (int i = 0; i < count; ++i) {
            out[size++] = static_cast<std::uint8_t>(words[i] >> 8);
            out[size++] = static_cast<std::uint8_t>(words[i]);
        }
    }
    return size;
}

// Runs a write telegram's exchange. The write counts only when the response is whole, echoes
// the telegram's sequence number and stands as the answer to it; judged once the handshake is
// through, as a read's response is.
std::int32_t runWrite(DriverPort *port, const s7::Item &item, const std::uint8_t *data,
                      std::size_t dataSize) {
    s7::Job job;
    job.function = s7::kFunctionWrite;
    job.reference = 0x4401;
    job.item = item;
    job.data = data;
    job.dataSize = dataSize;
    if (!buildTelegram(job)) return 0;
    const Link link = exchange(port, [] {
        return responseIsWhole() && g_state.bodySize > kSequenceAt &&
               g_state.body[kSequenceAt] == g_state.sent;
    });
    if (link != Link::Ok) g_state.connected = false;
    if (link == Link::PortFailed) return 0;
    const bool stands = answerStands(port, link == Link::Ok);
    return link == Link::Ok && stands ? 1 : 0;
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, std::uint16_t count,
                        std::uint8_t modeArgument) {
    const Device *device = deviceFor(tag.device);
    const int mode = flagWriteMode(tag.flags);
    if (!device || mode == 0) return 0;

    if (mode == 1) {
        // A bit point is written at the bit a read of the same address shows: byte x 10 + bit.
        const std::int64_t bit = device->kind == Kind::Bit ? s7::pointBitAddress(tag.address) : -1;
        if (bit < 0) return 0;
        s7::Item item;
        item.transportSize = 0x01;
        item.elementCount = 1;
        item.area = device->area;
        item.bitAddress = static_cast<std::uint32_t>(bit);
        const std::uint8_t data[] = {0x30, 0x03, 0x00, 0x01, static_cast<std::uint8_t>(value != 0 ? 1 : 0)};
        return runWrite(port, item, data, sizeof data);
    }

    const int words = modeArgument == 2 && flagWidth(tag.flags) != 2 ? 2 : count;
    if (words < 1 || words > 2) return 0;
    const auto raw = static_cast<std::uint32_t>(value);
    const std::uint16_t halves[2] = {static_cast<std::uint16_t>(raw & 0xFFFFu),
                                     static_cast<std::uint16_t>(raw >> 16)};
    s7::Item item;
    if (!itemFor(*device, tag.address, words, item)) return 0;
    std::uint8_t data[16];
    const std::size_t size = putWordData(*device, halves, words, data);
    return runWrite(port, item, data, size);
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    // A record without a device name (the macro's raw send) names nothing to write to.
    const Device *device = deviceFor(tag.device);
    if (!device || flagWriteMode(tag.flags) == 0 || !hexText || wordCount < 1 || wordCount > kMostWriteWords)
        return 0;
    std::uint16_t words[kMostWriteWords];
    if (!parseHexWords(hexText, wordCount, words)) return 0;
    s7::Item item;
    if (!itemFor(*device, tag.address, wordCount, item)) return 0;
    std::uint8_t data[4 + 2 * kMostWriteWords];
    const std::size_t size = putWordData(*device, words, wordCount, data);
    return runWrite(port, item, data, size);
}

} // namespace

#include "drivers/common/driverentries.h"
