#pragma once
// A far end of a serial line that records every request and answers it through a handler,
// for checking frames byte for byte and for peers written from a protocol's description.
#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
class FdSerialPort;
}

// Serves on its own thread until destroyed. A request is what arrives until the line has been
// quiet for a moment (drivers write a frame in one go). Where the protocol tells a frame's end
// (a terminator, a length), a request that has not reached it yet waits a while longer for its
// rest, so that a relay or a machine held up in the middle of a frame does not split it in two.
// Every wait is bounded.
class ScriptedPeer {
public:
    // Gets the request, gives the bytes to answer (empty: no answer).
    using Handler = std::function<QByteArray(const QByteArray &request)>;
    // False while what has come is, by the protocol, the start of a request and no more.
    using RequestEnded = std::function<bool(const QByteArray &request)>;

    explicit ScriptedPeer(int fd, Handler handler = {}, RequestEnded ended = {});
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    void setHandler(Handler handler);
    // Answers the next requests with these, in turn, ahead of the handler.
    void scriptReplies(const QList<QByteArray> &replies);

    QList<QByteArray> requests() const;
    void clearRequests();
    bool waitForRequests(int count, int timeoutMs) const;

private:
    void run();

    std::unique_ptr<platform::FdSerialPort> m_port;
    bool m_stop = false;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Handler m_handler;
    const RequestEnded m_ended;
    QList<QByteArray> m_scripted;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};
