#pragma once
// Feeds a reader that takes its input from a QTcpSocket of its own, with no network in between.
// Some readers connect as soon as they are made; they are pointed at a listener of the harness on
// 127.0.0.1 (LoopbackListener), the only address they ever reach. The feed then drops that
// connection at once and gives the reader's socket one end of a local socket pair, writing the
// input into the other. Bytes written to a local pair are readable on the far end as soon as the
// write returns, so the feed can wait until the reader's socket has taken every byte in: each
// chunk arrives whole, and a run does the same every time.
#include <QAbstractSocket>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtGlobal>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// A listening socket on 127.0.0.1 at a free port whose connections are dropped unread.
class LoopbackListener {
public:
    LoopbackListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 64) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(m_fd); }
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;
    quint16 port() const { return m_port; }
    // Closes every connection that has arrived, so the backlog never fills.
    void drain() {
        for (int fd; (fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            ::close(fd);
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

class SocketFeed {
public:
    SocketFeed() = default;
    ~SocketFeed() { closePeer(); }
    SocketFeed(const SocketFeed &) = delete;
    SocketFeed &operator=(const SocketFeed &) = delete;

    // Gives the socket a fresh connection to this feed, dropping whatever connection it had (with
    // a reset, so no closed connection lingers on loopback).
    void attach(QAbstractSocket &socket) {
        closePeer();
        if (const qintptr old = socket.socketDescriptor(); old >= 0) {
            const linger reset{1, 0};
            ::setsockopt(int(old), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        socket.abort();
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
        if (!socket.setSocketDescriptor(pair[0])) std::abort();
        m_peer = pair[1];
    }

    // Writes the bytes and runs the event loop until the socket has read all of them, or its
    // reader has closed the connection. What the reader sends back is read and dropped.
    void send(QByteArrayView piece, QAbstractSocket &socket) {
        const char *bytes = piece.data();
        const qsizetype size = piece.size();
        const QDeadlineTimer limit(10000);
        qsizetype sent = 0;
        while (socket.state() == QAbstractSocket::ConnectedState) {
            if (sent < size) {
                const ssize_t n = ::send(m_peer, bytes + sent, std::size_t(size - sent), MSG_NOSIGNAL);
                if (n > 0)
                    sent += n;
                else if (errno != EAGAIN && errno != EWOULDBLOCK)
                    return;
            }
            char answer[4096];
            while (::recv(m_peer, answer, sizeof answer, 0) > 0) {
            }
            int unread = 0;
            if (sent == size && ::ioctl(int(socket.socketDescriptor()), FIONREAD, &unread) == 0 &&
                unread == 0)
                return;
            // A reader that stops reading is a hang of the program, not of the harness.
            if (limit.hasExpired()) std::abort();
            QCoreApplication::processEvents();
        }
    }

    // Ends the connection from this side, as a peer that goes away.
    void closePeer() {
        if (m_peer >= 0) ::close(m_peer);
        m_peer = -1;
    }

private:
    int m_peer = -1;
};
