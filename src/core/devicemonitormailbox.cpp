/*
 * Turns monitor commands into entries of the polled device list, keeping a one-slot command and a
 * mirror of the list for the polling thread. post and postIfIdle apply each command to the mirror
 * at once through applyMonitorCommand, which expands an append with monitorEntries. The thread
 * then takes either the single command or, after a replacement or a clear, the whole mirror. Every
 * mailbox method runs under its one mutex.
 */
#include "core/devicemonitormailbox.h"

#include <algorithm>

namespace {

// More registrations than this in one command are not taken (the monitor lists far fewer).
constexpr int32_t kMostAppended = 65536;

// Grouping 2 packs eight bits per byte; the others pack sixteen bits per two-byte word. E.g.
// address 40 gives byte 5 or byte 4.
int64_t groupByte(const DeviceTag &tag, int64_t address) {
    return tag.pointGrouping() == 2 ? address / 8 : (address / 16) * 2;
}

} // namespace

std::vector<DeviceTag> monitorEntries(const MailboxCommand &command) {
    std::vector<DeviceTag> entries;
    const DeviceTag &t = command.tag;
    const int64_t base = t.offset;
    const int64_t a0 = t.address;
    const int64_t b = t.wordsPerValue();
    const int32_t requested = command.argument; // a copy: the field is unaligned
    // A negative count appends nothing, and larger ones are cut to 65536 entries.
    const int32_t n = std::min(requested, kMostAppended);
    for (int32_t i = 0; i < n; ++i) {
        DeviceTag entry = t;
        int64_t a = a0;
        int64_t offset = base;
        if (t.kind == kKindBit) {
            // With zero words per value the bits run one after another; otherwise each entry steps
            // over 16 × b bits, one whole value.
            a = b == 0 ? a0 + i : a0 + 16 * b * i;
            offset = base + groupByte(t, a);
        } else if (b != 0) {
            a = a0 + b * i;
            offset = base + 2 * a;
        } else {
            // A bit of a word device: the bit number runs on into the following words.
            const int64_t k = (t.flags & 0x0F) + i;
            // E.g. bit 14 with i = 3 gives k = 17: the next word, bit 1.
            a = a0 + k / 16;
            offset = base + 2 * a;
            entry.flags = static_cast<uint16_t>((t.flags & ~0x0F) | (k % 16));
        }
        entry.address = static_cast<int32_t>(a);
        entry.offset = static_cast<int32_t>(offset);
        entries.push_back(entry);
    }
    return entries;
}

void applyMonitorCommand(std::vector<DeviceTag> &list, std::size_t &cursor, const MailboxCommand &command) {
    switch (command.command) {
    case MailboxAppend: {
        const std::vector<DeviceTag> entries = monitorEntries(command);
        list.insert(list.end(), entries.begin(), entries.end());
        break;
    }
    case MailboxRemove: {
        const int32_t n = command.argument;
        if (n < 0 || std::size_t(n) >= list.size()) break;
        list.erase(list.begin() + n);
        // Keeps the cursor on the same entry; removing index 1 with cursor 3 in a list of 5 moves
        // it to 2, and a cursor past the new end wraps to 0.
        if (std::size_t(n) < cursor) --cursor;
        if (cursor >= list.size()) cursor = 0;
        break;
    }
    case MailboxClear:
        list.clear();
        cursor = 0;
        break;
    default:
        break;
    }
}

void DeviceMonitorMailbox::post(const MailboxCommand &command) {
    std::lock_guard lock(m_mutex);
    // A command no thread has taken yet is replaced: the thread then takes the whole mirror,
    // which holds what both commands did.
    if (m_command.command != MailboxIdle) m_rebuild = true;
    m_command = command;
    applyMonitorCommand(m_registered, m_cursor, command);
}

bool DeviceMonitorMailbox::postIfIdle(const MailboxCommand &command) {
    std::lock_guard lock(m_mutex);
    if (m_command.command != MailboxIdle) return false;
    m_command = command;
    applyMonitorCommand(m_registered, m_cursor, command);
    return true;
}

uint8_t DeviceMonitorMailbox::pending() {
    std::lock_guard lock(m_mutex);
    return m_command.command;
}

MailboxCommand DeviceMonitorMailbox::take() {
    std::lock_guard lock(m_mutex);
    const MailboxCommand pending = m_command;
    m_command.command = MailboxIdle;
    return pending;
}

void DeviceMonitorMailbox::clear() {
    std::lock_guard lock(m_mutex);
    m_command = MailboxCommand{};
    m_registered.clear();
    m_cursor = 0;
    // Set so the polling thread swaps in the empty mirror instead of waiting for a command.
    m_rebuild = true;
}

bool DeviceMonitorMailbox::takeRebuild(std::vector<DeviceTag> &list) {
    std::lock_guard lock(m_mutex);
    if (!m_rebuild) return false;
    m_rebuild = false;
    // The waiting command is already in the mirror, so taking it as well would apply it twice.
    m_command.command = MailboxIdle;
    list = m_registered;
    return true;
}

std::vector<DeviceTag> DeviceMonitorMailbox::rebuild() {
    std::lock_guard lock(m_mutex);
    m_rebuild = false;
    m_command.command = MailboxIdle;
    return m_registered;
}

std::vector<DeviceTag> DeviceMonitorMailbox::registered() {
    std::lock_guard lock(m_mutex);
    return m_registered;
}

DeviceMonitorMailbox &deviceMonitorMailbox() {
    static DeviceMonitorMailbox mailbox;
    return mailbox;
}
