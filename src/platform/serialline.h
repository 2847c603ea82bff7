#pragma once
// A PLC channel's serial port: a driver port that the link opens and closes with the panel's settings.
#include "drivers/common/driverport.h"

#include <QString>
#include <chrono>
#include <memory>

namespace platform {

class FdSerialPort;

// Line settings of a serial channel.
struct LineSettings {
    enum class Parity { None, Even, Odd };
    drv::BaudRate baudRate = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
    int readTimeoutMs = 0;
    bool operator==(const LineSettings &) const = default;
};

// Owns one open terminal at a time. Not tied to a thread: the callers serialise every
// exchange (the driver semaphore), so the owner and the writers may live on different threads.
//
// Every write is a request frame and starts a new exchange. Most replies carry nothing that
// names their request, so the line itself keeps an answer meant for an earlier request from
// standing in for a later one:
//  - whatever it has received is discarded before a frame goes out, and on a serial wire so is
//    whatever arrives before the frame has left it (its length in character times): no answer
//    to it can have started yet;
//  - the whole reply of an exchange must arrive within one read time-out from the frame's end,
//    however many reads the driver splits it into;
//  - after an exchange that failed or was cut short, the line is out of step: a late answer may
//    still be on its way, and the PLC may answer every request from then on one request late,
//    each answer arriving while the next request is already out. After any failed exchange (a
//    reply cut short or that never came, one that ran on, one its driver judged wrong or gave up
//    at a garbled start, an answer dropped as out of step) the line first lets itself fall quiet
//    for one read time-out before the next frame (discarding what comes), so that the frame does
//    not go out while the PLC is still sending: a PLC left one answer behind by a stall is caught
//    up within a few reads, even when requests come back to back. On a line out of step no answer
//    is taken: the first one that the line stays quiet behind for one read time-out shows that the
//    PLC has caught up, but not whose answer it was (a PLC that loses a request meeting its work
//    sends the late answer to an earlier one and nothing for the request just sent; one that
//    queues it sends that answer right behind, and the line is not quiet). That answer only puts
//    the line back in step: its read fails like a time-out, and so does a write whose
//    acknowledgement it was. The answers after it are taken. So the late answer of a PLC that
//    stalls or answers late now and then is never taken for a later request's, whether the PLC
//    queues or loses the requests that meet its work, and a fault costs one failed read more than
//    the fault itself. What no line can do: a PLC that keeps answering later than the read
//    time-out cannot be read, and as no answer names the device it carries, such a PLC can still
//    leave the line one answer behind without an error;
//  - a refusal read to its end is an answer too. One that is a frame of its own (a station, a
//    code, a length or a check) is judged as any answer is: on a line in step it stands at once
//    and costs no wait, however many come in a row; on a line out of step it puts the line back in
//    step once the line has stayed quiet behind it. A bare NAK byte is judged the same
//    way on a line out of step, where it may be the last byte of a late answer. On a line in step
//    it costs no wait itself, but it may have been noise, so the next answer that is not a bare
//    refusal stands only once the line has stayed quiet behind it: a run of NAKs pays one wait.
//    Steady polling and writing without faults never waits;
//  - a reply that the protocol ends only by the time-out (readToTimeout) is whole once something
//    came; one that never came is a fault like any other.
class SerialLine : public drv::DriverPort {
public:
    SerialLine();
    ~SerialLine() override;
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    // Opens the device path read/write in raw mode with the settings; closes a previous open first.
    bool open(const QString &devicePath, const LineSettings &settings);
    void close();
    bool isOpen() const { return m_port != nullptr; }
    const QString &devicePath() const { return m_path; }
    // The settings as the terminal holds them now (time-out: the one in use); nothing when closed.
    bool currentSettings(LineSettings &out) const;

    // A closed line fails every transfer.
    std::int64_t writeData(const char *data, std::int64_t length) override;
    std::int64_t readData(char *buffer, std::int64_t maxLength) override;
    std::int64_t readToTimeout(char *buffer, std::int64_t maxLength) override;
    bool answerStands(bool wellFormed) override;
    void answerRefused(drv::Refusal kind) override;
    void abandonAnswer() override;
    // What has already arrived, up to maxLength bytes, without waiting.
    std::int64_t readAvailable(char *buffer, std::int64_t maxLength);
    void setDtr(bool on) override;
    void setRts(bool on) override;
    void setBaudRate(drv::BaudRate rate) override;
    drv::BaudRate baudRate() const override;

    // A pseudo-terminal hands a frame over at once and has no wire to time: nothing it receives
    // after a write is too early to answer it. One that stands for a real cable (a bridge to a
    // remote port, a cable that paces its bytes) can be timed as a wire. Opening decides it from
    // the terminal; this overrides it until the next open.
    void setTimedAsWire(bool on) { m_timedAsWire = on; }

private:
    using Clock = std::chrono::steady_clock;

    // Reads and drops what arrives until the line has been quiet for one read time-out.
    void settle();
    // Reads and drops what arrives before the request has left the wire.
    bool dropEarlyBytes();
    // Reads the current request's reply until maxLength bytes or its reply time is over. Unless
    // the time-out ends the reply and something came, a shorter reply puts the line out of step.
    std::int64_t takeReply(char *buffer, std::int64_t maxLength, bool endsAtTimeout);
    // A fault: more may still come, and the next answer has to stand on its own.
    void lostStep();
    // Whether more has already come right behind the answer just taken (a fault, if so).
    bool moreBehind();
    // Whether the line stays quiet for one read time-out behind the answer just taken (a fault,
    // if not: the answer was a late one, and the one to the request just sent is coming).
    bool quietBehind();
    Clock::duration readTimeout() const;
    Clock::duration charTime() const;

    std::unique_ptr<FdSerialPort> m_port;
    // When the current request has left the wire, and the end of its reply time; both unset
    // (the epoch) before the first request.
    Clock::time_point m_wireEnd{};
    Clock::time_point m_replyDeadline{};
    // Set when the line has to fall quiet before the next request goes out.
    bool m_unsettled = false;
    // Set after a fault until an answer has stood: a late answer may still be on its way.
    bool m_outOfStep = false;
    // Set after a bare refusal on a line in step until an answer has stood: nothing is known to
    // be on its way, but the byte may have been noise, so the next answer has to confirm.
    bool m_afterBareRefusal = false;
    // When the line last received a byte, or a read that received nothing ended.
    Clock::time_point m_lastHeard{};
    QString m_path;
    drv::BaudRate m_rate = 9600;
    // Start, data, parity and stop bits of one character.
    int m_bitsPerChar = 10;
    // Whether a request takes its length in character times to leave the line.
    bool m_timedAsWire = false;
};

} // namespace platform
