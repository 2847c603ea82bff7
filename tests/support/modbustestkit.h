#pragma once
// What the serial driver tests (the Modbus family and the temperature controller) share: the driver
// library loaded once per program, a fresh pseudo-terminal line per test so no test reads what an
// earlier one left behind, calls into the driver's entries as the runtime makes them, and the frame
// and reply-text builders the Modbus tests check against.
#include "platform/fdserialport.h"
#include "support/driverlib.h"
#include "support/modbusslave.h"
#include "support/ptypair.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>

namespace modbuskit {

// How long the driver waits for an answer; short, so the fault tests finish quickly.
constexpr int kReadTimeoutMs = 300;
// How long a test waits for a request to reach the peer before calling it missing.
constexpr int kWaitMs = 2000;

// Raw bytes from hex; blanks between groups are allowed for readability.
QByteArray bytes(const char *hex);
// An RTU frame: the bytes and their CRC-16, low byte first.
QByteArray rtu(const char *hex);
// An ASCII frame as it goes on the line: the text and CR LF.
QByteArray line(const char *text);
// An ASCII frame built from its body: ":", the hex body, its LRC, CR LF.
QByteArray ascii(const char *body);

// A register as the driver writes it into reply text: four upper-case hex digits.
QByteArray word(unsigned value);
QByteArray words(std::initializer_list<unsigned> values);
// The reply text for count registers from first, as the slaves' starting pattern has them.
QByteArray registerWords(unsigned first, int count, unsigned short (*value)(unsigned) = modbus_peer_holding);
// 16 bits per reply word, bit first + k of the word at bit k (bits 0-7 in the low byte).
QByteArray bitWords(unsigned first, int count, int (*bit)(unsigned) = modbus_peer_coil);

// A pseudo-terminal with the driver's port on one end: one cable to a peer.
class SerialLine {
public:
    SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    bool ok() const { return m_pty.ok(); }
    // The far end, for a peer served in this process.
    int peerFd() const { return m_pty.slave(); }
    // The far end's path, for a slave process that opens it.
    QString peerPath() const { return ptySlavePath(m_pty.master()); }
    platform::FdSerialPort *port() const { return m_port.get(); }

private:
    PtyPair m_pty;
    std::unique_ptr<platform::FdSerialPort> m_port;
};

// One driver under test and the line its requests go out on. Requests name the kit's line unless
// a test passes another port.
class ModbusTestKit {
public:
    // Loads the driver from the run folder and makes the settings the runtime makes first; false
    // (with driverError()) when the library or one of its entries is missing.
    bool loadDriver(const QString &name);
    QString driverError() const { return m_driver ? m_driver->errorString() : QString(); }

    // A fresh line for the next test; false when no pseudo-terminal could be had.
    bool openLine();
    // Stops the slave, then drops the port before its terminal, as the panel would.
    void closeLine();
    const SerialLine &line() const { return *m_line; }
    platform::FdSerialPort *port() const { return m_port; }
    // From now on requests go to a port whose writes fail, as with the cable pulled.
    void breakPort();

    // A slave process on the line's far end; false (with slaveError()) when it does not listen.
    bool startSlave(ModbusSlave::Transport transport, bool shared = false);
    ModbusSlave &slave() const { return *m_slave; }
    QString slaveError() const { return m_slave ? m_slave->errorString() : QString(); }

    // The entries called with request records as the runtime fills them; a null reply reads "<null>".
    QByteArray read(const char *device, int address, int kind, int count, int station = 1, int connection = 1,
                    drv::DriverPort *port = nullptr) const;
    int write(const char *device, int address, int kind, int value, int mode, int width, int station = 1,
              drv::DriverPort *port = nullptr) const;
    int writeBlock(const char *device, int address, int kind, const char *hex, int count, int station = 1,
                   drv::DriverPort *port = nullptr) const;
    QByteArray error() const { return m_driver->communicationString(); }

private:
    std::unique_ptr<DriverLib> m_driver;
    std::unique_ptr<SerialLine> m_line;
    std::unique_ptr<platform::FdSerialPort> m_brokenPort;
    platform::FdSerialPort *m_port = nullptr;
    std::unique_ptr<ModbusSlave> m_slave;
};

} // namespace modbuskit
