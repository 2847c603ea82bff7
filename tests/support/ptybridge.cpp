#include "support/ptybridge.h"

#include "support/aheadofload.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString pathOf(int slaveFd) {
    char name[128] = {};
    if (::ttyname_r(slaveFd, name, sizeof name) != 0) return {};
    return QString::fromLocal8Bit(name);
}

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Moves what is readable from one master to the other; what the far side cannot take is dropped,
// as a cable with nobody listening would lose it.
void copy(int from, int to) {
    char buffer[512];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0) return;
    ssize_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
        if (w <= 0) break;
        done += w;
    }
}

} // namespace

PtyBridge::PtyBridge() {
    if (!m_panel.ok() || !m_peer.ok() || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (!setNonBlocking(m_panel.master()) || !setNonBlocking(m_peer.master())) return;
    m_ok = true;
    m_thread = std::thread([this] {
        runAheadOfLoad();
        run();
    });
}

PtyBridge::~PtyBridge() {
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable()) m_thread.join();
    for (int fd : m_wake)
        if (fd >= 0) ::close(fd);
}

QString PtyBridge::panelPath() const {
    return pathOf(m_panel.slave());
}

QString PtyBridge::peerPath() const {
    return pathOf(m_peer.slave());
}

void PtyBridge::flushPeerSide() {
    ::tcflush(m_peer.slave(), TCIFLUSH);
}

void PtyBridge::run() {
    while (!m_stop) {
        pollfd fds[3] = {{m_panel.master(), POLLIN, 0}, {m_peer.master(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 3, 100) <= 0) continue;
        if (fds[2].revents) break;
        if (fds[0].revents & POLLIN) copy(m_panel.master(), m_peer.master());
        if (fds[1].revents & POLLIN) copy(m_peer.master(), m_panel.master());
        // Each pair keeps its own slave end open, so a hang-up cannot last; a short pause keeps
        // one from spinning the loop meanwhile.
        if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR)) ::usleep(5000);
    }
}
