#pragma once
// The device monitor's mailbox to the polling thread: one command at a time, taken once.
#include "core/devicetypes.h"

#include <cstdint>
#include <mutex>

#pragma pack(push, 1)
struct MailboxCommand {
    DeviceTag tag; // the first device; its byte offset is that of the device name's address 0
    uint8_t command;
    int32_t argument; // point count (command 1) or list index (command 2)
};
#pragma pack(pop)
static_assert(sizeof(MailboxCommand) == 26);

enum MailboxCommandCode : uint8_t {
    MailboxIdle = 0,
    MailboxAppend = 1,
    MailboxRemove = 2,
    MailboxClear = 3,
};

// Written by the device monitor on the GUI thread, read by the polling thread; it outlives
// every monitor window. A post replaces a command not yet taken, as a shared record would.
class DeviceMonitorMailbox {
public:
    void post(const MailboxCommand &command);
    // The pending command, leaving the mailbox idle (command 0 when nothing is pending).
    MailboxCommand take();
    void clear();

private:
    std::mutex m_mutex;
    MailboxCommand m_command{};
};

// The program's one mailbox.
DeviceMonitorMailbox &deviceMonitorMailbox();
