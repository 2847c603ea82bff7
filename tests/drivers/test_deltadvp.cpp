// The DVP driver: Modbus ASCII frames with the DVP address map, character for character, and
// reads and writes against a pymodbus slave that maps coils and inputs onto one table, as the PLC does.
#include "platform/fdserialport.h"
#include "support/driverlib.h"
#include "support/modbusslave.h"
#include "support/ptypair.h"
#include "support/scriptedpeer.h"

#include <QtTest>
#include <memory>

namespace {

constexpr int kReadTimeoutMs = 300;
constexpr int kWaitMs = 2000;

QByteArray line(const char *text) {
    return QByteArray(text) + "\r\n";
}

// An answer as a slave sends it: ":", the hex body, its LRC, CR LF.
QByteArray ascii(const char *body) {
    const QByteArray bytes = QByteArray::fromHex(body);
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    return ":" + QByteArray(body).toUpper() +
           QByteArray::number((0x100 - (sum & 0xFF)) & 0xFF, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

QByteArray word(unsigned v) {
    return QByteArray::number(v & 0xFFFF, 16).toUpper().rightJustified(4, '0');
}

QByteArray registerWords(unsigned first, int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += word(modbus_peer_holding(first + static_cast<unsigned>(i)));
    return text;
}

// 16 coils per reply word, coil 0 in bit 0.
QByteArray coilWords(unsigned first, int count) {
    QByteArray text;
    for (int w = 0; w < count; ++w) {
        unsigned value = 0;
        for (unsigned b = 0; b < 16; ++b)
            value |= static_cast<unsigned>(modbus_peer_coil(first + 16u * w + b)) << b;
        text += word(value);
    }
    return text;
}

} // namespace

class DeltaDvpTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DriverLib> m_driver;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<platform::FdSerialPort> m_port;
    std::unique_ptr<ModbusSlave> m_slave;

    QByteArray read(const char *device, int address, int kind, int count, int station = 1,
                    int connection = 1) {
        const drv::ReadRequest request = readRequest(connection, device, address, station, kind, count);
        const char *reply = m_driver->onReaddata(m_port.get(), &request, "");
        return reply ? QByteArray(reply) : QByteArray("<null>");
    }
    int write(const char *device, int address, int kind, int value, int mode, int width) {
        const drv::WriteRequest request = writeRequest(1, device, address, 1, kind, mode, width);
        return m_driver->onWritedata(m_port.get(), &request, value, 1, static_cast<std::uint8_t>(mode), "");
    }
    int writeBlock(const char *device, int address, int kind, const char *hex, int count) {
        const drv::WriteRequest request = writeRequest(1, device, address, 1, kind, 2, 2);
        return m_driver->cOnWritedata(m_port.get(), &request, hex, static_cast<std::uint16_t>(count), "");
    }
    QByteArray error() const { return m_driver->communicationString(); }
    void startSlave() {
        m_slave =
            std::make_unique<ModbusSlave>(ModbusSlave::Transport::Ascii, ptySlavePath(m_pty->master()), true);
        QVERIFY2(m_slave->start(), qPrintable(m_slave->errorString()));
    }

private slots:
    void initTestCase() {
        m_driver = std::make_unique<DriverLib>("DeltaDVP");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(9600, 20, "");
    }
    void init() {
        m_pty = std::make_unique<PtyPair>();
        QVERIFY(m_pty->ok());
        m_port = std::make_unique<platform::FdSerialPort>(m_pty->master(), kReadTimeoutMs);
    }
    void cleanup() {
        m_slave.reset();
        m_port.reset();
        m_pty.reset();
    }

    void readFrames_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("D100, two words") << QByteArray("D") << 100 << 2 << 2 << line(":01031064000286")
                                         << ascii("010304ABCD1234") << QByteArray("ABCD1234");
        QTest::newRow("M1536 is B000") << QByteArray("M") << 1536 << 1 << 1 << line(":0102B00000103D")
                                       << ascii("0102023412") << QByteArray("1234");
        QTest::newRow("D4096 is 9000") << QByteArray("D") << 4096 << 2 << 1 << ascii("010390000001")
                                       << ascii("010302BEEF") << QByteArray("BEEF");
        QTest::newRow("X0, one byte asks for 16 coils")
            << QByteArray("X") << 0 << 1 << 1 << ascii("010204000010") << ascii("0102020180")
            << QByteArray("8001");
        QTest::newRow("X0, three bytes ask for 32 coils")
            << QByteArray("X") << 0 << 1 << 3 << ascii("010204000020") << ascii("01020401020304")
            << QByteArray("02010403");
        QTest::newRow("CN2 comes high word first")
            << QByteArray("CN2") << 200 << 2 << 2 << ascii("01030EC80001") << ascii("01030412345678")
            << QByteArray("56781234");
        QTest::newRow("kind 3 only checks the answer")
            << QByteArray("D") << 0 << 3 << 1 << ascii("010310000001") << ascii("0103021234") << QByteArray();
    }
    void readFrames() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, text);
        ScriptedPeer peer(m_pty->slave());
        peer.scriptReplies({answer});
        QCOMPARE(read(device.constData(), address, kind, count), text);
        QCOMPARE(peer.requests(), QList<QByteArray>{frame});
        QCOMPARE(error(), QByteArray());
    }

    void writeFrames_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("M100 on") << QByteArray("M") << 1 << 1 << 1 << 1 << line(":01050864FF008F");
        QTest::newRow("M100 off") << QByteArray("M") << 1 << 0 << 1 << 1 << line(":0105086400008E");
        QTest::newRow("D100 double word")
            << QByteArray("D") << 2 << 0x12345678 << 2 << 3 << line(":011010640002045678123461");
        QTest::newRow("word to the bit device M100")
            << QByteArray("M") << 1 << 0x1234 << 2 << 2 << line(":010F086400100234122C");
        QTest::newRow("bit mode on a word device") << QByteArray("D") << 2 << 7 << 1 << 2
                                                   << ascii("01101064000102"
                                                            "0007");
    }
    void writeFrames() {
        QFETCH(QByteArray, device);
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(QByteArray, frame);
        ScriptedPeer peer(m_pty->slave());
        QCOMPARE(write(device.constData(), 100, kind, value, mode, width), 1);
        QVERIFY(peer.waitForRequests(1, kWaitMs));
        QCOMPARE(peer.requests(), QList<QByteArray>{frame});
    }

    void blockWriteToBits() {
        ScriptedPeer peer(m_pty->slave());
        QCOMPARE(writeBlock("M", 100, 1, "12345678", 2), 1);
        QVERIFY(peer.waitForRequests(1, kWaitMs));
        QCOMPARE(peer.requests(), QList<QByteArray>{ascii("010F0864002004"
                                                          "34127856")});
    }

    // Answers that carry no data fail the read, each followed by a good one.
    void badAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("exception") << line(":0183027A");
        QTest::newRow("LRC off") << line(":010302ABCD83");
        QTest::newRow("other station") << ascii("020302ABCD");
        QTest::newRow("byte count wrong") << ascii("010304ABCD");
        QTest::newRow("nothing") << QByteArray();
    }
    void badAnswers() {
        QFETCH(QByteArray, answer);
        ScriptedPeer peer(m_pty->slave());
        peer.scriptReplies({answer, ascii("010302ABCD")});
        QCOMPARE(read("D", 0, 2, 1, 1, 2), QByteArray());
        QCOMPARE(error(), QByteArray("com2 station 1 : Communication error"));
        QCOMPARE(read("D", 0, 2, 1, 1, 2), QByteArray("ABCD"));
        QCOMPARE(error(), QByteArray());
    }

    void nothingSent_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("read of an unknown name") << 0;
        QTest::newRow("X256 has no address") << 1;
        QTest::newRow("40 reply words") << 2;
        QTest::newRow("bit write to D") << 3;
        QTest::newRow("write to an unknown name") << 4;
        QTest::newRow("write mode 0") << 5;
    }
    void nothingSent() {
        QFETCH(int, which);
        ScriptedPeer peer(m_pty->slave());
        switch (which) {
        case 0:
            QCOMPARE(read("Q", 0, 2, 1, 5, 2), QByteArray());
            QCOMPARE(error(), QByteArray("com2 station 5 : Communication error"));
            break;
        case 1:
            QCOMPARE(read("X", 256, 1, 1), QByteArray());
            break;
        case 2:
            QCOMPARE(read("D", 0, 2, 40), QByteArray());
            break;
        case 3:
            QCOMPARE(write("D", 0, 1, 1, 1, 1), 0);
            break;
        case 4:
            QCOMPARE(write("Q", 0, 2, 1, 2, 2), 0);
            break;
        case 5:
            QCOMPARE(write("D", 0, 2, 1, 0, 2), 1);
            break;
        }
        QTest::qWait(100);
        QVERIFY(peer.requests().isEmpty());
    }

    // ---- against the pymodbus slave ----

    void readsFollowTheSlave_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("D100") << QByteArray("D") << 100 << 2 << 3 << registerWords(0x1064, 3);
        QTest::newRow("D4096") << QByteArray("D") << 4096 << 2 << 2 << registerWords(0x9000, 2);
        QTest::newRow("TN5") << QByteArray("TN") << 5 << 2 << 1 << registerWords(0x0605, 1);
        QTest::newRow("M1536") << QByteArray("M") << 1536 << 1 << 2 << coilWords(0xB000, 2);
        QTest::newRow("M0") << QByteArray("M") << 0 << 1 << 39 << coilWords(0x0800, 39);
        QTest::newRow("X0, three bytes") << QByteArray("X") << 0 << 1 << 3 << coilWords(0x0400, 2);
    }
    void readsFollowTheSlave() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, text);
        startSlave();
        QCOMPARE(read(device.constData(), address, kind, count), text);
        QCOMPARE(error(), QByteArray());
    }

    void writesReachTheSlave() {
        startSlave();
        // M101 is off in the pattern: it is bit 1 of the word from M100 once set.
        QCOMPARE(write("M", 101, 1, 1, 1, 1), 1);
        QCOMPARE(read("M", 100, 1, 1), word(coilWords(0x0864, 1).toUInt(nullptr, 16) | 0x0002));
        QCOMPARE(write("M", 200, 1, 0x8001, 2, 2), 1);
        QCOMPARE(read("M", 200, 1, 1), QByteArray("8001"));
        QCOMPARE(writeBlock("M", 300, 1, "12345678", 2), 1);
        QCOMPARE(read("M", 300, 1, 2), QByteArray("12345678"));
        QCOMPARE(write("D", 100, 2, 0x12345678, 2, 3), 1);
        QCOMPARE(read("D", 100, 2, 2), QByteArray("56781234"));
        QCOMPARE(writeBlock("D", 4096, 2, "0102A0B0", 2), 1);
        QCOMPARE(read("D", 4096, 2, 2), QByteArray("0102A0B0"));
    }

    // The DVP driver knows one error text: every fault is a communication error.
    void slaveFaults_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        // D n is register 0x1000 + n.
        QTest::newRow("exception") << MODBUS_PEER_EXCEPTION_ADDRESS - 0x1000 << 1;
        QTest::newRow("wrong slave id") << MODBUS_PEER_WRONG_SLAVE_ADDRESS - 0x1000 << 1;
        QTest::newRow("never answers") << MODBUS_PEER_SILENT_ADDRESS - 0x1000 << 1;
        QTest::newRow("one register short") << MODBUS_PEER_SHORT_ADDRESS - 0x1000 << 2;
    }
    void slaveFaults() {
        QFETCH(int, address);
        QFETCH(int, count);
        startSlave();
        QCOMPARE(read("D", address, 2, count), QByteArray());
        QCOMPARE(error(), QByteArray("com1 station 1 : Communication error"));
        QCOMPARE(read("D", 0, 2, 2), registerWords(0x1000, 2));
        QCOMPARE(error(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(DeltaDvpTest)
#include "test_deltadvp.moc"
