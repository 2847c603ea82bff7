#include "platform/serialline.h"

#include "platform/fdserialport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A line that never falls quiet (a peer that keeps talking) holds a request back at most
// this many read time-outs.
constexpr int kMostSettleTimeouts = 4;

// Waits until `until` for input; 1 readable, 0 time-out, -1 hang-up or error.
int waitReadable(int fd, Clock::time_point until) {
    for (;;) {
        const auto left = std::max(until - Clock::now(), Clock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd p{fd, POLLIN, 0};
        const int r = ::ppoll(&p, 1, &timeout, nullptr);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 0;
        return (p.revents & POLLIN) ? 1 : -1;
    }
}

// Bytes waiting to be read, 0 when none or unknown.
int pendingBytes(int fd) {
    int pending = 0;
    return ::ioctl(fd, FIONREAD, &pending) == 0 ? pending : 0;
}

struct SpeedEntry {
    drv::BaudRate rate;
    speed_t speed;
};
constexpr SpeedEntry kSpeeds[] = {{300, B300},     {600, B600},      {1200, B1200},   {2400, B2400},
                                  {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                                  {57600, B57600}, {115200, B115200}};

speed_t speedFor(drv::BaudRate rate) {
    for (const auto &e : kSpeeds)
        if (e.rate == rate) return e.speed;
    return B9600;
}

drv::BaudRate rateFor(speed_t speed) {
    for (const auto &e : kSpeeds)
        if (e.speed == speed) return e.rate;
    return 0;
}

tcflag_t sizeFlag(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

bool isPseudoTerminal(int fd) {
    char name[64] = {};
    return ::ttyname_r(fd, name, sizeof name) == 0 && std::strncmp(name, "/dev/pts/", 9) == 0;
}

int bitsPerChar(const LineSettings &s) {
    const int data = s.dataBits >= 5 && s.dataBits <= 7 ? s.dataBits : 8;
    return 1 + data + (s.parity != LineSettings::Parity::None ? 1 : 0) + (s.stopBits == 2 ? 2 : 1);
}

bool applySettings(int fd, const LineSettings &s) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    t.c_cflag |= sizeFlag(s.dataBits);
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    if (s.parity != LineSettings::Parity::None) t.c_cflag |= PARENB;
    if (s.parity == LineSettings::Parity::Odd) t.c_cflag |= PARODD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t speed = speedFor(s.baudRate);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd, TCSANOW, &t) == 0) return true;
    // A pseudo-terminal always holds 8 data bits without parity and refuses a later request
    // for another framing; it carries the bytes unframed, so its own framing is kept.
    termios held{};
    if (::tcgetattr(fd, &held) != 0) return false;
    constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD;
    t.c_cflag = (t.c_cflag & ~kFraming) | (held.c_cflag & kFraming);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

SerialLine::SerialLine() = default;
SerialLine::~SerialLine() = default;

bool SerialLine::open(const QString &devicePath, const LineSettings &settings) {
    close();
    m_path = devicePath;
    if (devicePath.isEmpty()) return false;
    const QByteArray path = devicePath.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!::isatty(fd) || !applySettings(fd, settings)) {
        ::close(fd);
        return false;
    }
    m_port = std::make_unique<FdSerialPort>(fd, settings.readTimeoutMs, true);
    m_rate = rateFor(speedFor(settings.baudRate));
    m_bitsPerChar = bitsPerChar(settings);
    m_timedAsWire = !isPseudoTerminal(fd);
    return true;
}

void SerialLine::close() {
    m_port.reset();
    m_unsettled = false;
    m_outOfStep = false;
    m_afterBareRefusal = false;
    m_wireEnd = {};
    m_replyDeadline = {};
}
bool SerialLine::currentSettings(LineSettings &out) const {
    termios t{};
    if (!m_port || ::tcgetattr(m_port->fd(), &t) != 0) return false;
    out.baudRate = rateFor(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        out.dataBits = 5;
        break;
    case CS6:
        out.dataBits = 6;
        break;
    case CS7:
        out.dataBits = 7;
        break;
    default:
        out.dataBits = 8;
        break;
    }
    out.parity = !(t.c_cflag & PARENB)  ? LineSettings::Parity::None
                 : (t.c_cflag & PARODD) ? LineSettings::Parity::Odd
                                        : LineSettings::Parity::Even;
    out.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    out.readTimeoutMs = m_port->readTimeout();
    return true;
}

SerialLine::Clock::duration SerialLine::readTimeout() const {
    return std::chrono::milliseconds(m_port->readTimeout());
}

SerialLine::Clock::duration SerialLine::charTime() const {
    const drv::BaudRate rate = m_rate > 0 ? m_rate : 9600;
    return std::chrono::nanoseconds(std::int64_t(1000000000) * m_bitsPerChar / rate);
}

void SerialLine::lostStep() {
    m_unsettled = true;
    m_outOfStep = true;
}

void SerialLine::settle() {
    const int fd = m_port->fd();
    const Clock::duration quiet = readTimeout();
    const Clock::time_point giveUp = Clock::now() + kMostSettleTimeouts * quiet;
    char scratch[256];
    for (;;) {
        const Clock::time_point quietEnd = std::min(m_lastHeard + quiet, giveUp);
        if (Clock::now() >= quietEnd || waitReadable(fd, quietEnd) <= 0) break;
        const ssize_t n = ::read(fd, scratch, sizeof scratch);
        if (n > 0)
            m_lastHeard = Clock::now();
        else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            break;
    }
}

std::int64_t SerialLine::writeData(const char *data, std::int64_t length) {
    if (!m_port) return -1;
    const int fd = m_port->fd();
    // Bytes still waiting mean the last reply was longer than its reader took (noise, a
    // garbled or foreign frame): more of it may follow, as after a cut-short reply.
    if (pendingBytes(fd) > 0) {
        lostStep();
        m_lastHeard = Clock::now();
    }
    if (m_unsettled) settle();
    m_unsettled = false;
    ::tcflush(fd, TCIFLUSH);
    const Clock::time_point start = Clock::now();
    const std::int64_t written = m_port->writeData(data, length);
    if (written < 0) {
        lostStep();
        return written;
    }
    m_wireEnd = m_timedAsWire ? start + length * charTime() : Clock::now();
    m_replyDeadline = m_wireEnd + readTimeout();
    return written;
}

bool SerialLine::dropEarlyBytes() {
    const int fd = m_port->fd();
    char scratch[256];
    while (Clock::now() < m_wireEnd) {
        const int ready = waitReadable(fd, m_wireEnd);
        if (ready < 0) return false;
        if (ready == 0 || Clock::now() >= m_wireEnd) break;
        // Something is talking while the request is still going out: not an answer to it.
        const ssize_t n = ::read(fd, scratch, sizeof scratch);
        if (n > 0) {
            lostStep();
            m_lastHeard = Clock::now();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        }
    }
    return true;
}

std::int64_t SerialLine::readData(char *buffer, std::int64_t maxLength) {
    return takeReply(buffer, maxLength, false);
}

std::int64_t SerialLine::readToTimeout(char *buffer, std::int64_t maxLength) {
    return takeReply(buffer, maxLength, true);
}

std::int64_t SerialLine::takeReply(char *buffer, std::int64_t maxLength, bool endsAtTimeout) {
    if (!m_port || maxLength < 0) return -1;
    const int fd = m_port->fd();
    if (!dropEarlyBytes()) {
        lostStep();
        return -1;
    }
    // A read with no request before it (none since the line opened) has one time-out of its own.
    const Clock::time_point deadline =
        m_replyDeadline == Clock::time_point{} ? Clock::now() + readTimeout() : m_replyDeadline;
    std::int64_t done = 0;
    int ready = 1;
    while (done < maxLength && Clock::now() < deadline && (ready = waitReadable(fd, deadline)) > 0) {
        const ssize_t n = ::read(fd, buffer + done, static_cast<size_t>(maxLength - done));
        if (n > 0) {
            done += n;
            m_lastHeard = Clock::now();
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        ready = -1;
        break;
    }
    // A reply that the time-out ends is whole once something came and the port did not fail.
    const bool endedInTime = endsAtTimeout && done > 0 && ready >= 0;
    if (done < maxLength && !endedInTime) {
        // The reply was cut short: the rest, or the whole of a late one, may still come. Its
        // quiet time runs from the last byte heard, or from now when nothing came at all.
        lostStep();
        if (done == 0) m_lastHeard = Clock::now();
    }
    if (ready < 0 && done == 0) return -1;
    return done;
}

bool SerialLine::moreBehind() {
    // More right behind an answer means it was not the whole of what the PLC is sending.
    if (pendingBytes(m_port->fd()) == 0) return false;
    lostStep();
    m_lastHeard = Clock::now();
    return true;
}

bool SerialLine::answerStands(bool wellFormed) {
    if (!m_port) return false;
    if (!wellFormed) {
        // What was read may be the tail of an earlier answer with the head of this one, the rest
        // of which is still coming: the next request must not go out into it.
        lostStep();
        return false;
    }
    if (moreBehind()) return false;
    if (m_outOfStep) {
        // After a fault an answer that the line stays quiet behind shows that the PLC has caught
        // up, not whose answer it was: a PLC that loses a request meeting its work sends the late
        // answer to an earlier one and nothing for this one. So it only brings the line back in
        // step, and only the answers after it are taken.
        if (quietBehind()) {
            m_outOfStep = false;
            m_afterBareRefusal = false;
        }
        return false;
    }
    if (!m_afterBareRefusal) return true;
    // Nothing is known to be late here: the bare byte may only have been noise.
    if (!quietBehind()) return false;
    m_afterBareRefusal = false;
    return true;
}

bool SerialLine::quietBehind() {
    if (waitReadable(m_port->fd(), m_lastHeard + readTimeout()) == 0) return true;
    lostStep();
    m_lastHeard = Clock::now();
    return false;
}

void SerialLine::answerRefused(drv::Refusal kind) {
    if (!m_port) return;
    // A framed refusal names its sender and its end as a good answer does, so it is judged as one:
    // in step it stands at once; out of step it puts the line back in step once the line has
    // stayed quiet behind it. A run of refused devices in step thus costs no wait at all.
    // After a fault a bare byte is judged the same way: it is as likely the last of a late answer
    // as this request's refusal, with this request's answer still to come, and the next request
    // must not go out into that answer and take it for its own.
    if (kind == drv::Refusal::Framed || m_outOfStep) {
        answerStands(true);
        return;
    }
    // On a line in step a bare byte may still be noise, so the answer after it has to stand on
    // its own; that wait is not paid here, so a run of bare refusals pays it once, at the answer
    // after the run.
    if (!moreBehind()) m_afterBareRefusal = true;
}

void SerialLine::abandonAnswer() {
    // The rest of the answer may still be coming: its quiet time runs from the last byte heard.
    if (m_port) lostStep();
}

std::int64_t SerialLine::readAvailable(char *buffer, std::int64_t maxLength) {
    if (!m_port) return -1;
    const int timeout = m_port->readTimeout();
    m_port->setReadTimeout(0);
    const std::int64_t got = m_port->readData(buffer, maxLength);
    m_port->setReadTimeout(timeout);
    return got;
}

void SerialLine::setDtr(bool on) {
    if (m_port) m_port->setDtr(on);
}

void SerialLine::setRts(bool on) {
    if (m_port) m_port->setRts(on);
}

void SerialLine::setBaudRate(drv::BaudRate rate) {
    if (!m_port) return;
    termios t{};
    if (::tcgetattr(m_port->fd(), &t) != 0) return;
    const speed_t speed = speedFor(rate);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(m_port->fd(), TCSANOW, &t) == 0) m_rate = rateFor(speed);
}

drv::BaudRate SerialLine::baudRate() const {
    return m_rate;
}

} // namespace platform
