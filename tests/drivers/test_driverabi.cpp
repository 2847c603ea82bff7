// What every driver library promises its caller: the five entry points, the error text's life,
// failures reported without exceptions, and the terminal port the drivers talk through.
#include "platform/fdserialport.h"
#include "support/driverlib.h"
#include "support/fxpeer.h"
#include "support/ptypair.h"

#include <QElapsedTimer>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kReadTimeoutMs = 200;
constexpr char kCommError25[] = "com2 station 5 : Communication error";

// A port whose cable is cut: nothing can be written.
class DeadPort : public drv::DriverPort {
public:
    std::int64_t writeData(const char *, std::int64_t) override { return -1; }
    std::int64_t readData(char *, std::int64_t) override { return 0; }
    void setDtr(bool) override {}
    void setRts(bool) override {}
    void setBaudRate(drv::BaudRate) override {}
    drv::BaudRate baudRate() const override { return 9600; }
};

// A port adapter that fails by throwing, as a careless one might.
class ThrowingPort : public DeadPort {
public:
    std::int64_t writeData(const char *, std::int64_t) override { throw std::runtime_error("port gone"); }
};

struct Line {
    PtyPair pty;
    platform::FdSerialPort port{pty.slave(), kReadTimeoutMs};
    FxPeer plc{pty.master()};
};

} // namespace

class DriverAbiTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DriverLib> m_driver;

    const char *readD0(drv::DriverPort *port, int connection, int station) {
        const drv::ReadRequest request = readRequest(connection, "D", 0, station, 2, 1);
        return m_driver->onReaddata(port, &request, "FX2N");
    }

private slots:
    void initTestCase() {
        m_driver = std::make_unique<DriverLib>("MelFX");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        QCOMPARE(m_driver->initialSetting(19200, 0x10014, "RS232"), 1);
    }

    void errorTextLifecycle() {
        Line line;
        QVERIFY(line.pty.ok());
        line.plc.setWord(0x4000, 0xBEEF);

        line.plc.setBehaviour(FxPeer::Behaviour::Silent);
        const char *missing = readD0(&line.port, 2, 5);
        QVERIFY(missing);
        QCOMPARE(missing, "");
        QCOMPARE(m_driver->communicationString(), kCommError25);

        // A frame that cannot be written is not an answer: null, and the error names the
        // station the read was for, so the error line never stays without a text.
        DeadPort dead;
        QCOMPARE(readD0(&dead, 1, 1), nullptr);
        QCOMPARE(m_driver->communicationString(), "com1 station 1 : Communication error");
        QCOMPARE(readD0(nullptr, 2, 5), nullptr);
        QCOMPARE(m_driver->communicationString(), kCommError25);
        // A failed write changes no error text.
        const drv::WriteRequest write = writeRequest(1, "D", 0, 1, 2, 2, 2);
        QCOMPARE(m_driver->onWritedata(&dead, &write, 1, 1, 2, "FX2N"), 0);
        QCOMPARE(m_driver->cOnWritedata(&dead, &write, "0001", 1, "FX2N"), 0);
        QCOMPARE(m_driver->communicationString(), kCommError25);

        line.plc.setBehaviour(FxPeer::Behaviour::Answer);
        QCOMPARE(readD0(&line.port, 2, 5), "BEEF");
        QCOMPARE(m_driver->communicationString(), "");
    }

    // The real port fails its writes once the other end is gone; the driver reports null.
    void unpluggedTerminal() {
        PtyPair pty;
        QVERIFY(pty.ok());
        platform::FdSerialPort port(pty.slave(), kReadTimeoutMs);
        pty.closeMaster();
        QVERIFY(port.writeData("x", 1) < 0);
        QCOMPARE(readD0(&port, 1, 1), nullptr);
    }

    // Channels bound to the same library share its one state: the text is the last failure's.
    void channelsShareTheErrorText() {
        Line com1, com3;
        QVERIFY(com1.pty.ok() && com3.pty.ok());
        com1.plc.setBehaviour(FxPeer::Behaviour::Silent);
        com3.plc.setBehaviour(FxPeer::Behaviour::Short);
        QCOMPARE(readD0(&com1.port, 1, 3), "");
        QCOMPARE(m_driver->communicationString(), "com1 station 3 : Communication error");
        QCOMPARE(readD0(&com3.port, 4, 7), "");
        QCOMPARE(m_driver->communicationString(), "com4 station 7 : Communication error");
        QCOMPARE(readD0(&com1.port, 1, 3), "");
        QCOMPARE(m_driver->communicationString(), "com1 station 3 : Communication error");
    }

    void nothingThrownAcrossTheBoundary() {
        ThrowingPort port;
        const drv::WriteRequest write = writeRequest(1, "D", 0, 1, 2, 2, 2);
        QCOMPARE(readD0(&port, 1, 1), nullptr);
        QCOMPARE(m_driver->onWritedata(&port, &write, 1, 1, 2, "FX2N"), 0);
        QCOMPARE(m_driver->cOnWritedata(&port, &write, "0001", 1, "FX2N"), 0);
        QCOMPARE(m_driver->onReaddata(&port, nullptr, "FX2N"), nullptr);
        QCOMPARE(m_driver->onWritedata(&port, nullptr, 1, 1, 2, "FX2N"), 0);
    }

    // A settings block filled to its last byte without a terminating NUL is still read safely.
    void unterminatedSettings() {
        Line line;
        QVERIFY(line.pty.ok());
        char settings[drv::kSettingsTextSize];
        std::memset(settings, 'F', sizeof settings);
        const drv::ReadRequest request = readRequest(1, "D", 0, 0, 2, 1);
        QVERIFY(m_driver->onReaddata(&line.port, &request, settings));
        QVERIFY(line.plc.waitForFrames(1, 1000));
        QCOMPARE(line.plc.frames().first(), FxPeer::frame("E00400002"));
    }

    void portReadsToLengthOrTimeOut() {
        PtyPair pty;
        QVERIFY(pty.ok());
        platform::FdSerialPort port(pty.slave(), 50);
        platform::FdSerialPort far(pty.master(), 50);
        char buffer[16] = {};

        QCOMPARE(port.readData(buffer, sizeof buffer), 0);

        QCOMPARE(far.writeData("abc", 3), 3);
        // A generous time-out: a loaded machine may deliver through the pty late.
        port.setReadTimeout(1000);
        QCOMPARE(port.readData(buffer, sizeof buffer), 3); // what came before the time-out
        QCOMPARE(QByteArray(buffer, 3), QByteArray("abc"));

        // With everything there, the read returns at the asked length, long before its time-out.
        port.setReadTimeout(20000);
        QCOMPARE(far.writeData("0123456789", 10), 10);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(port.readData(buffer, 4), 4);
        QCOMPARE(port.readData(buffer + 4, 6), 6);
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(QByteArray(buffer, 10), QByteArray("0123456789"));
    }

    void portBaudRate() {
        PtyPair pty;
        QVERIFY(pty.ok());
        platform::FdSerialPort port(pty.slave(), 50);
        QCOMPARE(port.baudRate(), 9600);
        port.setBaudRate(38400);
        QCOMPARE(port.baudRate(), 38400);
        port.setBaudRate(12345); // no such line speed: unchanged
        QCOMPARE(port.baudRate(), 38400);
        port.setDtr(true); // a pseudo-terminal has no modem lines; the call must be harmless
        port.setRts(false);
    }
};

QTEST_GUILESS_MAIN(DriverAbiTest)
#include "test_driverabi.moc"
