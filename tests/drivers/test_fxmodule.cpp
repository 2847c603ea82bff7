// The FX computer-link module driver against a module written here from the protocol's
// description: ENQ requests with station, PC number "FF", command, wait digit, head device,
// count and sum; STX answers echoing station and PC number; ACK or NAK for writes.
#include "support/driverline.h"
#include "support/sumpeers.h"

#include <QMap>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

// A request as it goes on the line: ENQ, the text, its sum.
QByteArray enq(const QByteArray &text) {
    // Unlike the FB frame, the sum covers the text only and not ENQ. "05FFWR0D010001" adds to 816,
    // and its low byte 0x30 gives the "30" in frameExample.
    return "\x05" + text + sumDigits(text);
}

} // namespace

// Lets FxModulePlc::Fault serve as a QTest data column and come back out through QFETCH.
Q_DECLARE_METATYPE(FxModulePlc::Fault)

class FxModuleTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DriverLib> m_driver;
    std::unique_ptr<DriverLine> m_line;
    std::unique_ptr<FxModulePlc> m_plc;

    // Station 5 is the default, matching the station argument most calls below pass.
    void openLine(int station = 5) {
        m_plc = std::make_unique<FxModulePlc>(station);
        // The callback captures a raw PLC pointer, which is why cleanup resets the line before the
        // PLC.
        m_line = std::make_unique<DriverLine>(
            *m_driver, [plc = m_plc.get()](const QByteArray &r) { return plc->answer(r); });
        QVERIFY(m_line->ok());
    }
    // The frames the module side received, in order. Each test expects exactly one per call.
    QList<QByteArray> requests() { return m_line->peer().requests(); }

private slots:
    void initTestCase() {
        m_driver = std::make_unique<DriverLib>("FxModule");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(9600, 20, "");
    }
    void init() { openLine(); }
    void cleanup() {
        m_line.reset();
        m_plc.reset();
    }

    // The request reads: station, "FF", the command (WR for words, BR for bits), the wait digit
    // "0", the head device, then a hex count.
    void reads_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("D100") << QByteArray("D") << 100 << 2 << 1 << QByteArray("05FFWR0D010001")
                              << QByteArray("1234");
        // A count of 3 bytes becomes 2 words on the line. X0 and X15 give 0x8001, and X30 and X31
        // give 0xC000.
        QTest::newRow("X0, three bytes")
            << QByteArray("X") << 0 << 1 << 3 << QByteArray("05FFWR0X000002") << QByteArray("8001C000");
        // Only one 32-bit counter is asked for. The text comes from the words reads() sets at CN
        // 1200 (0xABCD) and CN 200 (0x0001).
        QTest::newRow("CN200, two words")
            << QByteArray("CN2") << 200 << 2 << 2 << QByteArray("05FFWR0CN20001") << QByteArray("ABCD0001");
        // A bit read asks for 0x10 = 16 points. TS0, TS2 and TS15 set bits 0, 2 and 15, giving
        // 0x8005.
        QTest::newRow("TS0 bits") << QByteArray("TS") << 0 << 1 << 1 << QByteArray("05FFBR0TS00010")
                                  << QByteArray("8005");
        QTest::newRow("TN5") << QByteArray("TN") << 5 << 2 << 1 << QByteArray("05FFWR0TN00501")
                             << QByteArray("0055");
        // The last byte of X and the last word of TS read alone; the points past their areas,
        // which the PLC holds ON, show as 0: X's padding byte is asked for, TS's points are not.
        QTest::newRow("X9992, the last byte")
            << QByteArray("X") << 9992 << 1 << 1 << QByteArray("05FFWR0X999201") << QByteArray("0001");
        // Eight points, TS992 through TS999, give bits 0 and 7, that is 0x0081. TS1000 lies
        // outside the request.
        QTest::newRow("TS992, the word TS999 ends")
            << QByteArray("TS") << 992 << 1 << 1 << QByteArray("05FFBR0TS99208") << QByteArray("0081");
        // M17 is bit 1 of the word beginning at M16, so the word reads "0002".
        QTest::newRow("M16 word") << QByteArray("M") << 16 << 1 << 1 << QByteArray("05FFWR0M001601")
                                  << QByteArray("0002");
    }
    // One PLC image serves every row, including points set just past the ends of the X and TS
    // areas.
    void reads() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, text);
        m_plc->setWord("D", 100, 0x1234);
        m_plc->setBit("X", 0, true);
        m_plc->setBit("X", 15, true);
        m_plc->setBit("X", 30, true);
        m_plc->setBit("X", 31, true);
        m_plc->setWord("CN", 200, 0x0001);
        m_plc->setWord("CN", 1200, 0xABCD);
        m_plc->setBit("TS", 0, true);
        m_plc->setBit("TS", 2, true);
        m_plc->setBit("TS", 15, true);
        m_plc->setWord("TN", 5, 0x55);
        m_plc->setBit("M", 17, true);
        for (const int n : {9992, 10000, 10007})
            m_plc->setBit("X", n, true);
        for (const int n : {992, 999, 1000})
            m_plc->setBit("TS", n, true);
        QCOMPARE(m_line->read(device.constData(), address, kind, count, 5), text);
        QCOMPARE(requests(), QList<QByteArray>{enq(request)});
        QCOMPARE(m_line->error(), QByteArray());
    }

    // Pins enq against a hand-written frame, so the expected requests elsewhere rest on checked
    // framing.
    void frameExample() { QCOMPARE(enq("05FFWR0D010001"), controls("<ENQ>05FFWR0D01000130")); }

    // The answer's data stands as it came; its sum is not the module's concern here.
    void answerAsReceived() {
        // The scripted reply stands in for the PLC's answer, with a sum field that is never
        // checked.
        m_line->peer().scriptReplies({controls("<STX>05FF12345678<ETX>AB")});
        QCOMPARE(m_line->read("D", 100, 2, 2, 5), QByteArray("12345678"));
        QCOMPARE(requests(), QList<QByteArray>{enq("05FFWR0D010002")});
    }

    // value is treated as on or off for bits, so 2 sets M5 just as 1 does. Words go low word
    // first.
    void writes_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("M5 on") << QByteArray("M") << 5 << 1 << 1 << 1 << 1 << QByteArray("05FFBW0M0005011");
        QTest::newRow("M5 off") << QByteArray("M") << 5 << 1 << 1 << 1 << 0 << QByteArray("05FFBW0M0005010");
        QTest::newRow("M5 with 2 sets")
            << QByteArray("M") << 5 << 1 << 1 << 1 << 2 << QByteArray("05FFBW0M0005011");
        QTest::newRow("D5 two words")
            << QByteArray("D") << 5 << 2 << 2 << 3 << 0x12345678 << QByteArray("05FFWW0D00050256781234");
        QTest::newRow("D5 one word, mode 1")
            << QByteArray("D") << 5 << 2 << 1 << 2 << 0xBEEF << QByteArray("05FFWW0D000501BEEF");
        // With width 1 a CN2 write still carries the full 32 bits as "5678" "1234", and its count
        // stays 01.
        QTest::newRow("CN200 keeps its count")
            << QByteArray("CN2") << 200 << 2 << 2 << 1 << 0x12345678 << QByteArray("05FFWW0CN2000156781234");
    }
    void writes() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(QByteArray, request);
        QCOMPARE(m_line->write(device.constData(), address, kind, value, mode, width, 5), 1);
        QCOMPARE(requests(), QList<QByteArray>{enq(request)});
    }

    // What is written is what a read then gives back.
    void writesReachThePlc() {
        // Turning on M5 makes the M0 word read 0x0020 further down.
        QCOMPARE(m_line->write("M", 5, 1, 1, 1, 1, 5), 1);
        QVERIFY(m_plc->bit("M", 5));
        QCOMPARE(m_line->write("D", 7, 2, 0x2468, 2, 2, 5), 1);
        // The block fills D8 and D9 right after D7, so one three-word read from D7 returns all
        // three values in order.
        QCOMPARE(m_line->writeBlock("D", 8, 2, "0102A0B0", 2, 2, 2, 5), 1);
        QCOMPARE(m_line->read("D", 7, 2, 3, 5), QByteArray("24680102A0B0"));
        QCOMPARE(m_line->read("M", 0, 1, 1, 5), QByteArray("0020"));
    }

    // Station 26 goes out as hex "1A". The last argument selects channel 2, as the error text
    // shows.
    void stationInHex() {
        openLine(26);
        m_plc->fault = FxModulePlc::Fault::Silent;
        QCOMPARE(m_line->read("D", 0, 2, 1, 26, 2), QByteArray());
        QCOMPARE(m_line->error(), QByteArray("com2 station 26 : Communication error"));
        QCOMPARE(requests(), QList<QByteArray>{enq("1AFFWR0D000001")});
        m_plc->fault = FxModulePlc::Fault::None;
        m_plc->setWord("D", 0, 0x77);
        // After a fault the first answer only brings the line back in step: that read fails.
        QCOMPARE(m_line->read("D", 0, 2, 1, 26, 2), QByteArray());
        QCOMPARE(m_line->read("D", 0, 2, 1, 26, 2), QByteArray("0077"));
        QCOMPARE(m_line->error(), QByteArray());
    }

    void faults_data() {
        QTest::addColumn<FxModulePlc::Fault>("fault");
        QTest::newRow("silent") << FxModulePlc::Fault::Silent;
        QTest::newRow("short") << FxModulePlc::Fault::Short;
        QTest::newRow("NAK") << FxModulePlc::Fault::Nak;
        QTest::newRow("wrong station echoed") << FxModulePlc::Fault::WrongEcho;
    }
    // D10 holds 0x1111, which only the final read returns.
    void faults() {
        QFETCH(FxModulePlc::Fault, fault);
        m_plc->setWord("D", 10, 0x1111);
        m_plc->fault = fault;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_line->read("D", 10, 2, 1, 5, 4), QByteArray());
        // A NAK settles the answer at once, so the read fails well inside the time-out.
        if (fault == FxModulePlc::Fault::Nak) QVERIFY(clock.elapsed() < DriverLine::kReadTimeoutMs);
        QCOMPARE(m_line->error(), QByteArray("com4 station 5 : Communication error"));
        // A refusal is read to its end: none of it is left for the next request.
        if (fault == FxModulePlc::Fault::Nak) QCOMPARE(m_line->leftOver(), QByteArray());
        // Only a NAK or a silent PLC leaves no data answer pending, so only then is the write
        // expected to return 0.
        if (fault == FxModulePlc::Fault::Nak || fault == FxModulePlc::Fault::Silent)
            QCOMPARE(m_line->write("D", 10, 2, 5, 2, 2, 5), 0);
        if (fault == FxModulePlc::Fault::Nak) QCOMPARE(m_line->leftOver(), QByteArray());
        m_plc->fault = FxModulePlc::Fault::None;
        // After a fault the first answer only brings the line back in step: that read fails.
        if (fault != FxModulePlc::Fault::Nak) QCOMPARE(m_line->read("D", 10, 2, 1, 5, 4), QByteArray());
        QCOMPARE(m_line->read("D", 10, 2, 1, 5, 4), QByteArray("1111"));
        QCOMPARE(m_line->error(), QByteArray());
    }

    // Each row has to be refused before the port is used: an address beyond 9999, a run past it,
    // TN1000, 41 words, 11 bit words, write modes 0 and 3, D12345, no device, and a block whose
    // third word "xyzw" is not hex.
    void refusedWithoutSending_data() {
        QTest::addColumn<int>("call"); // 0 read, 1 write, 2 block write
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::newRow("unknown device") << 0 << QByteArray("QQ") << 0 << 2 << 1;
        QTest::newRow("address 10000") << 0 << QByteArray("D") << 10000 << 2 << 1;
        QTest::newRow("run past 9999") << 0 << QByteArray("D") << 9999 << 2 << 2;
        QTest::newRow("TN1000") << 0 << QByteArray("TN") << 1000 << 2 << 1;
        QTest::newRow("41 words") << 0 << QByteArray("D") << 0 << 2 << 41;
        QTest::newRow("11 bit words") << 0 << QByteArray("TS") << 0 << 1 << 11;
        QTest::newRow("write mode 0") << 1 << QByteArray("D") << 0 << 0 << 1;
        QTest::newRow("write mode 3") << 1 << QByteArray("D") << 0 << 3 << 1;
        QTest::newRow("write D12345") << 1 << QByteArray("D") << 12345 << 2 << 1;
        QTest::newRow("raw send, no device") << 2 << QByteArray("") << 0 << 2 << 1;
        QTest::newRow("block not hex") << 2 << QByteArray("D") << 0 << 2 << 3;
    }
    void refusedWithoutSending() {
        QFETCH(int, call);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, mode);
        QFETCH(int, count);
        // The good read leaves the error text empty, so the refused read can be seen to leave it
        // that way.
        if (call == 0) {
            // A refusal leaves the error text as it was: here, empty after a good read.
            QVERIFY(!m_line->read("D", 0, 2, 1, 5).isEmpty());
            QCOMPARE(m_line->error(), QByteArray());
            // Clearing the event log leaves only what the refused call does to be checked at the
            // end.
            m_line->port().clear();
            QCOMPARE(m_line->read(device.constData(), address, mode, count, 5), QByteArray());
            QCOMPARE(m_line->error(), QByteArray());
        } else if (call == 1) {
            QCOMPARE(m_line->write(device.constData(), address, 2, 1, mode, 2, 5), 0);
        } else {
            QCOMPARE(m_line->writeBlock(device.constData(), address, 2, "1234ABCDxyzw", count, 2, 2, 5), 0);
        }
        QCOMPARE(m_line->port().events(), QList<QByteArray>());
    }

    void deadPort() {
        // Its result is not checked. What follows only looks at calls made after the port breaks.
        m_line->read("D", 0, 2, 1, 6, 2);
        m_line->breakPort();
        // "<null>" marks the driver's null reply. The error text names the channel and station of
        // this read.
        QCOMPARE(m_line->read("D", 0, 2, 1, 5, 1), QByteArray("<null>"));
        QCOMPARE(m_line->error(), QByteArray("com1 station 5 : Communication error"));
        QCOMPARE(m_line->write("D", 0, 2, 1, 2, 2, 5), 0);
    }
};

QTEST_GUILESS_MAIN(FxModuleTest)
#include "test_fxmodule.moc"
