/*
 * Wraps a terminal descriptor as a driver port whose waits all go through poll with a deadline.
 * Writes get one second for the whole frame, and reads get one read time-out for the whole call.
 * open sets raw 8N1 at a supported speed and hands the descriptor to an owning port. The
 * constructor switches the descriptor to non-blocking and reads its current output speed back into
 * m_rate.
 */
#include "platform/fdserialport.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

speed_t speedFor(drv::BaudRate rate) {
    switch (rate) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        // B0 marks an unsupported rate; makeRaw and setBaudRate then leave the terminal's speed as
        // it was.
        return B0;
    }
}

using Clock = std::chrono::steady_clock;

// Waits until fd is ready for `events` or the deadline passes; false on time-out or error.
bool waitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, events, 0};
        // The remaining time is recomputed on each pass, so an interrupted poll cannot stretch the
        // deadline. A deadline already passed polls once without waiting.
        const int r = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        // Hang-up or error alone, with revents lacking the asked event, counts as not ready.
        if (r > 0) return (p.revents & events) != 0;
        if (r == 0 || errno != EINTR) return false;
    }
}

} // namespace

FdSerialPort::FdSerialPort(int fd, int readTimeoutMs, bool ownsFd)
    : m_fd(fd), m_readTimeoutMs(readTimeoutMs), m_ownsFd(ownsFd) {
    // Every wait goes through poll() with a deadline, so no call may block on its own.
    if (m_fd >= 0) {
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags >= 0) ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    }
    termios t{};
    if (m_fd >= 0 && ::tcgetattr(m_fd, &t) == 0) {
        // Only a recognised output speed changes m_rate; otherwise it keeps 9600.
        for (drv::BaudRate rate : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
            if (speedFor(rate) == ::cfgetospeed(&t)) m_rate = rate;
    }
}

FdSerialPort::~FdSerialPort() {
    if (m_ownsFd && m_fd >= 0) ::close(m_fd);
}

std::unique_ptr<FdSerialPort> FdSerialPort::open(const char *path, drv::BaudRate rate, int readTimeoutMs) {
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (!makeRaw(fd, rate)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FdSerialPort>(fd, readTimeoutMs, true);
}

bool FdSerialPort::makeRaw(int fd, drv::BaudRate rate) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    // With VMIN and VTIME at zero, read returns at once, and all waiting is left to poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t speed = speedFor(rate);
    if (speed != B0) {
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
    }
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

std::int64_t FdSerialPort::writeData(const char *data, std::int64_t length) {
    if (m_fd < 0 || length < 0) return -1;
    // A frame is short; a port that takes none of it for a second is broken.
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(length - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN means the output queue is full. The loop waits for room until the shared
        // one-second deadline, then returns -1 even if part of the frame was written.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (!waitReady(m_fd, POLLOUT, deadline)) return -1;
    }
    return done;
}

std::int64_t FdSerialPort::readData(char *buffer, std::int64_t maxLength) {
    if (m_fd < 0 || maxLength < 0) return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_readTimeoutMs);
    std::int64_t done = 0;
    // Example: 10 bytes asked with a 500 ms time-out and 4 arriving returns 4 after about 500 ms,
    // since the deadline covers the whole call, not each gap.
    while (done < maxLength && waitReady(m_fd, POLLIN, deadline)) {
        const ssize_t n = ::read(m_fd, buffer + done, static_cast<size_t>(maxLength - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // An error before any byte gives -1. A read returning 0 at hang-up ends the loop with the
        // count so far, which may be 0.
        if (n < 0 && done == 0) return -1;
        break; // hang-up or error after some bytes: hand over what came
    }
    return done;
}

void FdSerialPort::setModemLine(int line, bool on) {
    // Pseudo-terminals have no modem lines; the request is simply not honoured there.
    if (m_fd >= 0) ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

void FdSerialPort::setDtr(bool on) {
    setModemLine(TIOCM_DTR, on);
}

void FdSerialPort::setRts(bool on) {
    setModemLine(TIOCM_RTS, on);
}

void FdSerialPort::setBaudRate(drv::BaudRate rate) {
    const speed_t speed = speedFor(rate);
    termios t{};
    if (m_fd < 0 || speed == B0 || ::tcgetattr(m_fd, &t) != 0) return;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    // m_rate changes only when the terminal accepted the new speed.
    if (::tcsetattr(m_fd, TCSANOW, &t) == 0) m_rate = rate;
}

} // namespace platform
