#include "support/ptypair.h"

#include "platform/fdserialport.h"

#include <pty.h>
#include <unistd.h>

PtyPair::PtyPair() {
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // Raw at once, so nothing the peer sends is echoed back or translated.
    if (!platform::FdSerialPort::makeRaw(m_slave, 9600)) {
        closeMaster();
        ::close(m_slave);
        m_slave = -1;
    }
}

PtyPair::~PtyPair() {
    closeMaster();
    if (m_slave >= 0) ::close(m_slave);
}

void PtyPair::closeMaster() {
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
}
