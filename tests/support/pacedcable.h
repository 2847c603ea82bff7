#pragma once
// Two pseudo-terminals joined by a relay that hands bytes on as a serial cable at a given speed
// would: each character one character time after the one before it. It can also hold one
// direction back (once, or everything for a while: answers after the time-out, a PLC that
// stalls), spread one burst thin (an answer that dribbles in), put other bytes in a burst's
// place (an answer garbled on the way), lose everything while the far end is off (a PLC that
// dies and comes back) and be pulled out. It counts the bursts that set out while the other
// direction was still talking, which on a half-duplex line would have collided. Its far end can
// also be made a PLC port that is busy while it works on a request and sends the answer.
#include "support/ptypair.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PacedCable {
public:
    enum class Direction { ToPeer, ToPanel };

    // baud 0 passes bytes on at once; bitsPerChar counts start, data, parity and stop bits.
    explicit PacedCable(int baud = 0, int bitsPerChar = 10);
    ~PacedCable();
    PacedCable(const PacedCable &) = delete;
    PacedCable &operator=(const PacedCable &) = delete;

    bool ok() const { return m_ok; }
    // The terminal the panel's serial line opens.
    QString panelPath() const;
    // The far end, for a peer in this process, and its path, for a peer process.
    int peerFd() const { return m_peer.slave(); }
    QString peerPath() const;

    // Bytes sent from now on travel at this speed (0: at once), both ways or one way.
    void setBaud(int baud);
    void setBaud(Direction direction, int baud);
    // Seconds one character takes on the wire at baud.
    static double charSeconds(int baud, int bitsPerChar = 10);
    // The next byte sent in this direction, and everything behind it, arrives ms later.
    void delayNext(Direction direction, int ms);
    // When the first byte held back by the last delayNext arrives; the epoch while none has been.
    std::chrono::steady_clock::time_point delayedArrivesAt() const;
    // Every byte sent in this direction from now on arrives ms later than it would (0: none).
    void setLatency(Direction direction, int ms);
    // The next burst sent in this direction (what one write hands the cable) arrives spread
    // evenly over ms, its last byte ms after it was sent.
    void dribbleNext(Direction direction, int ms);
    // The next burst sent in this direction is lost on the way, and `bytes` arrive in its place,
    // spread evenly over ms, as dribbleNext spreads a burst.
    void replaceNext(Direction direction, const QByteArray &bytes, int ms);
    // What is sent in this direction from now on halts on the way after its first `afterBytes`
    // bytes, however many bursts carry them: the rest, and everything behind it, arrives ms later
    // (a PLC that stalls inside an answer).
    void stallNext(Direction direction, int afterBytes, int ms);
    // When the first byte held back by the last stall arrives: the moment the far end resumes.
    // The epoch while no stall has struck yet.
    std::chrono::steady_clock::time_point stallResumedAt() const;
    // From now on every burst handed on is noted with its time and direction, for a test to show
    // when it fails.
    void startLog();
    QByteArray log() const;
    // How many bursts set out in one direction while bytes of the other were still on the wire.
    int overlaps() const { return m_overlaps; }
    // How many of them set out at or after a moment.
    int overlapsSince(std::chrono::steady_clock::time_point since) const;
    // While the far end is off, nothing it is sent arrives and nothing it sends leaves it; what
    // was on the wire when it went off is lost.
    void setFarEndOff(bool off);
    // Pulls the cable out at the panel's end: the panel's port then fails to write and read.
    void unplug();

    // False while what has come is, by the protocol, the start of a request and no more.
    using RequestEnded = std::function<bool(const QByteArray &request)>;
    // From now on the far end is the port of a PLC that works on one request at a time: it takes a
    // request up once it is free, hands it to the peer and sends the peer's answer `workMs` later.
    // A request whose first byte reaches it while it works on one or sends an answer waits in its
    // input when `dropsWhileBusy` is false, and is lost whole when it is true, as a busy PLC port
    // loses it. Call before the peer talks.
    void setFarEndBusy(int workMs, bool dropsWhileBusy, RequestEnded ended);
    // The far end takes the next request up `ms` late (a PLC that stalls); whatever reaches it
    // meanwhile waits in its input, whichever way it treats requests that meet its work. The
    // moment it takes it up is stallResumedAt.
    void stallFarEndNext(int ms);

private:
    struct Lane;
    struct FarEndPort;
    void run();
    void note(bool toPanel, const char *bytes, std::size_t count, std::chrono::steady_clock::time_point at);
    void noteText(const QByteArray &text, std::chrono::steady_clock::time_point at);
    // Puts a burst read from one end on its lane, with whatever the cable plays on it.
    void putOnWire(Lane &lane, int direction, QByteArray burst, Lane &other);
    // The busy far end: takes in bytes that reached it, and moves on to its next state by `now`.
    void farEndTakes(FarEndPort &port, char byte, std::chrono::steady_clock::time_point at);
    // The request that met the busy far end's work is gone; the log shows it.
    void farEndLoses(FarEndPort &port, std::chrono::steady_clock::time_point at);
    void farEndSteps(FarEndPort &port, Lane &toPanel, Lane &toPeer,
                     std::chrono::steady_clock::time_point now);

    PtyPair m_panel;
    PtyPair m_peer;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_baud[2];
    const int m_bitsPerChar;
    std::atomic<int> m_delayMs[2] = {0, 0};
    std::atomic<int> m_latencyMs[2] = {0, 0};
    std::atomic<int> m_dribbleMs[2] = {0, 0};
    std::mutex m_replaceMutex;
    QByteArray m_replacement[2];
    int m_replaceMs[2] = {0, 0};
    std::atomic<int> m_stallLeft[2] = {0, 0};
    std::atomic<int> m_stallMs[2] = {0, 0};
    std::atomic<std::chrono::steady_clock::rep> m_stallResumed{0};
    std::atomic<std::chrono::steady_clock::rep> m_delayedArrival{0};
    std::atomic<int> m_overlaps{0};
    std::vector<std::chrono::steady_clock::time_point> m_overlapTimes;
    mutable std::mutex m_logMutex;
    bool m_logging = false;
    std::chrono::steady_clock::time_point m_logStart{};
    QByteArray m_log;
    std::atomic<bool> m_farEndOff{false};
    std::atomic<bool> m_dropWire{false};
    std::atomic<bool> m_unplug{false};
    std::atomic<bool> m_unplugged{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_farEndMutex;
    int m_farEndWorkMs = -1; // -1: the far end is the peer itself
    bool m_farEndDrops = false;
    RequestEnded m_farEndEnded;
    std::atomic<int> m_farEndStallMs{0};
    bool m_ok = false;
    std::thread m_thread;
};
