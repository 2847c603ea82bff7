#pragma once
// The polling thread: owns the poll table (and through it the PLC link) and the device
// monitor's list of registered devices with its cursor.
#include "core/devicetypes.h"

#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

class DevicePollTable;
class PlcLink;
struct MailboxCommand;

class PlcReadThread : public QThread {
    Q_OBJECT
public:
    explicit PlcReadThread(QObject *parent = nullptr);
    // Stops the thread when it still runs, then frees the poll table and the monitor list.
    ~PlcReadThread() override;

    // Asks the loop to end; it ends after the request in progress, or while it waits for the
    // driver semaphore. Never terminates the thread.
    void requestStop();
    // requestStop, then waits for the thread to end; false when it did not end in time.
    bool stop(unsigned long timeoutMs = ULONG_MAX);

    // The PLC link, once the thread's first step has made it (null before); the shell's Start
    // and Stop reopen and close its ports.
    PlcLink *plcLink() const { return m_link.load(); }

    void startLink();
    void serviceMonitorList();
    // One mailbox command applied to the monitor list (the first half of serviceMonitorList).
    void applyMailboxCommand(const MailboxCommand &command);

    const std::vector<DeviceTag> &monitorList() const { return m_monitorList; }
    std::size_t monitorCursor() const { return m_cursor; }
    DevicePollTable *pollTable() const { return m_table.get(); }

protected:
    void run() override;

private:
    // The next monitor read: the entry at the cursor merged with its neighbours.
    ReadRequest nextMonitorRead();

    std::unique_ptr<DevicePollTable> m_table;
    std::atomic<PlcLink *> m_link{nullptr};
    std::atomic<bool> m_stop{false};
    std::vector<DeviceTag> m_monitorList;
    std::size_t m_cursor = 0;
};
