#pragma once
// A driver port over a POSIX terminal descriptor (a serial device or a pseudo-terminal).
#include "drivers/common/driverport.h"

#include <memory>

namespace platform {

// Blocking raw-mode port: writes the whole frame, reads until the asked length has come or
// the read time-out has passed (one time-out for the whole read, as the drivers expect).
class FdSerialPort : public drv::DriverPort {
public:
    // Wraps an open descriptor (switching it to non-blocking); closes it on destruction only when it owns it.
    FdSerialPort(int fd, int readTimeoutMs, bool ownsFd = false);
    ~FdSerialPort() override;
    FdSerialPort(const FdSerialPort &) = delete;
    FdSerialPort &operator=(const FdSerialPort &) = delete;

    // Opens a terminal device in raw mode (8 data bits, no parity, one stop bit); null on failure.
    static std::unique_ptr<FdSerialPort> open(const char *path, drv::BaudRate rate, int readTimeoutMs);
    // Puts a terminal descriptor into raw mode at the given speed.
    static bool makeRaw(int fd, drv::BaudRate rate);

    std::int64_t writeData(const char *data, std::int64_t length) override;
    std::int64_t readData(char *buffer, std::int64_t maxLength) override;
    void setDtr(bool on) override;
    void setRts(bool on) override;
    void setBaudRate(drv::BaudRate rate) override;
    drv::BaudRate baudRate() const override { return m_rate; }

    int fd() const { return m_fd; }
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    int readTimeout() const { return m_readTimeoutMs; }

private:
    void setModemLine(int line, bool on);

    int m_fd;
    int m_readTimeoutMs;
    bool m_ownsFd;
    drv::BaudRate m_rate = 9600;
};

} // namespace platform
