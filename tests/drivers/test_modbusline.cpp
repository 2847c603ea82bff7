// The Modbus masters (RTU, ASCII and the DVP family) through the panel's own serial line to a
// Modbus slave on a cable paced at 9600 baud, whatever the slave's timing: every read returns its
// own registers or fails with the station's error text; an answer meant for an earlier request
// never stands in for a later one, and an exception answer fails at once.
#include "platform/serialline.h"
#include "support/linefaults.h"
#include "support/modbustestkit.h"

#include <QtTest>

using namespace linefaults;

namespace {

const QByteArray kCommError("com1 station 1 : Communication error");

// A slave process on the cable's far end; its registers hold their starting pattern.
class SlavePlc : public Plc {
public:
    SlavePlc(PacedCable &cable, ModbusSlave::Transport transport, bool sharedTables)
        : slave(transport, cable.peerPath(), sharedTables) {}
    ModbusSlave slave;
};

// How one driver names the registers the rows read.
Family modbusFamily(const char *library, ModbusSlave::Transport transport, bool sharedTables,
                    const char *device, int registerBase, const QByteArray &refusalError) {
    Family f;
    f.name = library;
    f.library = library;
    f.device = device;
    f.start = [transport, sharedTables](PacedCable &cable) -> std::unique_ptr<Plc> {
        auto plc = std::make_unique<SlavePlc>(cable, transport, sharedTables);
        if (!plc->slave.start()) {
            qWarning("%s", qPrintable(plc->slave.errorString()));
            return nullptr;
        }
        return plc;
    };
    f.expected = [registerBase](int address, int words) {
        return modbuskit::registerWords(static_cast<unsigned>(registerBase + address), words);
    };
    // The slave refuses this register with exception 02, illegal data address.
    f.refusedAddress = MODBUS_PEER_EXCEPTION_ADDRESS - registerBase;
    f.refusalError = refusalError;
    // The reads' requests: eight bytes in RTU, a line ended by CR LF in ASCII.
    f.requestEnded = [transport](const QByteArray &r) {
        return transport == ModbusSlave::Transport::Rtu ? r.size() >= 8 : r.endsWith("\r\n");
    };
    return f;
}

QList<Family> families() {
    return {
        modbusFamily("ModbusRtuM", ModbusSlave::Transport::Rtu, false, "MW", 0,
                     "com1 station 1 : Data address error"),
        modbusFamily("ModbusAsciiM", ModbusSlave::Transport::Ascii, false, "MW", 0,
                     "com1 station 1 : Data address error"),
        // The DVP driver tells no exception apart.
        modbusFamily("DeltaDVP", ModbusSlave::Transport::Ascii, true, "D", 0x1000, {}),
    };
}

} // namespace

class ModbusLineTest : public QObject {
    Q_OBJECT

private slots:
    void everyReadIsItsOwn_data() { addRows(families()); }
    void everyReadIsItsOwn() { playRow(families()); }

    // A PLC that stalls inside an answer costs a few reads, never a run of failures.
    void aStallCostsAFewReads_data() { addStallRows(families()); }
    void aStallCostsAFewReads() { playStall(families()); }

    // A device the PLC lacks costs its own exchange and no more, however many come in a row.
    void refusalsInARow_data() { addRefusalRunRows(families()); }
    void refusalsInARow() { playRefusalRun(families()); }

    // A slave port busy with one request at a time stalls on a register it lacks: its late
    // exception and the answers behind it never show as another register's value.
    void aLateExceptionAfterAStall_data() { addBusyStallRows({families().first()}); }
    void aLateExceptionAfterAStall() { playBusyStall({families().first()}); }

    // A slave port busy with one request at a time answers one read late: that answer never
    // shows as another register's value, whether the port loses the reads that meet its work or
    // queues them.
    void aLateAnswerToABusySlave_data() { addBusyLateRows({families().first()}); }
    void aLateAnswerToABusySlave() { playBusyLate({families().first()}); }

    // The cable is pulled at the panel's end: every read from then on fails with the error text.
    void theLineCloses_data() {
        QTest::addColumn<int>("family");
        for (int i = 0; i < families().size(); ++i)
            QTest::addRow("%s", families()[i].name.constData()) << i;
    }
    void theLineCloses() {
        QFETCH(int, family);
        const Family f = families()[family];
        DriverLib driver(QString::fromLatin1(f.library));
        QVERIFY2(driver.ok(), qPrintable(driver.errorString()));
        PacedCable cable(kBaud);
        QVERIFY(cable.ok());
        const std::unique_ptr<Plc> plc = f.start(cable);
        QVERIFY(plc);
        platform::SerialLine line;
        QVERIFY(
            line.open(cable.panelPath(), {kBaud, 8, platform::LineSettings::Parity::None, 1, kTimeoutMs}));
        auto read = [&](int address) {
            const drv::ReadRequest request = readRequest(1, f.device, address, 1, 2, 2);
            const char *reply = driver.onReaddata(&line, &request, "");
            return reply ? QByteArray(reply) : QByteArray();
        };
        QCOMPARE(read(0x100), f.expected(0x100, 2));
        cable.unplug();
        for (int address : {0x200, 0x300}) {
            QCOMPARE(read(address), QByteArray());
            QCOMPARE(QByteArray(driver.communicationString()), kCommError);
        }
    }
};

QTEST_GUILESS_MAIN(ModbusLineTest)
#include "test_modbusline.moc"
