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
    std::unique_ptr<FdSerialPort> m_port;
    QString m_path;
    drv::BaudRate m_rate = 9600;
};

} // namespace platform
