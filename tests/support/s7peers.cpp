/*
 * Simulates the two S7 serial peers the driver tests talk to. MPI telegrams are framed by doubling
 * each DLE, closing with DLE ETX and an XOR check, while PPI frames carry a repeated length byte
 * and an additive sum. MpiAdapter answers each request with DLE or DLE STX and queues the
 * telegrams it owes, handing out one per lone DLE. PpiPlc acknowledges a valid frame with one byte
 * and keeps its answer until a fixed poll request fetches it. Both serve reads and writes from
 * S7Memory's byte areas and record jobs under the mutex, and the fault member selects a deviating
 * answer.
 */
#include "support/s7peers.h"

namespace s7peers {

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kDle = 0x10;

// Reading past the end gives 0, so the field readers below never fail on short input.
std::uint8_t at(const QByteArray &bytes, int i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

// High byte first: bytes 12 34 give 0x1234.
int u16(const QByteArray &bytes, int i) {
    return at(bytes, i) << 8 | at(bytes, i + 1);
}

int u24(const QByteArray &bytes, int i) {
    return at(bytes, i) << 16 | at(bytes, i + 1) << 8 | at(bytes, i + 2);
}

QByteArray be16(int value) {
    return QByteArray(1, char(value >> 8)) + char(value);
}

const QByteArray kConnect[5] = {
    QByteArray::fromHex("0103021700 9F013C0090011400 0014 02000F0501000300 10033D"),
    QByteArray::fromHex("000D0003E0040080000201060100000102020100 10037D"),
    QByteArray::fromHex("000C0303050110031B"),
    QByteArray::fromHex("000C0303F10032010000FFFF00080000F0000003000301001003 24"),
    QByteArray::fromHex("000C0303B00100 1003AE"),
};

// A telegram of `size` bytes on the wire whose first byte and block check are given: the
// adapter's answers in the connect sequence, whose content the driver does not look into.
QByteArray answerTelegram(char first, int size, std::uint8_t check) {
    // The body is zero except its first byte and the byte before the trailer, which is chosen so
    // the closing byte equals the XOR of all bytes before it. For size 12 the body is 9 bytes.
    QByteArray body(size - 3, '\0');
    body[0] = first;
    std::uint8_t x = static_cast<std::uint8_t>(first) ^ kDle ^ kEtx ^ check;
    body[size - 4] = char(x);
    return body + kDle + kEtx + char(check);
}

} // namespace

// The check covers the doubled DLEs and the DLE ETX trailer. Body 10 gives 10 10 10 03, and its
// check is 10^10^10^03 = 13.
QByteArray mpiTelegram(const QByteArray &body) {
    QByteArray wire;
    for (char c : body) {
        wire += c;
        if (c == kDle) wire += c;
    }
    wire += kDle;
    wire += kEtx;
    std::uint8_t check = 0;
    for (char c : wire)
        check ^= static_cast<std::uint8_t>(c);
    return wire + char(check);
}

// Undoes mpiTelegram. It returns empty when the trailer is missing, when the XOR of all but the
// last byte differs from that byte, or when a DLE inside is not doubled with its pair ending
// before the trailer.
QByteArray mpiBody(const QByteArray &wire) {
    const int n = int(wire.size());
    if (n < 3 || wire[n - 3] != kDle || wire[n - 2] != kEtx) return {};
    std::uint8_t check = 0;
    for (int i = 0; i + 1 < n; ++i)
        check ^= static_cast<std::uint8_t>(wire[i]);
    if (check != static_cast<std::uint8_t>(wire[n - 1])) return {};
    QByteArray body;
    for (int i = 0; i + 3 < n; ++i) {
        if (wire[i] == kDle) {
            if (i + 4 >= n || wire[i + 1] != kDle) return {};
            ++i;
        }
        body += wire[i];
    }
    return body;
}

// The char cast takes the sum modulo 256, so payload 01 02 gives 68 02 02 68 01 02 03 16.
QByteArray ppiFrame(const QByteArray &payload) {
    QByteArray frame;
    frame += char(0x68);
    frame += char(payload.size());
    frame += char(payload.size());
    frame += char(0x68);
    frame += payload;
    unsigned sum = 0;
    for (char c : payload)
        sum += static_cast<std::uint8_t>(c);
    frame += char(sum);
    frame += char(0x16);
    return frame;
}

// Creates an area with 0x20000 zero bytes on first write; the caller already holds m_mutex.
std::vector<std::uint8_t> &S7Memory::area(std::uint8_t area) {
    auto &bytes = m_areas[area];
    if (bytes.empty()) bytes.resize(0x20000);
    return bytes;
}

std::uint8_t S7Memory::byte(std::uint8_t a, int address) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_areas.constFind(a);
    // A missing area reads as 0 without being created, and the mask wraps addresses at 0x20000.
    return found == m_areas.constEnd() ? 0 : (*found)[std::size_t(address) & 0x1FFFF];
}

void S7Memory::setByte(std::uint8_t a, int address, std::uint8_t value) {
    std::lock_guard lock(m_mutex);
    area(a)[std::size_t(address) & 0x1FFFF] = value;
}

void S7Memory::setBytes(std::uint8_t a, int address, const QByteArray &bytes) {
    for (int i = 0; i < bytes.size(); ++i)
        setByte(a, address + i, static_cast<std::uint8_t>(bytes[i]));
}

std::uint16_t S7Memory::word(std::uint8_t a, int address) const {
    return static_cast<std::uint16_t>(byte(a, address) << 8 | byte(a, address + 1));
}

void S7Memory::setWord(std::uint8_t a, int address, std::uint16_t value) {
    setByte(a, address, static_cast<std::uint8_t>(value >> 8));
    setByte(a, address + 1, static_cast<std::uint8_t>(value));
}

// A timer is the two bytes at twice its number in the area, so timer 5 uses bytes 10 and 11.
void MpiAdapter::setTimer(std::uint8_t a, int number, std::uint8_t b0, std::uint8_t b1) {
    setByte(a, 2 * number, b0);
    setByte(a, 2 * number + 1, b1);
}

QByteArray MpiAdapter::timer(std::uint8_t a, int number) const {
    return QByteArray(1, char(byte(a, 2 * number))) + char(byte(a, 2 * number + 1));
}

QList<QByteArray> MpiAdapter::jobs() const {
    std::lock_guard lock(m_mutex);
    return m_jobs;
}

// True while owed telegrams remain for the driver's lone DLEs to fetch.
bool MpiAdapter::expectsLoneDle() const {
    std::lock_guard lock(m_mutex);
    return !m_queue.isEmpty();
}

// After this, jobs go unanswered until the connect sequence has run through its last telegram
// again.
void MpiAdapter::forget() {
    m_connected = false;
}

QByteArray MpiAdapter::answer(const QByteArray &request) {
    if (fault == Fault::Silent) return {};
    // An STX, alone or after DLE, is granted with a DLE.
    if (request == QByteArray(1, kStx) || request == QByteArray(1, kDle) + kStx) return QByteArray(1, kDle);
    // Each lone DLE takes the next owed telegram in queue order; when none are left it gets
    // nothing.
    if (request == QByteArray(1, kDle)) {
        std::lock_guard lock(m_mutex);
        return m_queue.isEmpty() ? QByteArray() : m_queue.takeFirst();
    }
    const QByteArray dleStx = QByteArray(1, kDle) + kStx;
    QList<QByteArray> queue;
    // Connect telegrams must match byte for byte, and each one queues its reply. The first clears
    // the connection; the last completes it, bumps the count and leaves the queue untouched.
    if (request == kConnect[0]) {
        m_connected = false;
        queue = {answerTelegram(0x01, 12, 0x4F)};
    } else if (request == kConnect[1]) {
        queue = {answerTelegram(0x00, 23, 0x4F)};
    } else if (request == kConnect[2]) {
        queue = {kConnect[2]};
    } else if (request == kConnect[3]) {
        // Owes three pieces, each fetched by its own lone DLE.
        queue = {kConnect[4], QByteArray(1, kStx), answerTelegram(0x00, 29, char(0xD7))};
    } else if (request == kConnect[4]) {
        m_connected = true;
        ++m_connects;
        return QByteArray(1, kDle);
    } else {
        const QByteArray body = mpiBody(request);
        // Anything else must be a valid telegram starting with 000C0303. A job (byte 4 F1) is
        // served only after a completed connect and when fault is not NoHandshake.
        if (body.size() < 6 || !body.startsWith(QByteArray::fromHex("000C0303"))) return {};
        // The driver handing the acknowledgement telegram back.
        if (at(body, 4) == 0xB0) return QByteArray(1, kDle);
        if (at(body, 4) != 0xF1 || !m_connected || fault == Fault::NoHandshake) return {};
        const QByteArray response = respond(body);
        if (response.isEmpty()) return {};
        QByteArray ackBody = QByteArray::fromHex("000C0303B001");
        ackBody += body[5];
        // Owes an acknowledgement that echoes the job's byte 5, then STX, then the reply.
        queue = {mpiTelegram(ackBody), QByteArray(1, kStx), response};
    }
    std::lock_guard lock(m_mutex);
    // The new queue replaces anything still owed.
    m_queue = queue;
    return dleStx;
}

QByteArray MpiAdapter::respond(const QByteArray &body) {
    // Job fields sit at fixed offsets: function 16, transport 21, count 22, area 26 and a 24-bit
    // bit address at 27.
    const int function = at(body, 16);
    const int transport = at(body, 21);
    const int count = u16(body, 22);
    const std::uint8_t areaByte = at(body, 26);
    const int bitAddress = u24(body, 27);
    {
        std::lock_guard lock(m_mutex);
        m_jobs.append(body);
    }
    // Timer transports take the address as a timer number and move two bytes each. Other
    // transports move count bytes from bitAddress / 8, so bit address 80 with count 3 reads bytes
    // 10 to 12.
    const bool timers = transport == 0x1D || transport == 0x1C;
    QByteArray head = QByteArray::fromHex("000C0303F1");
    const int sequence = responseSequence;
    // A non-negative responseSequence replaces the job's byte 5 in the reply.
    head += sequence >= 0 ? char(sequence) : body[5];
    head += QByteArray::fromHex("32030000");
    head += body.mid(10, 2);
    QByteArray reply;
    if (function == 0x04) {
        QByteArray data;
        if (timers) {
            for (int i = 0; i < count; ++i)
                data += timer(areaByte, bitAddress + i);
        } else {
            for (int i = 0; i < count; ++i)
                data += char(byte(areaByte, bitAddress / 8 + i));
        }
        // Short drops the last data byte before the lengths are computed, so the lengths match the
        // shortened data.
        if (fault == Fault::Short) data.chop(1);
        reply = head + QByteArray::fromHex("0002") + be16(4 + int(data.size())) +
                QByteArray::fromHex("00000401FF04") + be16(8 * int(data.size())) + data;
    } else if (function == 0x05) {
        const QByteArray data = body.mid(30);
        // Written values start at byte 4 of the data after offset 30. A bit write sets or clears
        // bit address % 8 of byte address / 8, so address 13 gives byte 1 and mask 0x20.
        if (transport == 0x01) {
            const int byteAt = bitAddress / 8;
            const std::uint8_t mask = std::uint8_t(1u << (bitAddress % 8));
            const std::uint8_t old = byte(areaByte, byteAt);
            setByte(areaByte, byteAt, at(data, 4) ? old | mask : old & ~mask);
        } else if (timers) {
            for (int i = 0; i < count; ++i)
                setTimer(areaByte, bitAddress + i, at(data, 4 + 2 * i), at(data, 5 + 2 * i));
        } else {
            for (int i = 0; i < count; ++i)
                setByte(areaByte, bitAddress / 8 + i, at(data, 4 + i));
        }
        reply = head + QByteArray::fromHex("0002000100000501FF");
    } else {
        return {};
    }
    QByteArray wire = mpiTelegram(reply);
    // BadCheck changes the closing byte so the XOR check no longer holds.
    if (fault == Fault::BadCheck) wire[wire.size() - 1] = char(wire[wire.size() - 1] ^ 0x5A);
    return wire;
}

void PpiPlc::setTimer(int number, bool status, std::uint16_t value) {
    std::lock_guard lock(m_mutex);
    m_timers[number] = {status, value};
}

void PpiPlc::setCounter(int number, bool status, std::uint16_t value) {
    std::lock_guard lock(m_mutex);
    m_counters[number] = {status, value};
}

std::uint16_t PpiPlc::timerValue(int number) const {
    std::lock_guard lock(m_mutex);
    return m_timers.value(number).value;
}

std::uint16_t PpiPlc::counterValue(int number) const {
    std::lock_guard lock(m_mutex);
    return m_counters.value(number).value;
}

QList<QByteArray> PpiPlc::frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

// A request starting with 10 is complete at 6 bytes, and one starting with 68 at its length byte
// plus 6 (length 0x1F gives 37). Any other first byte is complete at once.
bool PpiPlc::requestEnded(const QByteArray &r) const {
    if (r.isEmpty()) return false;
    if (at(r, 0) == 0x10) return r.size() >= 6;
    if (at(r, 0) == 0x68) return r.size() >= 2 && r.size() >= at(r, 1) + 6;
    return true;
}

QByteArray PpiPlc::answer(const QByteArray &request) {
    if (fault == Fault::Silent) return {};
    // This fixed poll hands over the stored answer once; a second poll gets nothing until another
    // frame is acknowledged.
    if (request == QByteArray::fromHex("1002005C5E16")) {
        std::lock_guard lock(m_mutex);
        QByteArray pending = m_pending;
        m_pending.clear();
        return pending;
    }
    const int n = int(request.size());
    // Both delimiters, both length bytes equal to n - 6 and the end byte must hold, and rebuilding
    // the frame must reproduce the request, which also checks the sum.
    if (n < 8 || at(request, 0) != 0x68 || at(request, 3) != 0x68 || at(request, 1) != n - 6 ||
        at(request, 2) != n - 6 || at(request, n - 1) != 0x16)
        return {};
    if (ppiFrame(request.mid(4, n - 6)) != request) return {};
    // NoAck drops a valid frame before it is recorded.
    if (fault == Fault::NoAck) return {};
    {
        std::lock_guard lock(m_mutex);
        m_frames.append(request);
    }
    // Offsets sit one further than in the MPI job: function 17, transport 22, count 23, area 27,
    // address 28.
    const int function = at(request, 17);
    const int transport = at(request, 22);
    const int count = u16(request, 23);
    const std::uint8_t areaByte = at(request, 27);
    const int address = u24(request, 28);
    QByteArray payload = QByteArray::fromHex("00020832030000000000 02");
    if (function == 0x04) {
        QByteArray data;
        for (int i = 0; i < count; ++i) {
            std::lock_guard lock(m_mutex);
            // Timers go out as 5 bytes (status 02 or 00, two zero bytes, value) and counters as 3
            // (status 10 or 00, value). Transport 04 instead reads 2 x count bytes from address /
            // 8.
            if (transport == 0x1F) {
                const Element e = m_timers.value(address + i);
                data += char(e.status ? 0x02 : 0x00) + QByteArray(2, '\0') + be16(e.value);
            } else if (transport == 0x1E) {
                const Element e = m_counters.value(address + i);
                data += char(e.status ? 0x10 : 0x00) + be16(e.value);
            }
        }
        if (transport == 0x04)
            for (int i = 0; i < 2 * count; ++i)
                data += char(byte(areaByte, address / 8 + i));
        if (fault == Fault::Refuse)
            payload += QByteArray::fromHex("0004 0000 0401 0A 00 0000"); // object does not exist
        else
            payload += be16(4 + int(data.size())) + QByteArray::fromHex("00000401FF") + char(transport) +
                       be16(8 * int(data.size())) + data;
    } else if (function == 0x05) {
        // The data runs from offset 31 up to the sum byte, and the values start at its byte 4.
        const QByteArray data = request.mid(31, n - 33);
        if (transport == 0x01) {
            const std::uint8_t mask = std::uint8_t(1u << (address % 8));
            const std::uint8_t old = byte(areaByte, address / 8);
            setByte(areaByte, address / 8, at(data, 4) ? old | mask : old & ~mask);
        } else {
            // A timer's value sits in bytes 3 and 4 of its 5-byte element and a counter's in bytes
            // 1 and 2 of its 3; both are stored with status cleared. Other transports write count
            // words at address / 8 + 2i.
            for (int i = 0; i < count; ++i) {
                if (transport == 0x1F)
                    setTimer(address + i, false, std::uint16_t(u16(data, 4 + 5 * i + 3)));
                else if (transport == 0x1E)
                    setCounter(address + i, false, std::uint16_t(u16(data, 4 + 3 * i + 1)));
                else
                    setWord(areaByte, address / 8 + 2 * i, std::uint16_t(u16(data, 4 + 2 * i)));
            }
        }
        payload += QByteArray::fromHex("000100000501FF");
    } else {
        return {};
    }
    QByteArray answer = ppiFrame(payload);
    // BadSum flips the sum's lowest bit; Short cuts off the sum, the end byte and the last payload
    // byte.
    if (fault == Fault::BadSum) answer[answer.size() - 2] = char(answer[answer.size() - 2] ^ 0x01);
    if (fault == Fault::Short) answer.chop(3);
    std::lock_guard lock(m_mutex);
    m_pending = answer;
    // Only the one-byte acknowledgement goes back now, and the answer waits in m_pending for the
    // poll.
    return QByteArray(1, char(0xE5));
}

} // namespace s7peers
