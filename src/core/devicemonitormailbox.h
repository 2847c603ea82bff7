#pragma once
// The device monitor's mailbox to the polling thread: one command at a time, taken once.
#include "core/devicetypes.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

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

// The monitor list entries that command 1 appends: the registration's points one after the
// other, each with the image offset the polling thread reads it at.
std::vector<DeviceTag> monitorEntries(const MailboxCommand &command);
// One command applied to a monitor list and its read position (commands 0 and above 3: nothing).
void applyMonitorCommand(std::vector<DeviceTag> &list, std::size_t &cursor, const MailboxCommand &command);

// Written by the device monitor on the GUI thread, read by the polling thread; it outlives
// every monitor window. A post replaces a command not yet taken, as a shared record would.
// Besides the one-slot command, the mailbox mirrors what every posted command does to the
// monitor list, so that a polling thread that starts, or a list that is made anew, can take
// the whole list at once and nothing a replaced command said is lost.
class DeviceMonitorMailbox {
public:
    void post(const MailboxCommand &command);
    // Posts only while no command waits (the on-line rule); false, and nothing changes, else.
    bool postIfIdle(const MailboxCommand &command);
    // The code of the command that waits (0 when none).
    uint8_t pending();
    // The pending command, leaving the mailbox idle (command 0 when nothing is pending).
    MailboxCommand take();
    // No command and no registered points; the next polling step takes the empty list.
    void clear();
    // The polling thread's step: when the list was made anew since the last step, list takes
    // the whole mirror (true; a waiting command is already in it and is dropped); otherwise
    // false and the pending command is left for take().
    bool takeRebuild(std::vector<DeviceTag> &list);
    // The whole mirror for a polling thread that starts; a waiting command is dropped.
    std::vector<DeviceTag> rebuild();
    std::vector<DeviceTag> registered();

private:
    std::mutex m_mutex;
    MailboxCommand m_command{};
    std::vector<DeviceTag> m_registered;
    std::size_t m_cursor = 0;
    bool m_rebuild = false;
};

// The program's one mailbox.
DeviceMonitorMailbox &deviceMonitorMailbox();
