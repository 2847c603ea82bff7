// Lets the other threads of a test process finish exiting before the exit-time leak check.
//
// A QThread that has finished still holds a reference to its thread data until its own
// thread-exit handlers run, which is after wait() has returned to the thread that owns it.
// QtTest's watchdog is such a thread: it is deleted at the end of the test run, and on a
// loaded machine the process could reach the leak check while the watchdog's exit handlers
// had not run yet, so its 152-byte thread data was reported as lost. Compiled into every
// test program: its destructor runs at exit, before the leak check.
#include <dirent.h>
#include <unistd.h>

namespace {

int otherThreadCount() {
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    int count = 0;
    while (const dirent *entry = ::readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
    return count - 1;
}

struct SettleThreadsAtExit {
    ~SettleThreadsAtExit() {
        // Bounded: a thread that never ends must not hang the test.
        for (int i = 0; i < 200 && otherThreadCount() > 0; ++i)
            ::usleep(10000);
    }
} settleThreadsAtExit;

} // namespace
