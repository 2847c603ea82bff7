/*
 * Builds and checks the serial frames used to talk to the controller, turns monitored devices into
 * read addresses, and runs the port through LadderSession. Every request is STX, an ASCII body,
 * ETX, then two hex digits of the byte sum of body and ETX; replyValid recomputes that sum on the
 * way back. The free functions only build or parse byte strings, while LadderSession owns the
 * port. open() must succeed before exchange() or linkCheck(), which drain stale bytes, write, poll
 * for a reply and retry up to kTries times. The port path comes from the shared ladderPort
 * settings.
 */
#include "ladder/ladderlink.h"

#include <QElapsedTimer>
#include <QSerialPort>

// open() reads only its path; an empty path makes open() fail.
LadderPortSettings ladderPort;
std::atomic<std::uint8_t> plcFamily{ladder::NoPlc};
std::atomic<int> readStartStep{0};

namespace ladder {

namespace {
// The read rule's limits, in one-millisecond polls.
constexpr int kShortCountLimit = 167;
// Compared with a millisecond clock, so these are in milliseconds; each poll waits up to one
// millisecond.
constexpr int kPollLimit = 500;
constexpr int kSilentPollLimit = 200;
constexpr int kQuietPollLimit = 70;
// A program step's address is base + 2 * step + 64 * piece; step 10, piece 1 gives 0x805C + 20 +
// 64 = 0x80B0.
constexpr int kProgramBase = 0x805C;
constexpr int kExtendedProgramBase = 0x1805C;

// Where a frame ends in `bytes`, or -1 while it is incomplete.
int completeFrameEnd(const QByteArray &bytes) {
    // A frame needs its ETX plus two checksum bytes: with ETX at index 5 the buffer must hold 8
    // bytes, and 8 is returned.
    if (bytes.isEmpty() || bytes[0] != kStx) return -1;
    const int etx = bytes.indexOf(kEtx, 1);
    if (etx < 0 || bytes.size() < etx + 3) return -1;
    return etx + 3;
}

bool answered(const QByteArray &bytes) {
    if (bytes.isEmpty()) return false;
    // A lone ACK or NAK byte is a whole answer without any frame.
    if (bytes[0] == kAck || bytes[0] == kNak) return true;
    return completeFrameEnd(bytes) > 0;
}

// X0..X7 and so on: octal digits in the number are the device's own count.
int registerOf(const QString &letters, int number) {
    // Index 0 and the others map apart: V0 gives 8029 and V1 gives 8183, Z0 gives 8028 and Z1
    // gives 8182.
    if (letters == QLatin1String("V")) return number == 0 ? 8029 : 8181 + 2 * number;
    if (letters == QLatin1String("Z")) return number == 0 ? 8028 : 8180 + 2 * number;
    return number;
}

bool isRegister(const QString &letters) {
    return letters == QLatin1String("D") || letters == QLatin1String("V") || letters == QLatin1String("Z");
}
} // namespace

// Upper-case and zero-padded, so hex(0x5C, 4) is "005C"; a value with more digits is not cut.
QByteArray hex(unsigned value, int digits) {
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

// The sum wraps at 256, so only its low byte is sent.
QByteArray sumDigits(const QByteArray &afterStxThroughEtx) {
    unsigned sum = 0;
    for (char c : afterStxThroughEtx)
        sum += static_cast<unsigned char>(c);
    return hex(sum & 0xFF, 2);
}

QByteArray frame(const QByteArray &body) {
    const QByteArray withEtx = body + kEtx;
    return kStx + withEtx + sumDigits(withEtx);
}

bool replyValid(const QByteArray &reply) {
    const int end = completeFrameEnd(reply);
    if (end < 0) return false;
    // The end index minus 3 is the ETX, so the summed span runs from after STX through ETX, and
    // the two bytes after ETX must match.
    return sumDigits(reply.mid(1, end - 3)) == reply.mid(end - 2, 2);
}

QByteArray replyData(const QByteArray &reply) {
    const int etx = reply.indexOf(kEtx, 1);
    return etx < 0 ? QByteArray() : reply.mid(1, etx - 1);
}

int typeCode(const QByteArray &reply) {
    if (reply.size() < 5) return -1;
    // The two byte pairs are swapped before parsing: characters "6009" become "0960", 0x0960 is
    // 2400, and its first two decimal digits give 24.
    const QByteArray digits = reply.mid(3, 2) + reply.mid(1, 2);
    bool ok = false;
    const int word = digits.toInt(&ok, 16);
    if (!ok) return -1;
    return QByteArray::number(word).left(2).toInt();
}

Family familyOf(int firstCode, int secondCode) {
    struct Row {
        int first, second;
        Family family;
    };
    static constexpr Row kTable[] = {{20, 0, FX0N},  {22, 0, FX1S},  {26, 0, FX1N},
                                     {24, 24, FX2N}, {24, 16, FX3U}, {26, 26, FX3G}};
    // Only an exact pair matches; any other pair gives NoPlc.
    for (const Row &row : kTable)
        if (row.first == firstCode && row.second == secondCode) return row.family;
    return NoPlc;
}

QByteArray firstTypeFrame() {
    return frame("00E0202");
}

QByteArray secondTypeFrame(int firstCode) {
    // Which second query is sent depends on the first answer's code.
    return frame(firstCode == 20 ? "00E0C02" : "00ECA02");
}

QByteArray runCheckFrame(int family) {
    // Checked in this order, so a family for which batchMonitor holds gets its form even when
    // shortForm holds too.
    if (batchMonitor(family)) return frame("E008C0001");
    if (shortForm(family)) return frame("001E001");
    return frame("E0001C001");
}

QByteArray programReadFrame(int family, int step, int piece) {
    const int offset = 2 * step + 64 * piece;
    // The short form sends a four-digit address; the other prefixes "E0" and sends five digits.
    if (shortForm(family)) return frame("0" + hex(unsigned(kProgramBase + offset), 4) + "40");
    return frame("E0" + hex(unsigned(kExtendedProgramBase + offset), 5) + "40");
}

int searchAnswerStep(int family, const QByteArray &reply) {
    if (!replyValid(reply)) return -1;
    const QByteArray data = replyData(reply);
    // Data starting with 'F' is not an address and yields -1.
    if (data.startsWith('F')) return -1;
    bool ok = false;
    const int address = data.toInt(&ok, 16);
    if (!ok) return -1;
    const int base = shortForm(family) ? kProgramBase : kExtendedProgramBase;
    // Addresses below the base give -1; 0x80B0 on the short form gives (0x80B0 - 0x805C) / 2 = 42.
    return address >= base ? (address - base) / 2 : -1;
}

RowAddress rowAddress(int family, const MonitorDevice &device) {
    // Registers and timer values take 2 bytes, counters from 200 take 4, and bit devices read the
    // one byte that holds their bit.
    const bool small = shortForm(family);
    const QString &l = device.letters;
    const int n = device.number;
    if (isRegister(l)) {
        const int d = registerOf(l, n);
        // Registers from 8000 use one area on every family: D8002 reads 0x0E04.
        if (d >= 8000) return {0x0E00 + 2 * (d - 8000), 2};
        return {(small ? 0x1000 : 0x4000) + 2 * d, 2};
    }
    if (device.value && l == QLatin1String("T")) return {(small ? 0x0800 : 0x1000) + 2 * n, 2};
    if (device.value && l == QLatin1String("C")) {
        if (n >= 200) return {0x0C00 + 4 * (n - 200), 4};
        return {0x0A00 + 2 * n, 2};
    }
    int base = 0;
    int bitNumber = n;
    if (l == QLatin1String("X")) {
        base = small ? 0x0080 : 0x0240;
    } else if (l == QLatin1String("Y")) {
        base = small ? 0x00A0 : 0x0180;
    } else if (l == QLatin1String("M") && n >= 8000) {
        base = small ? 0x01E0 : 0x01C0;
        bitNumber = n - 8000;
    } else if (l == QLatin1String("M")) {
        base = small ? 0x0100 : 0x0000;
    } else if (l == QLatin1String("S")) {
        base = small ? 0x0000 : 0x0280;
    } else if (l == QLatin1String("T")) {
        base = small ? 0x00C0 : 0x0200;
    } else {
        // Any letter not matched above falls into this area.
        base = small ? 0x01C0 : 0x01E0;
    }
    // Eight bits per byte: number 10 reads base + 1.
    return {base + bitNumber / 8, 1};
}

QByteArray rowReadFrame(int family, const RowAddress &address) {
    // Fields are a four-digit address, a "0" and a one-digit byte count.
    const QByteArray fields = hex(unsigned(address.address), 4) + "0" + hex(unsigned(address.bytes), 1);
    return frame((shortForm(family) ? QByteArray("0") : QByteArray("E00")) + fields);
}

QByteArray batchItems(const MonitorDevice &device, int *itemCount) {
    auto bitItem = [](int address) {
        // The address goes low byte first, then high byte.
        return "0" + hex(unsigned(address & 0xFF), 2) + hex(unsigned(address >> 8), 2);
    };
    auto wordItem = [](int address) { return "10" + hex(unsigned(address), 4); };
    const QString &l = device.letters;
    const int n = device.number;
    int count = 1;
    QByteArray items;
    if (isRegister(l)) {
        const int d = registerOf(l, n);
        items = wordItem(d >= 8000 ? 0x8000 + 2 * (d - 8000) : 0x4000 + 2 * d);
    } else if (device.value && l == QLatin1String("T")) {
        items = wordItem(0x1000 + 2 * n);
    } else if (device.value && l == QLatin1String("C") && n >= 200) {
        const int address = 0x0C00 + 2 * (n - 200);
        // These counters take two word items, so the reported count is 2.
        items = wordItem(address) + wordItem(address + 2);
        count = 2;
    } else if (device.value && l == QLatin1String("C")) {
        items = wordItem(0x0A00 + 2 * n);
    } else if (l == QLatin1String("X")) {
        items = bitItem(0x6500 + n);
    } else if (l == QLatin1String("Y")) {
        items = bitItem(0x5E00 + n);
    } else if (l == QLatin1String("M")) {
        items = bitItem(n >= 8000 ? 0x6000 + (n - 8000) : 0x4000 + n);
    } else if (l == QLatin1String("S")) {
        items = bitItem(0x6700 + n);
    } else if (l == QLatin1String("T")) {
        items = bitItem(0x6300 + n);
    } else {
        items = bitItem(0x6200 + n);
    }
    // itemCount may be null when the caller does not need the count.
    if (itemCount) *itemCount = count;
    return items;
}

QByteArray batchFrame(int itemCount, const QByteArray &items) {
    // Items follow "F5" and a two-digit item count.
    return frame("F5" + hex(unsigned(itemCount), 2) + items);
}

int indexAddress(bool batch, const QString &letter, int number) {
    const bool v = letter == QLatin1String("V");
    // Index 0 has its own address; the others sit 4 apart, so non-batch V1 is 0x0F6A + 4 = 0x0F6E.
    if (number == 0) return batch ? (v ? 0x803A : 0x8038) : (v ? 0x0E3A : 0x0E38);
    return (batch ? (v ? 0x816A : 0x8168) : (v ? 0x0F6A : 0x0F68)) + 4 * number;
}

QByteArray indexReadFrame(int family, const QString &letter, int number) {
    if (batchMonitor(family)) return frame("F50110" + hex(unsigned(indexAddress(true, letter, number)), 4));
    return rowReadFrame(family, {indexAddress(false, letter, number), 2});
}

} // namespace ladder

LadderSession::LadderSession() = default;

LadderSession::~LadderSession() {
    close();
}

bool LadderSession::open() {
    // A port that is already open is reused as it is.
    if (isOpen()) return true;
    if (ladderPort.path.isEmpty()) return false;
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(ladderPort.path);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_port.reset();
        return false;
    }
    // The line settings are applied only after the open succeeds.
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setParity(QSerialPort::EvenParity);
    m_port->setDataBits(QSerialPort::Data7);
    m_port->setStopBits(QSerialPort::OneStop);
    return true;
}

void LadderSession::close() {
    if (m_port) m_port->close();
    m_port.reset();
}

bool LadderSession::isOpen() const {
    return m_port && m_port->isOpen();
}

bool LadderSession::write(const QByteArray &bytes) {
    if (!isOpen()) return false;
    if (m_port->write(bytes) != bytes.size()) return false;
    // The write counts as done when it is flushed within one second or nothing is left pending.
    return m_port->waitForBytesWritten(1000) || m_port->bytesToWrite() == 0;
}

// Polls until a whole answer arrives or the port reports a resource error. A short expected count
// also stops once that many bytes are present, after 500 ms, or after 200 ms with nothing
// received; a longer one stops 70 ms after the last growth.
QByteArray LadderSession::read(int count, int limit) {
    if (!isOpen()) return {};
    QElapsedTimer clock;
    clock.start();
    qint64 lastGrowth = 0;
    qint64 lastSize = m_port->bytesAvailable();
    for (;;) {
        m_port->waitForReadyRead(1);
        const qint64 size = m_port->bytesAvailable();
        const qint64 now = clock.elapsed();
        if (size > lastSize) {
            lastSize = size;
            lastGrowth = now;
        }
        // peek leaves the bytes in the buffer, so the final read still returns them.
        if (ladder::answered(m_port->peek(size))) break;
        if (m_port->error() == QSerialPort::ResourceError) break;
        if (count <= ladder::kShortCountLimit) {
            if (size >= count || now >= ladder::kPollLimit) break;
            if (size == 0 && now >= ladder::kSilentPollLimit) break;
        } else if (now - lastGrowth >= ladder::kQuietPollLimit) {
            break;
        }
    }
    // Whatever arrived, up to `limit` bytes, is returned even if the answer is incomplete.
    return m_port->read(limit);
}

QByteArray LadderSession::exchange(const QByteArray &frame, int count) {
    for (int attempt = 0; attempt < ladder::kTries; ++attempt) {
        if (!isOpen()) return {};
        // What a late answer to an earlier try left behind must not pass for this answer.
        drain();
        if (!write(frame)) continue;
        const QByteArray reply = read(count);
        // An invalid or missing reply leads to another try; after kTries the result is empty.
        if (ladder::replyValid(reply)) return reply;
    }
    return {};
}

void LadderSession::drain() {
    if (!isOpen()) return;
    // A zero wait lets bytes that have already arrived into the buffer before it is emptied.
    m_port->waitForReadyRead(0);
    m_port->readAll();
}

bool LadderSession::linkCheck() {
    for (int attempt = 0; attempt < ladder::kTries; ++attempt) {
        if (!isOpen()) return false;
        drain();
        if (!write(QByteArray(1, ladder::kEnq))) continue;
        const QByteArray reply = read(1);
        // Only a first byte equal to ACK proves the link; anything else leads to another try.
        if (!reply.isEmpty() && reply[0] == ladder::kAck) return true;
    }
    return false;
}
