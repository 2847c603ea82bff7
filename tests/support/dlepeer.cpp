/*
 * A simulated CPU that answers binary DLE frames on a serial descriptor from device memory it
 * keeps in two maps keyed by device code and number. The constructor starts a thread that polls
 * the descriptor, cuts whole frames off the front of its buffer with frameEnd and logs each with
 * the line rate. It then sends either a one-shot scripted reply or what answer builds. answer
 * handles baud probes itself, unwraps other frames and hands the body to the variant's answerer,
 * which checks the layout, serves the connection frames, reads or writes memory and finally lets
 * withFault reshape the reply. State touched by both the test and the thread sits under m_mutex or
 * is atomic.
 */
#include "support/dlepeer.h"

#include "platform/fdserialport.h"
#include "support/aheadofload.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace {

// Framing bytes: a DLE inside a body is doubled on the wire, so only DLE STX and DLE ETX mark
// frame edges.
constexpr char kDle = 0x10;
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
// Short enough that the peer notices its stop request quickly.
constexpr int kPollMs = 20;
// Pause between single bytes when send dribbles a reply.
constexpr int kDribbleMs = 1;

// QnA and Q bodies carry these high byte first (body[18] << 8 | body[19]), while Q01 reads them
// with le, so 0x0401 arrives as bytes 01 04 there.
constexpr std::uint16_t kReadCommand = 0x0401;
constexpr std::uint16_t kWriteCommand = 0x1401;
// End codes are written low byte first by leBytes, so 0xC051 goes out as 51 C0.
constexpr std::uint16_t kQnARefusal = 0xC051;
constexpr std::uint16_t kQRefusal = 0x4031; // bytes 31 40 at answer bytes 24 and 25
constexpr std::uint16_t kQ01Refusal = 0xC059;
// The one code whose extension byte must equal the code itself (for Q, only on the 25H type);
// every other code needs extension 0.
constexpr std::uint8_t kZR = 0xB0;

// Compared against body offsets 2 to 15 of each request and copied unchanged into replies.
const QByteArray kQnAFixed = QByteArray::fromHex("F6000000111100FFFF0300000000");
const QByteArray kQFixed = QByteArray::fromHex("FC000000111100FFFF0300000000");

// The device codes of the bit devices and of the word devices.
bool isBitCode(std::uint8_t code) {
    // Plain membership test; a code in neither list makes readWords and writeWords refuse the
    // request.
    for (std::uint8_t c :
         {0x9C, 0x9D, 0x90, 0x92, 0x98, 0xA0, 0x93, 0x94, 0x91, 0xA1, 0xC1, 0xC4, 0xC0, 0xC3})
        if (code == c) return true;
    return false;
}
bool isWordCode(std::uint8_t code) {
    for (std::uint8_t c : {0xA8, 0xA9, 0xB4, 0xB5, 0xC2, 0xC5, 0xCC, 0xAF, 0xB0})
        if (code == c) return true;
    return false;
}

// Code in bits 32 to 39 above the full 32-bit number, so distinct pairs never collide: code 0xA8
// with number 100 gives 0xA8'00000064.
std::uint64_t key(std::uint8_t code, std::uint32_t number) {
    return std::uint64_t(code) << 32 | number;
}

// Little-endian value of `bytes` bytes starting at `at`; the caller keeps the range inside b.
// Bytes 34 12 give 0x1234.
unsigned le(const QByteArray &b, int at, int bytes) {
    unsigned v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= unsigned(std::uint8_t(b[at + i])) << (8 * i);
    return v;
}

// Low byte first, cut to `bytes` bytes: leBytes(0x1234, 2) is 34 12.
QByteArray leBytes(unsigned v, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char(v >> (8 * i));
    return out;
}

// Low eight bits as two upper-case hex characters: 0x1A5 gives "A5" and 7 gives "07". These form
// the frame sum.
QByteArray hexByte(unsigned value) {
    return QByteArray::number(value & 0xFF, 16).toUpper().rightJustified(2, '0');
}

// Rates the probe codes ask for.
int qnaProbeRate(std::uint8_t code) {
    // Any other code yields 0, which answer counts as a malformed probe.
    return code == 0xF1 ? 19200 : code == 0xF2 ? 38400 : code == 0xF0 ? 9600 : 0;
}
// Q probes use codes 1 to 5; anything else yields 0 and the probe is refused.
int qProbeRate(std::uint8_t code) {
    switch (code) {
    case 0x01:
        return 9600;
    case 0x02:
        return 19200;
    case 0x03:
        return 38400;
    case 0x04:
        return 57600;
    case 0x05:
        return 115200;
    }
    return 0;
}

} // namespace

// The port polls at kPollMs. The thread is started in the body, after every member initializer has
// run, so run sees a fully built object.
DlePeer::DlePeer(int fd, Variant variant, LineRate lineRate)
    : m_port(std::make_unique<platform::FdSerialPort>(fd, kPollMs)), m_variant(variant),
      m_lineRate(std::move(lineRate)) {
    m_thread = std::thread([this] {
        runAheadOfLoad();
        run();
    });
}

// run checks m_stop once per poll period, so the join waits at most about kPollMs plus any reply
// still being sent.
DlePeer::~DlePeer() {
    m_stop = true;
    m_thread.join();
}

// The sum adds the unescaped body bytes and keeps the low byte: body 10 01 becomes 10 02 10 10 01
// 10 03 followed by "11".
QByteArray DlePeer::wrap(const QByteArray &body) {
    QByteArray out(1, kDle);
    out += kStx;
    unsigned sum = 0;
    for (char c : body) {
        out += c;
        if (c == kDle) out += c;
        sum += std::uint8_t(c);
    }
    out += kDle;
    out += kEtx;
    return out + hexByte(sum);
}

// Returns empty, with sumOk false, for a missing DLE STX, a DLE followed by anything but DLE or
// ETX, no DLE ETX, or bytes beyond the two sum characters.
QByteArray DlePeer::unwrap(const QByteArray &wire, bool *sumOk) {
    if (sumOk) *sumOk = false;
    if (wire.size() < 6 || wire[0] != kDle || wire[1] != kStx) return {};
    QByteArray body;
    int i = 2;
    for (;; ++i) {
        // Each step may look one byte ahead, so reaching the end without DLE ETX means the frame
        // is incomplete.
        if (i + 1 >= wire.size()) return {};
        if (wire[i] == kDle) {
            if (wire[i + 1] == kEtx) break;
            if (wire[i + 1] != kDle) return {};
            ++i;
        }
        body += wire[i];
    }
    // i sits on the DLE of DLE ETX, so exactly two sum characters must follow it: i + 4 is the
    // whole size.
    if (i + 4 != wire.size()) return {};
    unsigned sum = 0;
    for (char c : body)
        sum += std::uint8_t(c);
    // Compared as text, so lower-case sum digits count as a bad sum.
    if (sumOk) *sumOk = wire.mid(i + 2, 2) == hexByte(sum);
    return body;
}

// Held under the mutex because answerQnA copies these bytes on the peer thread.
void DlePeer::setChallenge(const std::uint8_t (&bytes)[4]) {
    std::lock_guard lock(m_mutex);
    std::copy(std::begin(bytes), std::end(bytes), m_challenge);
}

void DlePeer::setCpuModel(const QByteArray &model) {
    std::lock_guard lock(m_mutex);
    m_cpuModel = model;
}

// Taken by run for the very next frame only and then cleared.
void DlePeer::scriptNextReply(const QByteArray &reply) {
    std::lock_guard lock(m_mutex);
    m_scripted = reply;
    m_hasScript = true;
}

void DlePeer::setWord(std::uint8_t code, std::uint32_t number, std::uint16_t value) {
    std::lock_guard lock(m_mutex);
    m_words[key(code, number)] = value;
}

std::uint16_t DlePeer::word(std::uint8_t code, std::uint32_t number) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_words.find(key(code, number));
    return it == m_words.end() ? 0 : it->second;
}

void DlePeer::setBit(std::uint8_t code, std::uint32_t point, bool on) {
    std::lock_guard lock(m_mutex);
    m_bits[key(code, point)] = on;
}

bool DlePeer::bit(std::uint8_t code, std::uint32_t point) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_bits.find(key(code, point));
    return it != m_bits.end() && it->second;
}

QList<QByteArray> DlePeer::frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

QList<int> DlePeer::frameRates() const {
    std::lock_guard lock(m_mutex);
    return m_rates;
}

void DlePeer::clearFrames() {
    std::lock_guard lock(m_mutex);
    m_frames.clear();
    m_rates.clear();
}

// Woken by run after each frame is logged; false when count frames have not arrived within the
// timeout.
bool DlePeer::waitForFrames(int count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_framesChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_frames.size() >= count; });
}

// Scanning begins past DLE STX and skips doubled DLEs. A probe ends right after DLE ETX, while
// other frames add two sum characters. For 10 02 41 10 03 the result is 7, which is larger than
// the 5 bytes held, so callers compare it with the size to know whether the sum has come. A DLE
// followed by any other byte also gives -1.
int DlePeer::frameEnd(const QByteArray &wire) {
    const bool probe = !wire.isEmpty() && wire[0] == 0;
    const int start = probe ? 1 : 0;
    for (int i = start + 2; i + 1 < wire.size(); ++i) {
        if (wire[i] != kDle) continue;
        if (wire[i + 1] == kDle) {
            ++i;
            continue;
        }
        return wire[i + 1] == kEtx ? i + (probe ? 2 : 4) : -1;
    }
    return -1;
}

// Lets a feeder stop collecting bytes: it is true once a frame is complete, or as soon as the
// first two bytes (after an optional 0x00) are not DLE STX.
bool DlePeer::requestEnded(const QByteArray &wire) {
    const int start = !wire.isEmpty() && wire[0] == 0 ? 1 : 0;
    // What opens no frame is taken as it comes.
    if (wire.size() >= start + 2 && (wire[start] != kDle || wire[start + 1] != kStx)) return true;
    const int end = frameEnd(wire);
    return end >= 0 && end <= wire.size();
}

void DlePeer::run() {
    QByteArray pending;
    char buffer[512];
    const int fd = m_port->fd();
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        // The poll timeout is what lets the loop notice m_stop while the line is idle.
        if (::poll(&p, 1, kPollMs) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) pending.append(buffer, int(n));
        } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Nobody on the panel's end: wait for the line to come back.
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        // Take whole frames off the front: a probe (0x00 DLE STX ... DLE ETX) or DLE STX ... DLE ETX sum.
        for (;;) {
            if (pending.isEmpty()) break;
            const bool probe = pending[0] == 0;
            const int start = probe ? 1 : 0;
            if (pending.size() < start + 2) break;
            // Resynchronises by dropping one byte at a time until DLE STX, optionally after a
            // 0x00, is at the front.
            if (pending[start] != kDle || pending[start + 1] != kStx) {
                pending.remove(0, 1);
                continue;
            }
            const int end = frameEnd(pending);
            // The frame is not whole yet; its bytes stay in pending until the next read adds the
            // rest.
            if (end < 0 || end > pending.size()) break;
            const QByteArray wire = pending.left(end);
            pending.remove(0, end);
            // The line rate is sampled when the frame is cut, and answer compares it with the rate
            // the CPU listens at.
            const int rate = m_lineRate ? m_lineRate() : 0;
            QByteArray reply;
            bool scripted = false;
            {
                // Logging the frame and taking the script under one lock ties a script to exactly
                // one frame.
                std::lock_guard lock(m_mutex);
                m_frames.append(wire);
                m_rates.append(rate);
                if (m_hasScript) {
                    reply = m_scripted;
                    m_hasScript = false;
                    scripted = true;
                }
            }
            // Notified after the lock is released, so waiters can take it at once.
            m_framesChanged.notify_all();
            // A scripted reply skips answer completely: no rate check, no counters and no fault.
            if (!scripted) reply = answer(wire, rate);
            // Only computed replies dribble; a scripted one always goes out in one write.
            if (!reply.isEmpty()) send(reply, !scripted && m_fault == Fault::Dribble);
        }
    }
}

// In dribble mode each byte is a separate write, so the reader sees a reply arrive in pieces.
void DlePeer::send(const QByteArray &reply, bool dribble) {
    if (!dribble) {
        m_port->writeData(reply.constData(), reply.size());
        return;
    }
    for (char c : reply) {
        m_port->writeData(&c, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(kDribbleMs));
    }
}

QByteArray DlePeer::answer(const QByteArray &wire, int rate) {
    // At another speed than the CPU's the frame arrives as noise.
    if (m_lineRate && rate != m_listenRate) return {};
    // A leading 0x00 marks a baud probe. A QnA probe is 7 bytes with its code at 3 and FF at 4. A
    // Q probe is 9 bytes with FF FF FC at 3 to 5 and its code at 6. Q01 accepts no probe.
    if (wire[0] == 0) {
        const bool qna = m_variant == Variant::QnA;
        if (m_variant == Variant::Q01 || wire.size() != (qna ? 7 : 9)) {
            ++m_malformed;
            return {};
        }
        const std::uint8_t code = std::uint8_t(wire[qna ? 3 : 6]);
        const int next = qna ? qnaProbeRate(code) : qProbeRate(code);
        if (next == 0 || (qna ? wire.mid(4, 1) != "\xFF" : wire.mid(3, 3) != "\xFF\xFF\xFC")) {
            ++m_malformed;
            return {};
        }
        // The answer goes out at the old speed; the CPU listens at the new one after it.
        m_listenRate = next;
        // The reply echoes the probe with 06 00 inserted before its closing DLE ETX. The listen
        // rate changes only once the probe has been accepted.
        return wire.left(wire.size() - 2) + QByteArray::fromHex("0600") + wire.right(2);
    }
    bool sumOk = false;
    const QByteArray body = unwrap(wire, &sumOk);
    // An empty body, whether from a framing fault or from an empty frame, counts as malformed
    // rather than as a bad sum.
    if (body.isEmpty()) {
        ++m_malformed;
        return {};
    }
    if (!sumOk) {
        ++m_badSums;
        return {};
    }
    QByteArray reply;
    switch (m_variant) {
    case Variant::QnA:
        reply = answerQnA(body);
        break;
    case Variant::Q:
    case Variant::Q25H:
        reply = answerQ(body);
        break;
    case Variant::Q01:
        reply = answerQ01(body);
        break;
    }
    return reply;
}

namespace {

// The answer of a read or write frame after the fault mode played on it; refusal: the refusal frame.
QByteArray withFault(DlePeer::Fault fault, const QByteArray &good, const QByteArray &refusal) {
    // Dribble and None both return the good answer here; send applies the dribble. BadSum re-reads
    // the last two hex characters, so a sum of FF becomes "00".
    switch (fault) {
    case DlePeer::Fault::Silent:
        return {};
    case DlePeer::Fault::Short:
        return good.left(good.size() / 2);
    case DlePeer::Fault::BadSum: {
        const unsigned sum = good.right(2).toUInt(nullptr, 16);
        return good.left(good.size() - 2) + hexByte(sum + 1);
    }
    case DlePeer::Fault::ErrorCode:
        return refusal;
    case DlePeer::Fault::None:
    case DlePeer::Fault::Dribble:
        break;
    }
    return good;
}

// The first length counts the bytes after itself (14 fixed, 2 length, 2 command, 2 end code, 4
// zeros, then data), and the second counts from the command on. With 4 data bytes they are 28 and
// 12, matching the checks in answerQnA.
QByteArray qnaReply(std::uint16_t command, std::uint16_t endCode, const QByteArray &data) {
    QByteArray body = leBytes(unsigned(14 + 2 + 8 + data.size()), 2) + kQnAFixed;
    body += leBytes(unsigned(8 + data.size()), 2);
    body += char(command >> 8);
    body += char(command);
    body += leBytes(endCode, 2) + QByteArray(4, 0) + data;
    return DlePeer::wrap(body);
}

// The length at offset 16 covers the 4-byte sub-header, end code, 6 zeros, command, 6 zeros and
// the data: 20 plus the data size.
QByteArray qReply(std::uint16_t command, std::uint16_t endCode, const QByteArray &data) {
    QByteArray body = QByteArray(2, 0) + kQFixed + leBytes(unsigned(20 + data.size()), 2);
    body += QByteArray::fromHex("1C000A08") + leBytes(endCode, 2) + QByteArray(6, 0);
    body += char(command >> 8);
    body += char(command);
    body += QByteArray(6, 0) + data;
    return DlePeer::wrap(body);
}

// The length counts everything after itself: 9 fixed bytes, one zero and the end code make 12,
// plus the data.
QByteArray q01Reply(std::uint16_t endCode, const QByteArray &data) {
    QByteArray body = leBytes(unsigned(12 + data.size()), 2) + QByteArray::fromHex("F80000FFFF03000000");
    body += char(0);
    body += leBytes(endCode, 2) + data;
    return DlePeer::wrap(body);
}

} // namespace

// Both lengths must agree with the body size before any field is read, so the offsets used below
// always exist.
QByteArray DlePeer::answerQnA(const QByteArray &body) {
    // len1, fixed block, len2, command, ...
    if (body.size() < 20 || le(body, 0, 2) != unsigned(body.size() - 2) || body.mid(2, 14) != kQnAFixed ||
        le(body, 16, 2) != unsigned(body.size() - 18)) {
        ++m_malformed;
        return {};
    }
    const std::uint16_t command = std::uint16_t(std::uint8_t(body[18]) << 8 | std::uint8_t(body[19]));
    // Answered with each challenge byte followed by a zero: by default 12 00 34 00 56 00 78 00.
    if (body.mid(18) == QByteArray::fromHex("010101000000FF01")) {
        QByteArray data;
        std::lock_guard lock(m_mutex);
        for (std::uint8_t c : m_challenge)
            data += char(c) + QByteArray(1, 0);
        return qnaReply(command, 0, data);
    }
    // The keyword frame is matched before the read and write check, so it gets m_keywordEndCode
    // and no data instead of being counted as malformed.
    if (body.size() == 32 && body.mid(18, 6) == QByteArray::fromHex("010302000000") &&
        std::uint8_t(body[31]) == 0xFF)
        return qnaReply(command, m_keywordEndCode, {});
    if ((command != kReadCommand && command != kWriteCommand) || body.size() < 32 || le(body, 20, 4) != 0) {
        ++m_malformed;
        return {};
    }
    const std::uint8_t code = std::uint8_t(body[24]);
    // body[25] is the extension byte that must pair with the device code.
    const bool extensionOk = std::uint8_t(body[25]) == (code == kZR ? kZR : 0);
    const std::uint32_t number = le(body, 26, 4);
    const int points = int(le(body, 30, 2));
    const QByteArray data = body.mid(32);
    const QByteArray refusal = qnaReply(command, kQnARefusal, {});
    QByteArray out;
    bool ok = extensionOk;
    if (ok && command == kReadCommand)
        ok = data.isEmpty() && readWords(code, number, points, false, out);
    else if (ok)
        ok = writeWords(code, number, points, false, data);
    // A refusal never passes through withFault; ErrorCode turns a good answer into this same
    // refusal.
    if (!ok) return refusal;
    return withFault(m_fault, qnaReply(command, 0, out), refusal);
}

QByteArray DlePeer::answerQ(const QByteArray &body) {
    const bool h25 = m_variant == Variant::Q25H;
    // Header checks: a zero first word, the fixed block, a length matching the body, the 1C 00 0A
    // 08 sub-header and 8 zero bytes.
    if (body.size() < 32 || le(body, 0, 2) != 0 || body.mid(2, 14) != kQFixed ||
        le(body, 16, 2) != unsigned(body.size() - 18) || body.mid(18, 4) != QByteArray::fromHex("1C000A08") ||
        body.mid(22, 8) != QByteArray(8, 0)) {
        // The 25H type's keyword frame alone carries A8 in its second sub-header byte.
        const bool keyword25 = h25 && body.size() == 44 && body.mid(18, 4) == QByteArray::fromHex("1CA80A08");
        if (!keyword25) {
            ++m_malformed;
            return {};
        }
    }
    const std::uint16_t command = std::uint16_t(std::uint8_t(body[30]) << 8 | std::uint8_t(body[31]));
    // The CPU model request, not served on the 25H type: the model is padded with spaces or cut to
    // 16 characters, then followed by 41 00.
    if (!h25 && body.size() == 38 && body.mid(30) == QByteArray::fromHex("0101000000000000")) {
        std::lock_guard lock(m_mutex);
        return qReply(command, 0, m_cpuModel.leftJustified(16, ' ', true) + QByteArray::fromHex("4100"));
    }
    // The 25H type uses a different keyword command from other Q CPUs.
    const QByteArray keywordCommand = QByteArray::fromHex(h25 ? "010302000000" : "010300000000");
    if (body.size() == 44 && body.mid(30, 6) == keywordCommand && std::uint8_t(body[43]) == 0xFF)
        return qReply(command, m_keywordEndCode, {});
    if ((command != kReadCommand && command != kWriteCommand) || body.size() < 44 || le(body, 32, 4) != 0) {
        ++m_malformed;
        return {};
    }
    const std::uint8_t code = std::uint8_t(body[36]);
    // A plain Q CPU wants extension 0 for every code, ZR included.
    const bool extensionOk = std::uint8_t(body[37]) == (h25 && code == kZR ? kZR : 0);
    const std::uint32_t number = le(body, 38, 4);
    const int points = int(le(body, 42, 2));
    const QByteArray data = body.mid(44);
    const QByteArray refusal = qReply(command, kQRefusal, {});
    QByteArray out;
    bool ok = extensionOk;
    if (ok && command == kReadCommand)
        ok = data.isEmpty() && readWords(code, number, points, false, out);
    else if (ok)
        ok = writeWords(code, number, points, false, data);
    if (!ok) return refusal;
    return withFault(m_fault, qReply(command, 0, out), refusal);
}

// The header is a length counting the bytes after it, an 8-byte fixed block, then the command,
// subcommand, a 3-byte number, the code and the point count at offsets 10 to 19.
QByteArray DlePeer::answerQ01(const QByteArray &body) {
    if (body.size() < 20 || le(body, 0, 2) != unsigned(body.size() - 2) ||
        body.mid(2, 8) != QByteArray::fromHex("F80000FFFF030000")) {
        ++m_malformed;
        return {};
    }
    const unsigned command = le(body, 10, 2);
    const unsigned subcommand = le(body, 12, 2);
    const std::uint32_t number = le(body, 14, 3);
    const std::uint8_t code = std::uint8_t(body[17]);
    const int points = int(le(body, 18, 2));
    const QByteArray data = body.mid(20);
    const QByteArray refusal = q01Reply(kQ01Refusal, {});
    QByteArray out;
    bool ok = false;
    // Subcommand 0 counts points in 16-bit words. Subcommand 1 is taken for writes only; a read
    // with it falls to malformed.
    if (command == kReadCommand && subcommand == 0)
        ok = data.isEmpty() && readWords(code, number, points, true, out);
    else if (command == kWriteCommand && subcommand == 0)
        ok = writeWords(code, number, points, true, data);
    else if (command == kWriteCommand && subcommand == 1)
        ok = writeBitUnits(code, number, points, data);
    else {
        ++m_malformed;
        return {};
    }
    if (!ok) return refusal;
    return withFault(m_fault, q01Reply(0, out), refusal);
}

// For bit codes outside word units, points count single bits in multiples of 16. Points 32 from
// number 100 give two words, the first built from points 100 to 115 with point 100 in its low bit.
// Points never set read as 0.
bool DlePeer::readWords(std::uint8_t code, std::uint32_t number, int points, bool wordUnits,
                        QByteArray &data) {
    const bool bits = isBitCode(code);
    if ((!bits && !isWordCode(code)) || points < 1) return false;
    if (bits && !wordUnits && points % 16 != 0) return false;
    const int words = bits && !wordUnits ? points / 16 : points;
    std::lock_guard lock(m_mutex);
    for (int w = 0; w < words; ++w) {
        unsigned value = 0;
        if (bits) {
            for (int k = 0; k < 16; ++k) {
                const auto it = m_bits.find(key(code, number + 16 * w + k));
                if (it != m_bits.end() && it->second) value |= 1u << k;
            }
        } else {
            const auto it = m_words.find(key(code, number + w));
            value = it == m_words.end() ? 0 : it->second;
        }
        data += leBytes(value, 2);
    }
    return true;
}

bool DlePeer::writeWords(std::uint8_t code, std::uint32_t number, int points, bool wordUnits,
                         const QByteArray &data) {
    const bool bits = isBitCode(code);
    if ((!bits && !isWordCode(code)) || points < 1) return false;
    // Bit points travel 16 to a word, the first point in the low bit.
    const int words = bits && !wordUnits ? (points + 15) / 16 : points;
    if (data.size() != 2 * words) return false;
    std::lock_guard lock(m_mutex);
    if (!bits) {
        for (int w = 0; w < words; ++w)
            m_words[key(code, number + w)] = std::uint16_t(le(data, 2 * w, 2));
        return true;
    }
    // In word units every point stands for 16 bit points.
    const int count = wordUnits ? 16 * points : points;
    for (int i = 0; i < count; ++i)
        m_bits[key(code, number + i)] = (le(data, 2 * (i / 16), 2) >> (i % 16)) & 1;
    return true;
}

bool DlePeer::writeBitUnits(std::uint8_t code, std::uint32_t number, int points, const QByteArray &data) {
    // Longer data is accepted and its extra bytes are ignored. With an odd count, the last point
    // takes the high nibble of the final byte.
    if (!isBitCode(code) || points < 1 || data.size() < (points + 1) / 2) return false;
    std::lock_guard lock(m_mutex);
    // Two points to a byte, the first in the high nibble.
    for (int i = 0; i < points; ++i) {
        const std::uint8_t byte = std::uint8_t(data[i / 2]);
        // Any non-zero nibble sets the point. Points 3 with data 10 10 give on, off, on.
        m_bits[key(code, number + i)] = ((i % 2 == 0 ? byte >> 4 : byte) & 0x0F) != 0;
    }
    return true;
}
