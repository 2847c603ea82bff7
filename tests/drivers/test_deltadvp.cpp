// The DVP driver: Modbus ASCII frames with the DVP address map, character for character, and
// reads and writes against a pymodbus slave that maps coils and inputs onto one table, as the PLC does.
#include "support/modbustestkit.h"
#include "support/scriptedpeer.h"

#include <QtTest>

using namespace modbuskit;

class DeltaDvpTest : public QObject {
    Q_OBJECT
private:
    ModbusTestKit m_kit;

    // Station and connection default to 1; the connection number shows up in the error text, as
    // com1 or com2.
    QByteArray read(const char *device, int address, int kind, int count, int station = 1,
                    int connection = 1) {
        return m_kit.read(device, address, kind, count, station, connection);
    }
    int write(const char *device, int address, int kind, int value, int mode, int width) {
        return m_kit.write(device, address, kind, value, mode, width);
    }
    int writeBlock(const char *device, int address, int kind, const char *hex, int count) {
        return m_kit.writeBlock(device, address, kind, hex, count);
    }
    QByteArray error() const { return m_kit.error(); }
    // The PLC maps coils and inputs onto one table, so the slave shares its tables too.
    void startSlave() {
        QVERIFY2(m_kit.startSlave(ModbusSlave::Transport::Ascii, true), qPrintable(m_kit.slaveError()));
    }

private slots:
    // The driver library is loaded once for the whole class; a failed load stops every test with
    // the kit's own error text.
    void initTestCase() { QVERIFY2(m_kit.loadDriver("DeltaDVP"), qPrintable(m_kit.driverError())); }
    // Each test gets a fresh line, closed again in cleanup, so the requests a ScriptedPeer records
    // come only from that test.
    void init() { QVERIFY(m_kit.openLine()); }
    void cleanup() { m_kit.closeLine(); }

    void readFrames_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("text");
        // D100 becomes register 0x1064 (0x1000 + 100): station 01, function 03, two registers,
        // then the LRC; the four-byte answer comes back as its hex text.
        QTest::newRow("D100, two words") << QByteArray("D") << 100 << 2 << 2 << line(":01031064000286")
                                         << ascii("010304ABCD1234") << QByteArray("ABCD1234");
        QTest::newRow("M1536 is B000") << QByteArray("M") << 1536 << 1 << 1 << line(":0102B00000103D")
                                       << ascii("0102023412") << QByteArray("1234");
        QTest::newRow("D4096 is 9000") << QByteArray("D") << 4096 << 2 << 1 << ascii("010390000001")
                                       << ascii("010302BEEF") << QByteArray("BEEF");
        // One byte of X still asks for 16 coils; the answer bytes 01 then 80 show as the word
        // 8001, so the low byte comes first.
        QTest::newRow("X0, one byte asks for 16 coils")
            << QByteArray("X") << 0 << 1 << 1 << ascii("010204000010") << ascii("0102020180")
            << QByteArray("8001");
        // Three bytes round up to 32 coils, and each pair of answer bytes is swapped: 01 02 03 04
        // shows as 0201 0403.
        QTest::newRow("X0, three bytes ask for 32 coils")
            << QByteArray("X") << 0 << 1 << 3 << ascii("010204000020") << ascii("01020401020304")
            << QByteArray("02010403");
        // The registers 1234 and 5678 show as 56781234: the driver puts the second register before
        // the first.
        QTest::newRow("CN2 comes high word first")
            << QByteArray("CN2") << 200 << 2 << 2 << ascii("01030EC80001") << ascii("01030412345678")
            << QByteArray("56781234");
        // The high block of D ends where M's high block begins.
        QTest::newRow("the last D is AFFF") << QByteArray("D") << 12287 << 2 << 1 << ascii("0103AFFF0001")
                                            << ascii("010302BEEF") << QByteArray("BEEF");
        QTest::newRow("X240, the last two bytes, ask for 16 coils")
            << QByteArray("X") << 240 << 1 << 2 << ascii("010204F00010") << ascii("0102020180")
            << QByteArray("8001");
        // The 16 coils from X241 end with Y0, which the PLC holds ON with every X: it shows nowhere.
        QTest::newRow("X241 with Y0 ON shows X241-X255 only")
            << QByteArray("X") << 241 << 1 << 1 << ascii("010204F10010") << ascii("010202FFFF")
            << QByteArray("7FFF");
        // The answer FFFF shows as 00FF: the eight coils past X255 are cleared rather than
        // reported.
        QTest::newRow("X248 with Y0-Y7 ON shows X248-X255 only")
            << QByteArray("X") << 248 << 1 << 1 << ascii("010204F80010") << ascii("010202FFFF")
            << QByteArray("00FF");
        // Kind 3 still frames the read and checks the answer, but it returns no text and leaves no
        // error.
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
        // The peer answers each request with the next scripted reply, and requests() lists what it
        // received in order.
        ScriptedPeer peer(m_kit.line().peerFd());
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
        // Mode 1 on a bit device uses function 05, with FF00 for on and 0000 for off.
        QTest::newRow("M100 on") << QByteArray("M") << 1 << 1 << 1 << 1 << line(":01050864FF008F");
        QTest::newRow("M100 off") << QByteArray("M") << 1 << 0 << 1 << 1 << line(":0105086400008E");
        // A double word (width 3) goes out as function 10 with two registers, low word first:
        // 0x12345678 becomes 5678 then 1234.
        QTest::newRow("D100 double word")
            << QByteArray("D") << 2 << 0x12345678 << 2 << 3 << line(":011010640002045678123461");
        // Mode 2 on M writes 16 coils with function 0F, the value's low byte first: 0x1234 becomes
        // 34 12.
        QTest::newRow("word to the bit device M100")
            << QByteArray("M") << 1 << 0x1234 << 2 << 2 << line(":010F086400100234122C");
        // Mode 1 on D is not a bit write: it writes the value 7 as one register with function 10.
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
        ScriptedPeer peer(m_kit.line().peerFd());
        // Every row writes at address 100; the frame is compared only after waiting up to kWaitMs
        // for the peer to receive it.
        QCOMPARE(write(device.constData(), 100, kind, value, mode, width), 1);
        QVERIFY(peer.waitForRequests(1, kWaitMs));
        QCOMPARE(peer.requests(), QList<QByteArray>{frame});
    }

    void blockWriteToBits() {
        ScriptedPeer peer(m_kit.line().peerFd());
        // Two words from M100 become 32 coils at 0864; each word's bytes go low first, so 1234
        // becomes 34 12 and 5678 becomes 78 56.
        QCOMPARE(writeBlock("M", 100, 1, "12345678", 2), 1);
        QVERIFY(peer.waitForRequests(1, kWaitMs));
        QCOMPARE(peer.requests(), QList<QByteArray>{ascii("010F0864002004"
                                                          "34127856")});
    }

    // Answers that carry no data fail the read, each followed by a good one.
    void badAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        // An exception answer (function 83), a wrong LRC, station or byte count, and no answer at
        // all each fail the read.
        QTest::newRow("exception") << line(":0183027A");
        QTest::newRow("LRC off") << line(":010302ABCD83");
        QTest::newRow("other station") << ascii("020302ABCD");
        QTest::newRow("byte count wrong") << ascii("010304ABCD");
        QTest::newRow("nothing") << QByteArray();
    }
    void badAnswers() {
        QFETCH(QByteArray, answer);
        ScriptedPeer peer(m_kit.line().peerFd());
        peer.scriptReplies({answer, ascii("010302ABCD")});
        // Connection 2 makes the error read com2; the second read gets the good scripted answer
        // and clears the error, so one bad answer does not block the next read.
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
        QTest::newRow("read of D 0x7FFFFFFF") << 6;
        QTest::newRow("write of D 0x7FFFFFFF") << 7;
        QTest::newRow("block write to D 0x7FFFFFFF") << 8;
        QTest::newRow("bit write to M 0x7FFFFFFF") << 9;
        QTest::newRow("read past the last D") << 10;
        QTest::newRow("read running from M1535 into the high block") << 11;
        QTest::newRow("word write running past X255") << 12;
        QTest::newRow("negative address") << 13;
    }
    // Each case is refused before anything goes on the line; some cases also check the return
    // value or the error text.
    void nothingSent() {
        QFETCH(int, which);
        ScriptedPeer peer(m_kit.line().peerFd());
        switch (which) {
        case 0:
            // Station 5 and connection 2 appear in the error text, although no frame was ever
            // built.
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
            // Mode 0 returns 1 here, yet the check after the switch shows that nothing was sent.
            QCOMPARE(write("D", 0, 2, 1, 0, 2), 1);
            break;
        case 6:
            // An address this large is refused before framing, and the read still reports a
            // communication error.
            QCOMPARE(read("D", 0x7FFFFFFF, 2, 1, 1, 2), QByteArray());
            QCOMPARE(error(), QByteArray("com2 station 1 : Communication error"));
            break;
        case 7:
            QCOMPARE(write("D", 0x7FFFFFFF, 2, 5, 2, 2), 0);
            break;
        case 8:
            QCOMPARE(writeBlock("D", 0x7FFFFFFF, 2, "0005", 1), 0);
            break;
        case 9:
            QCOMPARE(write("M", 0x7FFFFFFF, 1, 1, 1, 1), 0);
            break;
        case 10:
            QCOMPARE(read("D", 32767, 2, 2), QByteArray());
            break;
        case 11:
            // M1535 is the last M of the low block; a one-byte read from it would run into the
            // high block, so nothing goes out.
            QCOMPARE(read("M", 1535, 1, 1), QByteArray());
            break;
        case 12:
            // A 16-bit write from X250 would reach past X255 into the next device.
            QCOMPARE(write("X", 250, 1, 0x1234, 2, 2), 0);
            break;
        case 13:
            QCOMPARE(read("D", -1, 2, 1), QByteArray());
            break;
        }
        // The pause lets any frame that was sent reach the peer before the list is checked for
        // emptiness.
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
        // registerWords and bitWords give the text that the slave's fill pattern should yield from
        // the given register or coil address for the given count.
        QTest::newRow("D100") << QByteArray("D") << 100 << 2 << 3 << registerWords(0x1064, 3);
        QTest::newRow("D4096") << QByteArray("D") << 4096 << 2 << 2 << registerWords(0x9000, 2);
        QTest::newRow("TN5") << QByteArray("TN") << 5 << 2 << 1 << registerWords(0x0605, 1);
        QTest::newRow("M1536") << QByteArray("M") << 1536 << 1 << 2 << bitWords(0xB000, 2);
        QTest::newRow("M0") << QByteArray("M") << 0 << 1 << 39 << bitWords(0x0800, 39);
        // Three bytes of X show as two words, matching the 32 coils the driver asks for.
        QTest::newRow("X0, three bytes") << QByteArray("X") << 0 << 1 << 3 << bitWords(0x0400, 2);
    }
    void readsFollowTheSlave() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, text);
        // Each row starts its own slave, with coils and inputs sharing one table.
        startSlave();
        QCOMPARE(read(device.constData(), address, kind, count), text);
        QCOMPARE(error(), QByteArray());
    }

    void writesReachTheSlave() {
        startSlave();
        // M101 is off in the pattern: it is bit 1 of the word from M100 once set.
        QCOMPARE(write("M", 101, 1, 1, 1, 1), 1);
        // M101 is bit 1 of the word read from M100, so the pattern's word gains 0x0002 and nothing
        // else changes.
        QCOMPARE(read("M", 100, 1, 1), word(bitWords(0x0864, 1).toUInt(nullptr, 16) | 0x0002));
        // Each write is read back at once, and the writes touch separate addresses (M100-M115,
        // M200-M215, M300-M331, D100-D101, D4096-D4097), so no step depends on another's value.
        QCOMPARE(write("M", 200, 1, 0x8001, 2, 2), 1);
        QCOMPARE(read("M", 200, 1, 1), QByteArray("8001"));
        QCOMPARE(writeBlock("M", 300, 1, "12345678", 2), 1);
        QCOMPARE(read("M", 300, 1, 2), QByteArray("12345678"));
        QCOMPARE(write("D", 100, 2, 0x12345678, 2, 3), 1);
        // Read back as two words, the double word shows its low word first: 56781234.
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
        // The default connection is 1, so the error reads com1.
        QCOMPARE(read("D", address, 2, count), QByteArray());
        QCOMPARE(error(), QByteArray("com1 station 1 : Communication error"));
        // A plain read of D0 and D1 afterwards shows that the driver and the slave work again, and
        // it clears the error.
        QCOMPARE(read("D", 0, 2, 2), registerWords(0x1000, 2));
        QCOMPARE(error(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(DeltaDvpTest)
#include "test_deltadvp.moc"
