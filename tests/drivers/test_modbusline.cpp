// The Modbus masters (RTU, ASCII and the DVP family) through the panel's own serial line to a
// Modbus slave on a cable paced at 9600 baud, whatever the slave's timing: every read returns its
// own registers or fails with the station's error text; an answer meant for an earlier request
// never stands in for a later one, and an exception answer fails at once.
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/modbustestkit.h"
#include "support/pacedcable.h"

#include <QElapsedTimer>
#include <QtTest>
#include <map>
#include <memory>

using namespace modbuskit;

namespace {

constexpr int kBaud = 9600;
constexpr int kTimeoutMs = 300;
constexpr int kWords = 2;
// The registers each read of a row asks for in turn; the fault strikes the second read.
constexpr int kAddresses[] = {0x100, 0x200, 0x300, 0x400, 0x500, 0x600};
constexpr int kFaultyRead = 1;
const QByteArray kCommError("com1 station 1 : Communication error");

enum class Fault {
    None,
    LateAnswer, // the answer to one request comes after the time-out
    Stall,      // the slave takes one request up only after longer than the time-out
    SlowAnswer, // one answer trickles in slower than the receive time
    Exception,  // the slave answers one request with exception 02
    Unplug,     // the cable is pulled at the panel's end
};

// How one driver names the registers the rows read.
struct Family {
    const char *library;
    ModbusSlave::Transport transport;
    bool sharedTables;
    const char *device;
    int registerBase;   // the Modbus address of the device's address 0
    QByteArray refusal; // the error text of an exception answer, as the driver has always given it
};

const std::map<QByteArray, Family> &families() {
    static const std::map<QByteArray, Family> kFamilies = {
        {"RTU",
         {"ModbusRtuM", ModbusSlave::Transport::Rtu, false, "MW", 0, "com1 station 1 : Data address error"}},
        {"ASCII",
         {"ModbusAsciiM", ModbusSlave::Transport::Ascii, false, "MW", 0,
          "com1 station 1 : Data address error"}},
        {"DVP", {"DeltaDVP", ModbusSlave::Transport::Ascii, true, "D", 0x1000, kCommError}},
    };
    return kFamilies;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class ModbusLineTest : public QObject {
    Q_OBJECT
private:
    std::map<QByteArray, std::unique_ptr<DriverLib>> m_drivers;

private slots:
    void initTestCase() {
        for (const auto &[name, family] : families()) {
            auto driver = std::make_unique<DriverLib>(family.library);
            QVERIFY2(driver->ok(), qPrintable(driver->errorString()));
            driver->initialSetting(kBaud, kTimeoutMs / 10, "");
            m_drivers[name] = std::move(driver);
        }
    }

    void everyReadIsItsOwn_data() {
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("firstRight"); // from this read on every read must be right
        struct Case {
            const char *name;
            Fault fault;
            int firstRight;
        };
        const Case cases[] = {
            {"on time", Fault::None, 0},
            {"an answer after the time-out", Fault::LateAnswer, kFaultyRead + 1},
            {"a stall longer than the time-out", Fault::Stall, kFaultyRead + 1},
            {"an answer slower than the receive time", Fault::SlowAnswer, kFaultyRead + 1},
            {"an exception answer", Fault::Exception, kFaultyRead + 1},
            {"the line closes", Fault::Unplug, int(std::size(kAddresses))},
        };
        for (const auto &[name, family] : families())
            for (const Case &c : cases)
                QTest::addRow("%s, %s", name.constData(), c.name) << name << c.fault << c.firstRight;
    }

    void everyReadIsItsOwn() {
        QFETCH(QByteArray, family);
        QFETCH(Fault, fault);
        QFETCH(int, firstRight);
        const Family &f = families().at(family);
        DriverLib &driver = *m_drivers.at(family);

        PacedCable cable(kBaud);
        QVERIFY(cable.ok());
        ModbusSlave slave(f.transport, cable.peerPath(), f.sharedTables);
        QVERIFY2(slave.start(), qPrintable(slave.errorString()));
        platform::SerialLine line;
        // The exception row measures how soon a refusal is known; a long time-out keeps a loaded
        // machine's scheduling delays well apart from waiting the time-out out.
        const int timeoutMs = fault == Fault::Exception ? 4 * kTimeoutMs : kTimeoutMs;
        QVERIFY(line.open(cable.panelPath(), {kBaud, 8, platform::LineSettings::Parity::None, 1, timeoutMs}));

        for (int n = 0; n < int(std::size(kAddresses)); ++n) {
            const bool faulty = n == kFaultyRead;
            int address = kAddresses[n];
            if (faulty) {
                switch (fault) {
                case Fault::LateAnswer:
                    cable.delayNext(PacedCable::Direction::ToPanel, kTimeoutMs * 6 / 5);
                    break;
                case Fault::Stall:
                    cable.delayNext(PacedCable::Direction::ToPeer, kTimeoutMs * 8 / 5);
                    break;
                case Fault::SlowAnswer:
                    // An RTU answer of 9 bytes takes 600 ms at 150 baud, an ASCII one of 19 more.
                    cable.setBaud(PacedCable::Direction::ToPanel, 150);
                    break;
                case Fault::Exception:
                    address = MODBUS_PEER_EXCEPTION_ADDRESS - f.registerBase;
                    break;
                case Fault::Unplug:
                    cable.unplug();
                    break;
                default:
                    break;
                }
            }
            const drv::ReadRequest request = readRequest(1, f.device, address, 1, 2, kWords);
            QElapsedTimer clock;
            clock.start();
            const char *reply = driver.onReaddata(&line, &request, "");
            const qint64 tookMs = clock.elapsed();
            const QByteArray text = reply ? QByteArray(reply) : QByteArray();
            const QByteArray error(driver.communicationString());
            if (faulty && fault == Fault::SlowAnswer) cable.setBaud(PacedCable::Direction::ToPanel, kBaud);

            const QByteArray expected =
                registerWords(static_cast<unsigned>(f.registerBase + address), kWords);
            const QByteArray failure = faulty && fault == Fault::Exception ? f.refusal : kCommError;
            const QByteArray where = QByteArray("read ") + QByteArray::number(n) + " of " + f.device +
                                     QByteArray::number(address) + ": \"" + text + "\", \"" + error + "\"";
            QVERIFY2(text == expected || (text.isEmpty() && error == failure), where.constData());
            if (n >= firstRight || n < kFaultyRead) QVERIFY2(text == expected, where.constData());
            // Whether a late or slow answer still makes its own read depends on the machine's timing;
            // a refusal or a dead line never does.
            if (faulty && (fault == Fault::Exception || fault == Fault::Unplug))
                QVERIFY2(text.isEmpty(), where.constData());
            // An exception answer is known as soon as it comes, long before the time-out.
            if (faulty && fault == Fault::Exception)
                QVERIFY2(tookMs < timeoutMs / 4, QByteArray::number(tookMs).constData());
        }
    }
};

QTEST_GUILESS_MAIN(ModbusLineTest)
#include "test_modbusline.moc"
