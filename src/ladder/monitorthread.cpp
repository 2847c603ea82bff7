#include "ladder/monitorthread.h"

#include <memory>

MonitorThread *monitorThread = nullptr;

MonitorThread::~MonitorThread() {
    // A thread still running when the program ends is asked to stop and joined first.
    requestInterruption();
    wait();
}

void MonitorThread::run() {
    // The monitor reads come with the list and ladder monitors; until a client asks for them
    // there is nothing to serve.
}

MonitorThread *ensureMonitorThread() {
    static std::unique_ptr<MonitorThread> thread;
    if (!thread) {
        thread = std::make_unique<MonitorThread>();
        monitorThread = thread.get();
    }
    return thread.get();
}
