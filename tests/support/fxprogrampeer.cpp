/*
 * Emulates a controller on the far end of a serial descriptor for tests. The constructor starts a
 * thread that reads bytes, assembles STX…ETX frames with their two sum characters, checks the sum
 * and answers each frame from in-memory program steps, device bytes and bits. The test-side
 * setters take the same mutex. ENQ bytes between frames are counted, and are acknowledged while
 * link answers are on. Every checked frame is recorded, and waitForFrames wakes on each one.
 * failNext swaps in a NAK, silence or a bad sum once a given number of frames has passed.
 */
#include "support/fxprogrampeer.h"

#include "platform/fdserialport.h"
#include "support/aheadofload.h"
#include "support/fxpeer.h"

#include <chrono>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kEnq = 0x05;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr int kPollMs = 20;
// Address of program step 0. Step s sits at kProgramBase + 2*s with its low byte first, so step 3
// is at 0x8062.
constexpr int kProgramBase = 0x805C;

// Parses `digits` hex characters starting at `from`. It returns -1 when the text is too short or
// not hex, and every caller treats a negative result as a malformed field. For example,
// field("0A1F", 2, 2) is 31.
int field(const QByteArray &text, int from, int digits) {
    if (from < 0 || from + digits > text.size()) return -1;
    bool ok = false;
    const int value = text.mid(from, digits).toInt(&ok, 16);
    return ok ? value : -1;
}

// Uppercase and zero-padded to at least `digits`. A longer value is not cut, so hex(0xA, 2) is
// "0A" and hex(0x1805E, 5) is "1805E".
QByteArray hex(unsigned value, int digits) {
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

} // namespace

FxProgramPeer::FxProgramPeer(int fd, Family family)
    : m_port(std::make_unique<platform::FdSerialPort>(fd, kPollMs)), m_program(kSteps, kNop) {
    setFamily(family);
    // Started only after the program steps and the family's type words are in place, because the
    // thread answers from them.
    m_thread = std::thread([this] {
        runAheadOfLoad();
        run();
    });
}

FxProgramPeer::~FxProgramPeer() {
    // The run loop checks this flag once per pass, so join returns only after the current read
    // gives up.
    m_stop = true;
    m_thread.join();
}

void FxProgramPeer::setFamily(Family family) {
    // Type words whose first two decimal digits are the codes the family answers with.
    switch (family) {
    case FX0N:
        setTypeWords(20100, 1234, 0);
        break;
    case FX1S:
        setTypeWords(22100, 0, 999);
        break;
    case FX1N:
        setTypeWords(26100, 0, 999);
        break;
    case FX2N:
        setTypeWords(24100, 24100, 999);
        break;
    case FX3U:
        setTypeWords(24100, 16000, 999);
        break;
    case FX3G:
        setTypeWords(26100, 26500, 999);
        break;
    }
}

// Each word is stored low byte first. 24100 (0x5E24) at 0x0E02 therefore reads back as "245E".
void FxProgramPeer::setTypeWords(std::uint16_t first, std::uint16_t atECA, std::uint16_t atE0C) {
    setWord(0x0E02, first);
    setWord(0x0ECA, atECA);
    setWord(0x0E0C, atE0C);
}

// `after` is consumed before `count`. Both count every complete frame, including frames whose sum
// failed.
void FxProgramPeer::failNext(int count, Fault fault, int after) {
    std::lock_guard lock(m_mutex);
    m_faultCount = count;
    m_faultAfter = after;
    m_fault = fault;
}

void FxProgramPeer::setStep(int step, std::uint16_t word) {
    std::lock_guard lock(m_mutex);
    if (step >= 0 && step < kSteps) m_program[std::size_t(step)] = word;
}

std::uint16_t FxProgramPeer::step(int step) const {
    std::lock_guard lock(m_mutex);
    return step >= 0 && step < kSteps ? m_program[std::size_t(step)] : kNop;
}

void FxProgramPeer::setSteps(int first, const std::vector<std::uint16_t> &words) {
    for (std::size_t i = 0; i < words.size(); ++i)
        setStep(first + int(i), words[i]);
}

void FxProgramPeer::setByte(std::uint16_t address, std::uint8_t value) {
    std::lock_guard lock(m_mutex);
    m_devices[address] = value;
}

std::uint8_t FxProgramPeer::byte(std::uint16_t address) const {
    std::lock_guard lock(m_mutex);
    return m_devices[address];
}

// The low byte goes at `address` and the high byte at address+1, which wraps to 0 at 0xFFFF.
void FxProgramPeer::setWord(std::uint16_t address, std::uint16_t value) {
    setByte(address, value & 0xFF);
    setByte(std::uint16_t(address + 1), value >> 8);
}

void FxProgramPeer::setBit(std::uint16_t address, bool on) {
    std::lock_guard lock(m_mutex);
    m_bits[address] = on;
}

QList<QByteArray> FxProgramPeer::frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

void FxProgramPeer::clearFrames() {
    std::lock_guard lock(m_mutex);
    m_frames.clear();
}

// Returns false if fewer than `count` frames are recorded when the time-out passes. The count
// includes frames recorded before the call unless clearFrames ran first.
bool FxProgramPeer::waitForFrames(int count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_framesChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_frames.size() >= count; });
}

void FxProgramPeer::run() {
    QByteArray pending;
    // -1 until an ETX is seen, then counts down the two sum characters; at 0 the frame is
    // complete.
    int afterEtx = -1;
    while (!m_stop) {
        char c;
        if (m_port->readData(&c, 1) != 1) continue;
        // ENQ is recognised only between frames. Inside a frame it is kept as data.
        if (pending.isEmpty() && c == kEnq) {
            ++m_enqs;
            if (m_linkAnswers) m_port->writeData(&kAck, 1);
            continue;
        }
        // Any other byte outside a frame is dropped, so the peer resynchronises on the next STX.
        if (pending.isEmpty() && c != kStx) continue;
        pending.append(c);
        if (afterEtx < 0 && c == kEtx)
            afterEtx = 2;
        else if (afterEtx > 0)
            --afterEtx;
        if (afterEtx != 0) continue;

        const QByteArray received = pending;
        pending.clear();
        afterEtx = -1;
        QByteArray reply;
        {
            std::lock_guard lock(m_mutex);
            m_frames.append(received);
            // The sum covers everything after STX up to and including ETX and is compared with the
            // last two characters. The body handed to answer drops STX, ETX and the sum.
            const bool sumOk = FxPeer::sumOf(received.mid(1, received.size() - 3)) == received.right(2);
            reply = sumOk ? answer(received.mid(1, received.size() - 4)) : QByteArray(1, kNak);
            // While `after` is still positive, the frame gets its normal reply. BadSum only alters
            // STX replies, adding one to the sum modulo 256 so "FF" becomes "00"; an ACK or NAK
            // passes unchanged.
            if (m_faultAfter > 0) {
                --m_faultAfter;
            } else if (m_faultCount > 0) {
                --m_faultCount;
                if (m_fault == Fault::Nak)
                    reply = QByteArray(1, kNak);
                else if (m_fault == Fault::Silent)
                    reply.clear();
                else if (reply.startsWith(kStx))
                    reply = reply.left(reply.size() - 2) +
                            hex(unsigned(reply.right(2).toInt(nullptr, 16) + 1) & 0xFF, 2);
            }
        }
        // Notified before the reply is written, so a waiting test may see the frame before the
        // reply reaches the wire.
        m_framesChanged.notify_all();
        if (!reply.isEmpty()) m_port->writeData(reply.constData(), reply.size());
    }
}

// Program addresses map to steps, and an odd offset gives the high byte, so 0x805D reads step 0's
// high byte. Addresses before the base or past the last step read as FF. Device addresses above
// 0xFFFF read as 0.
QByteArray FxProgramPeer::readMemory(bool program, int address, int count) const {
    QByteArray data;
    for (int i = 0; i < count; ++i) {
        const int at = address + i;
        std::uint8_t value = 0;
        if (program) {
            const int offset = at - kProgramBase;
            const int s = offset / 2;
            const std::uint16_t word = offset >= 0 && s < kSteps ? m_program[std::size_t(s)] : kNop;
            value = offset % 2 == 0 ? word & 0xFF : word >> 8;
        } else if (at < 0x10000) {
            value = m_devices[std::size_t(at)];
        }
        data += hex(value, 2);
    }
    return FxPeer::frame(data);
}

// Scans from the step at `address` for the word whose low byte comes first in `code`. A device
// search compares only the low 12 bits. It returns the first match's address, or all F when
// nothing matches.
QByteArray FxProgramPeer::search(bool extended, int address, const QByteArray &code, bool device) const {
    const int from = (address - kProgramBase) / 2;
    const int low = field(code, 0, 2), high = field(code, 2, 2);
    if (from >= 0 && low >= 0 && high >= 0) {
        const int sought = high << 8 | low;
        for (int s = from; s < kSteps; ++s) {
            const int word = m_program[std::size_t(s)];
            if (device ? (word & 0x0FFF) == (sought & 0x0FFF) : word == sought)
                return FxPeer::frame(extended ? hex(unsigned(0x1805C + 2 * s), 5)
                                              : hex(unsigned(kProgramBase + 2 * s), 4));
        }
    }
    return FxPeer::frame(extended ? "FFFFF" : "FFFF");
}

// After a two-digit count, each entry is "10" plus a four-digit address, giving a word, or "0"
// plus low and high bytes, giving one bit. "02100100" followed by "00A01" reads the word at 0x0100
// and bit 0x010A. Any unconsumed text gives a NAK.
QByteArray FxProgramPeer::batch(const QByteArray &fields) const {
    const int count = field(fields, 0, 2);
    if (count < 0) return QByteArray(1, kNak);
    QByteArray data;
    int at = 2;
    for (int i = 0; i < count; ++i) {
        if (fields.mid(at, 2) == "10") {
            const int address = field(fields, at + 2, 4);
            if (address < 0) return QByteArray(1, kNak);
            data += hex(m_devices[std::size_t(address)], 2) +
                    hex(m_devices[std::size_t((address + 1) & 0xFFFF)], 2);
            at += 6;
        } else if (fields.mid(at, 1) == "0") {
            const int low = field(fields, at + 1, 2), high = field(fields, at + 3, 2);
            if (low < 0 || high < 0) return QByteArray(1, kNak);
            data += m_bits[std::size_t(high << 8 | low)] ? "1" : "0";
            at += 5;
        } else {
            return QByteArray(1, kNak);
        }
    }
    return at == fields.size() ? FxPeer::frame(data) : QByteArray(1, kNak);
}

// One frame body (command and fields). Called with the mutex held.
QByteArray FxProgramPeer::answer(const QByteArray &body) {
    // Tested before the 'E' prefix. In extended commands the third character picks program memory;
    // otherwise the address alone decides.
    if (body.startsWith("F5")) return batch(body.mid(2));
    const bool extended = body.startsWith('E');
    const QByteArray command = extended ? body.left(3) : body.left(1);
    const int at = command.size();
    const char kind = command.at(extended ? 1 : 0);
    // Acknowledged before any address is parsed.
    if (kind == '6') return QByteArray(1, kAck); // the clear frames carry no fields
    const int address = field(body, at, 4);
    if (address < 0) return QByteArray(1, kNak);
    const bool program = extended ? command.endsWith('1') : address >= kProgramBase;
    switch (kind) {
    case '0': {
        const int count = field(body, at + 4, 2);
        // A read must carry exactly the address and count.
        if (count < 0 || body.size() != at + 6) return QByteArray(1, kNak);
        return readMemory(program, address, count);
    }
    case '1':
    case '2': {
        const int count = field(body, at + 4, 2);
        // Extra trailing characters are tolerated. Program bytes are paired low first, and an odd
        // last byte is dropped.
        if (count < 0 || body.size() < at + 6 + 2 * count) return QByteArray(1, kNak);
        if (!program) {
            for (int i = 0; i < count; ++i)
                m_devices[std::size_t((address + i) & 0xFFFF)] = std::uint8_t(field(body, at + 6 + 2 * i, 2));
            return QByteArray(1, kAck);
        }
        const int first = (address - kProgramBase) / 2;
        std::vector<std::uint16_t> words;
        for (int i = 0; i + 1 < count; i += 2)
            words.push_back(
                std::uint16_t(field(body, at + 6 + 2 * i, 2) | field(body, at + 8 + 2 * i, 2) << 8));
        if (first < 0 || first >= kSteps) return QByteArray(1, kNak);
        // An insert shifts the later steps down and drops those pushed past the last step. A plain
        // write overwrites and stops at the end.
        if (kind == '2') {
            m_program.insert(m_program.begin() + first, words.begin(), words.end());
            m_program.resize(kSteps);
        } else {
            for (std::size_t i = 0; i < words.size() && first + int(i) < kSteps; ++i)
                m_program[std::size_t(first) + i] = words[i];
        }
        return QByteArray(1, kAck);
    }
    case '3': {
        const int count = field(body, at + 4, 2);
        const int first = (address - kProgramBase) / 2;
        if (count < 0 || first < 0 || first >= kSteps) return QByteArray(1, kNak);
        // The count is in bytes, and the step count is clipped to the end. For first 7998 and
        // count 10, only 2 steps go, and NOP fills the tail.
        const int steps = std::min(count / 2, kSteps - first);
        m_program.erase(m_program.begin() + first, m_program.begin() + first + steps);
        m_program.resize(kSteps, kNop);
        return QByteArray(1, kAck);
    }
    case '4':
    case '5':
        // The code is the four characters after the address. Kind 5 is the device search.
        return search(extended, address, body.mid(at + 4, 4), kind == '5');
    default:
        return QByteArray(1, kNak);
    }
}
