#pragma once
// One driver library on one pseudo-terminal cable to a peer written in a test: the calls the
// runtime makes, with the settings text, and a port that records what the driver did to the
// line (control lines and writes) in order.
#include "platform/fdserialport.h"
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/ptypair.h"
#include "support/scriptedpeer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <memory>
#include <mutex>

// Passes every call to the real port and notes it: "RTS 0", "DTR 1", "W <hex>".
class RecordingPort : public drv::DriverPort {
public:
    explicit RecordingPort(drv::DriverPort &port) : m_port(port) { m_clock.start(); }
    std::int64_t writeData(const char *data, std::int64_t length) override;
    std::int64_t readData(char *buffer, std::int64_t maxLength) override {
        return m_port.readData(buffer, maxLength);
    }
    std::int64_t readToTimeout(char *buffer, std::int64_t maxLength) override {
        return m_port.readToTimeout(buffer, maxLength);
    }
    bool answerStands(bool wellFormed) override { return m_port.answerStands(wellFormed); }
    void answerRefused(drv::Refusal kind) override { m_port.answerRefused(kind); }
    void abandonAnswer() override { m_port.abandonAnswer(); }
    void setDtr(bool on) override;
    void setRts(bool on) override;
    void setBaudRate(drv::BaudRate rate) override { m_port.setBaudRate(rate); }
    drv::BaudRate baudRate() const override { return m_port.baudRate(); }

    QList<QByteArray> events() const;
    // Milliseconds since the port was made, for each event.
    QList<qint64> times() const;
    void clear();

private:
    void note(const QByteArray &event);
    drv::DriverPort &m_port;
    mutable std::mutex m_mutex;
    QElapsedTimer m_clock;
    QList<QByteArray> m_events;
    QList<qint64> m_times;
};

class DriverLine {
public:
    // A loaded machine has held the terminals' delivery up for well over 100 ms; a late answer
    // costs this read and, as after any fault, the next one, so the receive time is one it keeps.
    static constexpr int kReadTimeoutMs = 500;
    static constexpr int kWaitMs = 2000;

    // Loads the library (once per process is enough; each line has its own).
    explicit DriverLine(DriverLib &driver, ScriptedPeer::Handler handler = {});
    bool ok() const { return m_pty.ok() && m_raw.isOpen(); }

    ScriptedPeer &peer() { return *m_peer; }
    RecordingPort &port() { return m_recorder; }
    // From now on requests go to a port whose writes fail, as with the cable pulled.
    void breakPort() { m_broken = true; }

    QByteArray read(const char *device, int address, int kind, int count, int station = 1, int connection = 1,
                    const char *settings = "");
    int write(const char *device, int address, int kind, int value, int mode, int width, int station = 1,
              const char *settings = "", int modeArgument = -1, int count = 1);
    int writeBlock(const char *device, int address, int kind, const char *hex, int count, int mode = 2,
                   int width = 2, int station = 1, const char *settings = "");
    QByteArray error() const { return m_driver.communicationString(); }
    // What has come on the line and no driver has read.
    QByteArray leftOver();

private:
    drv::DriverPort *target();
    DriverLib &m_driver;
    PtyPair m_pty;
    // The panel's own serial line, which drops stale input before every request.
    platform::SerialLine m_raw;
    platform::FdSerialPort m_deadPort{-1, kReadTimeoutMs};
    RecordingPort m_recorder{m_raw};
    std::unique_ptr<ScriptedPeer> m_peer;
    bool m_broken = false;
};

// Raw bytes from hex; blanks between groups are allowed.
QByteArray hexBytes(const char *hex);
// Text with STX, ETX, ENQ, ACK and NAK written as <STX> and so on.
QByteArray controls(const char *text);
// The two upper-case hex digits of the byte sum of a text.
QByteArray sumDigits(const QByteArray &text);
