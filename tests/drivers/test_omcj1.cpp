// The CJ1-series driver against a PLC from the protocol's description: FINS memory
// area read (0101) and write (0102) and forced set/reset (2301) with its cancel (2302), each in a
// host-link frame, and the faults a line can show.
#include "support/modbustestkit.h"
#include "support/readlengthport.h"
#include "support/scriptedpeer.h"
#include "support/xorframes.h"
#include "support/xorplcs.h"

#include <QtTest>
#include <memory>

using namespace xorframes;
using namespace xorplcs;

// Registers FinsPlc::Fault with Qt's meta-type system, so faults_data can use it as the type of a
// QTest column.
Q_DECLARE_METATYPE(xorplcs::FinsPlc::Fault)

using namespace modbuskit;

// Each test runs against a freshly opened line with a simulated CJ1 PLC at unit 5 on its far end.
// The kit drives the loaded driver, and the ScriptedPeer passes each request to the PLC and logs
// it.
class OmCJ1Test : public QObject {
    Q_OBJECT
private:
    ModbusTestKit m_kit;
    std::unique_ptr<FinsPlc> m_plc;
    std::unique_ptr<ScriptedPeer> m_line;

    // The peer's callback keeps a raw pointer to the PLC, so the old peer is destroyed before the
    // PLC it points to is replaced. Swapping the first two steps would leave a running callback on
    // a freed PLC. The new PLC is built for the given unit.
    void plugIn(int unit) {
        m_line.reset();
        m_plc = std::make_unique<FinsPlc>(unit);
        m_line = std::make_unique<ScriptedPeer>(
            m_kit.line().peerFd(), [p = m_plc.get()](const QByteArray &r) { return p->answer(r); });
    }
    // Lists every request frame the peer has received since it was made or last cleared, in the
    // order they arrived.
    QList<QByteArray> sent() const { return m_line->requests(); }
    // The FINS part of a frame: after "@", the unit and the header, before the FCS.
    static QByteArray finsOf(const QByteArray &frame) { return frame.mid(14, frame.size() - 18); }

private slots:
    // Loads the driver once for the whole run. On failure, the message carries the kit's load
    // error.
    void initTestCase() { QVERIFY2(m_kit.loadDriver("OmCJ1"), qPrintable(m_kit.driverError())); }
    // Runs before each test, so no request log or PLC state carries over from the test before.
    void init() {
        QVERIFY(m_kit.openLine());
        plugIn(5);
    }
    // Destroys the peer before the PLC, for the reason given in plugIn, and only then closes the
    // line.
    void cleanup() {
        m_line.reset();
        m_plc.reset();
        m_kit.closeLine();
    }

    // The PLC is filled through the same area code, 82, that the expected frame below carries for
    // "D".
    void readsDataMemory() {
        m_plc->setWord(0x82, 100, 0x1234);
        m_plc->setWord(0x82, 101, 0xABCD);
        // The arguments are device D, address 100, kind 2 (words), 2 words and station 5. The
        // answer gives four hex digits per word, in the order 100 then 101.
        QCOMPARE(m_kit.read("D", 100, 2, 2, 5), QByteArray("1234ABCD"));
        // finsOf drops the 14 characters "@05FA000000000" and the 4-character tail "78*\r". That
        // leaves 0101, area 82, address 0064 (100), bit 00 and count 0002.
        QCOMPARE(sent(), QList<QByteArray>{QByteArray("@05FA000000000010182006400000278*\r")});
        QCOMPARE(m_kit.error(), QByteArray());
    }

    // 27 characters first (the whole of a refusal), then the data: 59 in all for 16 flags.
    void asksForTheAnswerLength() {
        // The wrapper records each length the driver asks the port to read, so the test can check
        // how the answer is split.
        ReadLengthPort port(m_kit.port());
        QCOMPARE(m_kit.read("TT", 5, 1, 1, 5, 1, &port), QByteArray("0000"));
        // The 32 after the first 27 means two characters for each of the 16 flags of one TT word.
        QCOMPARE(port.asked, (QList<std::int64_t>{27, 32}));
        port.asked.clear();
        // With Refuse, the first 27 characters are the whole answer. Any further read would wait
        // for data that never comes.
        m_plc->fault = FinsPlc::Fault::Refuse;
        QCOMPARE(m_kit.read("D", 100, 2, 2, 5, 1, &port), QByteArray());
        QCOMPARE(port.asked, QList<std::int64_t>{27});
    }

    // Each operand text is the area code, a four-hex-digit address, bit 00 and count 0001. TN and
    // CN share area 89, but CN's address carries 0x8000 (8011). IR and DR add 0x0100 and 0x0200 to
    // address 17 (0111, 0211).
    void areasAndAddresses_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("operands");
        QTest::newRow("CIO") << QByteArray("CIO") << 17 << QByteArray("B00011000001");
        QTest::newRow("W") << QByteArray("W") << 17 << QByteArray("B10011000001");
        QTest::newRow("H") << QByteArray("H") << 17 << QByteArray("B20011000001");
        QTest::newRow("A") << QByteArray("A") << 17 << QByteArray("B30011000001");
        QTest::newRow("TN") << QByteArray("TN") << 17 << QByteArray("890011000001");
        QTest::newRow("CN") << QByteArray("CN") << 17 << QByteArray("898011000001");
        QTest::newRow("TK") << QByteArray("TK") << 17 << QByteArray("460011000001");
        QTest::newRow("IR") << QByteArray("IR") << 17 << QByteArray("DC0111000001");
        QTest::newRow("DR") << QByteArray("DR") << 17 << QByteArray("BC0211000001");
    }
    void areasAndAddresses() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(QByteArray, operands);
        // One word of kind 2 from a fresh PLC reads as 0000. Only the operands of the single
        // request are checked.
        QCOMPARE(m_kit.read(device.constData(), address, 2, 1, 5), QByteArray("0000"));
        QCOMPARE(sent().size(), 1);
        QCOMPARE(finsOf(sent().first()), "0101" + operands);
    }

    // The first word read covers flags 5 to 20, so flag 5 is bit 0, flag 8 is bit 3 and flag 20 is
    // bit 15. Together they give 0x8009.
    void readsCompletionFlags() {
        for (int n : {5, 8, 20})
            m_plc->setFlag(n, true);
        m_plc->setFlag(0x8000 + 3, true);
        QCOMPARE(m_kit.read("TT", 5, 1, 1, 5), QByteArray("8009"));
        // Area 09, address 0005, bit 00, and count 0010: one flag word asks for 16 flags.
        QCOMPARE(finsOf(sent().first()), QByteArray("010109000500") + "0010");
        // CT reads from flag 0x8000, so flag 0x8003 lands on bit 3 of the word at CT 0, giving
        // 0008.
        QCOMPARE(m_kit.read("CT", 0, 1, 1, 5), QByteArray("0008"));
    }

    // The space in the first row's fins text only eases reading; writes() strips it before
    // comparing.
    void writes_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("fins");
        QTest::addColumn<QByteArray>("readBack");
        // Mode 1 on the word area CIO still writes a whole word: count 0001 with data 0001.
        QTest::newRow("a bit as the whole word")
            << QByteArray("CIO") << 1 << 1 << 1 << QByteArray("0102B0001100000100 01") << QByteArray("0001");
        QTest::newRow("one word") << QByteArray("D") << 0xBEEF << 2 << 2 << QByteArray("0102820011000001BEEF")
                                  << QByteArray("BEEF");
        QTest::newRow("double word, low word first")
            << QByteArray("D") << 0x12345678 << 2 << 3 << QByteArray("010282001100000256781234")
            << QByteArray("56781234");
    }
    // The arguments are the device, address 17, kind 2, value, mode, width and station 5, and the
    // call returns 1 once done. The read-back of readBack.size() / 4 words (1 or 2) shows what the
    // PLC stored.
    void writes() {
        QFETCH(QByteArray, device);
        QFETCH(int, value);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(QByteArray, fins);
        QFETCH(QByteArray, readBack);
        QCOMPARE(m_kit.write(device.constData(), 17, 2, value, mode, width, 5), 1);
        QCOMPARE(sent().size(), 1);
        QCOMPARE(finsOf(sent().first()), fins.replace(" ", ""));
        QCOMPARE(m_kit.read(device.constData(), 17, 2, readBack.size() / 4, 5), readBack);
    }

    // Area B1 for W, address 0003 and count 0002 are followed by the hex text as it is given. The
    // second word lands at address 4.
    void blockWrite() {
        QCOMPARE(m_kit.writeBlock("W", 3, 2, "00FFA5A5", 2, 5), 1);
        QCOMPARE(finsOf(sent().first()), QByteArray("0102B1000300000200FFA5A5"));
        QCOMPARE(m_plc->word(0xB1, 4), 0xA5A5);
    }

    // A flag write sends 2301, then 2302 with no operands. Afterwards the flag stays set but is no
    // longer forced. For CT with value 0, the field that was 0001 becomes 0000, and the address is
    // 0x8000 + 17 = 8011.
    void flagWriteIsForceThenCancelOnly() {
        QCOMPARE(m_kit.write("TT", 17, 1, 1, 1, 1, 5), 1);
        QCOMPARE(sent(), (QList<QByteArray>{hostLink("@05FA00000000023010001000109001100"),
                                            hostLink("@05FA0000000002302")}));
        QVERIFY(m_plc->flag(17));
        QVERIFY(!m_plc->forced);
        QCOMPARE(m_kit.write("CT", 17, 1, 0, 1, 1, 5), 1);
        QCOMPARE(finsOf(sent().at(2)), QByteArray("23010001000009801100"));
    }

    // The row index picks one call in the switch of refusedWithoutSending.
    void refusedWithoutSending_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("read of a name without a row") << 0;
        QTest::newRow("read of 36 words") << 1;
        QTest::newRow("read of 5 flag words") << 2;
        QTest::newRow("read past the address space") << 3;
        QTest::newRow("word read of TT") << 4;
        QTest::newRow("write mode 3") << 5;
        QTest::newRow("word write to TT") << 6;
        QTest::newRow("block write to CT") << 7;
        QTest::newRow("raw send with no device name") << 8;
        QTest::newRow("station 100") << 9;
        QTest::newRow("block write with a text not hex") << 10;
        QTest::newRow("read of kind 0") << 11;
        QTest::newRow("read of kind 4") << 12;
    }
    void refusedWithoutSending() {
        QFETCH(int, which);
        // A refusal leaves the error text as it was: here, empty after a good read.
        QCOMPARE(m_kit.read("D", 0, 2, 1, 5), QByteArray("0000"));
        // Drops the good read's frame, so only frames from the case under test are counted.
        m_line->clearRequests();
        switch (which) {
        case 0:
            QCOMPARE(m_kit.read("DM", 0, 2, 1, 5), QByteArray());
            break;
        case 1:
            QCOMPARE(m_kit.read("D", 0, 2, 36, 5), QByteArray());
            break;
        case 2:
            QCOMPARE(m_kit.read("TT", 0, 1, 5, 5), QByteArray());
            break;
        case 3:
            // CN adds 0x8000, so start 0x7FFF becomes 0xFFFF. The second word would then lie past
            // 0xFFFF.
            QCOMPARE(m_kit.read("CN", 0x7FFF, 2, 2, 5), QByteArray());
            break;
        case 4:
            QCOMPARE(m_kit.read("TT", 0, 2, 1, 5), QByteArray());
            break;
        case 5:
            QCOMPARE(m_kit.write("D", 0, 2, 1, 3, 2, 5), 0);
            break;
        case 6:
            QCOMPARE(m_kit.write("TT", 0, 2, 1, 2, 2, 5), 0);
            break;
        case 7:
            QCOMPARE(m_kit.writeBlock("CT", 0, 1, "0001", 1, 5), 0);
            break;
        case 8:
            QCOMPARE(m_kit.writeBlock("", 0, 0, "0000", 1, 0), 0);
            break;
        case 9:
            QCOMPARE(m_kit.write("D", 0, 2, 1, 2, 2, 100), 0);
            break;
        case 10:
            QCOMPARE(m_kit.writeBlock("D", 0, 2, "00G0", 1, 5), 0);
            break;
        case 11:
            QCOMPARE(m_kit.read("D", 0, 0, 1, 5), QByteArray());
            break;
        case 12:
            QCOMPARE(m_kit.read("D", 0, 4, 1, 5), QByteArray());
            break;
        }
        // A request refused before sending leaves the error text empty.
        QCOMPARE(m_kit.error(), QByteArray());
        // The 50 ms give any frame that did go out time to reach the peer before the log is
        // checked.
        QTest::qWait(50);
        QVERIFY(sent().isEmpty());
    }

    void faults_data() {
        QTest::addColumn<FinsPlc::Fault>("fault");
        QTest::newRow("no answer") << FinsPlc::Fault::Silent;
        QTest::newRow("wrong FCS") << FinsPlc::Fault::BadCheck;
        QTest::newRow("another unit") << FinsPlc::Fault::OtherUnit;
        QTest::newRow("another header") << FinsPlc::Fault::OtherHeader;
        QTest::newRow("another command echoed") << FinsPlc::Fault::WrongEcho;
        QTest::newRow("error end code without data") << FinsPlc::Fault::Refuse;
    }
    void faults() {
        QFETCH(FinsPlc::Fault, fault);
        m_plc->setWord(0x82, 7, 0x0A0B);
        m_plc->fault = fault;
        // The sixth argument picks port 4, which is why the error text names com4.
        QCOMPARE(m_kit.read("D", 7, 2, 1, 5, 4), QByteArray());
        QCOMPARE(m_kit.error(), QByteArray("com4 station 5 : Communication error"));
        // With the fault cleared, the same line reads again, and the good read empties the error
        // text.
        m_plc->fault = FinsPlc::Fault::None;
        QCOMPARE(m_kit.read("D", 7, 2, 1, 5, 4), QByteArray("0A0B"));
        QCOMPARE(m_kit.error(), QByteArray());
    }

    // Three calls make four frames. The word write and the block write send one each, so the flag
    // write still sends its cancel after a refused force.
    void refusedWriteIsNotDone() {
        m_plc->fault = FinsPlc::Fault::Refuse;
        QCOMPARE(m_kit.write("D", 1, 2, 1, 2, 2, 5), 0);
        QCOMPARE(m_kit.write("TT", 1, 1, 1, 1, 1, 5), 0);
        QCOMPARE(m_kit.writeBlock("D", 1, 2, "0001", 1, 5), 0);
        QCOMPARE(sent().size(), 4);
    }

    // Once the port cannot be written, a read returns the text "<null>" rather than an empty array
    // and sets the com1 error text. Both writes return 0.
    void portWriteFailure() {
        m_kit.breakPort();
        QCOMPARE(m_kit.read("D", 0, 2, 1, 5), QByteArray("<null>"));
        QCOMPARE(m_kit.error(), QByteArray("com1 station 5 : Communication error"));
        QCOMPARE(m_kit.write("D", 0, 2, 1, 2, 2, 5), 0);
        QCOMPARE(m_kit.write("TT", 0, 1, 1, 1, 1, 5), 0);
    }
};

// Builds main around a QCoreApplication without a GUI. The .moc include supplies the Q_OBJECT code
// for this class, which is declared in a .cpp.
QTEST_GUILESS_MAIN(OmCJ1Test)
#include "test_omcj1.moc"
