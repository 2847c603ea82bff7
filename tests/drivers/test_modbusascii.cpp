// The Modbus ASCII master driver: its frames character for character, and its reads and writes
// against a pymodbus slave on a pseudo-terminal, including the slave's fault modes.
#include "support/modbustestkit.h"
#include "support/scriptedpeer.h"

#include <QtTest>
#include <memory>

using namespace modbuskit;

// Each test gets the kit's line freshly opened by init. The frame tests put a ScriptedPeer on that
// line's far end. The slave tests use either the shared slave on m_slaveLine or one started
// through the kit.
class ModbusAsciiTest : public QObject {
    Q_OBJECT
private:
    // Holds the loaded driver, the line and port opened for each test, and the driver's last error
    // text that error() returns.
    ModbusTestKit m_kit;
    // One slave for the tests that need it: starting Python costs a moment.
    std::unique_ptr<SerialLine> m_slaveLine;
    // Serves on the peer end of m_slaveLine, so only requests sent through m_slaveLine's port
    // reach it.
    std::unique_ptr<ModbusSlave> m_slave;

    // Holding registers (kind 2) from station 1 on connection 1 unless a test says otherwise.
    QByteArray read(const char *device, int address, int count, int station = 1, int connection = 1,
                    drv::DriverPort *port = nullptr) {
        // The kind is always 2 here. The port is passed on as given: null unless slaveRead or
        // portWriteFailure supplies one.
        return m_kit.read(device, address, 2, count, station, connection, port);
    }
    QByteArray slaveRead(const char *device, int address, int count, int station = 1, int connection = 1) {
        // Same read, but through the shared slave's line, so the answer comes from the
        // long-running slave and not from a peer on the kit's line.
        return read(device, address, count, station, connection, m_slaveLine->port());
    }
    int write(drv::DriverPort *port, const char *device, int address, int value, int mode, int width) {
        // Station is always 1. Mode and width pick the request, as the writeFrames rows show: mode
        // 1 width 1 writes one coil, mode 2 width 2 one register or 16 coils, and mode 2 width 3
        // two registers or 32 coils.
        return m_kit.write(device, address, 2, value, mode, width, 1, port);
    }
    int writeBlock(drv::DriverPort *port, const char *device, int address, const char *hex, int count) {
        // hex holds four hex digits per word, count words in all; station is always 1.
        return m_kit.writeBlock(device, address, 2, hex, count, 1, port);
    }
    QByteArray error() const { return m_kit.error(); }

private slots:
    // Loads the driver once and starts one slave for the whole run, since starting it costs time;
    // a failure here stops the run before any test.
    void initTestCase() {
        QVERIFY2(m_kit.loadDriver("ModbusAsciiM"), qPrintable(m_kit.driverError()));
        m_slaveLine = std::make_unique<SerialLine>();
        QVERIFY(m_slaveLine->ok());
        m_slave = std::make_unique<ModbusSlave>(ModbusSlave::Transport::Ascii, m_slaveLine->peerPath());
        QVERIFY2(m_slave->start(), qPrintable(m_slave->errorString()));
    }
    // Releases the slave before the line whose peer path it was given.
    void cleanupTestCase() {
        m_slave.reset();
        m_slaveLine.reset();
    }
    // A fresh kit line per test, so each ScriptedPeer records only its own test's requests.
    void init() { QVERIFY(m_kit.openLine()); }
    void cleanup() { m_kit.closeLine(); }

    // ---- frames, against a peer that records them and answers as scripted ----

    void readFrames_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QByteArray>("text");
        // ASCII sends one word per request. ":010300100001EB" is station 01, function 03, address
        // 0010, count 0001 and LRC EB: 01+03+00+10+00+01 = 0x15, and 0x100 - 0x15 = 0xEB.
        QTest::newRow("MW 0x10, one request per word")
            << QByteArray("MW") << 0x10 << QList<QByteArray>{line(":010300100001EB"), line(":010300110001EA")}
            << QList<QByteArray>{line(":010302ABCD82"), line(":0103021234B4")} << QByteArray("ABCD1234");
        // The first data byte, coils 0-7, becomes the word's low byte.
        QTest::newRow("MB 0x10, then the coils from 0x20")
            << QByteArray("MB") << 0x10 << QList<QByteArray>{line(":010100100010DE"), line(":010100200010CE")}
            << QList<QByteArray>{line(":010102A55AFD"), line(":0101020001FB")} << QByteArray("5AA50100");
    }
    void readFrames() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QByteArray, text);
        ScriptedPeer peer(m_kit.line().peerFd());
        peer.scriptReplies(answers);
        // Two words take two requests, and the answers' words are joined in order as hex text.
        QCOMPARE(read(device.constData(), address, 2), text);
        // Checked after read returns, because the read has already waited for both answers.
        QCOMPARE(peer.requests(), frames);
        // A good read leaves the error text empty.
        QCOMPARE(error(), QByteArray());
    }

    void writeFrames_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("frame");
        // A value of 1 goes as function 05 with FF00.
        QTest::newRow("coil on") << QByteArray("MB") << 1 << 1 << 1 << line(":01050005FF00F6");
        // Width 3 sends the low word first: 0x12345678 goes as 5678 to register 5, then 1234 to
        // register 6.
        QTest::newRow("double word") << QByteArray("MW") << 0x12345678 << 2 << 3
                                     << line(":0110000500020456781234D0");
        QTest::newRow("one register") << QByteArray("MW") << 0x1234 << 2 << 2 << line(":010600051234AE");
        // Sixteen coils take the value's low byte first, 34 then 12, so coils 5 to 12 get 0x34.
        QTest::newRow("16 coils") << QByteArray("MB") << 0x1234 << 2 << 2 << line(":010F0005001002341293");
    }
    void writeFrames() {
        QFETCH(QByteArray, device);
        QFETCH(int, value);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(QByteArray, frame);
        ScriptedPeer peer(m_kit.line().peerFd());
        // Every row writes address 5. A result of 1 means sent; nothingSent shows 0 for a refused
        // write.
        QCOMPARE(write(m_kit.port(), device.constData(), 5, value, mode, width), 1);
        // No reply is scripted, so the test waits up to kWaitMs for one request to be recorded
        // before comparing.
        QVERIFY(peer.waitForRequests(1, kWaitMs));
        QCOMPARE(peer.requests(), QList<QByteArray>{frame});
    }

    void blockWriteFrame() {
        ScriptedPeer peer(m_kit.line().peerFd());
        // Unlike a width-3 write, block text goes out in its own order: "12345678" gives register
        // 5 the word 1234 and register 6 the word 5678.
        QCOMPARE(writeBlock(m_kit.port(), "MW", 5, "12345678", 2), 1);
        QVERIFY(peer.waitForRequests(1, kWaitMs));
        QCOMPARE(peer.requests(), QList<QByteArray>{line(":0110000500020412345678D0")});
    }

    // Answers that must not reach the image, each followed by a good read.
    void badAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("error");
        const QByteArray comm("com2 station 1 : Communication error");
        // The text left by the refused QQ read on station 9. An exception 03 answer does not
        // replace it.
        const QByteArray kept("com2 station 9 : Communication error");
        // Exception 02 to function 03 gets its own text.
        QTest::newRow("exception 02")
            << line(":0183027A") << QByteArray("com2 station 1 : Data address error");
        QTest::newRow("exception 03 leaves the text") << line(":01830379") << kept;
        // The exception is flagged on function 01, not the 03 that was sent, so it counts only as
        // a communication error.
        QTest::newRow("exception to another function") << line(":0181027C") << comm;
        // The good LRC for this answer is 82.
        QTest::newRow("LRC off by one") << line(":010302ABCD83") << comm;
        QTest::newRow("other station") << line(":020302ABCD81") << comm;
        QTest::newRow("not hex") << line(":0103021G3456") << comm;
        // Without CR LF the frame never ends, so the read fails.
        QTest::newRow("no CR LF") << QByteArray(":010302ABCD82  ") << comm;
        // With no answer at all, the read fails once the driver stops waiting.
        QTest::newRow("nothing") << QByteArray() << comm;
    }
    void badAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, error);
        ScriptedPeer peer(m_kit.line().peerFd());
        // Each row's answer goes to the first MW read and the good answer to the second, which
        // shows the next request still works.
        peer.scriptReplies({answer, line(":010302ABCD82")});
        // A refused request (nothing is sent for it) leaves an error text to be kept or replaced.
        QCOMPARE(read("QQ", 0, 1, 9, 2), QByteArray());
        // Connection 2, so error texts begin with com2.
        QCOMPARE(read("MW", 0x10, 1, 1, 2), QByteArray());
        QCOMPARE(this->error(), error);
        // The second read takes the good answer, and its success clears the error text.
        QCOMPARE(read("MW", 0x10, 1, 1, 2), QByteArray("ABCD"));
        QCOMPARE(this->error(), QByteArray());
    }

    void nothingSent_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("read of an unknown name") << 0;
        QTest::newRow("write to an input table") << 1;
        QTest::newRow("block write to coils") << 2;
        QTest::newRow("block text too short") << 3;
        QTest::newRow("block too long for the frame") << 4;
    }
    void nothingSent() {
        QFETCH(int, which);
        ScriptedPeer peer(m_kit.line().peerFd());
        switch (which) {
        case 0:
            // Names are case sensitive: "mw" is unknown, yet the refusal still sets the error text
            // for station 4 on connection 2.
            QCOMPARE(read("mw", 0, 1, 4, 2), QByteArray());
            QCOMPARE(error(), QByteArray("com2 station 4 : Communication error"));
            break;
        case 1:
            // MBR is an input table, so nothing is written and 0 comes back.
            QCOMPARE(write(m_kit.port(), "MBR", 0, 1, 1, 1), 0);
            break;
        case 2:
            // Block writes go only to registers.
            QCOMPARE(writeBlock(m_kit.port(), "MB", 0, "1234", 1), 0);
            break;
        case 3:
            // Three hex digits cannot make one word.
            QCOMPARE(writeBlock(m_kit.port(), "MW", 0, "123", 1), 0);
            break;
        case 4:
            // 38 words, which is 152 hex digits, are more than one write frame carries here.
            QCOMPARE(writeBlock(m_kit.port(), "MW", 0, QByteArray(38 * 4, '1').constData(), 38), 0);
            break;
        }
        // Gives any frame sent in error time to arrive before the empty check.
        QTest::qWait(100);
        QVERIFY(peer.requests().isEmpty());
    }

    // ---- against the pymodbus slave ----

    void readsFollowTheSlave_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("text");
        // These addresses lie apart from the ones writesReachTheSlave changes on the same slave,
        // so the slave's starting pattern still holds for them.
        QTest::newRow("MW 3 words") << QByteArray("MW") << 0x100 << 3
                                    << registerWords(0x100, 3, modbus_peer_holding);
        QTest::newRow("MWR 2 words") << QByteArray("MWR") << 0x40 << 2
                                     << registerWords(0x40, 2, modbus_peer_input);
        QTest::newRow("MB 2 words") << QByteArray("MB") << 0x20 << 2 << bitWords(0x20, 2, modbus_peer_coil);
        QTest::newRow("MBR 2 words") << QByteArray("MBR") << 3 << 2 << bitWords(3, 2, modbus_peer_discrete);
    }
    void readsFollowTheSlave() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QByteArray, text);
        QCOMPARE(slaveRead(device.constData(), address, count), text);
        QCOMPARE(error(), QByteArray());
    }

    void writesReachTheSlave() {
        drv::DriverPort *port = m_slaveLine->port();
        // Mode 2 width 2 writes one register, read back through the same slave.
        QCOMPARE(write(port, "MW", 0x10, 0xBEEF, 2, 2), 1);
        QCOMPARE(slaveRead("MW", 0x10, 1), QByteArray("BEEF"));
        QCOMPARE(write(port, "MW", 0x20, 0x12345678, 2, 3), 1);
        // Width 3 put the low word at 0x20, so the read shows 5678 first.
        QCOMPARE(slaveRead("MW", 0x20, 2), QByteArray("56781234"));
        QCOMPARE(writeBlock(port, "MW", 0x30, "0102A0B0FFFF", 3), 1);
        QCOMPARE(slaveRead("MW", 0x30, 3), QByteArray("0102A0B0FFFF"));
        // Coil 0x41 is off in the pattern and is bit 1 of the word.
        QCOMPARE(write(port, "MB", 0x41, 1, 1, 1), 1);
        // The expected word is the pattern's word for coils 0x40 to 0x4F with bit 1 set.
        QCOMPARE(slaveRead("MB", 0x40, 1),
                 words({bitWords(0x40, 1, modbus_peer_coil).toUInt(nullptr, 16) | 0x0002}));
        QCOMPARE(write(port, "MB", 0x50, 0x8001, 2, 2), 1);
        // Sixteen coils written and then read use the same byte order, so the word comes back
        // unchanged.
        QCOMPARE(slaveRead("MB", 0x50, 1), QByteArray("8001"));
        QCOMPARE(write(port, "MB", 0x60, 0x00FF8001, 2, 3), 1);
        // Width 3 over coils puts the low word 8001 on coils 0x60 to 0x6F, and that word is read
        // back first.
        QCOMPARE(slaveRead("MB", 0x60, 2), QByteArray("800100FF"));
    }

    void slaveFaults_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("error");
        const QByteArray comm("com1 station 1 : Communication error");
        QTest::newRow("exception") << MODBUS_PEER_EXCEPTION_ADDRESS << 1
                                   << QByteArray("com1 station 1 : Data address error");
        QTest::newRow("wrong slave id") << MODBUS_PEER_WRONG_SLAVE_ADDRESS << 1 << comm;
        QTest::newRow("never answers") << MODBUS_PEER_SILENT_ADDRESS << 1 << comm;
        QTest::newRow("one register short") << MODBUS_PEER_SHORT_ADDRESS << 1 << comm;
        // Count 3 from E-1 reads E-1, E and E+1, one request each. The exception at E fails the
        // whole read, and no partial text is returned.
        QTest::newRow("a failed middle word fails the read")
            << MODBUS_PEER_EXCEPTION_ADDRESS - 1 << 3 << QByteArray("com1 station 1 : Data address error");
    }
    void slaveFaults() {
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QByteArray, error);
        QCOMPARE(slaveRead("MW", address, count), QByteArray());
        QCOMPARE(this->error(), error);
        // A good read right after the fault shows that nothing left over from the fault is taken
        // as its data.
        QCOMPARE(slaveRead("MW", 0x200, 2), registerWords(0x200, 2, modbus_peer_holding));
        QCOMPARE(this->error(), QByteArray());
    }

    void slaveComesBack() {
        // Starts a slave on the kit's own line, apart from the shared one.
        QVERIFY2(m_kit.startSlave(ModbusSlave::Transport::Ascii), qPrintable(m_kit.slaveError()));
        QCOMPARE(read("MW", 7, 1), registerWords(7, 1, modbus_peer_holding));
        m_kit.slave().stop();
        // With the slave stopped, the read fails. Station 3 on connection 4 shows that the text
        // names the request's own station and connection.
        QCOMPARE(read("MW", 7, 1, 3, 4), QByteArray());
        QCOMPARE(error(), QByteArray("com4 station 3 : Communication error"));
        QVERIFY2(m_kit.slave().start(), qPrintable(m_kit.slaveError()));
        // After a restart, the next read succeeds and clears the error text.
        QCOMPARE(read("MW", 7, 1), registerWords(7, 1, modbus_peer_holding));
        QCOMPARE(error(), QByteArray());
    }

    void portWriteFailure() {
        // A port on descriptor -1, so its writes fail.
        platform::FdSerialPort dead(-1, kReadTimeoutMs);
        // A read that cannot be sent returns the text "<null>", not an empty reply.
        QCOMPARE(read("MW", 0, 1, 1, 1, &dead), QByteArray("<null>"));
        // A write on the same port returns 0.
        QCOMPARE(write(&dead, "MW", 0, 1, 2, 2), 0);
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(ModbusAsciiTest)
#include "test_modbusascii.moc"
