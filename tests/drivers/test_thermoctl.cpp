// The temperature-controller driver against a controller written from the protocol's
// description: 7-byte requests with a byte sum, 8-byte read answers marked by 7.
#include "support/modbustestkit.h"
#include "support/scriptedpeer.h"
#include "support/thermocontroller.h"

#include <QtTest>
#include <array>
#include <atomic>
#include <memory>

using thermo::Controller;

// Registered so the fault column of faults_data can carry a Controller::Fault value per row.
Q_DECLARE_METATYPE(Controller::Fault)

using namespace modbuskit;

class ThermoCtlTest : public QObject {
    Q_OBJECT
private:
    // Owns the loaded driver and the serial line whose far end the scripted peer answers on.
    ModbusTestKit m_kit;
    std::unique_ptr<Controller> m_controller;
    // Holds a raw pointer to m_controller in its answer lambda, so it must be destroyed first;
    // cleanup resets it before the controller.
    std::unique_ptr<ScriptedPeer> m_line;

    // The controller has no device names: registers only, from station 3 unless a test says otherwise.
    QByteArray read(int address, int count, int station = 3, int connection = 1) {
        // The connection number shows up in the error text: connection 2 gives errors that start
        // with com2.
        return m_kit.read("", address, 2, count, station, connection);
    }
    QByteArray error() const { return m_kit.error(); }

private slots:
    void initTestCase() { QVERIFY2(m_kit.loadDriver("ThermoCtl"), qPrintable(m_kit.driverError())); }
    void init() {
        QVERIFY(m_kit.openLine());
        m_controller = std::make_unique<Controller>(3);
        m_line = std::make_unique<ScriptedPeer>(
            m_kit.line().peerFd(),
            [c = m_controller.get()](const QByteArray &request) { return c->answer(request); });
    }
    void cleanup() {
        m_line.reset();
        m_controller.reset();
        m_kit.closeLine();
    }

    void readTwoRegisters() {
        m_controller->setValue(0x10, 0x1234);
        m_controller->setValue(0x11, 0x0180);
        QCOMPARE(read(0x10, 2), QByteArray("12340180"));
        // One 7-byte request per register, and the last byte is the low byte of the sum of the six
        // before it: 0x52+0x03+0x00+0x10 = 0x65, and the next register gives 0x66.
        QCOMPARE(m_line->requests(), (QList<QByteArray>{bytes("52030010000065"), bytes("52030011000066")}));
        QCOMPARE(error(), QByteArray());
    }

    void valuesAndAddresses_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("FFFF") << 0x20 << 0xFFFF << QByteArray("FFFF");
        QTest::newRow("zero-padded") << 0x21 << 0x000A << QByteArray("000A");
        // 0x110 and 0x10 put the same byte 0x10 on the line.
        QTest::newRow("only the low byte of the address") << 0x110 << 0x4321 << QByteArray("4321");
    }
    void valuesAndAddresses() {
        QFETCH(int, address);
        QFETCH(int, value);
        QFETCH(QByteArray, text);
        m_controller->setValue(address, static_cast<std::uint16_t>(value));
        QCOMPARE(read(address, 1), text);
        const QList<QByteArray> sent = m_line->requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].size(), 7);
        // Byte 3 of the request carries the address's low byte.
        QCOMPARE(static_cast<unsigned char>(sent[0][3]), address & 0xFF);
    }

    // The register is the low byte of address + i, so a run from the largest address goes on at 00.
    void runFromTheLargestAddress() {
        m_controller->setValue(0xFF, 0x1111);
        m_controller->setValue(0x00, 0x2222);
        // 0x7FFFFFFF becomes register 0xFF, then 0x00. The sum keeps only its low byte:
        // 0x52+0x03+0xFF = 0x154, sent as 54.
        QCOMPARE(read(0x7FFFFFFF, 2), QByteArray("11112222"));
        QCOMPARE(m_line->requests(), (QList<QByteArray>{bytes("520300FF000054"), bytes("52030000000055")}));
    }

    void negativeAddressSendsNothing() {
        // The read is refused before anything is sent, yet unlike the V driver it still sets the
        // communication error text.
        QCOMPARE(read(-1, 1, 3, 2), QByteArray());
        QCOMPARE(error(), QByteArray("com2 station 3 : Communication error"));
        QCOMPARE(m_kit.write("", -1, 2, 0x1234, 2, 2, 3), 0);
        // The wait gives any stray bytes time to reach the peer, so the empty request list means
        // nothing was sent rather than nothing arrived yet.
        QTest::qWait(100);
        QVERIFY(m_line->requests().isEmpty());
    }

    void writeReachesTheController() {
        QCOMPARE(m_kit.write("", 0x10, 2, 0x1234, 2, 2, 3), 1);
        // The value goes high byte first, and the sum covers it: 0x57+0x03+0x10+0x12+0x34 = 0xB0.
        QCOMPARE(m_line->requests(), QList<QByteArray>{bytes("570300101234B0")});
        QCOMPARE(m_controller->value(0x10), 0x1234);
        QCOMPARE(read(0x10, 1), QByteArray("1234"));
    }

    void blockWriteSendsNothing() {
        // A block write reports success (1) while sending nothing to the controller.
        QCOMPARE(m_kit.writeBlock("", 0x10, 2, "1234", 1, 3), 1);
        QTest::qWait(100);
        QVERIFY(m_line->requests().isEmpty());
    }

    // A failed register fails the whole read; the next good read is whole again.
    void faults_data() {
        QTest::addColumn<Controller::Fault>("fault");
        QTest::addColumn<int>("station");
        QTest::newRow("no answer") << Controller::Fault::Silent << 3;
        QTest::newRow("answer not marked 7") << Controller::Fault::WrongMark << 3;
        QTest::newRow("answer a byte short") << Controller::Fault::Short << 3;
        QTest::newRow("another station") << Controller::Fault::None << 4;
    }
    void faults() {
        QFETCH(Controller::Fault, fault);
        QFETCH(int, station);
        m_controller->fault = fault;
        // Only the middle register of the 0x30–0x32 read is faulted, so two good exchanges are not
        // enough to make the read succeed.
        m_controller->faultRegister = 0x31;
        QCOMPARE(read(0x30, 3, station, 2), QByteArray());
        QCOMPARE(error(), QStringLiteral("com2 station %1 : Communication error").arg(station).toLatin1());
        m_controller->fault = Controller::Fault::None;
        // With the fault cleared, the same three registers come back as twelve digits at the
        // default station 3.
        QCOMPARE(read(0x30, 3), QByteArray("313032313332"));
        QCOMPARE(error(), QByteArray());
    }

    void portWriteFailure() {
        m_kit.breakPort();
        // With the port broken, a read gives the text "<null>" instead of an empty result.
        QCOMPARE(read(0, 1), QByteArray("<null>"));
        QCOMPARE(m_kit.write("", 0, 2, 1, 2, 2, 3), 0);
    }
};

QTEST_GUILESS_MAIN(ThermoCtlTest)
#include "test_thermoctl.moc"
