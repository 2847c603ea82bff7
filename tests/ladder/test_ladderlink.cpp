// The programming-port link against a PLC on a pseudo-terminal: the frame sum, the family
// detection from the PLC's type registers, the RUN check, the write sender with its tries, the
// search answers, the monitor addresses and the read rule's tries on NAK and bad sums.
#include "core/globals.h"
#include "ladder/ladderlink.h"
#include "ladder/programlist.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "support/testenv.h"

#include <QLabel>
#include <QtTest>
#include <memory>

namespace {
// The status line every failed open, enquiry or exchange below is expected to leave, compared
// whole in several tests.
const QString kCommError = QStringLiteral("PLC communication error,Please close!");

// A PLC on the far end of a cable that the program list opens as its COM1.
struct Rig {
    // FX3U unless a test picks another family; the peer serves the far end of the cable, and
    // COM1's name is pointed at the panel end so that the program list's own port opening reaches
    // this peer.
    explicit Rig(FxProgramPeer::Family family = FxProgramPeer::FX3U) {
        peer = std::make_unique<FxProgramPeer>(cable.peerFd(), family);
        pcPortNames[0] = cable.panelPath();
    }
    // Members are destroyed in reverse order: the list first, then the peer, then the cable whose
    // two ends they use.
    PacedCable cable;
    std::unique_ptr<FxProgramPeer> peer;
    ProgramList list;
};

// Each frame ends in ETX and two sum digits, so the last three bytes compare the sum without
// repeating the body.
QByteArray etxAndSum(const QByteArray &frame) {
    return frame.right(3);
}
} // namespace

class LadderLinkTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test: plcFamily is shared state, and a family detected or set by one test
    // must not carry into the next.
    void init() { plcFamily = ladder::NoPlc; }

    // The sum adds every byte after STX up to and including ETX and keeps the low byte as two hex
    // digits: for "00E0202" ETX that is 4 x 0x30 + 0x45 + 2 x 0x32 + 0x03 = 0x16C, giving "6C".
    void framesAndSums() {
        const QByteArray first = ladder::firstTypeFrame();
        QCOMPARE(first, QByteArray("\x02"
                                   "00E0202\x03"
                                   "6C"));
        // STX, seven body characters, ETX and two sum digits make 11 bytes.
        QCOMPARE(first.size(), 11);
        QCOMPARE(ladder::runCheckFrame(ladder::FX3U), QByteArray("\x02"
                                                                 "E008C0001\x03"
                                                                 "E4"));
        QCOMPARE(etxAndSum(ladder::runCheckFrame(ladder::FX2N)), QByteArray("\x03"
                                                                            "DD"));
        QCOMPARE(etxAndSum(ladder::runCheckFrame(ladder::FX0N)), QByteArray("\x03"
                                                                            "6A"));
        QCOMPARE(ladder::runCheckFrame(ladder::FX1S).size(), 11);
        // The same sum rule on "00ECA02" ETX: 3 x 0x30 + 0x45 + 0x43 + 0x41 + 0x32 + 0x03 = 0x18E,
        // so "8E".
        QCOMPARE(ladder::secondTypeFrame(20), QByteArray("\x02"
                                                         "00E0C02\x03"
                                                         "7D"));
        QCOMPARE(ladder::secondTypeFrame(24), QByteArray("\x02"
                                                         "00ECA02\x03"
                                                         "8E"));
        // A sum below 0x10 still has two digits.
        QCOMPARE(ladder::sumDigits(QByteArray("\x03", 1) + QByteArray(1, '\x0C')), QByteArray("0F"));
    }

    void typeCodes() {
        // Builds a reply frame with the word's low byte first, each byte as two hex digits: 16000
        // = 0x3E80 goes out as "803E".
        auto reply = [](unsigned word) {
            return ladder::frame(ladder::hex(word & 0xFF, 2) + ladder::hex(word >> 8, 2));
        };
        QCOMPARE(ladder::typeCode(reply(5)), 5);
        QCOMPARE(ladder::typeCode(reply(16000)), 16);
        QCOMPARE(ladder::typeCode(reply(24100)), 24);
        QCOMPARE(ladder::typeCode(reply(0)), 0);
    }

    // Every family but FX0N is expected to lead to the second type frame at 0ECA; FX0N leads to
    // the one at 0E0C, the two addresses secondTypeFrame(24) and secondTypeFrame(20) build above.
    void familyFromTheTypeRegisters_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("secondAddress");
        QTest::newRow("FX3U") << int(FxProgramPeer::FX3U) << QByteArray("0ECA");
        QTest::newRow("FX2N") << int(FxProgramPeer::FX2N) << QByteArray("0ECA");
        QTest::newRow("FX1N") << int(FxProgramPeer::FX1N) << QByteArray("0ECA");
        QTest::newRow("FX3G") << int(FxProgramPeer::FX3G) << QByteArray("0ECA");
        QTest::newRow("FX1S") << int(FxProgramPeer::FX1S) << QByteArray("0ECA");
        QTest::newRow("FX0N") << int(FxProgramPeer::FX0N) << QByteArray("0E0C");
    }
    void familyFromTheTypeRegisters() {
        QFETCH(int, family);
        QFETCH(QByteArray, secondAddress);
        Rig rig{FxProgramPeer::Family(family)};
        QVERIFY(rig.cable.ok());
        ladderPort.path = rig.cable.panelPath();
        QVERIFY(rig.list.checkPlcType());
        QCOMPARE(int(plcFamily), family);
        const QList<QByteArray> frames = rig.peer->frames();
        // Exactly two frames: the first type query, then the second one whose address field sits
        // at bytes 2 to 5, after STX and one leading character.
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames[0], ladder::firstTypeFrame());
        QCOMPARE(frames[1].mid(2, 4), secondAddress);
        // The port stays open for the first program read.
        QVERIFY(rig.list.openSession() && rig.list.openSession()->isOpen());
    }

    // A type word the list does not accept: detection fails and names the supported types, yet the
    // session stays open.
    void unknownFamilyKeepsThePortOpen() {
        Rig rig;
        rig.peer->setTypeWords(30000, 0, 0);
        ladderPort.path = rig.cable.panelPath();
        QVERIFY(!rig.list.checkPlcType());
        QCOMPARE(int(plcFamily), int(ladder::NoPlc));
        QCOMPARE(rig.list.statusLine(),
                 QStringLiteral("Please make sure the PLC is one Type of FX0N/FX1S/FX1N/FX2N/FX3U/FX3G!"));
        QVERIFY(rig.list.openSession() && rig.list.openSession()->isOpen());
    }

    // With the link enquiries unanswered the check gives up after six ENQs, sends no frame at all
    // and keeps no open session.
    void noAckInSixEnquiries() {
        Rig rig;
        rig.peer->setLinkAnswers(false);
        ladderPort.path = rig.cable.panelPath();
        QVERIFY(!rig.list.checkPlcType());
        QCOMPARE(rig.peer->enqCount(), 6);
        QVERIFY(rig.peer->frames().isEmpty());
        QCOMPARE(rig.list.statusLine(), kCommError);
        QVERIFY(!rig.list.openSession());
    }

    // No cable here: the name is not a device, so opening port 1 fails at once and reports the
    // communication error.
    void unusablePortName() {
        ProgramList list;
        pcPortNames[0] = QStringLiteral("not a port");
        list.openPort(1);
        QCOMPARE(int(plcFamily), int(ladder::NoPlc));
        QCOMPARE(list.statusLine(), kCommError);
    }

    // Per family, the byte the peer holds for the RUN bit; FX3U, FX2N and FX0N each use a
    // different address.
    void runBitKeepsReadMode_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("address");
        QTest::newRow("FX3U") << int(FxProgramPeer::FX3U) << 0x8C00;
        QTest::newRow("FX2N") << int(FxProgramPeer::FX2N) << 0x01C0;
        QTest::newRow("FX0N") << int(FxProgramPeer::FX0N) << 0x01E0;
    }
    void runBitKeepsReadMode() {
        QFETCH(int, family);
        QFETCH(int, address);
        Rig rig{FxProgramPeer::Family(family)};
        // The family is set directly, skipping type detection; the row's int serves both as the
        // peer's family and as plcFamily, so the two enums must share values.
        plcFamily = std::uint8_t(family);
        ladderPort.path = rig.cable.panelPath();
        rig.list.readMode = false;
        rig.list.writeMode = true;
        // RUN byte still clear: the check reports stopped and leaves write mode as it was.
        rig.list.checkRunState();
        QCOMPARE(rig.list.plcRunning, 0);
        QVERIFY(rig.list.writeMode);

        rig.peer->setByte(std::uint16_t(address), 0x01); // M8000 on
        rig.list.checkRunState();
        QCOMPARE(rig.list.plcRunning, 1);
        // Once the PLC runs, the list is forced into read mode and write, insert and delete are
        // all turned off.
        QVERIFY(rig.list.readMode && !rig.list.writeMode && !rig.list.insertMode && !rig.list.deleteMode);
        QVERIFY(rig.list.statusLine().endsWith(QStringLiteral("<READ>")));
        QCOMPARE(rig.list.statusLine().size(), 35);
        // Only the RUN checks went out.
        for (const QByteArray &frame : rig.peer->frames())
            QCOMPARE(frame, ladder::runCheckFrame(family));
    }

    // Six NAKs to the RUN check are treated as a lost PLC: running is cleared and the family
    // returns to NoPlc.
    void runCheckWithoutAnswer() {
        Rig rig;
        plcFamily = ladder::FX3U;
        ladderPort.path = rig.cable.panelPath();
        rig.list.plcRunning = 1;
        rig.peer->failNext(6, FxProgramPeer::Fault::Nak);
        rig.list.checkRunState();
        QCOMPARE(rig.list.plcRunning, 0);
        QCOMPARE(int(plcFamily), int(ladder::NoPlc));
        QCOMPARE(rig.list.statusLine(), kCommError);
    }

    // The given head already holds STX; sendWriteFrame frames the rest, so the frame sent equals
    // frame() of the text after STX.
    void fnc152WritesEightMoreWords() {
        Rig rig;
        plcFamily = ladder::FX3U;
        ladderPort.path = rig.cable.panelPath();
        rig.list.readMode = false;
        rig.list.writeMode = true;
        rig.list.fncNumber = 152;
        const QByteArray head = QByteArray(1, ladder::kStx) + "E11805C02" + "3103";
        QCOMPARE(rig.list.sendWriteFrame(head), QByteArray(1, ladder::kAck));
        const QByteArray sent = rig.peer->frames().value(0);
        // With fncNumber 152 the sender appends eight "0080" words to the head before the sum;
        // with -1 the head goes unchanged.
        QCOMPARE(sent, ladder::frame("E11805C02"
                                     "3103" +
                                     QByteArray("0080").repeated(8)));
        // The step text "3103" is low byte first: 0x31 then 0x03 gives 0x0331.
        QCOMPARE(rig.peer->step(0), std::uint16_t(0x0331));

        rig.list.fncNumber = -1;
        rig.peer->clearFrames();
        rig.list.sendWriteFrame(head);
        QCOMPARE(rig.peer->frames().value(0), ladder::frame("E11805C023103"));
    }

    // Five NAKs then an ACK: the sixth try succeeds, six frames go out and the family is kept; a
    // sixth NAK returns an empty reply and drops the family.
    void writeTriesSixTimes() {
        Rig rig;
        plcFamily = ladder::FX2N;
        ladderPort.path = rig.cable.panelPath();
        rig.list.readMode = false;
        const QByteArray head = QByteArray(1, ladder::kStx) + "E11805C020024";
        rig.peer->failNext(5, FxProgramPeer::Fault::Nak);
        QCOMPARE(rig.list.sendWriteFrame(head), QByteArray(1, ladder::kAck));
        QCOMPARE(rig.peer->frames().size(), 6);
        QCOMPARE(int(plcFamily), int(ladder::FX2N));

        rig.peer->clearFrames();
        rig.peer->failNext(6, FxProgramPeer::Fault::Nak);
        QVERIFY(rig.list.sendWriteFrame(head).isEmpty());
        QCOMPARE(rig.peer->frames().size(), 6);
        QCOMPARE(int(plcFamily), int(ladder::NoPlc));
        QCOMPARE(rig.list.statusLine(), kCommError);
    }

    // An FX3U answer carries one digit more than an FX0N answer for the same step; all F digits,
    // or a reply whose sum does not match, give -1.
    void searchAnswers() {
        QCOMPARE(ladder::searchAnswerStep(ladder::FX3U, ladder::frame("18064")), 4);
        QCOMPARE(ladder::searchAnswerStep(ladder::FX0N, ladder::frame("8064")), 4);
        QCOMPARE(ladder::searchAnswerStep(ladder::FX3U, ladder::frame("FFFFF")), -1);
        QCOMPARE(ladder::searchAnswerStep(ladder::FX1S, ladder::frame("FFFF")), -1);
        QCOMPARE(ladder::searchAnswerStep(ladder::FX3U, QByteArray("\x02"
                                                                   "18064\x03"
                                                                   "00")),
                 -1);

        Rig rig(FxProgramPeer::FX2N);
        plcFamily = ladder::FX2N;
        ladderPort.path = rig.cable.panelPath();
        // Steps 0 to 3; searching for 0xC500 from step 0 finds it at step 2, while 0xC7 is in no
        // step, so the reply data begins with F.
        rig.peer->setSteps(0, {0x2400, 0x2401, 0xC500, 0x000F});
        rig.list.readMode = true;
        // Search OUT Y0 (0xC500) from step 0: found at step 2.
        const QByteArray reply = rig.list.sendWriteFrame(QByteArray(1, ladder::kStx) + "E41805C00C5");
        QCOMPARE(ladder::searchAnswerStep(ladder::FX2N, reply), 2);
        const QByteArray none = rig.list.sendWriteFrame(QByteArray(1, ladder::kStx) + "E41805C00C7");
        QVERIFY(ladder::replyData(none).startsWith('F'));
        QCOMPARE(ladder::searchAnswerStep(ladder::FX2N, none), -1);
    }

    void monitorAddresses() {
        using ladder::MonitorDevice;
        // X15 on FX0N lives in one byte at 0x0081, with 15 % 8 = 7 as its bit within that byte;
        // the read frame is "0", the address and the byte count "01".
        const ladder::RowAddress x17 = ladder::rowAddress(ladder::FX0N, MonitorDevice{"X", 15});
        QCOMPARE(x17.address, 0x0081);
        QCOMPARE(x17.bytes, 1);
        QCOMPARE(15 % 8, 7);
        QCOMPARE(ladder::rowReadFrame(ladder::FX0N, x17), ladder::frame("0008101"));
        QCOMPARE(ladder::batchItems(MonitorDevice{"X", 15}), QByteArray("00F65"));
        int items = 0;
        // A flagged C205 gives two batch items, and the count is reported through the optional
        // pointer.
        QCOMPARE(ladder::batchItems(MonitorDevice{"C", 205, true}, &items), QByteArray("100C0A100C0C"));
        QCOMPARE(items, 2);
        QCOMPARE(ladder::batchItems(MonitorDevice{"M", 0}), QByteArray("00040"));
        QCOMPARE(ladder::batchItems(MonitorDevice{"D", 8010}), QByteArray("108014"));
        QCOMPARE(ladder::batchItems(MonitorDevice{"V", 0}), QByteArray("10803A"));
        QCOMPARE(ladder::rowAddress(ladder::FX2N, MonitorDevice{"C", 205, true}).address, 0x0C14);
        QCOMPARE(ladder::rowAddress(ladder::FX2N, MonitorDevice{"C", 205, true}).bytes, 4);
        QCOMPARE(ladder::rowAddress(ladder::FX2N, MonitorDevice{"M", 8013}).address, 0x01C1);
        QCOMPARE(ladder::rowAddress(ladder::FX1S, MonitorDevice{"D", 10}).address, 0x1014);
        QCOMPARE(ladder::rowAddress(ladder::FX2N, MonitorDevice{"T", 3, true}).address, 0x1006);
        // The Z address grows by 184 per index from 0x0E00.
        QCOMPARE(ladder::rowAddress(ladder::FX2N, MonitorDevice{"Z", 2}).address, 0x0E00 + 2 * 184);
        QCOMPARE(ladder::indexReadFrame(ladder::FX3U, "V", 0), ladder::frame("F50110803A"));
        // On FX3U the index read body is ten characters, 14 bytes framed; on FX1S it is seven, 11
        // bytes.
        QCOMPARE(ladder::indexReadFrame(ladder::FX3U, "V", 0).size(), 14);
        QCOMPARE(ladder::indexReadFrame(ladder::FX2N, "Z", 3), ladder::frame("E000F7402"));
        QCOMPARE(ladder::indexReadFrame(ladder::FX1S, "Z", 0).size(), 11);
    }

    // The session's exchange retries a request up to six times and returns the data frame of the
    // first good reply, or an empty array.
    void readRuleTriesAndSums() {
        Rig rig(FxProgramPeer::FX2N);
        ladderPort.path = rig.cable.panelPath();
        LadderSession session;
        QVERIFY(session.open());
        QVERIFY(session.open()); // opening an open port succeeds
        const QByteArray request = ladder::rowReadFrame(ladder::FX2N, {0x4000, 2});
        // The peer answers a word with its low byte first, so 0x1234 comes back as "3412".
        rig.peer->setWord(0x4000, 0x1234);

        // STX on the sixth try is a success.
        rig.peer->failNext(5, FxProgramPeer::Fault::Nak);
        QCOMPARE(session.exchange(request, 12), ladder::frame("3412"));
        QCOMPARE(rig.peer->frames().size(), 6);

        // A bad sum is a failed try, the next good reply counts.
        rig.peer->clearFrames();
        // One bad sum costs one try: the second frame gets the good reply.
        rig.peer->failNext(1, FxProgramPeer::Fault::BadSum);
        QCOMPARE(session.exchange(request, 12), ladder::frame("3412"));
        QCOMPARE(rig.peer->frames().size(), 2);

        rig.peer->clearFrames();
        rig.peer->failNext(6, FxProgramPeer::Fault::BadSum);
        QVERIFY(session.exchange(request, 12).isEmpty());
        QCOMPARE(rig.peer->frames().size(), 6);

        // Silence ends each try at the poll limit.
        rig.peer->clearFrames();
        rig.peer->failNext(1, FxProgramPeer::Fault::Silent);
        // A silent try lasts until the poll limit before the retry, so the call takes at least
        // about 190 ms, yet it ends well before 3000 ms.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(session.exchange(request, 12), ladder::frame("3412"));
        QVERIFY(clock.elapsed() >= 190);
        QVERIFY(clock.elapsed() < 3000);
    }
};

QTEST_MAIN(LadderLinkTest)
#include "test_ladderlink.moc"
