/*
 * Runs a Modbus test slave as a child process and keeps it to one at a time. start() picks the
 * compiled libmodbus RTU slave or the Python ASCII script, launches it without a shell, asks for
 * round-robin real-time priority for it, and then reads its standard output until "ready" appears.
 * stop() kills a running process and waits a bounded time for it to end. The destructor and
 * start() both call stop(), so a restart never leaves two slaves on one terminal.
 */
#include "support/modbusslave.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sched.h>
#include <stdlib.h>

namespace {

// kStartMs bounds the wait for the process to start and each wait for its output; kStopMs bounds
// the wait after the kill.
constexpr int kStartMs = 15000;
constexpr int kStopMs = 5000;

// The system's Python carries the packaged pymodbus; a user's own interpreter on PATH may not.
QString python() {
    const QString system = QStringLiteral("/usr/bin/python3");
    if (QFileInfo(system).isExecutable()) return system;
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// The addresses go to the script as text, for example 0x1F00 becomes "0x1f00" (lower-case digits).
QString hex(int value) {
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

ModbusSlave::ModbusSlave(Transport transport, QString device, bool shared)
    : m_transport(transport), m_device(std::move(device)), m_shared(shared) {
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

ModbusSlave::~ModbusSlave() {
    stop();
}

bool ModbusSlave::start() {
    // Any process from an earlier start is killed first.
    stop();
    if (m_transport == Transport::Rtu) {
        m_process.setProgram(QStringLiteral(PANELSIM_MODBUS_RTU_SLAVE));
        m_process.setArguments({m_device});
    } else {
        const QString script =
            QDir(qEnvironmentVariable("PANELSIM_SOURCE_DIR")).filePath("tests/support/modbus_ascii_slave.py");
        QStringList arguments{script,
                              m_device,
                              hex(MODBUS_PEER_EXCEPTION_ADDRESS),
                              hex(MODBUS_PEER_WRONG_SLAVE_ADDRESS),
                              hex(MODBUS_PEER_SILENT_ADDRESS),
                              hex(MODBUS_PEER_SHORT_ADDRESS)};
        if (m_shared) arguments << QStringLiteral("--shared");
        m_process.setProgram(python());
        m_process.setArguments(arguments);
    }
    m_process.start();
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = m_process.errorString();
        return false;
    }
    // The slave plays a PLC the line tests time against: ahead of the machine's other work where
    // the system allows it, as the in-process peers run (support/aheadofload.h).
    sched_param param{};
    param.sched_priority = 1;
    ::sched_setscheduler(static_cast<pid_t>(m_process.processId()), SCHED_RR, &param);
    QByteArray seen;
    // Output can arrive in pieces, so it builds up in seen until "ready" is somewhere in it. A
    // process that exits, or stays silent for kStartMs, fails the start with everything it printed
    // on both channels.
    while (!seen.contains("ready")) {
        if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(kStartMs)) {
            m_error = QStringLiteral("the slave did not come up: ") + QString::fromLocal8Bit(seen) +
                      QString::fromLocal8Bit(m_process.readAllStandardError());
            stop();
            return false;
        }
        seen += m_process.readAllStandardOutput();
    }
    return true;
}

void ModbusSlave::stop() {
    // Returns at once when nothing runs, so a second call, or the destructor after a failed start,
    // does nothing.
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    m_process.waitForFinished(kStopMs);
}

QString ptySlavePath(int masterFd) {
    char name[128] = {};
    // ptsname_r gives the device path of the slave side belonging to this master; an empty string
    // when the call fails.
    if (::ptsname_r(masterFd, name, sizeof name) != 0) return {};
    return QString::fromLocal8Bit(name);
}
