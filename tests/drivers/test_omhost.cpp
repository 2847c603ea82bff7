// The host-link C-mode driver against a PLC from the protocol's description: word
// areas read and written by header code, a run/monitor state that refuses writes while running,
// timer/counter flags forced and released, and the faults a line can show.
#include "support/modbustestkit.h"
#include "support/readlengthport.h"
#include "support/scriptedpeer.h"
#include "support/xorframes.h"
#include "support/xorplcs.h"

#include <QtTest>
#include <memory>

using namespace xorframes;
using namespace xorplcs;

// Registers HostLinkPlc::Fault with Qt's meta-type system, so faults_data can use it as the type
// of a QTest column.
Q_DECLARE_METATYPE(xorplcs::HostLinkPlc::Fault)

using namespace modbuskit;

// Each test opens a new line with a simulated C-mode PLC at unit 0 on its far end. The peer logs
// every request and hands it to the PLC for an answer.
class OmHostTest : public QObject {
    Q_OBJECT
private:
    ModbusTestKit m_kit;
    std::unique_ptr<HostLinkPlc> m_plc;
    std::unique_ptr<ScriptedPeer> m_line;

    // The peer's callback holds a raw pointer to the PLC, so the peer goes first; otherwise a live
    // callback would point at a freed PLC. The PLC is built for the unit the test will address.
    void plugIn(int unit) {
        m_line.reset();
        m_plc = std::make_unique<HostLinkPlc>(unit);
        m_line = std::make_unique<ScriptedPeer>(
            m_kit.line().peerFd(), [p = m_plc.get()](const QByteArray &r) { return p->answer(r); });
    }
    // Lists the request frames received since the peer was made or last cleared, in order.
    QList<QByteArray> sent() const { return m_line->requests(); }

private slots:
    // Loads the driver once for the run and reports the kit's load error if that fails.
    void initTestCase() { QVERIFY2(m_kit.loadDriver("OmHost"), qPrintable(m_kit.driverError())); }
    // Runs before each test, so the request log, the PLC words and the PLC mode start fresh every
    // time.
    void init() {
        QVERIFY(m_kit.openLine());
        plugIn(0);
    }
    // Destroys the peer before the PLC it points to, then closes the line.
    void cleanup() {
        m_line.reset();
        m_plc.reset();
        m_kit.closeLine();
    }

    // The simulated PLC stores words by read header code, so DM words are set under "RD".
    void readsDataMemory() {
        m_plc->setWord("RD", 17, 0x1234);
        m_plc->setWord("RD", 18, 0x5678);
        QCOMPARE(m_kit.read("DM", 17, 2, 2, 0), QByteArray("12345678"));
        // The frame is @, unit 00, header RD, address 0017, count 0002, check 52, then "*\r".
        QCOMPARE(sent(), QList<QByteArray>{QByteArray("@00RD0017000252*\r")});
        QCOMPARE(m_kit.error(), QByteArray());
    }

    // A good answer is asked for whole; a refusal (11 characters) is read first so it ends the wait.
    void asksForTheAnswerLength() {
        // The wrapper records each length the driver asks the port for.
        ReadLengthPort port(m_kit.port());
        QCOMPARE(m_kit.read("DM", 17, 2, 2, 0, 1, &port), QByteArray("00000000"));
        // After the first 11 characters, 8 more are asked for: four hex digits per word for two
        // words.
        QCOMPARE(port.asked, (QList<std::int64_t>{11, 8}));
        port.asked.clear();
        // One TC word of flags asks for 16 more characters, one per flag, rather than the 4 of a
        // word.
        QCOMPARE(m_kit.read("TC", 0, 1, 1, 0, 1, &port), QByteArray("0000"));
        QCOMPARE(port.asked, (QList<std::int64_t>{11, 16}));
        port.asked.clear();
        // The scripted reply "@00RD15" comes out at 11 characters (7, the check and "*\r"), so the
        // driver asks for no more after it.
        m_line->scriptReplies({hostLink("@00RD15")});
        QCOMPARE(m_kit.read("DM", 17, 2, 2, 0, 1, &port), QByteArray());
        QCOMPARE(port.asked, QList<std::int64_t>{11});
    }

    // DM maps to RD, while both _ir and SR map to RR. LR maps to RL, HR to RH, _TC to RC and AR to
    // RJ. The unit is two decimal digits and leads each frame.
    void readFramesByAreaAndUnit_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("DM at unit 12") << QByteArray("DM") << 1234 << 3 << 12 << QByteArray("@12RD12340003");
        QTest::newRow("IR") << QByteArray("_ir") << 5 << 1 << 0 << QByteArray("@00RR00050001");
        QTest::newRow("SR") << QByteArray("SR") << 250 << 1 << 0 << QByteArray("@00RR02500001");
        QTest::newRow("LR") << QByteArray("LR") << 9 << 2 << 0 << QByteArray("@00RL00090002");
        QTest::newRow("HR") << QByteArray("HR") << 0 << 1 << 0 << QByteArray("@00RH00000001");
        QTest::newRow("present values") << QByteArray("_TC") << 7 << 1 << 0 << QByteArray("@00RC00070001");
        QTest::newRow("AR") << QByteArray("AR") << 3 << 1 << 31 << QByteArray("@31RJ00030001");
    }
    void readFramesByAreaAndUnit() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(int, unit);
        QFETCH(QByteArray, frame);
        plugIn(unit);
        // The PLC is re-created for the row's unit so it answers that unit. Each word comes back
        // as four hex digits.
        QCOMPARE(m_kit.read(device.constData(), address, 2, count, unit).size(), 4 * count);
        QCOMPARE(sent(), QList<QByteArray>{hostLink(frame)});
    }

    void readsTimerCounterFlags() {
        for (int n : {5, 8, 20})
            m_plc->setFlag(n, true);
        // RG with count 0016 asks for 16 flags starting at flag 5. Flag 5 is bit 0, flag 8 is bit
        // 3 and flag 20 is bit 15, which gives 8009.
        QCOMPARE(m_kit.read("TC", 5, 1, 1, 0), QByteArray("8009"));
        QCOMPARE(sent(), QList<QByteArray>{hostLink("@00RG00050016")});
    }

    // A fresh PLC answers MS in a way that makes the driver send SC before the word write. After
    // that, a write sends MS alone before its data.
    void writeSwitchesRunningPlcToMonitorFirst() {
        QCOMPARE(m_kit.write("DM", 17, 2, 0xBEEF, 2, 2, 0), 1);
        // Frames without a placeholder check are written out with their check and "*\r". The
        // others go through hostLink.
        QCOMPARE(sent(), (QList<QByteArray>{"@00MS5E*\r", "@00SC0252*\r", hostLink("@00WD0017BEEF")}));
        QCOMPARE(m_plc->word("RD", 17), 0xBEEF);
        // Already in monitor mode: no switch.
        m_line->clearRequests();
        QCOMPARE(m_kit.write("HR", 3, 2, 0x0102, 2, 2, 0), 1);
        QCOMPARE(sent(), (QList<QByteArray>{"@00MS5E*\r", hostLink("@00WH00030102")}));
    }

    // The mode is set directly, with no earlier write to change it. The low word 5678 goes out
    // first, and reading back two words shows the same order.
    void doubleWordGoesLowWordFirst() {
        m_plc->mode = '3';
        QCOMPARE(m_kit.write("DM", 17, 2, 0x12345678, 2, 3, 0), 1);
        QCOMPARE(sent().last(), hostLink("@00WD001756781234"));
        QCOMPARE(m_kit.read("DM", 17, 2, 2, 0), QByteArray("56781234"));
    }

    // LR 40 goes out as header WL with address 0040, followed by the hex text unchanged. The
    // second word is stored at 41.
    void blockWriteWritesTheHexText() {
        QCOMPARE(m_kit.writeBlock("LR", 40, 2, "00FFA5A5", 2, 0), 1);
        QCOMPARE(sent().last(), hostLink("@00WL004000FFA5A5"));
        QCOMPARE(m_plc->word("RL", 41), 0xA5A5);
        // 38 words are the most a 168-character frame holds.
        QByteArray hex;
        // Builds 38 words 1000 to 1025, four uppercase digits each: 152 characters. With
        // "@00WD0100", the check and "*\r", that is 165 characters. A 39th word would make 169.
        for (int i = 0; i < 38; ++i)
            hex += QByteArray::number(0x1000 + i, 16).toUpper();
        QCOMPARE(m_kit.writeBlock("DM", 100, 2, hex.constData(), 38, 0), 1);
        QCOMPARE(sent().last(), hostLink("@00WD0100" + hex));
        QCOMPARE(m_plc->word("RD", 137), 0x1000 + 37);
    }

    // Forcing a flag takes four frames: MS, SC, KS with "TIM 0017" and a trailing "00", then KC.
    // The flag stays set after KC, but is no longer forced.
    void forcesAFlagAndReleasesIt() {
        QCOMPARE(m_kit.write("TC", 17, 1, 1, 1, 1, 0), 1);
        QCOMPARE(sent(),
                 (QList<QByteArray>{"@00MS5E*\r", "@00SC0252*\r", "@00KSTIM 0017002E*\r", "@00KC48*\r"}));
        QVERIFY(m_plc->flag(17));
        QVERIFY(!m_plc->forced);
        m_line->clearRequests();
        QCOMPARE(m_kit.write("TC", 17, 1, 0, 1, 1, 0), 1);
        // Frame 0 is MS, which needs no SC this time. Value 0 sends KR with the same operand text
        // as KS.
        QCOMPARE(sent().at(1), hostLink("@00KRTIM 001700"));
        QVERIFY(!m_plc->flag(17));
    }

    // A unit 5 MS frame carries 05 and so a different check, 5B against 5E for unit 0.
    void fixedFramesCarryTheUnit() {
        plugIn(5);
        m_plc->mode = '3';
        QCOMPARE(m_kit.write("DM", 0, 2, 1, 2, 2, 5), 1);
        QCOMPARE(sent().first(), QByteArray("@05MS5B*\r"));
    }

    // Nothing a PLC could take for a different request goes out.
    void refusedWithoutSending_data() {
        // The row index picks one call in the switch of refusedWithoutSending.
        QTest::addColumn<int>("which");
        QTest::newRow("read of a name without a header code") << 0;
        QTest::newRow("read of 40 words") << 1;
        QTest::newRow("read of 10 flag words") << 2;
        QTest::newRow("read past word 9999") << 3;
        QTest::newRow("read at a negative address") << 4;
        QTest::newRow("read at unit 100") << 5;
        QTest::newRow("bit write to DM") << 6;
        QTest::newRow("word write to TC") << 7;
        QTest::newRow("raw send with no device name") << 8;
        QTest::newRow("block write with a short hex text") << 9;
        QTest::newRow("double word at word 9999") << 10;
        QTest::newRow("read of kind 0") << 11;
        QTest::newRow("read of kind 4") << 12;
        QTest::newRow("block write of 39 words") << 13;
    }
    void refusedWithoutSending() {
        QFETCH(int, which);
        // A refusal leaves the error text as it was: here, empty after a good read.
        QCOMPARE(m_kit.read("DM", 0, 2, 1, 0), QByteArray("0000"));
        // Clears the good read's frame so that only the case under test counts.
        m_line->clearRequests();
        switch (which) {
        case 0:
            QCOMPARE(m_kit.read("XX", 0, 2, 1, 0), QByteArray());
            break;
        case 1:
            QCOMPARE(m_kit.read("DM", 0, 2, 40, 0), QByteArray());
            break;
        case 2:
            QCOMPARE(m_kit.read("TC", 0, 1, 10, 0), QByteArray());
            break;
        case 3:
            // Two words from 9999 would need word 10000, beyond four decimal digits.
            QCOMPARE(m_kit.read("DM", 9999, 2, 2, 0), QByteArray());
            break;
        case 4:
            QCOMPARE(m_kit.read("DM", -1, 2, 1, 0), QByteArray());
            break;
        case 5:
            // Only the size is checked: zero bytes mean nothing came back.
            QCOMPARE(m_kit.read("DM", 0, 2, 1, 100).size(), 0);
            break;
        case 6:
            QCOMPARE(m_kit.write("DM", 0, 1, 1, 1, 1, 0), 0);
            break;
        case 7:
            QCOMPARE(m_kit.write("TC", 0, 2, 1, 2, 2, 0), 0);
            break;
        case 8:
            QCOMPARE(m_kit.writeBlock("", 0, 0, "0000", 1, 0), 0);
            break;
        case 9:
            // Two hex characters cannot make the four that one word needs.
            QCOMPARE(m_kit.writeBlock("DM", 0, 2, "00", 1, 0), 0);
            break;
        case 10:
            // A double word takes 9999 and 10000, and 10000 does not fit in four digits.
            QCOMPARE(m_kit.write("DM", 9999, 2, 1, 2, 3, 0), 0);
            break;
        case 11:
            QCOMPARE(m_kit.read("DM", 0, 0, 1, 0), QByteArray());
            break;
        case 12:
            QCOMPARE(m_kit.read("DM", 0, 4, 1, 0), QByteArray());
            break;
        case 13:
            m_plc->mode = '2'; // running: nothing may switch it to monitor mode for a write not made
            QCOMPARE(m_kit.writeBlock("DM", 0, 2, QByteArray(39 * 4, '0').constData(), 39, 0), 0);
            break;
        }
        // A request refused before sending leaves the error text from the good read, which is
        // empty.
        QCOMPARE(m_kit.error(), QByteArray());
        // The 50 ms let any frame that did leave reach the peer before the log is checked.
        QTest::qWait(50);
        QVERIFY(sent().isEmpty());
    }

    // Each row is one way an answer can be wrong. Every one must fail the read with the
    // communication error text.
    void faults_data() {
        QTest::addColumn<HostLinkPlc::Fault>("fault");
        QTest::newRow("no answer") << HostLinkPlc::Fault::Silent;
        QTest::newRow("wrong FCS") << HostLinkPlc::Fault::BadCheck;
        QTest::newRow("another unit") << HostLinkPlc::Fault::OtherUnit;
        QTest::newRow("end code 15 with data") << HostLinkPlc::Fault::EndCode15;
        QTest::newRow("a character short") << HostLinkPlc::Fault::Short;
    }
    void faults() {
        QFETCH(HostLinkPlc::Fault, fault);
        // Unit 7 is used so that the OtherUnit answer differs from the unit asked for. Port 2
        // appears as com2 in the error text.
        plugIn(7);
        m_plc->setWord("RD", 100, 0x0A0B);
        m_plc->fault = fault;
        QCOMPARE(m_kit.read("DM", 100, 2, 1, 7, 2), QByteArray());
        QCOMPARE(m_kit.error(), QByteArray("com2 station 7 : Communication error"));
        // With the fault cleared, the same line reads 0A0B again and the error text is emptied.
        m_plc->fault = HostLinkPlc::Fault::None;
        QCOMPARE(m_kit.read("DM", 100, 2, 1, 7, 2), QByteArray("0A0B"));
        QCOMPARE(m_kit.error(), QByteArray());
    }

    // End code 15 makes both writes return 0.
    void refusedWriteIsNotDone() {
        m_plc->fault = HostLinkPlc::Fault::EndCode15;
        QCOMPARE(m_kit.write("DM", 1, 2, 1, 2, 2, 0), 0);
        QCOMPARE(m_kit.write("TC", 1, 1, 1, 1, 1, 0), 0);
        // The refused forcing is still released.
        QCOMPARE(sent().last(), QByteArray("@00KC48*\r"));
        // With a silent PLC the block write fails too. It gets a check of the error text below.
        m_plc->fault = HostLinkPlc::Fault::Silent;
        QCOMPARE(m_kit.writeBlock("DM", 1, 2, "0001", 1, 0), 0);
        // Writes leave the read's error text alone.
        QCOMPARE(m_kit.error(), QByteArray());
    }

    // The first read proves the line works, so the later failures come from breakPort alone.
    void portWriteFailure() {
        QCOMPARE(m_kit.read("DM", 0, 2, 1, 0, 1), QByteArray("0000"));
        m_kit.breakPort();
        // A failed port write makes read return the text "<null>", not an empty array, and sets
        // the error text. Both writes then return 0.
        QCOMPARE(m_kit.read("DM", 0, 2, 1, 0, 1), QByteArray("<null>"));
        QCOMPARE(m_kit.error(), QByteArray("com1 station 0 : Communication error"));
        QCOMPARE(m_kit.write("DM", 0, 2, 1, 2, 2, 0), 0);
        QCOMPARE(m_kit.writeBlock("DM", 0, 2, "0001", 1, 0), 0);
    }
};

// Builds main around a QCoreApplication without a GUI. The .moc include supplies the Q_OBJECT code
// for this class, which is declared in a .cpp.
QTEST_GUILESS_MAIN(OmHostTest)
#include "test_omhost.moc"
