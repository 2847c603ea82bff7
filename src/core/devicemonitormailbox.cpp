#include "core/devicemonitormailbox.h"

void DeviceMonitorMailbox::post(const MailboxCommand &command) {
    std::lock_guard lock(m_mutex);
    m_command = command;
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
}

DeviceMonitorMailbox &deviceMonitorMailbox() {
    static DeviceMonitorMailbox mailbox;
    return mailbox;
}
