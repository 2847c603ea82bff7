// The FP-series driver against a PLC from the protocol's description: "%" frames
// with an XOR check, words low byte first, timer/counter contacts set one at a time, refusals
// marked "!", and the faults a line can show.
#include "support/modbustestkit.h"
#include "support/readlengthport.h"
#include "support/scriptedpeer.h"
#include "support/xorframes.h"
#include "support/xorplcs.h"

#include <QtTest>
#include <memory>

using namespace xorframes;
using namespace xorplcs;

// Registers FpPlc::Fault with Qt's meta-type system, so faults_data can use it as the type of a
// QTest column.
Q_DECLARE_METATYPE(xorplcs::FpPlc::Fault)

using namespace modbuskit;

// Each test opens a new line with a simulated FP PLC at station 1 on its far end. The peer logs
// each request and returns the PLC's answer.
class PanaFpTest : public QObject {
    Q_OBJECT
private:
    ModbusTestKit m_kit;
    std::unique_ptr<FpPlc> m_plc;
    std::unique_ptr<ScriptedPeer> m_line;

    // The peer's callback points at the PLC, so the peer is destroyed first, before the PLC is
    // replaced.
    void plugIn(int station) {
        m_line.reset();
        m_plc = std::make_unique<FpPlc>(station);
        m_line = std::make_unique<ScriptedPeer>(
            m_kit.line().peerFd(), [p = m_plc.get()](const QByteArray &r) { return p->answer(r); });
    }
    // Lists the frames received since the peer was made or last cleared, in order.
    QList<QByteArray> sent() const { return m_line->requests(); }
    // The command of a frame: after "%", the station and "#", before the check.
    static QByteArray commandOf(const QByteArray &frame) { return frame.mid(4, frame.size() - 7); }

private slots:
    // Loads the driver once for the run, with the kit's load error as the message on failure.
    void initTestCase() { QVERIFY2(m_kit.loadDriver("PanaFP"), qPrintable(m_kit.driverError())); }
    // Runs before each test, so the PLC contents and the request log start empty every time.
    void init() {
        QVERIFY(m_kit.openLine());
        plugIn(1);
    }
    // Destroys the peer before the PLC it points to, then closes the line.
    void cleanup() {
        m_line.reset();
        m_plc.reset();
        m_kit.closeLine();
    }

    // The PLC at station 1 answers a read addressed to station 0.
    void readsDataRegistersAtStationZero() {
        m_plc->setWord('D', 12, 0x1234);
        m_plc->setWord('D', 13, 0x5678);
        QCOMPARE(m_kit.read("DT", 12, 2, 2, 0), QByteArray("12345678"));
        // Station 0 goes out as EE. The command RD D carries the first and last word as five
        // digits (00012, 00013), followed by check 55 and "\r".
        QCOMPARE(sent(), QList<QByteArray>{QByteArray("%EE#RDD000120001355\r")});
        QCOMPARE(m_kit.error(), QByteArray());
    }

    // 9 characters first (the whole of a refusal), then the data: 17 in all for two words.
    void asksForTheAnswerLength() {
        // The wrapper records each length the driver asks the port for.
        ReadLengthPort port(m_kit.port());
        QCOMPARE(m_kit.read("DT", 12, 2, 2, 1, 1, &port), QByteArray("00000000"));
        QCOMPARE(port.asked, (QList<std::int64_t>{9, 8}));
        port.asked.clear();
        // With Refuse, the first 9 characters are the whole answer, so the driver stops there.
        m_plc->fault = FpPlc::Fault::Refuse;
        QCOMPARE(m_kit.read("DT", 12, 2, 2, 1, 1, &port), QByteArray());
        QCOMPARE(port.asked, QList<std::int64_t>{9});
    }

    // C, T and the W names read whole 16-contact words with RCC: C 100 is word 6, and three words
    // end at 8. T 15 is word 0. DT-like names use RD with a letter and five digits.
    void readFrames_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("C by 16-contact words") << QByteArray("C") << 100 << 3 << QByteArray("RCCC00060008");
        QTest::newRow("T") << QByteArray("T") << 15 << 1 << QByteArray("RCCT00000000");
        QTest::newRow("WX") << QByteArray("WX") << 2 << 2 << QByteArray("RCCX00020003");
        QTest::newRow("WY") << QByteArray("WY") << 2 << 1 << QByteArray("RCCY00020002");
        QTest::newRow("WR") << QByteArray("WR") << 12 << 1 << QByteArray("RCCR00120012");
        QTest::newRow("WL") << QByteArray("WL") << 0 << 1 << QByteArray("RCCL00000000");
        // LD uses RD with L, and FL uses RD with F. Both give first and last address as five
        // digits.
        QTest::newRow("LD") << QByteArray("LD") << 5 << 1 << QByteArray("RDL0000500005");
        QTest::newRow("FL") << QByteArray("FL") << 32000 << 1 << QByteArray("RDF3200032000");
        QTest::newRow("IDX by number") << QByteArray("IDX") << 2 << 1 << QByteArray("RDI0000200002");
        QTest::newRow("IX") << QByteArray("IDX") << 0 << 1 << QByteArray("RDIX000000000");
        QTest::newRow("IX and IY") << QByteArray("IDX") << 0 << 2 << QByteArray("RDID000000000");
        QTest::newRow("IY") << QByteArray("IDX") << 1 << 1 << QByteArray("RDIY000000000");
        // SV and EV use RS and RK with four-digit first and last addresses.
        QTest::newRow("SV") << QByteArray("SV") << 7 << 1 << QByteArray("RS00070007");
        QTest::newRow("EV") << QByteArray("EV") << 7 << 1 << QByteArray("RK00070007");
    }
    void readFrames() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QByteArray, command);
        // Each word comes back as four hex digits. Only the frame is compared, via fp applied to
        // the station prefix and command.
        QCOMPARE(m_kit.read(device.constData(), address, 2, count, 1).size(), 4 * count);
        QCOMPARE(sent(), QList<QByteArray>{fp("%01#" + command)});
    }

    // Read as word C 100, the contacts from 96 to 111 fill one word. Contact 96 is bit 0, 99 is
    // bit 3 and 111 is bit 15, which gives 8009.
    void readsContactsAsWords() {
        for (int n : {96, 99, 111})
            m_plc->setContact("C", n, true);
        QCOMPARE(m_kit.read("C", 100, 1, 1, 1), QByteArray("8009"));
    }

    // The PLC is re-created at station 1 as in init. It then answers as another station, and that
    // answer must fail the read.
    void answersFromAnotherStationFail() {
        plugIn(1);
        m_plc->fault = FpPlc::Fault::OtherStation;
        QCOMPARE(m_kit.read("DT", 0, 2, 1, 1), QByteArray());
        QCOMPARE(m_kit.error(), QByteArray("com1 station 1 : Communication error"));
    }

    // A contact write sends one WCS frame: the letter, four address digits and the value as 1 or
    // 0. It returns 1 once done.
    void setsAContact() {
        QCOMPARE(m_kit.write("T", 17, 1, 1, 1, 1, 0), 1);
        QCOMPARE(sent(), QList<QByteArray>{fp("%EE#WCST00171")});
        QVERIFY(m_plc->contact("T", 17));
        QCOMPARE(m_kit.write("C", 17, 1, 0, 1, 1, 0), 1);
        // commandOf drops the 4 characters "%01#" and the last 3, the check and "\r".
        QCOMPARE(commandOf(sent().last()), QByteArray("WCSC00170"));
    }

    void doubleWordGoesLowWordFirst() {
        QCOMPARE(m_kit.write("DT", 17, 2, 0x12345678, 2, 3, 1), 1);
        // 0x12345678 goes out as 7856 then 3412. Each word is low byte first, and the low word
        // comes first. The PLC stores 5678 at 17 and 1234 at 18.
        QCOMPARE(sent(), QList<QByteArray>{fp("%01#WDD000170001878563412")});
        QCOMPARE(m_plc->word('D', 17), 0x5678);
        QCOMPARE(m_plc->word('D', 18), 0x1234);
        QCOMPARE(m_kit.write("WR", 3, 2, 0x00FF, 2, 2, 1), 1);
        // A WR word write uses WCC with the word number twice. 0x00FF goes out as FF00, low byte
        // first.
        QCOMPARE(commandOf(sent().last()), QByteArray("WCCR00030003FF00"));
    }

    void blockWriteSwapsEachWordsBytes() {
        QCOMPARE(m_kit.writeBlock("DT", 40, 2, "1234ABCD", 2, 1), 1);
        // The byte swap applies to a block write too: 1234ABCD goes out as 3412CDAB to words 40 to
        // 41. Reading back swaps again and returns the text given.
        QCOMPARE(commandOf(sent().last()), QByteArray("WDD0004000041"
                                                      "3412CDAB"));
        QCOMPARE(m_kit.read("DT", 40, 2, 2, 1), QByteArray("1234ABCD"));
    }

    // The row index picks one call in the switch of refusedWithoutSending.
    void refusedWithoutSending_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("bit write to R") << 0;
        QTest::newRow("bit write to a word name") << 1;
        QTest::newRow("word write to T") << 2;
        QTest::newRow("read of a name without a command") << 3;
        QTest::newRow("read of 40 words") << 4;
        QTest::newRow("read past five digits") << 5;
        QTest::newRow("negative address") << 6;
        QTest::newRow("raw send with no device name") << 7;
        QTest::newRow("block write with a short hex text") << 8;
    }
    void refusedWithoutSending() {
        QFETCH(int, which);
        // A refusal leaves the error text as it was: here, empty after a good read.
        QCOMPARE(m_kit.read("DT", 0, 2, 1, 1), QByteArray("0000"));
        m_line->clearRequests();
        switch (which) {
        case 0:
            QCOMPARE(m_kit.write("R", 17, 1, 1, 1, 1, 0), 0);
            break;
        case 1:
            QCOMPARE(m_kit.write("WR", 17, 1, 1, 1, 1, 0), 0);
            break;
        case 2:
            QCOMPARE(m_kit.write("T", 17, 2, 1, 2, 2, 0), 0);
            break;
        case 3:
            QCOMPARE(m_kit.read("R", 0, 2, 3, 1), QByteArray());
            break;
        case 4:
            QCOMPARE(m_kit.read("DT", 0, 2, 40, 1), QByteArray());
            break;
        case 5:
            // Two words from 99999 would end at 100000, which needs six digits.
            QCOMPARE(m_kit.read("DT", 99999, 2, 2, 1), QByteArray());
            break;
        case 6:
            // WR at -16 would start at word -1.
            QCOMPARE(m_kit.read("WR", -16, 2, 1, 1), QByteArray());
            break;
        case 7:
            QCOMPARE(m_kit.writeBlock("", 0, 0, "0000", 1, 0), 0);
            break;
        case 8:
            QCOMPARE(m_kit.writeBlock("DT", 0, 2, "12", 1, 1), 0);
            break;
        }
        // A request refused before sending leaves the error text from the good read, which is
        // empty.
        QCOMPARE(m_kit.error(), QByteArray());
        // The 50 ms let any frame that did go out reach the peer before the log is checked.
        QTest::qWait(50);
        QVERIFY(sent().isEmpty());
    }

    void faults_data() {
        QTest::addColumn<FpPlc::Fault>("fault");
        QTest::newRow("no answer") << FpPlc::Fault::Silent;
        QTest::newRow("wrong check") << FpPlc::Fault::BadCheck;
        QTest::newRow("another station") << FpPlc::Fault::OtherStation;
        QTest::newRow("refused") << FpPlc::Fault::Refuse;
    }
    // Port 2 appears as com2 in the error text. Clearing the fault proves the line recovers and
    // that a good read empties the error text.
    void faults() {
        QFETCH(FpPlc::Fault, fault);
        m_plc->setWord('D', 7, 0x0A0B);
        m_plc->fault = fault;
        QCOMPARE(m_kit.read("DT", 7, 2, 1, 1, 2), QByteArray());
        QCOMPARE(m_kit.error(), QByteArray("com2 station 1 : Communication error"));
        m_plc->fault = FpPlc::Fault::None;
        QCOMPARE(m_kit.read("DT", 7, 2, 1, 1, 2), QByteArray("0A0B"));
        QCOMPARE(m_kit.error(), QByteArray());
    }

    void refusedWriteIsNotDone() {
        m_plc->fault = FpPlc::Fault::Refuse;
        QCOMPARE(m_kit.write("DT", 1, 2, 1, 2, 2, 1), 0);
        QCOMPARE(m_kit.write("T", 1, 1, 1, 1, 1, 1), 0);
        QCOMPARE(m_kit.writeBlock("DT", 1, 2, "0001", 1, 1), 0);
        // Three calls make three frames: unlike a forced flag on the other drivers, a contact
        // write here is a single frame.
        QCOMPARE(sent().size(), 3);
    }

    // A failed port write makes read return the text "<null>" and set the com1 error text. Both
    // writes then return 0.
    void portWriteFailure() {
        m_kit.breakPort();
        QCOMPARE(m_kit.read("DT", 0, 2, 1, 1), QByteArray("<null>"));
        QCOMPARE(m_kit.error(), QByteArray("com1 station 1 : Communication error"));
        QCOMPARE(m_kit.write("DT", 0, 2, 1, 2, 2, 1), 0);
        QCOMPARE(m_kit.writeBlock("DT", 0, 2, "0001", 1, 1), 0);
    }
};

// Builds main around a QCoreApplication without a GUI. The .moc include supplies the Q_OBJECT code
// for this class, which is declared in a .cpp.
QTEST_GUILESS_MAIN(PanaFpTest)
#include "test_panafp.moc"
