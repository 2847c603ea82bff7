#include "support/scriptedpeer.h"

#include "platform/fdserialport.h"
#include "support/aheadofload.h"

#include <chrono>

namespace {
// The quiet time that ends a request, and the longest a stop request waits to be noticed.
constexpr int kQuietMs = 15;
// How long a request that its protocol says is not over waits for its rest. Well under any read
// time-out of the tests, so that a request that truly stopped short is answered (or refused) as
// it is before the driver's next one comes.
constexpr auto kMostRestWait = std::chrono::milliseconds(150);
} // namespace

ScriptedPeer::ScriptedPeer(int fd, Handler handler, RequestEnded ended)
    : m_port(std::make_unique<platform::FdSerialPort>(fd, kQuietMs)), m_handler(std::move(handler)),
      m_ended(std::move(ended)) {
    m_thread = std::thread([this] {
        runAheadOfLoad();
        run();
    });
}

ScriptedPeer::~ScriptedPeer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_thread.join();
}

void ScriptedPeer::setHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void ScriptedPeer::scriptReplies(const QList<QByteArray> &replies) {
    std::lock_guard lock(m_mutex);
    m_scripted += replies;
}

QList<QByteArray> ScriptedPeer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedPeer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool ScriptedPeer::waitForRequests(int count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

void ScriptedPeer::run() {
    QByteArray pending;
    char buffer[512];
    auto lastHeard = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) return;
        }
        const std::int64_t got = m_port->readData(buffer, sizeof buffer);
        if (got > 0) {
            pending.append(buffer, static_cast<qsizetype>(got));
            lastHeard = std::chrono::steady_clock::now();
            continue;
        }
        if (pending.isEmpty()) continue;
        if (m_ended && !m_ended(pending) && std::chrono::steady_clock::now() - lastHeard < kMostRestWait)
            continue;

        QByteArray reply;
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(pending);
            if (!m_scripted.isEmpty())
                reply = m_scripted.takeFirst();
            else if (m_handler)
                reply = m_handler(pending);
        }
        m_changed.notify_all();
        pending.clear();
        if (!reply.isEmpty()) m_port->writeData(reply.constData(), reply.size());
    }
}
