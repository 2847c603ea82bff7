/*
 * Frame builders the Modbus tests compare line traffic and reply text against, and the kit that
 * drives one driver library over a pseudo-terminal. The kit owns the driver, the current line, an
 * optional slave process and an optional failing port. m_port is the port every request goes to
 * unless a test passes its own. A test calls loadDriver once, then openLine, optionally startSlave
 * (which needs the open line for its peer path), then read, write or writeBlock, and closeLine at
 * the end.
 */
#include "support/modbustestkit.h"

namespace modbuskit {

QByteArray bytes(const char *hex) {
    return QByteArray::fromHex(hex);
}

// Modbus CRC-16: start at 0xFFFF, XOR each byte into the low byte, then shift right eight times,
// XORing 0xA001 whenever a 1 bit falls out. For example, rtu("010300000001") ends in 84 0A.
QByteArray rtu(const char *hex) {
    QByteArray frame = QByteArray::fromHex(hex);
    unsigned crc = 0xFFFF;
    for (char c : frame) {
        crc ^= static_cast<unsigned char>(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    frame += static_cast<char>(crc & 0xFF);
    frame += static_cast<char>(crc >> 8);
    return frame;
}

QByteArray line(const char *text) {
    return QByteArray(text) + "\r\n";
}

// The LRC is the two's complement of the byte sum, modulo 256. Bytes 01 03 00 00 00 01 sum to 5,
// so the check is 0x100 - 5 = FB, and a sum of 0 gives "00". rightJustified pads a one-digit value
// such as B to "0B".
QByteArray ascii(const char *body) {
    const QByteArray raw = QByteArray::fromHex(body);
    unsigned sum = 0;
    for (char c : raw)
        sum += static_cast<unsigned char>(c);
    return ":" + QByteArray(body).toUpper() +
           QByteArray::number((0x100 - (sum & 0xFF)) & 0xFF, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// Only the low 16 bits are kept, padded to four digits: 0x12 gives "0012", and 0x1ABCD gives
// "ABCD".
QByteArray word(unsigned value) {
    return QByteArray::number(value & 0xFFFF, 16).toUpper().rightJustified(4, '0');
}

QByteArray words(std::initializer_list<unsigned> values) {
    QByteArray text;
    for (unsigned v : values)
        text += word(v);
    return text;
}

QByteArray registerWords(unsigned first, int count, unsigned short (*value)(unsigned)) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += word(value(first + static_cast<unsigned>(i)));
    return text;
}

// With the default coil pattern (address % 3 == 0) from address 0, bits 0, 3, 6, 9, 12 and 15 are
// set, giving 0x9249 and so "9249".
QByteArray bitWords(unsigned first, int count, int (*bit)(unsigned)) {
    QByteArray text;
    for (int w = 0; w < count; ++w) {
        unsigned value = 0;
        for (unsigned k = 0; k < 16; ++k)
            value |= static_cast<unsigned>(bit(first + 16u * w + k)) << k;
        text += word(value);
    }
    return text;
}

// m_pty is declared before m_port, so it is already constructed when its master fd is handed to
// the port here. The port reads with the kit's short timeout.
SerialLine::SerialLine() : m_port(std::make_unique<platform::FdSerialPort>(m_pty.master(), kReadTimeoutMs)) {}

bool ModbusTestKit::loadDriver(const QString &name) {
    // Replaces any driver loaded before. initialSetting gets the same fixed settings every time,
    // so each test starts from one driver configuration.
    m_driver = std::make_unique<DriverLib>(name);
    if (!m_driver->ok()) return false;
    m_driver->initialSetting(9600, 20, "");
    return true;
}

bool ModbusTestKit::openLine() {
    // The old line and its terminal go when the pointer is replaced. m_port is pointed back at the
    // new line's port, which also ends an earlier breakPort().
    m_line = std::make_unique<SerialLine>();
    m_port = m_line->port();
    return m_line->ok();
}

void ModbusTestKit::closeLine() {
    // The slave goes first, then the port pointer and the failing port, and the line, which owns
    // the terminal, last.
    m_slave.reset();
    m_port = nullptr;
    m_brokenPort.reset();
    m_line.reset();
}

void ModbusTestKit::breakPort() {
    // An fd of -1 makes every write fail. m_port stays on this port until the next openLine().
    m_brokenPort = std::make_unique<platform::FdSerialPort>(-1, kReadTimeoutMs);
    m_port = m_brokenPort.get();
}

bool ModbusTestKit::startSlave(ModbusSlave::Transport transport, bool shared) {
    // The slave is created once and then reused, keeping its first transport, shared setting and
    // peer path; start() only restarts its process. m_line must already be open.
    if (!m_slave) m_slave = std::make_unique<ModbusSlave>(transport, m_line->peerPath(), shared);
    return m_slave->start();
}

QByteArray ModbusTestKit::read(const char *device, int address, int kind, int count, int station,
                               int connection, drv::DriverPort *port) const {
    // A null port argument means the kit's current port, which may be the failing one. A null
    // reply becomes the text "<null>" so tests can compare it like any other reply.
    const drv::ReadRequest request = readRequest(connection, device, address, station, kind, count);
    const char *reply = m_driver->onReaddata(port ? port : m_port, &request, "");
    return reply ? QByteArray(reply) : QByteArray("<null>");
}

int ModbusTestKit::write(const char *device, int address, int kind, int value, int mode, int width,
                         int station, drv::DriverPort *port) const {
    // Writes always go out on connection 1, and the mode is passed both inside the record and to
    // the entry itself.
    const drv::WriteRequest request = writeRequest(1, device, address, station, kind, mode, width);
    return m_driver->onWritedata(port ? port : m_port, &request, value, 1, static_cast<std::uint8_t>(mode),
                                 "");
}

int ModbusTestKit::writeBlock(const char *device, int address, int kind, const char *hex, int count,
                              int station, drv::DriverPort *port) const {
    // Block writes always use mode 2 and width 2 in the record; count is narrowed to 16 bits for
    // the entry.
    const drv::WriteRequest request = writeRequest(1, device, address, station, kind, 2, 2);
    return m_driver->cOnWritedata(port ? port : m_port, &request, hex, static_cast<std::uint16_t>(count), "");
}

} // namespace modbuskit
