// The FB-series driver against a PLC written here from the protocol's description: STX,
// station, command, register count and register text, data, a sum from STX on, ETX; answers
// echo station and command and carry an error-code character.
#include "support/driverline.h"
#include "support/sumpeers.h"

#include <QMap>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

// A request as it goes on the line: STX, the text, the sum from STX on, ETX.
QByteArray stx(const QByteArray &text) {
    // The sum runs over STX as well as the text. For "01423M0100" the characters from STX on add
    // to 522, whose low byte 0x0A is the "0A" that frameExamples expects before ETX.
    return "\x02" + text + sumDigits("\x02" + text) + "\x03";
}

} // namespace

// Registering the enum lets FbPlc::Fault serve as a QTest data column in faults_data and be taken
// back out with QFETCH.
Q_DECLARE_METATYPE(FbPlc::Fault)

class FaconFbTest : public QObject {
    Q_OBJECT
private:
    // Loaded once in initTestCase and shared by every test, so its error text carries over from
    // one call to the next.
    std::unique_ptr<DriverLib> m_driver;
    std::unique_ptr<DriverLine> m_line;
    // The line's answer callback holds a raw pointer to this PLC, so the PLC has to stay alive for
    // as long as the line answers requests.
    std::unique_ptr<FbPlc> m_plc;

    // Builds a fresh PLC answering as the given station, then a line whose peer hands each request
    // to that PLC and sends back whatever it returns.
    void openLine(int station = 1) {
        m_plc = std::make_unique<FbPlc>(station);
        m_line = std::make_unique<DriverLine>(
            *m_driver, [plc = m_plc.get()](const QByteArray &r) { return plc->answer(r); });
        QVERIFY(m_line->ok());
    }
    // Every frame the PLC side received on this line, in order, compared against stx(...) so that
    // each call is seen to send exactly one frame.
    QList<QByteArray> requests() { return m_line->peer().requests(); }

private slots:
    void initTestCase() {
        m_driver = std::make_unique<DriverLib>("FaconFB");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(9600, 20, "");
    }
    // Each test starts on station 1 with an empty PLC. reads reopens the line with its own
    // station.
    void init() { openLine(); }
    void cleanup() {
        // The line goes before the PLC, so its callback never reaches a PLC that is already gone.
        m_line.reset();
        m_plc.reset();
    }

    // Pins stx against hand-written frames, so the expected requests in the other tests rest on
    // framing checked here.
    void frameExamples() {
        QCOMPARE(stx("014601WX0017"), controls("<STX>014601WX0017A5<ETX>"));
        QCOMPARE(stx("01423M0100"), controls("<STX>01423M01000A<ETX>"));
        QCOMPARE(stx("01424M0100"), controls("<STX>01424M01000B<ETX>"));
        QCOMPARE(stx("014702D0010056781234"), controls("<STX>014702D001005678123409<ETX>"));
    }

    // kind 1 reads bits and kind 2 reads words. The station goes into the request as two hex
    // digits: 31 becomes "1F" in the second row.
    void reads_data() {
        QTest::addColumn<int>("station");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("text");
        // X17 and X19 are set, so the word beginning at X17 has bits 0 and 2 on: 0b101 gives
        // "0005".
        QTest::newRow("X17") << 1 << QByteArray("X") << 17 << 1 << 1 << QByteArray("014601WX0017")
                             << QByteArray("0005");
        QTest::newRow("D12345 at station 31")
            << 31 << QByteArray("D") << 12345 << 2 << 1 << QByteArray("1F4601D12345") << QByteArray("00AA");
        QTest::newRow("D two words") << 1 << QByteArray("D") << 100 << 2 << 2 << QByteArray("014602D00100")
                                     << QByteArray("12345678");
        // DRC200 holds 0x12345678, and the two words come back low half first as "56781234".
        QTest::newRow("CN2, low word first") << 1 << QByteArray("CN2") << 200 << 2 << 2
                                             << QByteArray("014601DRC0200") << QByteArray("56781234");
        QTest::newRow("TN3") << 1 << QByteArray("TN") << 3 << 2 << 1 << QByteArray("014601RT0003")
                             << QByteArray("0033");
    }
    // The same PLC image is loaded for every row, and each row reads only its own part of it. A
    // good read also leaves the error text empty.
    void reads() {
        QFETCH(int, station);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, text);
        openLine(station);
        m_plc->setBit('X', 17, true);
        m_plc->setBit('X', 19, true);
        m_plc->setReg("D", 12345, 0xAA);
        m_plc->setReg("D", 100, 0x1234);
        m_plc->setReg("D", 101, 0x5678);
        m_plc->setReg("DRC", 200, 0x12345678);
        m_plc->setReg("RT", 3, 0x33);
        QCOMPARE(m_line->read(device.constData(), address, kind, count, station), text);
        QCOMPARE(requests(), QList<QByteArray>{stx(request)});
        QCOMPARE(m_line->error(), QByteArray());
    }

    // mode 1 writes a bit and mode 2 writes registers. width 3 sends a 32-bit value and width 2 a
    // single word.
    void writes_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("request");
        // Set and reset differ only in the digit after "42": "3" for on and "4" for off.
        QTest::newRow("M100 on") << QByteArray("M") << 100 << 1 << 1 << 1 << QByteArray("01423M0100");
        QTest::newRow("M100 off") << QByteArray("M") << 100 << 1 << 1 << 0 << QByteArray("01424M0100");
        QTest::newRow("TS7 on") << QByteArray("TS") << 7 << 1 << 1 << 1 << QByteArray("01423T0007");
        // Plain registers take a double word as two registers, low word first: 0x12345678 goes out
        // as "5678" "1234" with count 02.
        QTest::newRow("D100 double word")
            << QByteArray("D") << 100 << 2 << 3 << 0x12345678 << QByteArray("014702D0010056781234");
        QTest::newRow("R7 word") << QByteArray("R") << 7 << 2 << 2 << 0xBEEF
                                 << QByteArray("014701R00007BEEF");
        // CN2 is written as one 32-bit register with the high word first. Even a one-word value
        // fills all eight digits, as the next row shows.
        QTest::newRow("CN2, one register, high word first")
            << QByteArray("CN2") << 200 << 2 << 3 << 0x12345678 << QByteArray("014701DRC020012345678");
        QTest::newRow("CN2 one-word value")
            << QByteArray("CN2") << 201 << 2 << 2 << 0x00AB << QByteArray("014701DRC0201000000AB");
    }
    void writes() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(QByteArray, request);
        // write returns 1 on success. The third argument is the word kind, fixed at 2 for every
        // row here.
        QCOMPARE(m_line->write(device.constData(), address, 2, value, mode, width), 1);
        QCOMPARE(requests(), QList<QByteArray>{stx(request)});
    }

    // What the driver writes, it reads back in the same word order.
    void writeThenRead() {
        QCOMPARE(m_line->write("M", 100, 1, 1, 1, 1), 1);
        QVERIFY(m_plc->bit('M', 100));
        QCOMPARE(m_line->write("CN2", 200, 2, 0x12345678, 2, 3), 1);
        QCOMPARE(m_plc->reg("DRC", 200), 0x12345678u);
        QCOMPARE(m_line->read("CN2", 200, 2, 2), QByteArray("56781234"));
        QCOMPARE(m_line->writeBlock("CN2", 202, 2, "1111222233334444", 4), 1);
        QCOMPARE(requests().last(), stx("014702DRC02022222111144443333"));
        QCOMPARE(m_line->read("CN2", 202, 2, 4), QByteArray("1111222233334444"));
        QCOMPARE(m_line->writeBlock("D", 5, 2, "0001FFFF", 2), 1);
        QCOMPARE(m_line->read("D", 5, 2, 2), QByteArray("0001FFFF"));
    }

    // Each row is one way the PLC misbehaves. faults then checks that the line fails and
    // afterwards recovers.
    void faults_data() {
        QTest::addColumn<FbPlc::Fault>("fault");
        QTest::newRow("silent") << FbPlc::Fault::Silent;
        QTest::newRow("short") << FbPlc::Fault::Short;
        QTest::newRow("error code 4") << FbPlc::Fault::ErrorCode;
        QTest::newRow("wrong command echoed") << FbPlc::Fault::WrongEcho;
    }
    // D0 is 0x4321 and D1 stays 0, so a two-word read that works gives "43210000".
    void faults() {
        QFETCH(FbPlc::Fault, fault);
        m_plc->setReg("D", 0, 0x4321);
        m_plc->fault = fault;
        QElapsedTimer clock;
        clock.start();
        // The last two arguments are station 1 and channel 4, which is why the error text reads
        // "com4 station 1".
        QCOMPARE(m_line->read("D", 0, 2, 2, 1, 4), QByteArray());
        // An error-code answer is complete, so the driver gives up at once and does not wait out
        // the read time-out.
        if (fault == FbPlc::Fault::ErrorCode) QVERIFY(clock.elapsed() < DriverLine::kReadTimeoutMs);
        QCOMPARE(m_line->error(), QByteArray("com4 station 1 : Communication error"));
        // The write is checked only for faults where the PLC sends no data answer. It must report
        // 0.
        if (fault == FbPlc::Fault::ErrorCode || fault == FbPlc::Fault::Silent)
            QCOMPARE(m_line->write("D", 0, 2, 5, 2, 2), 0);
        m_plc->fault = FbPlc::Fault::None;
        // After a fault the first answer only brings the line back in step: that read fails.
        if (fault != FbPlc::Fault::ErrorCode) QCOMPARE(m_line->read("D", 0, 2, 2, 1, 4), QByteArray());
        QCOMPARE(m_line->read("D", 0, 2, 2, 1, 4), QByteArray("43210000"));
        QCOMPARE(m_line->error(), QByteArray());
    }

    // Every row is a request the driver has to turn down before it touches the port: an unknown
    // device, kind 0, 40 points, an address out of range, or an odd word count for CN2, whose
    // registers are two words each.
    void refusedWithoutSending_data() {
        QTest::addColumn<int>("call"); // 0 read, 1 write, 2 block write
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::newRow("unknown device") << 0 << QByteArray("QQ") << 0 << 2 << 1;
        QTest::newRow("kind 0") << 0 << QByteArray("D") << 0 << 0 << 1;
        QTest::newRow("40 points") << 0 << QByteArray("D") << 0 << 2 << 40;
        QTest::newRow("M10000") << 0 << QByteArray("M") << 10000 << 1 << 1;
        QTest::newRow("CN2 odd count") << 0 << QByteArray("CN2") << 200 << 2 << 3;
        QTest::newRow("bit write to a register") << 1 << QByteArray("D") << 0 << 1 << 1;
        QTest::newRow("write mode 0") << 1 << QByteArray("D") << 0 << 0 << 1;
        QTest::newRow("raw send, no device") << 2 << QByteArray("") << 0 << 2 << 1;
        QTest::newRow("block with mode 0") << 2 << QByteArray("D") << 0 << 0 << 1;
    }
    void refusedWithoutSending() {
        QFETCH(int, call);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, mode);
        QFETCH(int, count);
        // The good read puts the error text in a known state first, so the test can show that a
        // refused read leaves that text alone.
        if (call == 0) {
            // A refusal leaves the error text as it was: here, empty after a good read.
            QVERIFY(!m_line->read("D", 0, 2, 1, 1).isEmpty());
            QCOMPARE(m_line->error(), QByteArray());
            // Clearing the event log keeps the good read's traffic out of the final check.
            m_line->port().clear();
            QCOMPARE(m_line->read(device.constData(), address, mode, count, 1), QByteArray());
            QCOMPARE(m_line->error(), QByteArray());
        } else if (call == 1) {
            QCOMPARE(m_line->write(device.constData(), address, 2, 1, mode, 2), 0);
        } else {
            QCOMPARE(m_line->writeBlock(device.constData(), address, 2, "1234", count, mode, 2), 0);
        }
        // No port event at all may follow a refused call.
        QCOMPARE(m_line->port().events(), QList<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(FaconFbTest)
#include "test_faconfb.moc"
