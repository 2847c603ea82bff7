// The V-series driver against a PLC written here from the protocol's description: STX frames
// with station, command, byte address, byte count and hex data, ETX and a sum; answers open
// with ACK, echo station and command and carry the bytes in address order.
#include "support/driverline.h"
#include "support/sumpeers.h"

#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A request as it goes on the line: STX, the text, ETX and the sum of both.
QByteArray stx(const QByteArray &text) {
    // STX is not part of the sum; ETX is. frameExamples checks the resulting digits.
    return "\x02" + text + "\x03" + sumDigits(text + "\x03");
}

} // namespace

Q_DECLARE_METATYPE(VPlc::Fault)

class VigorVTest : public QObject {
    Q_OBJECT
private:
    // Loaded once in initTestCase and shared by every test; only the line and the PLC are rebuilt
    // for each test.
    std::unique_ptr<DriverLib> m_driver;
    std::unique_ptr<DriverLine> m_line;
    // The DriverLine's answer lambda keeps a raw pointer to this PLC, which is why cleanup resets
    // m_line before m_plc.
    std::unique_ptr<VPlc> m_plc;

    // init calls this with station 1, and reads calls it again with its row's station, so a row
    // can address a PLC at another station number.
    void openLine(int station = 1) {
        m_plc = std::make_unique<VPlc>(station);
        m_line = std::make_unique<DriverLine>(
            *m_driver, [plc = m_plc.get()](const QByteArray &r) { return plc->answer(r); });
        QVERIFY(m_line->ok());
    }
    QList<QByteArray> requests() { return m_line->peer().requests(); }

private slots:
    void initTestCase() {
        m_driver = std::make_unique<DriverLib>("VigorV");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        // Applies 9600 baud (with the other two arguments as given) to every line this test opens
        // later.
        m_driver->initialSetting(9600, 20, "");
    }
    void init() { openLine(); }
    void cleanup() {
        m_line.reset();
        m_plc.reset();
    }

    void frameExamples() {
        QCOMPARE(stx("01511CC804"), controls("<STX>01511CC804<ETX>1D"));
        QCOMPARE(stx("01700464"), controls("<STX>01700464<ETX>99"));
        QCOMPARE(stx("01710464"), controls("<STX>01710464<ETX>9A"));
        QCOMPARE(stx("01611CC80478563412"), controls("<STX>01611CC80478563412<ETX>C2"));
    }

    void reads_data() {
        QTest::addColumn<int>("station");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("D100 two words")
            << 1 << QByteArray("D") << 100 << 2 << 2 << QByteArray("01511CC804") << QByteArray("12345678");
        QTest::newRow("X0 three points")
            << 1 << QByteArray("X") << 0 << 1 << 3 << QByteArray("0151000004") << QByteArray("0201ABCD");
        QTest::newRow("D9000 at station 31")
            << 31 << QByteArray("D") << 9000 << 2 << 1 << QByteArray("1F51160002") << QByteArray("0640");
        QTest::newRow("M9008") << 1 << QByteArray("M") << 9008 << 1 << 1 << QByteArray("015103E102")
                               << QByteArray("0201");
        // M's special relays start and end inside an image word: only their own bytes are asked
        // for (a byte of theirs pads the count), and the rest of the word reads 0, whatever the
        // PLC holds next to them (CS504-CS511 and the byte after M9255 are all ON).
        QTest::newRow("M8992, the word M9000 starts in")
            << 1 << QByteArray("M") << 8992 << 1 << 1 << QByteArray("015103E002") << QByteArray("A500");
        QTest::newRow("M9000 reads the same word")
            << 1 << QByteArray("M") << 9000 << 1 << 1 << QByteArray("015103E002") << QByteArray("A500");
        QTest::newRow("M9248, the word M9255 ends in")
            << 1 << QByteArray("M") << 9248 << 1 << 1 << QByteArray("015103FE02") << QByteArray("005A");
        QTest::newRow("M9248 as a word")
            << 1 << QByteArray("M") << 9248 << 2 << 1 << QByteArray("015103FE02") << QByteArray("005A");
        QTest::newRow("M9232, two words to the end")
            << 1 << QByteArray("M") << 9232 << 1 << 2 << QByteArray("015103FC04") << QByteArray("C300005A");
        QTest::newRow("CN2 201") << 1 << QByteArray("CN2") << 201 << 2 << 2 << QByteArray("01511A0404")
                                 << QByteArray("BBAADDCC");
    }
    void reads() {
        QFETCH(int, station);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, text);
        openLine(station);
        // Every row gets the same memory image and reads its own part of it; the M rows use the
        // bytes around 0x03E0 and 0x03FE.
        m_plc->setBytes(0x1CC8, "34127856");
        m_plc->setBytes(0x0000, "0102CDAB");
        m_plc->setBytes(0x1600, "4006");
        m_plc->setBytes(0x03DF, "FFA50102");
        m_plc->setBytes(0x03FC, "0000C35AFF");
        m_plc->setBytes(0x1A04, "AABBCCDD");
        QCOMPARE(m_line->read(device.constData(), address, kind, count, station), text);
        // Each row must cost exactly one request, and the error text must stay empty.
        QCOMPARE(requests(), QList<QByteArray>{stx(request)});
        QCOMPARE(m_line->error(), QByteArray());
    }

    void writes_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("byteAddress");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("M100 on") << QByteArray("M") << 100 << 1 << 1 << 1 << 1 << QByteArray("01700464")
                                 << 0x8C << QByteArray("10");
        QTest::newRow("M9017 on") << QByteArray("M") << 9017 << 1 << 1 << 1 << 1 << QByteArray("01701F11")
                                  << 0x3E2 << QByteArray("02");
        QTest::newRow("D100 double word")
            << QByteArray("D") << 100 << 2 << 2 << 3 << 0x12345678 << QByteArray("01611CC80478563412")
            << 0x1CC8 << QByteArray("78563412");
        QTest::newRow("D5 word") << QByteArray("D") << 5 << 2 << 2 << 2 << 0x1234
                                 << QByteArray("01611C0A023412") << 0x1C0A << QByteArray("3412");
        QTest::newRow("Y8 bytes in mode 1") << QByteArray("Y") << 8 << 2 << 1 << 2 << 0x00A5
                                            << QByteArray("016100410 2A500") << 0x41 << QByteArray("A500");
    }
    void writes() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(QByteArray, request);
        QFETCH(int, byteAddress);
        QFETCH(QByteArray, bytes);
        QCOMPARE(m_line->write(device.constData(), address, kind, value, mode, width), 1);
        // replace changes the fetched copy in place, so the frame is built from the request with
        // the space removed.
        QCOMPARE(requests(), QList<QByteArray>{stx(request.replace(" ", ""))});
        const QByteArray expected = QByteArray::fromHex(bytes);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(m_plc->byte(byteAddress + i), std::uint8_t(expected[i]));
    }

    void bitOffAndBlock() {
        m_plc->setBytes(0x8C, "FF");
        QCOMPARE(m_line->write("M", 100, 1, 0, 1, 1), 1);
        QCOMPARE(requests().last(), stx("01710464"));
        // Bit off (command 71) clears only bit 4 of a byte that was all ones: FF becomes EF.
        QCOMPARE(m_plc->byte(0x8C), std::uint8_t(0xEF));
        QCOMPARE(m_line->writeBlock("D", 10, 2, "1234ABCD", 2), 1);
        // D10 is at 0x1C14. The block text 1234ABCD goes on the line as the low-first bytes 34 12
        // CD AB.
        QCOMPARE(requests().last(), stx("01611C14043412CDAB"));
        QCOMPARE(m_line->read("D", 10, 2, 2), QByteArray("1234ABCD"));
    }

    void faults_data() {
        QTest::addColumn<VPlc::Fault>("fault");
        QTest::newRow("silent") << VPlc::Fault::Silent;
        QTest::newRow("short") << VPlc::Fault::Short;
        QTest::newRow("NAK") << VPlc::Fault::Nak;
        QTest::newRow("wrong station echoed") << VPlc::Fault::WrongEcho;
    }
    void faults() {
        QFETCH(VPlc::Fault, fault);
        // D0 is at 0x1C00; bytes 22 11 read back as the word 1122.
        m_plc->setBytes(0x1C00, "2211");
        m_plc->fault = fault;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_line->read("D", 0, 2, 1, 1, 2), QByteArray());
        // A NAK ends the exchange early, so the failure must come before the read timeout instead
        // of waiting for it.
        if (fault == VPlc::Fault::Nak) QVERIFY(clock.elapsed() < DriverLine::kReadTimeoutMs);
        QCOMPARE(m_line->error(), QByteArray("com2 station 1 : Communication error"));
        // A refusal is read to its end: none of it is left for the next request.
        if (fault == VPlc::Fault::Nak) QCOMPARE(m_line->leftOver(), QByteArray());
        if (fault == VPlc::Fault::Nak || fault == VPlc::Fault::Silent) {
            // A write while the fault lasts fails too and sets the same error text.
            QCOMPARE(m_line->write("D", 0, 2, 5, 2, 2), 0);
            QCOMPARE(m_line->error(), QByteArray("com2 station 1 : Communication error"));
        }
        if (fault == VPlc::Fault::Nak) QCOMPARE(m_line->leftOver(), QByteArray());
        m_plc->fault = VPlc::Fault::None;
        // After a fault the first answer only brings the line back in step: that read fails.
        if (fault != VPlc::Fault::Nak) QCOMPARE(m_line->read("D", 0, 2, 1, 1, 2), QByteArray());
        QCOMPARE(m_line->read("D", 0, 2, 1, 1, 2), QByteArray("1122"));
        QCOMPARE(m_line->error(), QByteArray());
    }

    void refusedWithoutSending_data() {
        QTest::addColumn<int>("call"); // 0 read, 1 write, 2 block write
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::newRow("unknown device") << 0 << QByteArray("QQ") << 0 << 2 << 1;
        QTest::newRow("kind 3") << 0 << QByteArray("D") << 0 << 3 << 1;
        QTest::newRow("40 words") << 0 << QByteArray("D") << 0 << 2 << 40;
        QTest::newRow("M between the areas") << 0 << QByteArray("M") << 6000 << 1 << 1;
        QTest::newRow("negative") << 0 << QByteArray("M") << -8 << 1 << 1;
        QTest::newRow("CN2 below 200") << 0 << QByteArray("CN2") << 100 << 2 << 2;
        QTest::newRow("double word, mode 3") << 1 << QByteArray("D") << 0 << 3 << 1;
        QTest::newRow("raw send, no device") << 2 << QByteArray("") << 0 << 2 << 1;
        QTest::newRow("X block, more data than bytes") << 2 << QByteArray("X") << 0 << 1 << 3;
    }
    void refusedWithoutSending() {
        QFETCH(int, call);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, mode);
        QFETCH(int, count);
        if (call == 0) {
            // A refusal leaves the error text as it was: here, empty after a good read.
            QVERIFY(!m_line->read("D", 0, 2, 1, 1).isEmpty());
            QCOMPARE(m_line->error(), QByteArray());
            // Clears what the good read left on the port, so the check at 450 sees only events
            // from the refused call.
            m_line->port().clear();
            QCOMPARE(m_line->read(device.constData(), address, mode, count, 1), QByteArray());
            QCOMPARE(m_line->error(), QByteArray());
        } else if (call == 1) {
            QCOMPARE(m_line->write(device.constData(), address, 2, 0x12345678, mode, 3), 0);
        } else {
            QCOMPARE(m_line->writeBlock(device.constData(), address, 2, "1234ABCD5678", count, mode, 2), 0);
        }
        // Refused calls must leave no events at all on the port, which is stricter than an empty
        // request list.
        QCOMPARE(m_line->port().events(), QList<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(VigorVTest)
#include "test_vigorv.moc"
