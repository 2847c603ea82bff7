#pragma once
// The thread that serves the monitor reads of the ladder tools. There is one per program: the
// Special Function page asks for it each time it is built, and a rebuilt menu finds the same one.
#include <QThread>

class MonitorThread : public QThread {
    Q_OBJECT
public:
    MonitorThread() = default;
    ~MonitorThread() override;

protected:
    void run() override;
};

// The one monitor thread, made on the first call (not started).
MonitorThread *ensureMonitorThread();
// The monitor thread once made, else null.
extern MonitorThread *monitorThread;
