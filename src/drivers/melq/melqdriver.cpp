#include "drivers/melq/melqdriver.h"

#include "drivers/common/dleframe.h"
#include "drivers/common/framing.h"
#include "drivers/melq/melqdevices.h"
#include "drivers/melq/melqkeywords.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace melq {
namespace {

using namespace drv;
using dle::FrameBuilder;

constexpr std::uint16_t kRead = 0x0401;
constexpr std::uint16_t kWrite = 0x1401;
// The reply text holds at most this many words.
constexpr int kMostWords = static_cast<int>((kResultTextSize - 1) / 4);

constexpr std::uint8_t kQnAFixed[14] = {0xF6, 0x00, 0x00, 0x00, 0x11, 0x11, 0x00,
                                        0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t kQFixed[14] = {0xFC, 0x00, 0x00, 0x00, 0x11, 0x11, 0x00,
                                      0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t kQSubHeader[12] = {0x1C, 0x00, 0x0A, 0x08, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kQ25HSubHeader[12] = {0x1C, 0xA8, 0x0A, 0x08, 0, 0, 0, 0, 0, 0, 0, 0};

// A Q series reply that refuses the request carries one of these in bytes 24 and 25, counted
// with its doubled DLEs taken once.
constexpr std::size_t kQRefusalAt = 24;
constexpr std::uint8_t kQRefusal24 = 0x31;
constexpr std::uint8_t kQRefusal25 = 0x40;

void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The sequences' own check of an answer: STX in byte 1 and ETX third from the end.
bool framed(const char *reply, std::size_t got) {
    return got >= 3 && reply[1] == dle::kStx && reply[got - 3] == dle::kEtx;
}

// Whether a Q series CPU refused the request its answer (doubled DLEs taken once) belongs to.
// The other variants' answers carry no refusal that the drivers judge.
bool cpuRefused(Variant variant, const dle::Unwrapped &reply) {
    if (variant != Variant::Q && variant != Variant::Q25H) return false;
    return reply.size > kQRefusalAt + 1 &&
           (reply.bytes[kQRefusalAt] == kQRefusal24 || reply.bytes[kQRefusalAt + 1] == kQRefusal25);
}

bool isTwoWord(Variant variant, std::uint16_t flags) {
    // MelQ chooses by the whole width field; the others by its low bit alone (widths 1 and 3).
    return variant == Variant::Q ? flagWidth(flags) == 3 : (flags & 0x10) != 0;
}

} // namespace

// One request frame: its command, device, first number, points and data before doubling.
struct Driver::Frame {
    std::uint16_t command = kRead;
    std::uint16_t subcommand = 0; // the 4C frame's: 1 for bit units
    const Device *device = nullptr;
    std::uint32_t number = 0;
    std::uint16_t points = 0;
    std::uint8_t data[2 * kMostLogicalFrame] = {};
    std::size_t dataSize = 0;
};

std::int32_t Driver::initialSetting(std::int32_t baudRate, std::int32_t receiveTime) {
    m_baudRate = baudRate;
    m_replyTimeout = static_cast<std::int32_t>(static_cast<std::uint16_t>(receiveTime)) * 10000;
    return 1;
}

// Bytes of an answer before its data, DLE STX included (the data offset of the variant).
std::size_t Driver::replyHeader() const {
    switch (m_variant) {
    case Variant::QnA:
        return 28;
    case Variant::Q:
    case Variant::Q25H:
        return 40;
    case Variant::Q01:
        return 16;
    }
    return 0;
}

// Bytes of a request frame before its data, DLE STX included.
std::size_t Driver::requestHeader() const {
    switch (m_variant) {
    case Variant::QnA:
        return 2 + 2 + 14 + 2 + 2 + 4 + 1 + 1 + 4 + 2;
    case Variant::Q:
    case Variant::Q25H:
        return 2 + 2 + 14 + 2 + 12 + 2 + 4 + 1 + 1 + 4 + 2;
    case Variant::Q01:
        return 2 + 2 + 1 + 2 + 1 + 2 + 2 + 2 + 2 + 3 + 1 + 2;
    }
    return 0;
}

// The largest device number the frame's number field carries.
std::int64_t Driver::highestNumber() const {
    return m_variant == Variant::Q01 ? 0xFFFFFF : 0x7FFFFFFF;
}

std::size_t Driver::buildFrame(const Frame &f) {
    FrameBuilder b(m_state.frame, sizeof m_state.frame);
    const std::uint8_t code = f.device ? f.device->code : 0;
    const auto dataSize = static_cast<std::uint32_t>(f.dataSize);
    if (m_variant == Variant::Q01) {
        b.plainLe(18 + dataSize, 2)
            .plain(0xF8)
            .plainLe(0, 2)
            .plain(0xFF)
            .plain(0xFF)
            .plain(0x03)
            .plainLe(0, 2);
        b.plainLe(f.command, 2).plainLe(f.subcommand, 2).doubledLe(f.number, 3).plain(code);
    } else {
        const bool q = m_variant != Variant::QnA;
        if (q)
            b.plainLe(0, 2).plain(kQFixed, sizeof kQFixed).doubledLe(26 + dataSize, 2).plain(kQSubHeader, 12);
        else
            b.plainLe(30 + dataSize, 2).plain(kQnAFixed, sizeof kQnAFixed).doubledLe(14 + dataSize, 2);
        // The command goes high byte first.
        b.plain(static_cast<std::uint8_t>(f.command >> 8)).plain(static_cast<std::uint8_t>(f.command));
        b.plainLe(0, 4).plain(code);
        const bool zrExtension = f.device && f.device->code == kCodeZR && m_variant != Variant::Q;
        b.plain(zrExtension ? kCodeZR : 0x00).doubledLe(f.number, 4);
    }
    b.doubledLe(f.points, 2);
    for (std::size_t i = 0; i < f.dataSize; ++i)
        b.doubled(f.data[i]);
    b.finish();
    return b.ok() ? b.size() : 0;
}

const char *Driver::read(DriverPort *port, const ReadRequest &request) {
    m_state.clearExchange();
    // Requests no frame can carry are refused before anything is sent: empty text, the error
    // text as it was.
    const Device *device = deviceFor(request.device);
    if (request.kind < 1 || request.kind > 3 || !device) return m_state.result;
    const int words = request.count;
    const std::size_t replySize = replyHeader() + 2 * static_cast<std::size_t>(words) + 4;
    if (words < 1 || words > kMostWords || replySize > kMostLogicalFrame) return m_state.result;
    // Bit devices count points; the 4C frame reads them in 16-point words.
    const std::int64_t pointsPerWord = device->bit ? 16 : 1;
    const std::int64_t points = m_variant == Variant::Q01 ? words : words * pointsPerWord;
    const std::int64_t span = std::int64_t(words) * pointsPerWord;
    if (request.address < 0 || std::int64_t(request.address) + span - 1 > highestNumber())
        return m_state.result;

    if (!port) {
        m_state.setCommError(request.connection, request.station);
        return nullptr;
    }
    if (hasSequence() && !m_connected) {
        connect(port);
        m_connected = true;
    }

    Frame f;
    f.command = kRead;
    f.device = device;
    f.number = static_cast<std::uint32_t>(request.address);
    f.points = static_cast<std::uint16_t>(points);
    const std::size_t length = buildFrame(f);
    if (length == 0) return m_state.result;
    if (!sendFrame(port, m_state.frame, length)) {
        // The port is gone: the station's error must still say so.
        m_state.setCommError(request.connection, request.station);
        return nullptr;
    }

    // A refusal carries no data: it is taken whole at its own length, not at the time-out.
    const std::size_t got =
        dle::receiveFrame(port, m_state.reply, sizeof m_state.reply, writeReplySize(), replySize);
    dle::Unwrapped reply;
    // Only a whole, correctly summed answer of exactly the words asked for, and no refusal,
    // carries them. A whole, correctly summed answer without data, or one the CPU marks refused,
    // is a refusal.
    const bool framed = dle::unwrap(m_state.reply, got, reply);
    const bool refused = framed && (cpuRefused(m_variant, reply) || reply.size + 4 == writeReplySize());
    const bool good = framed && reply.size + 4 == replySize && !cpuRefused(m_variant, reply);
    if (!answerStands(port, good, refused)) {
        m_state.setCommError(request.connection, request.station);
        return m_state.result;
    }
    if (request.kind < 3) {
        ResultWriter text(m_state.result, sizeof m_state.result);
        const std::uint8_t *d = reply.bytes + replyHeader();
        for (int i = 0; i < words; ++i)
            text.appendWord(unsigned(d[2 * i]) | unsigned(d[2 * i + 1]) << 8);
    }
    m_state.clearError();
    return m_state.result;
}

std::int32_t Driver::sendWrite(DriverPort *port, const Frame &f) {
    if (requestHeader() + f.dataSize + 4 > kMostLogicalFrame) return 0;
    const std::size_t length = buildFrame(f);
    if (length == 0 || !sendFrame(port, m_state.frame, length)) return 0;
    const std::size_t want = writeReplySize();
    const std::size_t got = dle::receiveFrame(port, m_state.reply, sizeof m_state.reply, want, want);
    // A write is done only when the CPU answered it with a whole, correctly summed answer, a Q
    // CPU did not refuse it, and the answer stands as the one to this frame.
    dle::Unwrapped reply;
    const bool whole = dle::unwrap(m_state.reply, got, reply) && reply.size + 4 == want;
    const bool refused = whole && cpuRefused(m_variant, reply);
    return answerStands(port, whole && !refused, refused) ? 1 : 0;
}

bool Driver::refused(const DeviceTag &tag) const {
    return !deviceFor(tag.device) || tag.address < 0;
}

std::int32_t Driver::write(DriverPort *port, const DeviceTag &tag, std::int32_t value, std::uint16_t count,
                           std::uint8_t writeMode) {
    m_state.clearExchange();
    const int mode = flagWriteMode(tag.flags);
    // Write mode 0 and other counts would send a count the data does not match.
    if (mode == 0 || count != 1 || writeMode != mode || refused(tag)) return 0;
    const Device *device = deviceFor(tag.device);

    Frame f;
    f.command = kWrite;
    f.device = device;
    f.number = static_cast<std::uint32_t>(tag.address);
    const auto raw = static_cast<std::uint32_t>(value);
    int words = 1;
    std::int64_t span = 1;
    if (m_variant == Variant::Q01) {
        std::uint32_t data = raw;
        if (mode == 1) {
            // Bit units: the first point sits in the high nibble of the first byte.
            f.subcommand = 0x0001;
            data = value != 0 ? 0x10 : 0x00;
        } else if (mode == 2 && isTwoWord(m_variant, tag.flags)) {
            words = 2;
        }
        f.points = static_cast<std::uint16_t>(words);
        for (int i = 0; i < 2 * words; ++i)
            f.data[i] = static_cast<std::uint8_t>(data >> (8 * i));
        f.dataSize = 2 * static_cast<std::size_t>(words);
        span = mode == 1 || !device->bit ? words : 16 * words;
    } else {
        if (mode == 2 && isTwoWord(m_variant, tag.flags)) words = 2;
        const bool pointsOfBits = device->bit && mode != 1;
        f.points = static_cast<std::uint16_t>(pointsOfBits ? 16 * words : words);
        if (mode == 1) {
            f.data[0] = static_cast<std::uint8_t>(raw);
            f.data[1] = static_cast<std::uint8_t>(raw >> 8);
            f.dataSize = 2;
        } else {
            for (int i = 0; i < 2 * words; ++i)
                f.data[i] = static_cast<std::uint8_t>(raw >> (8 * i));
            f.dataSize = 2 * static_cast<std::size_t>(words);
        }
        span = f.points;
    }
    if (std::int64_t(tag.address) + span - 1 > highestNumber()) return 0;
    return sendWrite(port, f);
}

std::int32_t Driver::writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText,
                                std::uint16_t wordCount) {
    m_state.clearExchange();
    const int mode = flagWriteMode(tag.flags);
    // A record without a device name (the macro's raw send) would write its text to device 0.
    if (mode == 0 || refused(tag) || !hexText || wordCount < 1) return 0;
    const std::size_t dataSize = 2 * static_cast<std::size_t>(wordCount);
    if (requestHeader() + dataSize + 4 > kMostLogicalFrame) return 0;
    const std::size_t digits = 4 * static_cast<std::size_t>(wordCount);
    if (strnlen(hexText, digits) != digits) return 0;
    if (!allHex(hexText, digits)) return 0;
    const Device *device = deviceFor(tag.device);

    Frame f;
    f.command = kWrite;
    f.device = device;
    f.number = static_cast<std::uint32_t>(tag.address);
    std::int64_t span = wordCount;
    if (m_variant == Variant::Q01) {
        if (mode == 1) f.subcommand = 0x0001;
        f.points = wordCount;
        if (device->bit && mode != 1) span = 16 * std::int64_t(wordCount);
    } else {
        const bool pointsOfBits = device->bit && (tag.flags & 0x0800) != 0;
        f.points = static_cast<std::uint16_t>(pointsOfBits ? 16 * wordCount : wordCount);
        span = f.points;
    }
    if (std::int64_t(tag.address) + span - 1 > highestNumber()) return 0;
    for (std::size_t w = 0; w < wordCount; ++w) {
        const char *d = hexText + 4 * w;
        const auto word = static_cast<unsigned>(hexValue(d[0]) << 12 | hexValue(d[1]) << 8 |
                                                hexValue(d[2]) << 4 | hexValue(d[3]));
        f.data[2 * w] = static_cast<std::uint8_t>(word);
        f.data[2 * w + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    f.dataSize = dataSize;
    return sendWrite(port, f);
}

// ---- The connection sequences -------------------------------------------------------------------

// Writes a sequence frame and reads its answer; false when the port failed to write.
bool Driver::exchange(DriverPort *port, const char *frame, std::size_t length, std::size_t replyMost,
                      std::size_t &got) {
    std::memset(m_state.reply, 0, sizeof m_state.reply);
    got = 0;
    if (!sendFrame(port, frame, length)) return false;
    // The shortest answer first, then on to its DLE ETX: a short answer ends the read at once.
    const std::size_t first = writeReplySize() < replyMost ? writeReplySize() : replyMost;
    got = dle::receiveFrame(port, m_state.reply, replyMost, first, 0);
    return true;
}

void Driver::connect(DriverPort *port) {
    if (m_variant == Variant::QnA)
        connectQnA(port);
    else
        connectQ(port);
}

void Driver::connectQnA(DriverPort *port) {
    const BaudRate own = port->baudRate();
    const std::uint8_t code = own == 19200 ? 0xF1 : own == 38400 ? 0xF2 : 0xF0;
    const char probe[7] = {0x00, 0x10, 0x02, static_cast<char>(code), static_cast<char>(0xFF), 0x10, 0x03};
    bool failedBefore = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        port->setRts(true);
        pause(30);
        if (!sendFrame(port, probe, sizeof probe)) return;
        std::memset(m_state.reply, 0, sizeof m_state.reply);
        const std::size_t got = receive(port, m_state.reply, sizeof m_state.reply, 9);
        if (got >= 3 && m_state.reply[2] == 0x02 && m_state.reply[got - 1] == 0x03) {
            if (failedBefore) {
                port->setBaudRate(own);
                pause(100);
                port->setRts(true);
            }
            break;
        }
        answerStands(port, false);
        port->setBaudRate(9600);
        pause(100);
        failedBefore = true;
    }

    // The challenge: the low bytes of the last four words before DLE ETX.
    std::uint8_t challenge[4] = {};
    {
        FrameBuilder b(m_state.frame, sizeof m_state.frame);
        b.plainLe(0x18, 2).plain(kQnAFixed, sizeof kQnAFixed).doubledLe(0x08, 2);
        const std::uint8_t query[8] = {0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x01};
        b.plain(query, sizeof query).finish();
        char frame[64];
        const std::size_t length = b.size();
        std::memcpy(frame, b.data(), length);
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::size_t got = 0;
            if (!exchange(port, frame, length, 63, got)) return;
            dle::Unwrapped reply;
            if (!framed(m_state.reply, got) || !dle::unwrap(m_state.reply, got, reply, false) ||
                reply.size < 10) {
                answerStands(port, false);
                continue;
            }
            for (int i = 0; i < 4; ++i)
                challenge[i] = reply.bytes[reply.size - 8 + 2 * i];
            break;
        }
    }

    const KeywordSettings keys = keywordSettings();
    FrameBuilder b(m_state.frame, sizeof m_state.frame);
    b.plainLe(0x1E, 2).plain(kQnAFixed, sizeof kQnAFixed).doubledLe(0x0E, 2);
    const std::uint8_t command[6] = {0x01, 0x03, 0x02, 0x00, 0x00, 0x00};
    b.plain(command, sizeof command);
    for (std::uint8_t k : keys.qnaKeyword)
        b.doubled(k);
    b.doubled(challengeAnswer(keys, challenge)).doubled(0xFF).finish();
    char frame[64];
    const std::size_t length = b.size();
    std::memcpy(frame, b.data(), length);
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::size_t got = 0;
        if (!exchange(port, frame, length, sizeof m_state.reply, got)) return;
        if (framed(m_state.reply, got)) break;
        answerStands(port, false);
    }
}

// The Q series probe; false when the port failed to write.
bool Driver::probeQ(DriverPort *port) {
    const BaudRate own = port->baudRate();
    std::uint8_t code = 0x01;
    if (own == 19200)
        code = 0x02;
    else if (own == 38400)
        code = 0x03;
    else if (own == 57600)
        code = 0x04;
    else if (own == 115200)
        code = 0x05;
    const char probe[9] = {0x00,
                           0x10,
                           0x02,
                           static_cast<char>(0xFF),
                           static_cast<char>(0xFF),
                           static_cast<char>(0xFC),
                           static_cast<char>(code),
                           0x10,
                           0x03};
    // Set while the port runs at 9600 after a probe went unanswered.
    bool atFallback = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!sendFrame(port, probe, sizeof probe)) return false;
        std::memset(m_state.reply, 0, sizeof m_state.reply);
        const std::size_t got = receive(port, m_state.reply, sizeof m_state.reply, 11);
        const bool good = got >= 3 && m_state.reply[2] == 0x02 && m_state.reply[got - 1] == 0x03;
        if (good && !atFallback) break;
        if (!good) answerStands(port, false);
        if (good) {
            // The CPU now listens at the port's own rate: go back to it and probe there.
            port->setBaudRate(own);
            atFallback = false;
        } else {
            port->setBaudRate(9600);
            atFallback = true;
        }
    }
    return true;
}

void Driver::connectQ(DriverPort *port) {
    if (!probeQ(port)) return;
    const KeywordSettings keys = keywordSettings();
    int form = 1;
    if (m_variant == Variant::Q) {
        FrameBuilder b(m_state.frame, sizeof m_state.frame);
        b.plainLe(0, 2).plain(kQFixed, sizeof kQFixed).doubledLe(0x14, 2).plain(kQSubHeader, 12);
        const std::uint8_t query[8] = {0x01, 0x01, 0, 0, 0, 0, 0, 0};
        b.plain(query, sizeof query).finish();
        char frame[64];
        const std::size_t length = b.size();
        std::memcpy(frame, b.data(), length);
        form = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::size_t got = 0;
            if (!exchange(port, frame, length, 86, got)) return;
            if (!framed(m_state.reply, got)) {
                answerStands(port, false);
                continue;
            }
            if (got >= 47 && std::memcmp(m_state.reply + 40, "Q06HCPU", 7) == 0) form = 1;
            break;
        }
    }

    FrameBuilder b(m_state.frame, sizeof m_state.frame);
    b.plainLe(0, 2).plain(kQFixed, sizeof kQFixed).doubledLe(0x1A, 2);
    b.plain(m_variant == Variant::Q25H ? kQ25HSubHeader : kQSubHeader, 12);
    const std::uint8_t command[6] = {
        0x01, 0x03, static_cast<std::uint8_t>(m_variant == Variant::Q25H ? 0x02 : 0x00), 0x00, 0x00, 0x00};
    b.plain(command, sizeof command);
    for (std::uint8_t k : keys.qStem)
        b.doubled(k);
    b.doubled(keys.qSeventh[form]).doubled(0xFF).finish();
    char frame[80];
    const std::size_t length = b.size();
    std::memcpy(frame, b.data(), length);
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::size_t got = 0;
        if (!exchange(port, frame, length, sizeof m_state.reply, got)) return;
        if (framed(m_state.reply, got)) break;
        answerStands(port, false);
    }
}

} // namespace melq
