// The temperature-controller driver against a controller written here from the protocol's
// description: 7-byte requests with a byte sum, 8-byte read answers marked by 7.
#include "support/modbustestkit.h"
#include "support/scriptedpeer.h"

#include <QtTest>
#include <array>
#include <atomic>
#include <memory>

namespace {

// One controller on the line: 256 registers, answering its own station only.
class Controller {
public:
    enum class Fault { None, Silent, WrongMark, Short };

    explicit Controller(int station) : m_station(station) {
        for (int r = 0; r < 256; ++r)
            m_registers[r] = static_cast<std::uint16_t>(r * 0x0101 + 0x0100);
    }
    std::atomic<Fault> fault{Fault::None};
    std::atomic<int> faultRegister{-1};

    std::uint16_t value(int reg) const { return m_registers[reg & 0xFF]; }
    void setValue(int reg, std::uint16_t v) { m_registers[reg & 0xFF] = v; }

    QByteArray answer(const QByteArray &request) {
        if (request.size() != 7) return {};
        const auto *b = reinterpret_cast<const unsigned char *>(request.constData());
        unsigned sum = 0;
        for (int i = 0; i < 6; ++i)
            sum += b[i];
        if ((sum & 0xFF) != b[6] || b[1] != m_station) return {};
        const int reg = b[3];
        if (b[0] == 'W') {
            m_registers[reg] = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
            return QByteArray(request);
        }
        if (b[0] != 'R') return {};
        const std::uint16_t v = m_registers[reg];
        QByteArray reply;
        for (int x : {0x07, m_station, 0x00, reg, 0x00, v >> 8, v & 0xFF})
            reply += static_cast<char>(x);
        reply += static_cast<char>(0); // the answer's last byte: not looked at by the panel
        if (reg == faultRegister) {
            switch (fault.load()) {
            case Fault::Silent:
                return {};
            case Fault::WrongMark:
                reply[0] = 0x06;
                break;
            case Fault::Short:
                reply.chop(1);
                break;
            case Fault::None:
                break;
            }
        }
        return reply;
    }

private:
    int m_station;
    std::array<std::atomic<std::uint16_t>, 256> m_registers{};
};

} // namespace

Q_DECLARE_METATYPE(Controller::Fault)

using namespace modbuskit;

class ThermoCtlTest : public QObject {
    Q_OBJECT
private:
    ModbusTestKit m_kit;
    std::unique_ptr<Controller> m_controller;
    std::unique_ptr<ScriptedPeer> m_line;

    // The controller has no device names: registers only, from station 3 unless a test says otherwise.
    QByteArray read(int address, int count, int station = 3, int connection = 1) {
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
        QCOMPARE(m_line->requests(), (QList<QByteArray>{bytes("52030010000065"), bytes("52030011000066")}));
        QCOMPARE(error(), QByteArray());
    }

    void valuesAndAddresses_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("FFFF") << 0x20 << 0xFFFF << QByteArray("FFFF");
        QTest::newRow("zero-padded") << 0x21 << 0x000A << QByteArray("000A");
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
        QCOMPARE(static_cast<unsigned char>(sent[0][3]), address & 0xFF);
    }

    // The register is the low byte of address + i, so a run from the largest address goes on at 00.
    void runFromTheLargestAddress() {
        m_controller->setValue(0xFF, 0x1111);
        m_controller->setValue(0x00, 0x2222);
        QCOMPARE(read(0x7FFFFFFF, 2), QByteArray("11112222"));
        QCOMPARE(m_line->requests(), (QList<QByteArray>{bytes("520300FF000054"), bytes("52030000000055")}));
    }

    void negativeAddressSendsNothing() {
        QCOMPARE(read(-1, 1, 3, 2), QByteArray());
        QCOMPARE(error(), QByteArray("com2 station 3 : Communication error"));
        QCOMPARE(m_kit.write("", -1, 2, 0x1234, 2, 2, 3), 0);
        QTest::qWait(100);
        QVERIFY(m_line->requests().isEmpty());
    }

    void writeReachesTheController() {
        QCOMPARE(m_kit.write("", 0x10, 2, 0x1234, 2, 2, 3), 1);
        QCOMPARE(m_line->requests(), QList<QByteArray>{bytes("570300101234B0")});
        QCOMPARE(m_controller->value(0x10), 0x1234);
        QCOMPARE(read(0x10, 1), QByteArray("1234"));
    }

    void blockWriteSendsNothing() {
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
        m_controller->faultRegister = 0x31;
        QCOMPARE(read(0x30, 3, station, 2), QByteArray());
        QCOMPARE(error(), QStringLiteral("com2 station %1 : Communication error").arg(station).toLatin1());
        m_controller->fault = Controller::Fault::None;
        QCOMPARE(read(0x30, 3), QByteArray("313032313332"));
        QCOMPARE(error(), QByteArray());
    }

    void portWriteFailure() {
        m_kit.breakPort();
        QCOMPARE(read(0, 1), QByteArray("<null>"));
        QCOMPARE(m_kit.write("", 0, 2, 1, 2, 2, 3), 0);
    }
};

QTEST_GUILESS_MAIN(ThermoCtlTest)
#include "test_thermoctl.moc"
