#pragma once
// A Modbus test slave (libmodbus RTU or pymodbus ASCII) running as its own process on a
// terminal device, started without a shell and killed at the end.
#include "support/modbuspeer.h"

#include <QProcess>
#include <QString>

// Owns the slave process; every wait is bounded.
class ModbusSlave {
public:
    enum class Transport { Rtu, Ascii };
    // shared: one table for coils and discrete inputs and one for both register kinds (ASCII only).
    ModbusSlave(Transport transport, QString device, bool shared = false);
    ~ModbusSlave();
    ModbusSlave(const ModbusSlave &) = delete;
    ModbusSlave &operator=(const ModbusSlave &) = delete;

    // Starts the process and waits until it listens; false (with errorString()) when it does not.
    bool start();
    // Kills the process and waits for it to go.
    void stop();
    QString errorString() const { return m_error; }

private:
    Transport m_transport;
    QString m_device;
    bool m_shared;
    QProcess m_process;
    QString m_error;
};

// The path of the far end of a pseudo-terminal whose master side is fd.
QString ptySlavePath(int masterFd);
