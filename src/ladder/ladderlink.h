#pragma once
// The programming-port link of the ladder tools: the port settings, the PLC family, the frame
// layout with its sum, the port's read rule and the device addresses of the monitor requests.
// One user at a time: the editor stops monitoring before it makes an exchange of its own.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

class QSerialPort;

namespace ladder {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kEnq = 0x05;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr int kTries = 6;

// The PLC families `plcFamily` selects.
enum Family : std::uint8_t { FX0N = 0, FX1S = 1, FX1N = 2, FX2N = 3, FX3U = 4, FX3G = 5, NoPlc = 6 };

// The short frame forms (command character alone, four-digit program address).
inline bool shortForm(int family) {
    return family == FX0N || family == FX1S;
}
// The batch monitor (F5) instead of per-row reads.
inline bool batchMonitor(int family) {
    return family == FX3U || family == FX3G;
}

// The two digits of the low byte of the sum of every byte given (the bytes after STX up to ETX).
QByteArray sumDigits(const QByteArray &afterStxThroughEtx);
// STX, body, ETX and the sum.
QByteArray frame(const QByteArray &body);
// A reply that starts with STX, holds ETX and whose two digits after ETX are its sum.
bool replyValid(const QByteArray &reply);
// The characters between STX and ETX of a valid reply.
QByteArray replyData(const QByteArray &reply);
// Upper-case hexadecimal with at least `digits` digits.
QByteArray hex(unsigned value, int digits);

// The type code of a type read reply: its digits 3, 4, 1, 2 as one hexadecimal word, written
// in decimal, and of that the first two digits (a one-digit word gives itself); -1 when the
// reply holds no four hexadecimal digits.
int typeCode(const QByteArray &reply);
// The family of a pair of type codes; NoPlc for a pair no family has.
Family familyOf(int firstCode, int secondCode);

// The frames of the exchanges that have no fields to fill.
QByteArray firstTypeFrame();
QByteArray secondTypeFrame(int firstCode);
QByteArray runCheckFrame(int family);
// One 64-byte piece of a program block starting at `step` (piece k starts 32 steps further per k).
QByteArray programReadFrame(int family, int step, int piece);
// The step a search answer names, -1 for "nothing found" or an unreadable answer.
int searchAnswerStep(int family, const QByteArray &reply);

// A device of a monitor request: letter ("X", "M", "D", "T", "C", "S", "Y", "V", "Z") and number
// (X and Y numbers are the octal number's value, X17 is 15).
struct MonitorDevice {
    QString letters;
    int number = 0;
    // The line is OUT T or OUT C: the value, not the contact.
    bool value = false;
};
// Per-row device reads (table A): the byte address and the bytes to read; a bit device's bit
// within that byte is number mod 8.
struct RowAddress {
    int address = 0;
    int bytes = 1;
};
RowAddress rowAddress(int family, const MonitorDevice &device);
QByteArray rowReadFrame(int family, const RowAddress &address);
// Batch monitor items (table B): each item's text; a 32-bit counter gives two word items.
QByteArray batchItems(const MonitorDevice &device, int *itemCount = nullptr);
QByteArray batchFrame(int itemCount, const QByteArray &items);
// Index registers (table C): "V" or "Z" and 0..7.
int indexAddress(bool batch, const QString &letter, int number);
QByteArray indexReadFrame(int family, const QString &letter, int number);

} // namespace ladder

// The port settings of the ladder tools. Every exchange opens its own port object on the thread
// that runs it, so no serial port object is ever shared between threads.
struct LadderPortSettings {
    // The serial device to open; empty when no port was chosen or its name was unusable.
    QString path;
};
extern LadderPortSettings ladderPort;

// 0..5 the family found by the last type check, 6 none or a communication error since.
extern std::atomic<std::uint8_t> plcFamily;
// The first step of the next program read.
extern std::atomic<int> readStartStep;

// One opened programming port, used on the thread that made it and closed when it goes.
class LadderSession {
public:
    LadderSession();
    ~LadderSession();
    LadderSession(const LadderSession &) = delete;
    LadderSession &operator=(const LadderSession &) = delete;

    // Opens `ladderPort` at 9600 baud, even parity, 7 data bits, 1 stop bit, no flow control;
    // opening an open session succeeds.
    bool open();
    void close();
    bool isOpen() const;

    bool write(const QByteArray &bytes);
    // Waits for `count` bytes by polling every millisecond: with a count of 167 or less until
    // that many have come, at most 500 polls, or 200 when nothing at all comes; with a larger
    // count until 70 polls in a row bring nothing new. A complete frame (STX .. ETX and two
    // digits) or a single ACK or NAK ends the wait at once. Returns what came, at most `limit`.
    QByteArray read(int count, int limit = 4096);
    // Sends `frame` and reads `count`, up to six times until a valid reply; empty after six
    // failed tries.
    QByteArray exchange(const QByteArray &frame, int count);
    // Drops whatever has come in and not been read.
    void drain();
    // ENQ until ACK, at most six times.
    bool linkCheck();

private:
    std::unique_ptr<QSerialPort> m_port;
};
