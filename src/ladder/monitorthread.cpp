#include "ladder/monitorthread.h"

#include "ladder/ladderlink.h"
#include "ladder/programlist.h"
#include "sysmenu/menulinks.h"

#include <QStackedWidget>
#include <chrono>
#include <memory>

MonitorThread *monitorThread = nullptr;

namespace {
constexpr int kLadderViewPage = 23;
// A wake-up that never comes (a client that forgot to call wake) costs at most this long; the
// thread does not poll faster than that while idle.
constexpr std::chrono::milliseconds kIdleCheck{250};

std::atomic<MonitorClient *> ladderClient{nullptr};
std::atomic<MonitorClient *> listClient{nullptr};
} // namespace

void setListMonitorClient(MonitorClient *client) {
    listClient = client;
}

MonitorClient *listMonitorClient() {
    return listClient.load();
}

void setLadderMonitorClient(MonitorClient *client) {
    ladderClient = client;
}

MonitorClient *ladderMonitorClient() {
    return ladderClient.load();
}

MonitorThread::~MonitorThread() {
    // A thread still running when the program ends is asked to stop and joined first.
    requestInterruption();
    join();
}

void MonitorThread::serve() {
    if (m_serving) {
        wake();
        return;
    }
    // The loop has ended (monitoring off, or a failed read) but the thread may not have
    // returned yet; start() on it would be ignored.
    if (isRunning()) wait();
    MonitorClient *chosen = nullptr;
    QStackedWidget *stack = menuSystemStack();
    if (stack && stack->currentIndex() == kLadderViewPage)
        chosen = ladderMonitorClient();
    else
        chosen = listMonitorClient();
    if (!chosen) return;
    m_client = chosen;
    m_serving = true;
    start(QThread::InheritPriority);
}

void MonitorThread::wake() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_wakeCount;
    }
    m_wakeup.notify_all();
}

void MonitorThread::join() {
    // Taking the mutex after the loop's last use of it orders everything the loop did before
    // whatever the caller does next (deleting the client, say), in terms the race checkers see.
    wake();
    if (!isRunning() || QThread::currentThread() == this) return;
    // A thread still serving a client that monitors (not the caller's) would never end: the
    // caller's own monitoring is not what it serves, so there is nothing to wait for.
    const MonitorClient *served = m_client.load();
    if (m_serving && served && served->monitorRunFlag() && !isInterruptionRequested()) return;
    wait();
    std::lock_guard<std::mutex> lock(m_mutex);
}

void MonitorThread::run() {
    MonitorClient *served = m_client.load();
    while (served) {
        std::uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            seen = m_wakeCount;
        }
        // The flags are looked at after the wake count was taken: a change made after this
        // look comes with a wake that the wait below does not miss.
        if (isInterruptionRequested() || !served->monitorRunFlag()) break;
        if (served->monitorRequestFlag()) {
            served->monitorReadOnce();
            ++m_reads;
            served->clearMonitorRequest();
            if (plcFamily == ladder::NoPlc) break;
            continue;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wakeup.wait_for(lock, kIdleCheck, [&] { return m_wakeCount != seen; });
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serving = false;
}

MonitorThread *ensureMonitorThread() {
    static std::unique_ptr<MonitorThread> thread;
    if (!thread) {
        thread = std::make_unique<MonitorThread>();
        monitorThread = thread.get();
    }
    return thread.get();
}

void startMonitorThread() {
    ensureMonitorThread()->serve();
}

void wakeMonitorThread() {
    if (monitorThread) monitorThread->wake();
}

void joinMonitorThread() {
    if (monitorThread) monitorThread->join();
}

bool monitorReadCancelled() {
    if (!monitorThread || QThread::currentThread() != monitorThread) return false;
    if (monitorThread->isInterruptionRequested()) return true;
    const MonitorClient *served = monitorThread->client();
    return !served || !served->monitorRunFlag();
}

void stopLadderMonitoringForReset() {
    if (MonitorClient *list = listMonitorClient()) list->stopMonitoringForReset();
    if (MonitorClient *view = ladderMonitorClient()) view->stopMonitoringForReset();
    if (monitorThread && monitorThread->isRunning()) {
        monitorThread->requestInterruption();
        monitorThread->join();
    }
    if (auto *list = dynamic_cast<ProgramList *>(listMonitorClient())) list->closeLadderPort();
    if (ProgramList *list = programList()) list->closeLadderPort();
}
