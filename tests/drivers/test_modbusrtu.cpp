// The Modbus RTU master driver: its frames byte for byte, and its reads and writes against a
// libmodbus slave on a pseudo-terminal, including the slave's fault modes.
#include "support/modbustestkit.h"
#include "support/scriptedpeer.h"

#include <QtTest>

using namespace modbuskit;

// Frame tests put a ScriptedPeer on the kit's line, which init opens for each test. Slave tests
// start a libmodbus slave on that same line within each test, so every helper here uses the kit's
// default port.
class ModbusRtuTest : public QObject {
    Q_OBJECT
private:
    // Holds the driver, the line opened for each test and its port, and the driver's last error
    // text.
    ModbusTestKit m_kit;

    // Holding registers (kind 2) from station 1 on connection 1 unless a test says otherwise.
    QByteArray read(const char *device, int address, int count, int station = 1, int connection = 1) {
        // The kind is always 2; the port is left to the kit.
        return m_kit.read(device, address, 2, count, station, connection);
    }
    int write(const char *device, int address, int value, int mode, int width, int station = 1) {
        // A station can be passed, but every call here leaves it at 1.
        return m_kit.write(device, address, 2, value, mode, width, station);
    }
    int writeBlock(const char *device, int address, const char *hex, int count) {
        // Station and port are left to the kit.
        return m_kit.writeBlock(device, address, 2, hex, count);
    }
    QByteArray error() const { return m_kit.error(); }

private slots:
    // Loads the driver once for every test.
    void initTestCase() { QVERIFY2(m_kit.loadDriver("ModbusRtuM"), qPrintable(m_kit.driverError())); }
    // A fresh line per test, so each ScriptedPeer records only its own test's requests.
    void init() { QVERIFY(m_kit.openLine()); }
    void cleanup() { m_kit.closeLine(); }

    // ---- frames, against a peer that records them and answers as scripted ----

    void readFrames_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QByteArray>("text");

        // Unlike ASCII, RTU reads two words in one request with count 0002.
        QTest::newRow("MW 0x10, two words")
            << QByteArray("MW") << 0x10 << 2 << QList<QByteArray>{bytes("01030010 0002 C5CE")}
            << QList<QByteArray>{bytes("010304 ABCD1234 469F")} << QByteArray("ABCD1234");
        // Ten words from address 4 go as eight words at 4, then two at 4 + 8 = 0x0C, and the two
        // answers are joined in order.
        QTest::newRow("ten words go as eight and two")
            << QByteArray("MW") << 4 << 10
            << QList<QByteArray>{bytes("01030004 0008 05CD"), bytes("0103000C 0002 0408")}
            << QList<QByteArray>{rtu("010310 00010002000300040005000600070008"), rtu("010304 00090010")}
            << QByteArray("0001000200030004000500060007000800090010");
        // The first data byte, coils 0-7, becomes the word's low byte.
        QTest::newRow("MB 0x10, one word of coils")
            << QByteArray("MB") << 0x10 << 1 << QList<QByteArray>{bytes("01010010 0010 3C03")}
            << QList<QByteArray>{rtu("010102 A55A")} << QByteArray("5AA5");
    }
    void readFrames() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QByteArray, text);
        ScriptedPeer peer(m_kit.line().peerFd());
        peer.scriptReplies(answers);
        // The read waits for its answers, so every request is recorded by the time it returns.
        const QByteArray reply = read(device.constData(), address, count, 1, 1);
        QCOMPARE(peer.requests(), frames);
        QCOMPARE(reply, text);
        QCOMPARE(error(), QByteArray());
    }

    void writeFrames_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("frame");

        // Width 3 sends the low word first: 5678, then 1234.
        QTest::newRow("double word to MW 5")
            << QByteArray("MW") << 5 << 0x12345678 << 2 << 3 << bytes("01100005000204 56781234 AF76");
        // A coil write of 1 goes as function 05 with FF00.
        QTest::newRow("coil on, standard CRC")
            << QByteArray("MB") << 5 << 1 << 1 << 1 << bytes("01050005 FF00 9C3B");
        // Width 2 to registers uses function 06 with the value as one word.
        QTest::newRow("one register")
            << QByteArray("MW") << 5 << 0x1234 << 2 << 2 << bytes("01060005 1234 94BC");
        // Sixteen coils take low byte 34 first, then 12.
        QTest::newRow("16 coils, coils 0-7 from the low byte")
            << QByteArray("MB") << 5 << 0x1234 << 2 << 2 << bytes("010F00050010 02 3412 74B8");
    }
    void writeFrames() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, value);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(QByteArray, frame);
        ScriptedPeer peer(m_kit.line().peerFd());
        QCOMPARE(write(device.constData(), address, value, mode, width), 1);
        // No reply is scripted, so the test waits up to kWaitMs for one request to be recorded.
        QVERIFY(peer.waitForRequests(1, kWaitMs));
        QCOMPARE(peer.requests(), QList<QByteArray>{frame});
    }

    void blockWriteFrame() {
        ScriptedPeer peer(m_kit.line().peerFd());
        // Block text goes out in its own order: 1234 to register 5, then 5678 to register 6.
        QCOMPARE(writeBlock("MW", 5, "12345678", 2), 1);
        QVERIFY(peer.waitForRequests(1, kWaitMs));
        QCOMPARE(peer.requests(), QList<QByteArray>{bytes("01100005000204 12345678 48A4")});
    }

    // Answers that must not reach the image, each followed by a good read.
    void badAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("error");
        const QByteArray comm("com2 station 1 : Communication error");
        // Exception 02 to function 03 gets its own text.
        QTest::newRow("exception 02")
            << bytes("018302 C0F1") << QByteArray("com2 station 1 : Data address error");
        // The good answer's CRC ends in 9F, as the second scripted reply shows.
        QTest::newRow("CRC off by one") << bytes("010304 ABCD1234 469E") << comm;
        QTest::newRow("other station") << rtu("020304 ABCD1234") << comm;
        // Byte count 02 answers a two-word read, which needs 04.
        QTest::newRow("byte count short") << rtu("010302 ABCD") << comm;
        // The exception is flagged on function 01, not the 03 that was sent.
        QTest::newRow("exception to another function") << rtu("018102") << comm;
        // Exception 03 does not replace the text that the refused QQ read left for station 9.
        QTest::newRow("exception code 03 leaves the text")
            << rtu("018303") << QByteArray("com2 station 9 : Communication error");
        QTest::newRow("nothing") << QByteArray() << comm;
    }
    void badAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, error);
        ScriptedPeer peer(m_kit.line().peerFd());
        // Each row's answer goes to the first MW read and the good answer to the second.
        peer.scriptReplies({answer, bytes("010304 ABCD1234 469F")});
        // A refused request (nothing is sent for it) leaves an error text to be kept or replaced.
        QCOMPARE(read("QQ", 0, 1, 9, 2), QByteArray());
        // Connection 2, so error texts begin with com2.
        QCOMPARE(read("MW", 0x10, 2, 1, 2), QByteArray());
        QCOMPARE(this->error(), error);
        // The good answer gives the read's text and clears the error text.
        QCOMPARE(read("MW", 0x10, 2, 1, 2), QByteArray("ABCD1234"));
        QCOMPARE(this->error(), QByteArray());
    }

    // Requests with no frame: nothing goes out.
    void nothingSent_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("read of an unknown name") << 0;
        QTest::newRow("read past the address space") << 1;
        QTest::newRow("read of 42 words") << 2;
        QTest::newRow("write to an input table") << 3;
        QTest::newRow("block write to coils") << 4;
        QTest::newRow("block text not hex") << 5;
    }
    void nothingSent() {
        QFETCH(int, which);
        ScriptedPeer peer(m_kit.line().peerFd());
        switch (which) {
        case 0:
            // An unknown name still sets the error text for station 4 on connection 2.
            QCOMPARE(read("QQ", 0, 1, 4, 2), QByteArray());
            QCOMPARE(error(), QByteArray("com2 station 4 : Communication error"));
            break;
        case 1:
            // Two words of coils are 32 coils: 0xFFF0 + 32 = 0x10010, which is past 0xFFFF, so
            // nothing is sent.
            QCOMPARE(read("MB", 0xFFF0, 2), QByteArray());
            break;
        case 2:
            // A 42-word read is refused, while the 41-word read in readsFollowTheSlave goes out.
            QCOMPARE(read("MW", 0, 42), QByteArray());
            break;
        case 3:
            // MWR is an input table, so the write returns 0.
            QCOMPARE(write("MWR", 0, 1, 2, 2), 0);
            break;
        case 4:
            // Block writes go only to registers.
            QCOMPARE(writeBlock("MB", 0, "1234", 1), 0);
            break;
        case 5:
            // G is not a hex digit.
            QCOMPARE(writeBlock("MW", 0, "12G4", 1), 0);
            break;
        }
        // Gives any frame sent in error time to arrive before the empty check.
        QTest::qWait(100);
        QVERIFY(peer.requests().isEmpty());
    }

    // ---- against the libmodbus slave ----

    void readsFollowTheSlave_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("text");
        // Expected text comes from the slave's starting pattern, and each row starts its slave
        // afresh.
        QTest::newRow("MW one word") << QByteArray("MW") << 0x100 << 1
                                     << registerWords(0x100, 1, modbus_peer_holding);
        QTest::newRow("MW 10 words") << QByteArray("MW") << 0x200 << 10
                                     << registerWords(0x200, 10, modbus_peer_holding);
        // 41 words take several requests, and the answers are joined in order.
        QTest::newRow("MW 41 words") << QByteArray("MW") << 0x300 << 41
                                     << registerWords(0x300, 41, modbus_peer_holding);
        QTest::newRow("MWR 9 words") << QByteArray("MWR") << 0x40 << 9
                                     << registerWords(0x40, 9, modbus_peer_input);
        // Nine words of coils are 144 coils, packed 16 per word.
        QTest::newRow("MB 9 words") << QByteArray("MB") << 0x20 << 9 << bitWords(0x20, 9, modbus_peer_coil);
        QTest::newRow("MBR 2 words") << QByteArray("MBR") << 3 << 2 << bitWords(3, 2, modbus_peer_discrete);
    }
    void readsFollowTheSlave() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QByteArray, text);
        // Each row starts its own slave on the kit's line.
        QVERIFY2(m_kit.startSlave(ModbusSlave::Transport::Rtu), qPrintable(m_kit.slaveError()));
        QCOMPARE(read(device.constData(), address, count), text);
        QCOMPARE(error(), QByteArray());
    }

    void writesReachTheSlave() {
        QVERIFY2(m_kit.startSlave(ModbusSlave::Transport::Rtu), qPrintable(m_kit.slaveError()));
        QCOMPARE(write("MW", 0x10, 0xBEEF, 2, 2), 1);
        QCOMPARE(read("MW", 0x10, 1), QByteArray("BEEF"));
        QCOMPARE(write("MW", 0x20, 0x12345678, 2, 3), 1);
        QCOMPARE(read("MW", 0x20, 2), QByteArray("56781234"));
        QCOMPARE(writeBlock("MW", 0x30, "0102A0B0FFFF", 3), 1);
        QCOMPARE(read("MW", 0x30, 3), QByteArray("0102A0B0FFFF"));
        // Coil 0x41 is off in the pattern; set it alone, then write 16 and 32 coils whole.
        QCOMPARE(write("MB", 0x41, 1, 1, 1), 1);
        // Coil 0x41 is bit 1 of the word.
        QCOMPARE(read("MB", 0x40, 1),
                 words({bitWords(0x40, 1, modbus_peer_coil).toUInt(nullptr, 16) | 0x0002}));
        // Sixteen coils written and then read use the same byte order, so the word comes back
        // unchanged.
        QCOMPARE(write("MB", 0x50, 0x8001, 2, 2), 1);
        QCOMPARE(read("MB", 0x50, 1), QByteArray("8001"));
        // Width 3 puts the low word 8001 on coils 0x60 to 0x6F, and that word is read back first.
        QCOMPARE(write("MB", 0x60, 0x00FF8001, 2, 3), 1);
        QCOMPARE(read("MB", 0x60, 2), QByteArray("800100FF"));
    }

    void slaveFaults_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("error");
        const QByteArray comm("com1 station 1 : Communication error");
        QTest::newRow("exception") << MODBUS_PEER_EXCEPTION_ADDRESS << 1
                                   << QByteArray("com1 station 1 : Data address error");
        QTest::newRow("wrong slave id") << MODBUS_PEER_WRONG_SLAVE_ADDRESS << 2 << comm;
        QTest::newRow("never answers") << MODBUS_PEER_SILENT_ADDRESS << 1 << comm;
        // The slave answers this address with fewer registers than asked, so the read fails.
        QTest::newRow("one register short") << MODBUS_PEER_SHORT_ADDRESS << 3 << comm;
        // Count 10 from E-8 goes as eight words, E-8 to E-1, then two words at E and E+1. The
        // exception on the second request fails the whole read.
        QTest::newRow("second request of a split read fails")
            << MODBUS_PEER_EXCEPTION_ADDRESS - 8 << 10 << QByteArray("com1 station 1 : Data address error");
    }
    void slaveFaults() {
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QByteArray, error);
        QVERIFY2(m_kit.startSlave(ModbusSlave::Transport::Rtu), qPrintable(m_kit.slaveError()));
        QCOMPARE(read("MW", address, count), QByteArray());
        QCOMPARE(this->error(), error);
        // A good read right after the fault shows that nothing left over from the fault is taken
        // as its data.
        QCOMPARE(read("MW", 0x10, 2), registerWords(0x10, 2, modbus_peer_holding));
        QCOMPARE(this->error(), QByteArray());
    }

    void slaveComesBack() {
        QVERIFY2(m_kit.startSlave(ModbusSlave::Transport::Rtu), qPrintable(m_kit.slaveError()));
        QCOMPARE(read("MW", 7, 1), registerWords(7, 1, modbus_peer_holding));
        m_kit.slave().stop();
        // With the slave stopped, station 3 on connection 4 shows that the text names the
        // request's own station and connection.
        QCOMPARE(read("MW", 7, 1, 3, 4), QByteArray());
        QCOMPARE(error(), QByteArray("com4 station 3 : Communication error"));
        QVERIFY2(m_kit.slave().start(), qPrintable(m_kit.slaveError()));
        // After a restart, the next read succeeds and clears the error text.
        QCOMPARE(read("MW", 7, 1), registerWords(7, 1, modbus_peer_holding));
        QCOMPARE(error(), QByteArray());
    }

    void portWriteFailure() {
        // Leaves the kit's port unable to write.
        m_kit.breakPort();
        // A read that cannot be sent returns the text "<null>", not an empty reply.
        QCOMPARE(read("MW", 0, 1), QByteArray("<null>"));
        // A write on the broken port returns 0.
        QCOMPARE(write("MW", 0, 1, 2, 2), 0);
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(ModbusRtuTest)
#include "test_modbusrtu.moc"
