#pragma once
// A PLC channel's serial port: a driver port that the link opens and closes with the panel's settings.
#include "drivers/common/driverport.h"

#include <QString>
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
// Every write is a request frame and starts a new exchange: a reply carries no request
// address, so an answer that belongs to an earlier request must never reach the next one.
// Whatever the line has received is discarded before the frame goes out; after a reply that
// was cut short (time-out, hang-up) or one that left bytes behind, the line is first let fall
// quiet for one read time-out, so an answer still on its way is discarded as well. The read
// time-out bounds the whole reply of an exchange, however many reads the driver splits it into.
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
    // What has already arrived, up to maxLength bytes, without waiting.
    std::int64_t readAvailable(char *buffer, std::int64_t maxLength);
    void setDtr(bool on) override;
    void setRts(bool on) override;
    void setBaudRate(drv::BaudRate rate) override;
    drv::BaudRate baudRate() const override;

private:
    // Reads and drops what arrives until the line has been quiet for one read time-out.
    void settle();

    std::unique_ptr<FdSerialPort> m_port;
    // The end of the current exchange's reply time; none before the first request.
    std::int64_t m_replyDeadlineMs = -1;
    // Set when an exchange ended before its reply was complete; the next request settles first.
    bool m_unsettled = false;
    // When the line last received a byte, or a read that received nothing ended.
    std::int64_t m_lastHeardMs = 0;
    QString m_path;
    drv::BaudRate m_rate = 9600;
};

} // namespace platform
