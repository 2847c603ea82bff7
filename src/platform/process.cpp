#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <thread>

namespace platform {

bool processAlive(quint64 pid) {
    // kill(0, ...) and negative ids address process groups, not one process.
    if (pid == 0 || pid > static_cast<quint64>(INT_MAX)) return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno == EPERM; // exists, owned by someone else
}

void sleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
