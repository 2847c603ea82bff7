// The list monitor: the ":ON" marks of the program list's rows, read by the monitor thread.
#include "ladder/monitorthread.h"
#include "ladder/programlist.h"

#include <QTimer>

void ProgramList::stopListMonitor() {
    monitorOn = false;
    monitorTimer->stop();
    // The thread ends once it sees monitoring off; the port is ours again only after that.
    if (monitorThread && monitorThread->client() == static_cast<MonitorClient *>(this)) joinMonitorThread();
}

void ProgramList::armListMonitor() {
    monitorRequest = true;
    startMonitorThread();
}

void ProgramList::monitorReadOnce() {}

void ProgramList::stopMonitoringForReset() {
    if (monitorOn)
        endListMonitor();
    else
        stopListMonitor();
}
