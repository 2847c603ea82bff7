// The S7x200 driver: one S7 job per PPI variable-length frame (68 LE LE 68 ... sum 16) from the
// panel at address 0 to the PLC at address 2. The PLC takes a frame with the single byte 0xE5;
// its answer is then fetched with a fixed short frame.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/common/s7job.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using namespace drv;

constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
constexpr std::uint8_t kPlcAddress = 0x02;
constexpr std::uint8_t kPanelAddress = 0x00;
constexpr std::uint8_t kFunction = 0x7C;
constexpr std::uint8_t kAcknowledge = 0xE5;
constexpr std::uint8_t kFetch[] = {0x10, 0x02, 0x00, 0x5C, 0x5E, 0x16};
// The answer's data part starts here.
constexpr std::size_t kDataOffset = 25;
// Everything of an answer besides its data.
constexpr std::size_t kAnswerOverhead = 27;
// A frame's start, length twice and start again; the bytes a frame holds besides what its
// length counts (that head, the sum and the end).
constexpr std::size_t kHeadSize = 4;
constexpr std::size_t kFrameOverhead = 6;
// Where a read's answer echoes the job's function.
constexpr std::size_t kFunctionAt = 19;
// The first item's return code, and the code of an item done.
constexpr std::size_t kReturnCodeAt = 21;
constexpr std::uint8_t kItemDone = 0xFF;
constexpr std::size_t kReplySize = 288;
// A read's reply text holds four digits per word.
constexpr int kMostReadWords = static_cast<int>((kResultTextSize - 1) / 4);
// The most data words one write frame carries: its length byte counts at most 255 bytes.
constexpr int kMostWriteWords = 40;

enum class Kind { Bit, Word, TimerStatus, CounterStatus, TimerValue, CounterValue };

struct Device {
    const char *name;
    Kind kind;
    std::uint8_t area;
    std::uint16_t db;
    std::uint8_t transportSize;
};

constexpr Device kDevices[] = {
    {"V", Kind::Bit, 0x84, 1, 0x04},          {"I", Kind::Bit, 0x81, 0, 0x04},
    {"Q", Kind::Bit, 0x82, 0, 0x04},          {"M", Kind::Bit, 0x83, 0, 0x04},
    {"SM", Kind::Bit, 0x05, 0, 0x04},         {"S", Kind::Bit, 0x04, 0, 0x04},
    {"TS", Kind::TimerStatus, 0x1F, 0, 0x1F}, {"CS", Kind::CounterStatus, 0x1E, 0, 0x1E},
    {"VW", Kind::Word, 0x84, 1, 0x04},        {"IW", Kind::Word, 0x81, 0, 0x04},
    {"QW", Kind::Word, 0x82, 0, 0x04},        {"MW", Kind::Word, 0x83, 0, 0x04},
    {"SMw", Kind::Word, 0x05, 0, 0x04},       {"SW", Kind::Word, 0x04, 0, 0x04},
    {"TN", Kind::TimerValue, 0x1F, 0, 0x1F},  {"CN", Kind::CounterValue, 0x1E, 0, 0x1E},
};

const Device *deviceFor(const char (&name)[4]) {
    return findNamed(kDevices, name);
}

bool numbered(const Device &device) {
    return device.kind == Kind::TimerStatus || device.kind == Kind::CounterStatus ||
           device.kind == Kind::TimerValue || device.kind == Kind::CounterValue;
}

// Answer bytes per point of a read, and the elements asked per point.
std::size_t answerBytesPerPoint(Kind kind) {
    switch (kind) {
    case Kind::TimerStatus:
        return 80;
    case Kind::CounterStatus:
        return 48;
    case Kind::TimerValue:
        return 5;
    case Kind::CounterValue:
        return 3;
    default:
        return 2;
    }
}

int elementsPerPoint(Kind kind) {
    return kind == Kind::TimerStatus || kind == Kind::CounterStatus ? 16 : 1;
}

struct State : DriverTexts {
    std::uint8_t frame[320] = {};
    std::size_t frameSize = 0;
    std::uint8_t reply[kReplySize] = {};
};

State g_state;
const drv::ranges::Family kFamily = drv::ranges::familyOf(drv::ranges::kS7x200);

bool send(DriverPort *port, const std::uint8_t *bytes, std::size_t size) {
    return sendFrame(port, reinterpret_cast<const char *>(bytes), size);
}

std::size_t readBytes(DriverPort *port, std::uint8_t *buffer, std::size_t capacity, std::size_t want) {
    return receive(port, reinterpret_cast<char *>(buffer), capacity, want);
}

// The PPI frame around a job: start, length twice, start, addresses, function code, the job,
// the sum of everything from the destination address on, end.
bool buildFrame(const s7::Job &job) {
    std::uint8_t *f = g_state.frame;
    std::size_t size = 0;
    f[size++] = kStart;
    size += 2;
    f[size++] = kStart;
    f[size++] = kPlcAddress;
    f[size++] = kPanelAddress;
    f[size++] = kFunction;
    const std::size_t jobSize = s7::encode(job, f + size, sizeof g_state.frame - size - 2);
    if (jobSize == 0) return false;
    size += jobSize;
    const std::size_t length = size - 4;
    if (length > 0xFF) return false;
    f[1] = f[2] = static_cast<std::uint8_t>(length);
    std::uint8_t sum = 0;
    for (std::size_t i = 4; i < size; ++i)
        sum = static_cast<std::uint8_t>(sum + f[i]);
    f[size++] = sum;
    f[size++] = kEnd;
    g_state.frameSize = size;
    return true;
}

enum class Link { Ok, PortFailed, Failed };

// Sends the frame; once the PLC has taken it with 0xE5, sends the fetch frame. A PLC that does
// not take the frame has nothing to answer, so nothing is fetched.
Link sendAndFetch(DriverPort *port) {
    if (!send(port, g_state.frame, g_state.frameSize)) return Link::PortFailed;
    std::uint8_t taken = 0;
    const std::size_t got = readBytes(port, &taken, 1, 1);
    if (got != 1 || taken != kAcknowledge) {
        // Anything but the acknowledgement is garbled or no answer to the frame, and more of it
        // may still be coming: the line falls quiet before the next request.
        if (got == 1) abandonAnswer(port);
        return Link::Failed;
    }
    if (!send(port, kFetch, sizeof kFetch)) return Link::PortFailed;
    return Link::Ok;
}

// Reads an answer frame to the end its length field gives, so that a refusal or a short answer
// is done with as soon as it has come, and none of it is left on the line. A head that opens no
// frame is garbled: it is read no further, and the line falls quiet before the next request, as
// the rest may still be coming. The bytes received.
std::size_t readAnswer(DriverPort *port) {
    std::uint8_t *a = g_state.reply;
    const std::size_t got = readBytes(port, a, sizeof g_state.reply, kHeadSize);
    if (got != kHeadSize) return got;
    if (a[0] != kStart || a[3] != kStart || a[1] != a[2]) {
        abandonAnswer(port);
        return got;
    }
    const std::size_t size = std::min<std::size_t>(a[1] + kFrameOverhead, sizeof g_state.reply);
    return got + readBytes(port, a + got, sizeof g_state.reply - got, size - got);
}

// Whether the answer is one whole frame of `size` bytes: both starts, the length twice, the sum
// and the end where they belong, sent by the PLC to the panel.
bool answerIsWhole(const std::uint8_t *a, std::size_t size) {
    if (size < kHeadSize + 4 || a[0] != kStart || a[3] != kStart || a[size - 1] != kEnd) return false;
    if (a[1] != a[2] || a[1] != size - kFrameOverhead) return false;
    if (a[4] != kPanelAddress || a[5] != kPlcAddress) return false;
    std::uint8_t sum = 0;
    for (std::size_t i = 4; i + 2 < size; ++i)
        sum = static_cast<std::uint8_t>(sum + a[i]);
    return sum == a[size - 2];
}

// A timer or counter goes out as its own number; -1 for one the family does not have.
std::int64_t numberAddress(std::int64_t number) {
    return number >= 0 && number <= s7::kMaxNumber ? number : -1;
}

// The item of `elements` elements from a request's address; false when it cannot be sent, or
// when any of its elements (two bytes each where they are not timers or counters) lies past the
// end of the area: the PLC would answer for memory no device number names.
bool itemFor(const Device &device, std::int64_t address, int elements, s7::Item &item) {
    if (elements < 1 || elements > 0xFF) return false;
    std::int64_t bitAddress;
    if (numbered(device))
        bitAddress = s7::numbersExist(address, elements) ? address : -1;
    else
        bitAddress = s7::byteBitAddress(device.kind == Kind::Bit && address >= 0 ? address / 10 : address,
                                        2 * std::int64_t{elements});
    if (bitAddress < 0) return false;
    item.transportSize = device.transportSize;
    item.elementCount = static_cast<std::uint16_t>(elements);
    item.dbNumber = device.db;
    item.area = device.area;
    item.bitAddress = static_cast<std::uint32_t>(bitAddress);
    return true;
}

unsigned wordAt(const std::uint8_t *a, std::size_t at) {
    return static_cast<unsigned>(a[at]) << 8 | a[at + 1];
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearResult();
    const Device *device = deviceFor(request.device);
    const int points = request.count;
    // Requests no frame or reply buffer can carry are refused before anything is sent, the
    // error text as it was.
    if (!device || request.kind < 1 || request.kind > 3 || points < 1 || points > kMostReadWords)
        return g_state.refuseRead();
    const std::size_t want =
        kAnswerOverhead + answerBytesPerPoint(device->kind) * static_cast<std::size_t>(points);
    s7::Item item;
    if (want > kReplySize ||
        !itemFor(*device, request.address, points * elementsPerPoint(device->kind), item) ||
        !drv::ranges::requestInRange(kFamily, request))
        return g_state.refuseRead();

    s7::Job job;
    job.function = s7::kFunctionRead;
    job.item = item;
    if (!buildFrame(job)) return g_state.failRead(request);
    const Link link = sendAndFetch(port);
    if (link == Link::PortFailed) {
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }
    if (link != Link::Ok) {
        answerStands(port, false);
        return g_state.failRead(request);
    }
    const std::uint8_t *a = g_state.reply;
    const std::size_t got = readAnswer(port);
    const bool whole = got == want && answerIsWhole(a, got) && a[kFunctionAt] == s7::kFunctionRead;
    // A whole answer to the read whose item carries an error code is the PLC's refusal.
    const bool refused = got > kReturnCodeAt && answerIsWhole(a, got) && a[kFunctionAt] == s7::kFunctionRead &&
                         a[kReturnCodeAt] != kItemDone;
    if (!answerStands(port, whole, refused)) return g_state.failRead(request);

    ResultWriter text(g_state.result, sizeof g_state.result);
    for (int i = 0; i < points; ++i) {
        const std::size_t n = static_cast<std::size_t>(i);
        unsigned word = 0;
        switch (device->kind) {
        case Kind::Bit:
            word = static_cast<unsigned>(a[kDataOffset + 2 * n + 1]) << 8 | a[kDataOffset + 2 * n];
            break;
        case Kind::Word:
            word = wordAt(a, kDataOffset + 2 * n);
            break;
        case Kind::TimerValue:
            word = wordAt(a, kDataOffset + 5 * n + 3);
            break;
        case Kind::CounterValue:
            word = wordAt(a, kDataOffset + 3 * n + 1);
            break;
        case Kind::TimerStatus:
        case Kind::CounterStatus: {
            const bool timers = device->kind == Kind::TimerStatus;
            const std::size_t size = timers ? 5 : 3;
            const std::uint8_t on = timers ? 0x02 : 0x10;
            for (std::size_t j = 0; j < 16; ++j)
                if (a[kDataOffset + (16 * n + j) * size] == on) word |= 1u << j;
            break;
        }
        }
        if (!text.appendWord(word)) return g_state.failRead(request);
    }
    g_state.clearError();
    return g_state.result;
}

// Data part of a whole-value or block write: a header with the bit length, then each word in
// the element layout of its device.
std::size_t putWordData(const Device &device, const std::uint16_t *words, int count, std::uint8_t *out) {
    unsigned bitsPerWord = 16;
    if (device.kind == Kind::TimerValue) bitsPerWord = 40;
    if (device.kind == Kind::CounterValue) bitsPerWord = 24;
    const unsigned bits = bitsPerWord * static_cast<unsigned>(count);
    std::size_t size = 0;
    out[size++] = 0x00;
    out[size++] = 0x04;
    out[size++] = static_cast<std::uint8_t>(bits >> 8);
    out[size++] = static_cast<std::uint8_t>(bits);
    for (int i = 0; i < count; ++i) {
        if (device.kind == Kind::TimerValue) {
            out[size++] = 0x00;
            out[size++] = 0x00;
            out[size++] = 0x00;
        } else if (device.kind == Kind::CounterValue) {
            out[size++] = 0x00;
        }
        out[size++] = static_cast<std::uint8_t>(words[i] >> 8);
        out[size++] = static_cast<std::uint8_t>(words[i]);
    }
    return size;
}

// Sends a write frame. The write has been taken only when the PLC acknowledged the frame; its
// answer is then fetched so that it does not stand in the way of the next request. The single
// acknowledgement byte could be anyone's, so the write counts only once that answer is a whole
// answer to a write and stands as the one to this frame.
std::int32_t runWrite(DriverPort *port, const s7::Item &item, const std::uint8_t *data,
                      std::size_t dataSize) {
    s7::Job job;
    job.function = s7::kFunctionWrite;
    job.item = item;
    job.data = data;
    job.dataSize = dataSize;
    if (!buildFrame(job)) return 0;
    const Link link = sendAndFetch(port);
    if (link == Link::PortFailed) return 0;
    if (link != Link::Ok) {
        answerStands(port, false);
        return 0;
    }
    const std::uint8_t *a = g_state.reply;
    const std::size_t got = readAnswer(port);
    const bool whole = got > kFunctionAt && answerIsWhole(a, got) && a[kFunctionAt] == s7::kFunctionWrite;
    return answerStands(port, whole) ? 1 : 0;
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, std::uint16_t count,
                        std::uint8_t modeArgument) {
    const Device *device = deviceFor(tag.device);
    const int mode = flagWriteMode(tag.flags);
    if (!device || mode == 0) return 0;

    if (mode == 1) {
        // A bit point is written at the bit a read of the same address shows: byte x 10 + bit.
        // A timer or counter status bit is addressed by its number, as its reads are.
        std::int64_t bit = -1;
        if (device->kind == Kind::Bit)
            bit = s7::pointBitAddress(tag.address);
        else if (device->kind == Kind::TimerStatus || device->kind == Kind::CounterStatus)
            bit = numberAddress(tag.address);
        if (bit < 0) return 0;
        s7::Item item;
        item.transportSize = 0x01;
        item.elementCount = 1;
        item.dbNumber = device->db;
        item.area = device->area;
        item.bitAddress = static_cast<std::uint32_t>(bit);
        const std::uint8_t data[] = {0x00, 0x03, 0x00, 0x01, static_cast<std::uint8_t>(value != 0 ? 1 : 0),
                                     0x00};
        return runWrite(port, item, data, sizeof data);
    }

    if (device->kind == Kind::TimerStatus || device->kind == Kind::CounterStatus) return 0;
    if (modeArgument < 1 || modeArgument > 3) return 0;
    const int words = modeArgument == 2 && flagWidth(tag.flags) != 2 ? 2 * count : count;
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
    if (!device || device->kind == Kind::TimerStatus || device->kind == Kind::CounterStatus ||
        flagWriteMode(tag.flags) == 0 || !hexText || wordCount < 1 || wordCount > kMostWriteWords)
        return 0;
    std::uint16_t words[kMostWriteWords];
    if (!parseHexWords(hexText, wordCount, words)) return 0;
    s7::Item item;
    if (!itemFor(*device, tag.address, wordCount, item)) return 0;
    std::uint8_t data[4 + 5 * kMostWriteWords];
    const std::size_t size = putWordData(*device, words, wordCount, data);
    return runWrite(port, item, data, size);
}

} // namespace

#include "drivers/common/driverentries.h"
