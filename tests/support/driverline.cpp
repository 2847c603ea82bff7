/*
 * Runs driver calls against a pseudo-terminal whose far end is a test peer. DriverLine builds the
 * requests, passes them to the driver's entry points and hands the driver a RecordingPort. That
 * port logs each write and control-line change, with its time, before passing the call on to the
 * serial line. breakPort switches later calls to a port built on no descriptor. The free helpers
 * build the byte strings that tests expect.
 */
#include "support/driverline.h"

#include "support/modbusslave.h"

// The event is noted before the call is forwarded, so a write appears in the log even if the port
// then rejects it. Bytes are shown as upper-case hex with spaces, for example "W 02 30 03".
std::int64_t RecordingPort::writeData(const char *data, std::int64_t length) {
    note("W " + QByteArray(data, static_cast<int>(length)).toHex(' ').toUpper());
    return m_port.writeData(data, length);
}

void RecordingPort::setDtr(bool on) {
    note(on ? "DTR 1" : "DTR 0");
    m_port.setDtr(on);
}

void RecordingPort::setRts(bool on) {
    note(on ? "RTS 1" : "RTS 0");
    m_port.setRts(on);
}

QList<QByteArray> RecordingPort::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

QList<qint64> RecordingPort::times() const {
    std::lock_guard lock(m_mutex);
    return m_times;
}

void RecordingPort::clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
    m_times.clear();
}

// Events and times are appended under one lock, so index i of events() and index i of times()
// always describe the same call.
void RecordingPort::note(const QByteArray &event) {
    std::lock_guard lock(m_mutex);
    m_events.append(event);
    m_times.append(m_clock.elapsed());
}

// The slave side is opened at 9600 baud, 8N1, only when the pty exists. The peer is built on the
// master descriptor either way, and ok() tells the test whether the line can be used.
DriverLine::DriverLine(DriverLib &driver, ScriptedPeer::Handler handler) : m_driver(driver) {
    if (m_pty.ok())
        m_raw.open(ptySlavePath(m_pty.master()),
                   {9600, 8, platform::LineSettings::Parity::None, 1, kReadTimeoutMs});
    m_peer = std::make_unique<ScriptedPeer>(m_pty.master(), std::move(handler));
}

drv::DriverPort *DriverLine::target() {
    // After breakPort, requests go to the FdSerialPort on descriptor -1, and the recorder sees
    // nothing further.
    return m_broken ? static_cast<drv::DriverPort *>(&m_deadPort) : &m_recorder;
}

QByteArray DriverLine::read(const char *device, int address, int kind, int count, int station, int connection,
                            const char *settings) {
    const drv::ReadRequest request = readRequest(connection, device, address, station, kind, count);
    const char *reply = m_driver.onReaddata(target(), &request, settings);
    // A null reply becomes the text "<null>", so a test can compare it like any other answer.
    return reply ? QByteArray(reply) : QByteArray("<null>");
}

int DriverLine::write(const char *device, int address, int kind, int value, int mode, int width, int station,
                      const char *settings, int modeArgument, int count) {
    // Writes always use connection 1.
    const drv::WriteRequest request = writeRequest(1, device, address, station, kind, mode, width);
    // A negative modeArgument means the request's own mode is passed again as the driver's mode
    // argument.
    return m_driver.onWritedata(target(), &request, value, static_cast<std::uint16_t>(count),
                                static_cast<std::uint8_t>(modeArgument < 0 ? mode : modeArgument), settings);
}

int DriverLine::writeBlock(const char *device, int address, int kind, const char *hex, int count, int mode,
                           int width, int station, const char *settings) {
    const drv::WriteRequest request = writeRequest(1, device, address, station, kind, mode, width);
    return m_driver.cOnWritedata(target(), &request, hex, static_cast<std::uint16_t>(count), settings);
}

QByteArray DriverLine::leftOver() {
    char buffer[256];
    // Takes only what is already waiting, up to 256 bytes. A read of zero or an error gives an
    // empty array.
    const std::int64_t got = m_raw.readAvailable(buffer, sizeof buffer);
    return got > 0 ? QByteArray(buffer, static_cast<qsizetype>(got)) : QByteArray();
}

QByteArray hexBytes(const char *hex) {
    // Blanks are removed before decoding, so "01 0A" gives the two bytes 0x01 and 0x0A.
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QByteArray controls(const char *text) {
    return QByteArray(text)
        .replace("<STX>", QByteArray(1, 0x02))
        .replace("<ETX>", QByteArray(1, 0x03))
        .replace("<ENQ>", QByteArray(1, 0x05))
        .replace("<ACK>", QByteArray(1, 0x06))
        .replace("<NAK>", QByteArray(1, 0x15));
}

// Sums the bytes and keeps the low byte. "AB" is 0x41 + 0x42 = 0x83, which gives "83", and a sum
// of 7 gives "07".
QByteArray sumDigits(const QByteArray &text) {
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    return QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0');
}
