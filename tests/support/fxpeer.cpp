/*
 * Emulates the PLC end of the programming-port link. A background thread reads one byte at a time
 * and gathers a frame from STX through ETX and two sum digits. It logs the frame, picks either the
 * scripted reply or a computed one, wakes any waiters and writes the reply back. Test-thread
 * accessors and the serving thread share the memories, frame log and script under one mutex. The
 * behaviour setting, stop flag and refused address are atomics.
 */
#include "support/fxpeer.h"

#include "platform/fdserialport.h"
#include "support/aheadofload.h"

#include <chrono>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
// Short enough that the peer notices its stop request quickly.
constexpr int kPollMs = 20;

// Returns -1 when the field runs past the end or is not hex. For example, "0A1F" at 0 with 2
// digits gives 10.
int hexField(const QByteArray &text, int from, int digits) {
    if (from < 0 || from + digits > text.size()) return -1;
    bool ok = false;
    const int value = text.mid(from, digits).toInt(&ok, 16);
    return ok ? value : -1;
}

// Only the low byte is kept, so 0x1A5 gives "A5" and 7 gives "07".
QByteArray hexByte(unsigned value) {
    return QByteArray::number(value & 0xFF, 16).toUpper().rightJustified(2, '0');
}

} // namespace

FxPeer::FxPeer(int masterFd) : m_port(std::make_unique<platform::FdSerialPort>(masterFd, kPollMs)) {
    // The thread starts in the constructor body, after every member has been built.
    m_thread = std::thread([this] {
        runAheadOfLoad();
        run();
    });
}

FxPeer::~FxPeer() {
    // readData waits at most kPollMs for a byte, so run sees the stop flag within that time and
    // join returns.
    m_stop = true;
    m_thread.join();
}

// The sum is the low byte of all byte values. "12" followed by ETX is 0x31 + 0x32 + 0x03 = 0x66,
// which gives "66".
QByteArray FxPeer::sumOf(const QByteArray &afterStxThroughEtx) {
    unsigned sum = 0;
    for (char c : afterStxThroughEtx)
        sum += static_cast<unsigned char>(c);
    return hexByte(sum);
}

QByteArray FxPeer::frame(const QByteArray &body) {
    const QByteArray withEtx = body + kEtx;
    return kStx + withEtx + sumOf(withEtx);
}

void FxPeer::scriptNextReply(const QByteArray &reply) {
    std::lock_guard lock(m_mutex);
    m_scripted = reply;
    m_hasScript = true;
}

void FxPeer::setByte(std::uint16_t address, std::uint8_t value, Space space) {
    std::lock_guard lock(m_mutex);
    (space == Space::Devices ? m_devices : m_fileRegisters)[address] = value;
}

std::uint8_t FxPeer::byte(std::uint16_t address, Space space) const {
    std::lock_guard lock(m_mutex);
    return (space == Space::Devices ? m_devices : m_fileRegisters)[address];
}

void FxPeer::setWord(std::uint16_t address, std::uint16_t value, Space space) {
    // Stored low byte first: 0x1234 at address 10 puts 0x34 at 10 and 0x12 at 11. At address
    // 0xFFFF the high byte wraps to address 0.
    setByte(address, value & 0xFF, space);
    setByte(static_cast<std::uint16_t>(address + 1), value >> 8, space);
}

std::uint16_t FxPeer::word(std::uint16_t address, Space space) const {
    return static_cast<std::uint16_t>(byte(address, space) |
                                      byte(static_cast<std::uint16_t>(address + 1), space) << 8);
}

bool FxPeer::bit(std::uint16_t bitAddress) const {
    std::lock_guard lock(m_mutex);
    return m_bits[bitAddress];
}

void FxPeer::setBit(std::uint16_t bitAddress, bool on) {
    std::lock_guard lock(m_mutex);
    m_bits[bitAddress] = on;
}

QList<QByteArray> FxPeer::frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

void FxPeer::clearFrames() {
    std::lock_guard lock(m_mutex);
    m_frames.clear();
}

bool FxPeer::waitForFrames(int count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    // The predicate is checked under the lock before waiting, so this returns at once if enough
    // frames are already logged. It returns false on timeout.
    return m_framesChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_frames.size() >= count; });
}

QByteArray FxPeer::snapshot() const {
    std::lock_guard lock(m_mutex);
    // The snapshot is 65536 device bytes, then 65536 file-register bytes, then 65536 bytes of 0 or
    // 1 for the bits.
    QByteArray all(reinterpret_cast<const char *>(m_devices.data()), qsizetype(m_devices.size()));
    all.append(reinterpret_cast<const char *>(m_fileRegisters.data()), qsizetype(m_fileRegisters.size()));
    for (std::size_t i = 0; i < m_bits.size(); ++i)
        all.append(m_bits[i] ? '\1' : '\0');
    return all;
}

void FxPeer::run() {
    QByteArray pending;
    int afterEtx = -1; // sum digits still to come once ETX was seen
    while (!m_stop) {
        char c;
        // A poll that times out with no byte loops back so the stop flag is checked again.
        if (m_port->readData(&c, 1) != 1) continue;
        if (pending.isEmpty() && c != kStx) continue; // line noise between frames
        pending.append(c);
        // Only the first ETX starts the count. An ETX byte arriving among the two sum digits
        // counts as a digit.
        if (afterEtx < 0 && c == kEtx)
            afterEtx = 2;
        else if (afterEtx > 0)
            --afterEtx;
        if (afterEtx != 0) continue;

        const QByteArray received = pending;
        pending.clear();
        afterEtx = -1;
        // The body drops STX, ETX and the sum. The sum check covers everything after STX through
        // ETX.
        const QByteArray body = received.mid(1, received.size() - 4);
        // A bad sum is only counted; the frame is still answered.
        if (sumOf(received.mid(1, received.size() - 3)) != received.right(2)) ++m_badSums;

        QByteArray reply;
        {
            std::lock_guard lock(m_mutex);
            m_frames.append(received);
            // A scripted reply is used once and takes precedence over every behaviour and the
            // refused address.
            if (m_hasScript) {
                reply = m_scripted;
                m_hasScript = false;
            } else {
                reply = answer(body);
            }
        }
        // Waiters are woken after the lock is released. The reply is sent outside the lock, so
        // accessors do not wait on the write.
        m_framesChanged.notify_all();
        send(reply);
    }
}

// Works out the reply to one frame body (command and fields, without STX, ETX and sum).
// Called with the mutex held.
QByteArray FxPeer::answer(const QByteArray &body) {
    // The behaviour is read once, so one frame's answer is built under a single setting.
    const Behaviour behaviour = m_behaviour;
    if (behaviour == Behaviour::Silent) return {};
    if (behaviour == Behaviour::Nak) return QByteArray(1, kNak);

    QByteArray command;
    // E7 and E8 are two characters, other E commands three and the rest one. For example, "E00…"
    // gives "E00" and "0…" gives "0".
    if (body.startsWith("E7") || body.startsWith("E8"))
        command = body.left(2);
    else if (body.startsWith('E'))
        command = body.left(3);
    else
        command = body.left(1);
    const int at = command.size();
    QByteArray reply;

    if (command == "7" || command == "8" || command == "E7" || command == "E8") {
        // The bit address is sent low byte first. Body "73412" gives low 0x34 and high 0x12, so
        // "7" sets bit 0x1234 and "8" would clear it.
        const int low = hexField(body, at, 2), high = hexField(body, at + 2, 2);
        if (low < 0 || high < 0 || body.size() != at + 4) return QByteArray(1, kNak);
        m_bits[high << 8 | low] = command.endsWith('7');
        reply = QByteArray(1, kAck);
    } else if (command == "0" || command == "E00" || command == "E06" || command == "1" || command == "E10" ||
               command == "E16") {
        auto &memory = command == "E06" || command == "E16" ? m_fileRegisters : m_devices;
        // Body "000A002" reads two bytes at 0x00A0. The check keeps every access within the 64 KiB
        // memory.
        const int address = hexField(body, at, 4), count = hexField(body, at + 4, 2);
        if (address < 0 || count < 0 || address + count > 0x10000) return QByteArray(1, kNak);
        const bool write = command == "1" || command == "E10" || command == "E16";
        if (write) {
            // A write body must hold exactly two hex digits per byte after the six address and
            // count digits.
            if (body.size() != at + 6 + 2 * count) return QByteArray(1, kNak);
            for (int i = 0; i < count; ++i) {
                const int value = hexField(body, at + 6 + 2 * i, 2);
                if (value < 0) return QByteArray(1, kNak);
                memory[address + i] = static_cast<std::uint8_t>(value);
            }
            reply = QByteArray(1, kAck);
        } else {
            if (body.size() != at + 6) return QByteArray(1, kNak);
            const int refused = m_refusedAddress;
            // The refused address affects only reads of device memory; writes there and
            // file-register reads still succeed.
            if (&memory == &m_devices && refused >= address && refused < address + count)
                return QByteArray(1, kNak);
            QByteArray data;
            for (int i = 0; i < count; ++i)
                data += hexByte(memory[address + i]);
            reply = frame(data);
            if (behaviour == Behaviour::BadSum)
                reply = reply.left(reply.size() - 2) + hexByte(sumOf(data + kEtx).toInt(nullptr, 16) + 1);
        }
    } else {
        return QByteArray(1, kNak);
    }
    // Truncation applies to ACK and data replies but not to early NAK returns. A one-byte ACK
    // becomes empty.
    if (behaviour == Behaviour::Short) reply.truncate(reply.size() / 2);
    return reply;
}

void FxPeer::send(const QByteArray &reply) {
    // An empty reply, as when the peer is silent, writes nothing.
    if (!reply.isEmpty()) m_port->writeData(reply.constData(), reply.size());
}
