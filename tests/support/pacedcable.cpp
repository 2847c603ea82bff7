/*
 * Simulates a paced serial cable between two pseudo-terminal pairs on its own thread. Bytes read
 * from the panel's or the peer's master go onto a lane for their direction. Each byte is stamped
 * with the moment it would arrive at the set baud, plus any latency, delay, dribble, stall or
 * replacement a test has armed, and it is written to the other master once that moment has passed.
 * An optional far-end model (setFarEndBusy) stands in front of the peer. It gathers panel bytes
 * into whole requests, hands them to the peer one at a time, holds each answer until the work time
 * is over, and queues or drops what arrives meanwhile. Tests set values through atomic fields and
 * mutex-guarded fields, and a pipe wakes the thread.
 */
#include "support/pacedcable.h"

#include "support/aheadofload.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// ttyname_r names the device node of the pair's slave end, which is the path the panel or peer
// process opens.
QString pathOf(int slaveFd) {
    char name[128] = {};
    if (::ttyname_r(slaveFd, name, sizeof name) != 0) return {};
    return QString::fromLocal8Bit(name);
}

// Both masters are non-blocking so the thread never blocks on them; a write that cannot go through
// returns at once.
bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// How long a request that its protocol says is not over waits for its rest at the busy far end.
constexpr auto kMostRestWait = std::chrono::milliseconds(150);
// How long past its work the busy far end waits for a peer that has not answered yet.
constexpr auto kMostAnswerWait = std::chrono::milliseconds(150);

} // namespace

// One direction of the cable: the bytes on the wire, each with the moment it arrives.
struct PacedCable::Lane {
    // Master fds: bytes are read from the from-end and delivered to the to-end.
    int from;
    int to;
    std::deque<std::pair<char, Clock::time_point>> wire;
    // Due time of the last byte put on this lane. Later bytes are due no earlier, so a lane
    // carries one byte after another and never two at once.
    Clock::time_point lastDue{};
};

// A PLC's port that works on one request at a time (setFarEndBusy).
struct PacedCable::FarEndPort {
    enum class State { Idle, Stalled, Working, Sending };
    // -1 means the model is off; setFarEndBusy clamps to 0 or more, which turns it on.
    int workMs = -1;
    bool drops = false;
    RequestEnded ended;
    // Whole requests waiting in its input, the one still coming in, and one that met its work.
    QList<QByteArray> queue;
    QByteArray coming;
    // A request that began while the far end was busy and dropping; its bytes are kept only so
    // they can be logged as lost once it is whole or the line goes quiet.
    QByteArray losing;
    Clock::time_point lastByte{};
    State state = State::Idle;
    Clock::time_point until{};
    // The peer's answer, held until the work is done.
    QByteArray answer;

    bool on() const { return workMs >= 0; }
    bool busy() const { return state == State::Working || state == State::Sending; }
    // With no predicate nothing counts as whole, and requests then end only through the quiet
    // timeout in farEndSteps.
    bool isWhole(const QByteArray &request) const { return ended && ended(request); }
};

// Both directions start at the same baud. If a pair or the wake pipe fails, m_ok stays false and
// no thread starts.
PacedCable::PacedCable(int baud, int bitsPerChar) : m_baud{baud, baud}, m_bitsPerChar(bitsPerChar) {
    if (!m_panel.ok() || !m_peer.ok() || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (!setNonBlocking(m_panel.master()) || !setNonBlocking(m_peer.master())) return;
    m_ok = true;
    m_thread = std::thread([this] {
        runAheadOfLoad();
        run();
    });
}

PacedCable::~PacedCable() {
    // The pipe write wakes ppoll, so the loop sees m_stop without waiting out its timeout before
    // join.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable()) m_thread.join();
    for (int fd : m_wake)
        if (fd >= 0) ::close(fd);
}

QString PacedCable::panelPath() const {
    return pathOf(m_panel.slave());
}

QString PacedCable::peerPath() const {
    return pathOf(m_peer.slave());
}

void PacedCable::setBaud(int baud) {
    m_baud[0] = baud;
    m_baud[1] = baud;
}

void PacedCable::setBaud(Direction direction, int baud) {
    // Index 0 is panel to peer and 1 is peer to panel in every per-direction array.
    m_baud[direction == Direction::ToPeer ? 0 : 1] = baud;
}

double PacedCable::charSeconds(int baud, int bitsPerChar) {
    // Seconds per character: 10 bits at 9600 baud is about 1.04 ms. A baud of 0 adds no character
    // time.
    return baud > 0 ? double(bitsPerChar) / baud : 0.0;
}

void PacedCable::delayNext(Direction direction, int ms) {
    m_delayMs[direction == Direction::ToPeer ? 0 : 1] = ms;
}

void PacedCable::setLatency(Direction direction, int ms) {
    m_latencyMs[direction == Direction::ToPeer ? 0 : 1] = ms;
}

void PacedCable::dribbleNext(Direction direction, int ms) {
    m_dribbleMs[direction == Direction::ToPeer ? 0 : 1] = ms;
}

void PacedCable::replaceNext(Direction direction, const QByteArray &bytes, int ms) {
    const int lane = direction == Direction::ToPeer ? 0 : 1;
    std::lock_guard lock(m_replaceMutex);
    // A QByteArray cannot be read and written across threads without a lock, so the replacement
    // goes under m_replaceMutex, unlike the plain numeric settings.
    m_replacement[lane] = bytes;
    m_replaceMs[lane] = ms;
}

void PacedCable::stallNext(Direction direction, int afterBytes, int ms) {
    const int lane = direction == Direction::ToPeer ? 0 : 1;
    m_stallLeft[lane] = afterBytes;
    m_stallMs[lane] = ms;
}

std::chrono::steady_clock::time_point PacedCable::delayedArrivesAt() const {
    // Moments are kept as tick counts in atomics and turned back into time points here.
    return Clock::time_point(Clock::duration(m_delayedArrival.load()));
}

std::chrono::steady_clock::time_point PacedCable::stallResumedAt() const {
    return Clock::time_point(Clock::duration(m_stallResumed.load()));
}

int PacedCable::overlapsSince(std::chrono::steady_clock::time_point since) const {
    std::lock_guard lock(m_logMutex);
    return static_cast<int>(std::count_if(m_overlapTimes.begin(), m_overlapTimes.end(),
                                          [since](auto at) { return at >= since; }));
}

void PacedCable::startLog() {
    std::lock_guard lock(m_logMutex);
    m_log.clear();
    m_logStart = Clock::now();
    m_logging = true;
}

QByteArray PacedCable::log() const {
    std::lock_guard lock(m_logMutex);
    return m_log;
}

void PacedCable::setFarEndOff(bool off) {
    // Turning the far end off also empties both lanes on the next loop turn, through m_dropWire.
    if (off) m_dropWire = true;
    m_farEndOff = off;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
}

void PacedCable::unplug() {
    m_unplug = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    // Waits at most about a second, 1000 pauses of 1 ms, for the thread to close the panel master.
    for (int i = 0; i < 1000 && !m_unplugged; ++i)
        ::usleep(1000);
}

void PacedCable::setFarEndBusy(int workMs, bool dropsWhileBusy, RequestEnded ended) {
    std::lock_guard lock(m_farEndMutex);
    // The thread copies these values under the same mutex at the start of each turn.
    m_farEndWorkMs = std::max(workMs, 0);
    m_farEndDrops = dropsWhileBusy;
    m_farEndEnded = std::move(ended);
}

void PacedCable::stallFarEndNext(int ms) {
    m_farEndStallMs = ms;
}

void PacedCable::noteText(const QByteArray &text, Clock::time_point at) {
    std::lock_guard lock(m_logMutex);
    if (!m_logging) return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at - m_logStart).count();
    m_log += QByteArray::number(double(us) / 1000.0, 'f', 1) + " ms " + text + '\n';
}

void PacedCable::note(bool toPanel, const char *bytes, std::size_t count, Clock::time_point at) {
    std::lock_guard lock(m_logMutex);
    if (!m_logging) return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at - m_logStart).count();
    m_log += QByteArray::number(double(us) / 1000.0, 'f', 1) + (toPanel ? " ms PLC > " : " ms panel > ") +
             QByteArray(bytes, static_cast<qsizetype>(count)).toHex(' ') + '\n';
}

void PacedCable::putOnWire(Lane &lane, int direction, QByteArray burst, Lane &other) {
    const int i = direction;
    const auto charTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(charSeconds(m_baud[i], m_bitsPerChar)));
    // An overlap is counted when the opposite lane still has bytes in flight, meaning both
    // directions are sending at once; the times are kept for overlapsSince().
    if (!m_unplugged && !other.wire.empty()) {
        ++m_overlaps;
        std::lock_guard lock(m_logMutex);
        m_overlapTimes.push_back(Clock::now());
    }
    // A dribble applies to one burst only; a replacement overrides both the bytes and the spread.
    int spreadMs = m_dribbleMs[i].exchange(0);
    {
        std::lock_guard lock(m_replaceMutex);
        if (!m_replacement[i].isEmpty()) {
            burst = std::exchange(m_replacement[i], QByteArray());
            spreadMs = m_replaceMs[i];
        }
    }
    const qsizetype n = burst.size();
    const Clock::time_point arrived = Clock::now() + std::chrono::milliseconds(m_latencyMs[i].load());
    // A dribbled burst: each byte a share of the time after the one before it.
    const auto gap = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(spreadMs) / n);
    for (qsizetype k = 0; k < n; ++k) {
        // With no latency, a 3-byte burst at 9600 baud and 10 bits lands about 1.04, 2.08 and 3.12
        // ms from now, or behind the lane's last byte if that is later.
        Clock::time_point due = std::max(arrived, lane.lastDue);
        // exchange(0) gives the delay only to the burst's first byte; the rest follow it through
        // lastDue.
        const int delay = m_delayMs[i].exchange(0);
        if (delay > 0) due = std::max(due, arrived + std::chrono::milliseconds(delay));
        // m_stallLeft counts down per byte while a stall is armed. With afterBytes 2, bytes 0 and
        // 1 pass and byte 2 waits the extra time; exchange clears the stall so it happens once.
        const bool stalled = m_stallMs[i] > 0 && m_stallLeft[i]-- == 0;
        if (stalled) due += std::chrono::milliseconds(m_stallMs[i].exchange(0));
        due += std::max(charTime, gap);
        if (stalled) m_stallResumed = due.time_since_epoch().count();
        if (delay > 0) m_delayedArrival = due.time_since_epoch().count();
        lane.wire.emplace_back(burst[k], due);
        lane.lastDue = due;
    }
    // Once unplugged, nothing is kept on the wire.
    if (m_unplugged) lane.wire.clear();
}

void PacedCable::farEndTakes(FarEndPort &port, char byte, Clock::time_point at) {
    port.lastByte = at;
    // Once a lost request has begun, every following byte belongs to it until it is whole. A new
    // request that starts while the far end works and drops is lost; anything else is gathered and
    // queued when whole.
    if (!port.losing.isEmpty()) {
        port.losing += byte;
    } else if (port.coming.isEmpty() && port.busy() && port.drops) {
        port.losing += byte;
    } else {
        port.coming += byte;
        if (port.isWhole(port.coming)) port.queue.append(std::exchange(port.coming, QByteArray()));
        return;
    }
    if (port.isWhole(port.losing)) farEndLoses(port, at);
}

void PacedCable::farEndLoses(FarEndPort &port, Clock::time_point at) {
    noteText("PLC lost " + std::exchange(port.losing, QByteArray()).toHex(' '), at);
}

void PacedCable::farEndSteps(FarEndPort &port, Lane &toPanel, Lane &toPeer, Clock::time_point now) {
    using State = FarEndPort::State;
    // A request cut short is taken as it is once the line has stayed quiet behind it.
    if (now - port.lastByte >= kMostRestWait) {
        if (!port.coming.isEmpty()) port.queue.append(std::exchange(port.coming, QByteArray()));
        if (!port.losing.isEmpty()) farEndLoses(port, now);
    }
    // The whole request goes straight to the peer. A failed or short write stops the loop and
    // leaves the rest unsent.
    auto startWork = [&](const QByteArray &request) {
        port.answer.clear();
        port.state = State::Working;
        port.until = now + std::chrono::milliseconds(port.workMs);
        std::size_t done = 0;
        while (done < std::size_t(request.size())) {
            const ssize_t w = ::write(m_peer.master(), request.constData() + done, request.size() - done);
            if (w <= 0) break;
            done += static_cast<std::size_t>(w);
        }
    };
    for (;;) {
        switch (port.state) {
        case State::Idle: {
            if (port.queue.isEmpty()) return;
            const QByteArray request = port.queue.takeFirst();
            // The stall is consumed by the first request it meets.
            if (const int stall = m_farEndStallMs.exchange(0); stall > 0) {
                port.state = State::Stalled;
                port.until = now + std::chrono::milliseconds(stall);
                // Put back at the head: taken up when the stall is over.
                port.queue.prepend(request);
                noteText("PLC stalls", now);
                return;
            }
            startWork(request);
            break;
        }
        case State::Stalled:
            if (now < port.until) return;
            m_stallResumed = now.time_since_epoch().count();
            noteText("PLC resumes", now);
            startWork(port.queue.takeFirst());
            break;
        case State::Working:
            // After the work time, the far end waits up to kMostAnswerWait for an answer. If none
            // has come by then it goes back to Idle without sending anything.
            if (now < port.until) return;
            if (port.answer.isEmpty()) {
                if (now < port.until + kMostAnswerWait) return;
                port.state = State::Idle;
                break;
            }
            putOnWire(toPanel, 1, std::exchange(port.answer, QByteArray()), toPeer);
            port.state = State::Sending;
            // Sending lasts until the answer's last byte is due, so no new request starts while
            // the answer is still on the wire.
            port.until = toPanel.lastDue;
            break;
        case State::Sending:
            if (now < port.until) return;
            port.state = State::Idle;
            break;
        }
    }
}

void PacedCable::run() {
    Lane lanes[2] = {{m_panel.master(), m_peer.master(), {}, {}},
                     {m_peer.master(), m_panel.master(), {}, {}}};
    FarEndPort port;
    while (!m_stop) {
        {
            // Settings are copied under the mutex each turn; the predicate is taken once, the
            // first time the model is on.
            std::lock_guard lock(m_farEndMutex);
            port.workMs = m_farEndWorkMs;
            port.drops = m_farEndDrops;
            if (port.on() && !port.ended) port.ended = m_farEndEnded;
        }
        if (m_unplug && !m_unplugged) {
            // The panel's end goes dead; what was on the wire is lost with it.
            m_panel.closeMaster();
            lanes[0].wire.clear();
            lanes[1].wire.clear();
            m_unplugged = true;
        }
        if (m_dropWire.exchange(false)) {
            lanes[0].wire.clear();
            lanes[1].wire.clear();
        }
        const bool plugged = !m_unplugged;
        Clock::time_point now = Clock::now();
        // Steps run before delivery, so states that are due now advance first, and again after it,
        // so a request completed by the bytes just delivered starts work in the same turn.
        if (port.on()) farEndSteps(port, lanes[1], lanes[0], now);

        // Deliver what has arrived by now, as one write per direction.
        for (Lane &lane : lanes) {
            if (!plugged) break;
            char out[512];
            std::size_t count = 0;
            // At most 512 bytes per lane per turn; what is left over is already due and gets a
            // zero wait.
            while (!lane.wire.empty() && lane.wire.front().second <= now && count < sizeof out) {
                out[count++] = lane.wire.front().first;
                // The far end gets each byte with its due time, so lastByte is the moment the byte
                // arrived, not the moment the thread ran.
                if (port.on() && &lane == &lanes[0])
                    farEndTakes(port, out[count - 1], lane.wire.front().second);
                lane.wire.pop_front();
            }
            if (count > 0) note(lane.to == m_panel.master(), out, count, now);
            // The busy far end hands the peer its requests itself, one at a time.
            if (port.on() && &lane == &lanes[0]) continue;
            std::size_t done = 0;
            while (done < count) {
                const ssize_t w = ::write(lane.to, out + done, count - done);
                if (w <= 0) break; // nobody takes it: a cable with no listener loses it
                done += static_cast<std::size_t>(w);
            }
        }
        if (port.on()) farEndSteps(port, lanes[1], lanes[0], now);

        // Sleep until the next byte is due, the far end's next step, or something comes in.
        Clock::duration wait = std::chrono::milliseconds(100);
        for (const Lane &lane : lanes)
            if (plugged && !lane.wire.empty()) wait = std::min(wait, lane.wire.front().second - now);
        if (port.on()) {
            using State = FarEndPort::State;
            if (port.state != State::Idle) {
                // Once Working has passed its work time, the next wake-up is the end of the answer
                // wait instead.
                const bool waitsForAnswer = port.state == State::Working && now >= port.until;
                wait = std::min(wait, (waitsForAnswer ? port.until + kMostAnswerWait : port.until) - now);
            }
            if (!port.coming.isEmpty() || !port.losing.isEmpty())
                wait = std::min(wait, port.lastByte + kMostRestWait - now);
        }
        if (wait < Clock::duration::zero()) wait = Clock::duration::zero();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        // When unplugged, the panel fd is -1, which ppoll ignores.
        pollfd fds[3] = {{plugged ? m_panel.master() : -1, POLLIN, 0},
                         {m_peer.master(), POLLIN, 0},
                         {m_wake[0], POLLIN, 0}};
        // On timeout or interruption the loop simply starts its next turn.
        if (::ppoll(fds, 3, &timeout, nullptr) <= 0) continue;
        // The pipe is drained of every pending wake byte, and the loop restarts to read the
        // changed flags.
        if (fds[2].revents) {
            char drain[16];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN)) {
                // Each pair keeps its own slave end open, so a hang-up does not last; a short
                // pause keeps it from spinning the loop meanwhile.
                if (fds[i].revents & (POLLHUP | POLLERR)) ::usleep(2000);
                continue;
            }
            char buffer[512];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            // While the far end is off, bytes read from both masters are thrown away.
            if (got <= 0 || m_farEndOff) continue;
            QByteArray burst(buffer, static_cast<qsizetype>(got));
            if (port.on() && i == 1) {
                // The busy far end sends its answer once its work is done.
                if (port.state == FarEndPort::State::Working) {
                    // The answer is held back until the work time is over.
                    port.answer += burst;
                    continue;
                }
                putOnWire(lanes[1], 1, burst, lanes[0]);
                // The rest of an answer, or one that came after its work: busy until it has left.
                if (port.state == FarEndPort::State::Idle || port.state == FarEndPort::State::Sending) {
                    port.state = FarEndPort::State::Sending;
                    port.until = lanes[1].lastDue;
                }
                continue;
            }
            // The plain case: the burst goes onto its own direction's lane, checked against the
            // other lane for overlap.
            putOnWire(lanes[i], i, burst, lanes[1 - i]);
        }
    }
}
