#pragma once
// The thread that serves the monitor reads of the ladder tools. There is one per program: the
// Special Function page asks for it each time it is built, and a rebuilt menu finds the same one.
//
// It serves exactly one client per start: the ladder view when the system stack shows the
// ladder view (page 23) at the start, else the program list. While the client's run flag holds
// it makes one read each time the client's request flag is set, then clears the request; it
// ends when the run flag goes, when the family becomes "no PLC" or when it is interrupted.
// Between reads it sleeps on a condition: a client that sets its request flag or clears its run
// flag calls wakeMonitorThread() so the thread sees it at once.
//
// A client (GUI thread):
//   start:  set run flag and request flag, then startMonitorThread();
//   re-arm: set request flag, then wakeMonitorThread();
//   stop:   clear run flag, then joinMonitorThread() (returns once the thread has ended; a read
//           under way gives up at its next try when its loop asks monitorReadCancelled()).
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// What the thread needs of the client it serves. The flags are read on the monitor thread and
// must be atomics; monitorReadOnce runs on the monitor thread and makes its own port session.
class MonitorClient {
public:
    // Monitoring runs (`monitoring` of the ladder view, `monitorOn` of the program list).
    virtual bool monitorRunFlag() const = 0;
    // A read is wanted (`readPending`, `monitorRequest`).
    virtual bool monitorRequestFlag() const = 0;
    // One monitor read, on the monitor thread: opens the port, reads, closes it. A long read
    // (several tries, several rows) should stop early once monitorReadCancelled() is true.
    virtual void monitorReadOnce() = 0;
    // Clears the request flag, after each read.
    virtual void clearMonitorRequest() = 0;
    // GUI thread, project reset: monitoring off as by the client's own stop (run flag cleared,
    // timer stopped, thread joined), without touching the port.
    virtual void stopMonitoringForReset() = 0;

protected:
    ~MonitorClient() = default;
};

// The ladder view registers itself here when it is made and unregisters (null) when it goes,
// after it has stopped its monitoring. The program list does the same with its own slot.
void setLadderMonitorClient(MonitorClient *client);
MonitorClient *ladderMonitorClient();
void setListMonitorClient(MonitorClient *client);
MonitorClient *listMonitorClient();

class MonitorThread : public QThread {
    Q_OBJECT
public:
    MonitorThread() = default;
    ~MonitorThread() override;

    // GUI thread: picks the client by the system stack's current page (23: the ladder view,
    // else the program list) and starts serving it, unless it already serves one. A thread whose
    // loop has ended but that has not yet finished is joined first, so a restart is never lost.
    void serve();
    // The client's flags changed: the thread looks at them now.
    void wake();
    // GUI thread: wakes the thread and waits until it has finished (no-op when not running, and
    // when the client it serves still has its run flag set: then it is not the caller's).
    void join();
    // Whether the loop serves a client now.
    bool serving() const { return m_serving.load(); }
    // The client chosen at the last start (null before the first).
    MonitorClient *client() const { return m_client.load(); }
    // Reads made since the program started (tests, bench).
    std::uint64_t readCount() const { return m_reads.load(); }

protected:
    void run() override;

private:
    std::atomic<MonitorClient *> m_client{nullptr};
    std::atomic<bool> m_serving{false};
    std::atomic<std::uint64_t> m_reads{0};
    std::mutex m_mutex;
    std::condition_variable m_wakeup;
    std::uint64_t m_wakeCount = 0; // guarded by m_mutex
};

// The one monitor thread, made on the first call (not started).
MonitorThread *ensureMonitorThread();
// The monitor thread once made, else null.
extern MonitorThread *monitorThread;

// Convenience forms on the one thread (each a no-op while there is none; startMonitorThread
// makes it).
void startMonitorThread();
void wakeMonitorThread();
void joinMonitorThread();
// On the monitor thread, inside a read: true when the read should give up (the client's run
// flag went, or the thread was interrupted by a project reset).
bool monitorReadCancelled();

// The project reset: every client's monitoring stopped and the thread joined before anything
// touches the port; then the program list's open port is closed.
void stopLadderMonitoringForReset();
