// The S7x200 driver against a PPI PLC written here from the link's description: variable-length
// frames with a sum, the 0xE5 that takes a frame, the short fetch frame that hands the answer
// over, S7 read and write jobs on a device memory, and the faults the line can show.
#include "support/driverlib.h"
#include "support/s7lines.h"
#include "support/s7peers.h"

#include <QtTest>
#include <memory>

using s7peers::PpiPlc;

namespace {

constexpr std::uint8_t kV = 0x84, kInputs = 0x81, kSpecial = 0x05;
const QByteArray kError1("com1 station 1 : Communication error");

QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text));
}

const QByteArray kFetch = hex("10 02 00 5C 5E 16");

} // namespace

Q_DECLARE_METATYPE(PpiPlc::Fault)

class S7x200Test : public QObject {
    Q_OBJECT
    std::unique_ptr<DriverLib> m_driver;
    std::unique_ptr<PpiPlc> m_plc;
    std::unique_ptr<PtyLine> m_line;

    QByteArray read(const char *device, int address, int kind, int count, int station = 1) {
        const drv::ReadRequest r = readRequest(1, device, address, station, kind, count);
        const char *text = m_driver->onReaddata(m_line.get(), &r, "");
        return text ? QByteArray(text) : QByteArray("<null>");
    }
    int write(const char *device, int address, int value, int mode, int width, int modeArgument = -1,
              int count = 1) {
        const drv::WriteRequest w = writeRequest(1, device, address, 1, mode == 1 ? 1 : 2, mode, width);
        return m_driver->onWritedata(m_line.get(), &w, value, static_cast<std::uint16_t>(count),
                                     static_cast<std::uint8_t>(modeArgument < 0 ? mode : modeArgument), "");
    }
    int writeBlock(const char *device, int address, const char *hexText, int count, int mode = 2) {
        const drv::WriteRequest w = writeRequest(1, device, address, 1, 2, mode, 2);
        return m_driver->cOnWritedata(m_line.get(), &w, hexText, static_cast<std::uint16_t>(count), "");
    }
    QByteArray error() const { return m_driver->communicationString(); }
    QByteArray lastFrame() const { return m_plc->frames().last(); }

private slots:
    void initTestCase() {
        m_driver = std::make_unique<DriverLib>("S7x200");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(9600, 20, "");
    }
    void init() {
        m_plc = std::make_unique<PpiPlc>();
        m_line = std::make_unique<PtyLine>([p = m_plc.get()](const QByteArray &r) { return p->answer(r); });
        QVERIFY(m_line->ok());
    }
    void cleanup() {
        m_line.reset();
        m_plc.reset();
    }

    // VW100 for two words at station 5: the frame byte for byte, the fetch after 0xE5, and an
    // answer of 31 bytes read to the end its length field gives.
    void wordReadFrame() {
        m_plc->setBytes(kV, 100, hex("12 34 AB CD"));
        QCOMPARE(read("VW", 100, 2, 2, 5), QByteArray("1234ABCD"));
        QCOMPARE(error(), QByteArray());
        QCOMPARE(
            m_line->writes(),
            (QList<QByteArray>{hex("68 1B 1B 68 02 00 7C 32 01 00 00 00 00 00 0E 00 00 04 01 12 0A 10 04 00 "
                                   "02 00 01 84 00 03 20 9E 16"),
                               kFetch}));
        QCOMPARE(m_line->asked(), (QList<qint64>{1, 4, 27}));
    }

    void reads_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("item"); // transport size to the end of the address
        QTest::addColumn<qint64>("asked");    // the answer's length
        QTest::addColumn<QByteArray>("text");
        // Bit devices: byte x 10 + bit, read from bit 0 of the byte; the lower byte is the low one.
        QTest::newRow("V 1003") << QByteArray("V") << 1003 << 1 << hex("04 00 01 00 01 84 00 03 20")
                                << qint64(29) << QByteArray("2211");
        QTest::newRow("I 0, two words") << QByteArray("I") << 0 << 2 << hex("04 00 02 00 00 81 00 00 00")
                                        << qint64(31) << QByteArray("0201ABCD");
        QTest::newRow("SMw 4") << QByteArray("SMw") << 4 << 1 << hex("04 00 01 00 00 05 00 00 20")
                               << qint64(29) << QByteArray("5AA5");
        // Timer values: bytes 3 and 4 of 5-byte elements; counters: bytes 1 and 2 of 3.
        QTest::newRow("TN 3, two timers") << QByteArray("TN") << 3 << 2 << hex("1F 00 02 00 00 1F 00 00 03")
                                          << qint64(37) << QByteArray("01F40BB8");
        QTest::newRow("CN 7") << QByteArray("CN") << 7 << 1 << hex("1E 00 01 00 00 1E 00 00 07") << qint64(30)
                              << QByteArray("0063");
        // Status bits: 16 timers (0x02) or counters (0x10) per word; TS for two points asks for
        // 32 timers and 187 answer bytes, its second word from timers 16 to 31.
        QTest::newRow("TS 0, two points") << QByteArray("TS") << 0 << 2 << hex("1F 00 20 00 00 1F 00 00 00")
                                          << qint64(187) << QByteArray("00198001");
        QTest::newRow("CS 16") << QByteArray("CS") << 16 << 1 << hex("1E 00 10 00 00 1E 00 00 10")
                               << qint64(75) << QByteArray("4000");
    }
    void reads() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QByteArray, item);
        QFETCH(qint64, asked);
        QFETCH(QByteArray, text);
        m_plc->setBytes(kV, 100, hex("11 22"));
        m_plc->setBytes(kInputs, 0, hex("01 02 CD AB"));
        m_plc->setBytes(kSpecial, 4, hex("5A A5"));
        m_plc->setTimer(4, true, 3000);
        m_plc->setTimer(0, true, 1);
        m_plc->setTimer(3, true, 500);
        m_plc->setTimer(16, true, 1);
        m_plc->setTimer(31, true, 1);
        m_plc->setCounter(7, false, 99);
        m_plc->setCounter(30, true, 1);
        QCOMPARE(read(device.constData(), address, 2, count), text);
        QCOMPARE(error(), QByteArray());
        QCOMPARE(lastFrame().mid(22, 9), item);
        QCOMPARE(lastFrame().size(), 33);
        QCOMPARE(m_line->asked().mid(m_line->asked().size() - 2), (QList<qint64>{4, asked - 4}));
    }

    void writes_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("item"); // transport size to the end of the address
        QTest::addColumn<QByteArray>("data");
        // A bit point's address is byte x 10 + bit for writes as for reads.
        QTest::newRow("V 1003 on") << QByteArray("V") << 1003 << 1 << 2 << 1
                                   << hex("01 00 01 00 01 84 00 03 23") << hex("00 03 00 01 01 00");
        QTest::newRow("VW 2, width 3") << QByteArray("VW") << 2 << 2 << 3 << 0x12345678
                                       << hex("04 00 02 00 01 84 00 00 10") << hex("00 04 00 20 56 78 12 34");
        QTest::newRow("MW 6") << QByteArray("MW") << 6 << 2 << 2 << 0xBEEF
                              << hex("04 00 01 00 00 83 00 00 30") << hex("00 04 00 10 BE EF");
        QTest::newRow("TN 9") << QByteArray("TN") << 9 << 2 << 2 << 1234 << hex("1F 00 01 00 00 1F 00 00 09")
                              << hex("00 04 00 28 00 00 00 04 D2");
        QTest::newRow("CN 4") << QByteArray("CN") << 4 << 2 << 2 << 77 << hex("1E 00 01 00 00 1E 00 00 04")
                              << hex("00 04 00 18 00 00 4D");
        // A timer or counter status bit goes out at its own number.
        QTest::newRow("TS 17 on") << QByteArray("TS") << 17 << 1 << 2 << 1 << hex("01 00 01 00 00 1F 00 00 11")
                                  << hex("00 03 00 01 01 00");
        QTest::newRow("CS 300 off") << QByteArray("CS") << 300 << 1 << 2 << 0
                                    << hex("01 00 01 00 00 1E 00 01 2C") << hex("00 03 00 01 00 00");
    }
    void writes() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(QByteArray, item);
        QFETCH(QByteArray, data);
        QCOMPARE(write(device.constData(), address, value, mode, width), 1);
        const QByteArray frame = lastFrame();
        QCOMPARE(frame.size(), 33 + data.size());
        QCOMPARE(frame.mid(15, 3), hex("00") + char(data.size()) + hex("05"));
        QCOMPARE(frame.mid(22, 9), item);
        QCOMPARE(frame.mid(31, data.size()), data);
        QCOMPARE(m_line->writes().last(), kFetch);
        if (device == "V") QCOMPARE(m_plc->byte(kV, 100), std::uint8_t(0x08));
        if (device == "VW") QCOMPARE(read("VW", 2, 2, 2), QByteArray("56781234"));
        if (device == "TN") QCOMPARE(m_plc->timerValue(9), std::uint16_t(1234));
        if (device == "CN") QCOMPARE(m_plc->counterValue(4), std::uint16_t(77));
    }

    void blockWrite() {
        QCOMPARE(writeBlock("VW", 10, "1234abCD", 2), 1);
        QCOMPARE(lastFrame().mid(31, 8), hex("00 04 00 20 12 34 AB CD"));
        QCOMPARE(read("VW", 10, 2, 2), QByteArray("1234ABCD"));
    }

    // A frame the PLC does not take (no 0xE5): no fetch, and both kinds of write return 0.
    void notTaken() {
        m_plc->fault = PpiPlc::Fault::NoAck;
        QCOMPARE(writeBlock("VW", 10, "1234", 1), 0);
        QCOMPARE(write("VW", 10, 5, 2, 2), 0);
        QCOMPARE(m_line->writes().size(), 2);
        QVERIFY(!m_line->writes().contains(kFetch));
    }

    void faults_data() {
        QTest::addColumn<PpiPlc::Fault>("fault");
        QTest::newRow("silent") << PpiPlc::Fault::Silent;
        QTest::newRow("frame not taken") << PpiPlc::Fault::NoAck;
        QTest::newRow("bad sum") << PpiPlc::Fault::BadSum;
        QTest::newRow("short answer") << PpiPlc::Fault::Short;
    }
    void faults() {
        QFETCH(PpiPlc::Fault, fault);
        m_plc->setBytes(kV, 0, hex("77 88"));
        m_plc->fault = fault;
        QCOMPARE(read("VW", 0, 2, 1), QByteArray());
        QCOMPARE(error(), kError1);
        m_plc->fault = PpiPlc::Fault::None;
        // After a fault the first answer only brings the line back in step: that read fails.
        QCOMPARE(read("VW", 0, 2, 1), QByteArray());
        QCOMPARE(read("VW", 0, 2, 1), QByteArray("7788"));
        QCOMPARE(error(), QByteArray());
    }

    // An answer that refuses the read carries no data: it is over at the end its length field
    // gives, and nothing of it is left for the next read.
    void refusalEndsByItsLength() {
        m_plc->setBytes(kV, 0, hex("77 88"));
        m_plc->fault = PpiPlc::Fault::Refuse;
        QCOMPARE(read("VW", 0, 2, 1), QByteArray());
        QCOMPARE(error(), kError1);
        // A data part of 4 bytes: the frame's length field says 21, the whole frame is 27.
        QCOMPARE(m_line->asked(), (QList<qint64>{1, 4, 23}));
        m_plc->fault = PpiPlc::Fault::None;
        QCOMPARE(read("VW", 0, 2, 1), QByteArray("7788"));
        QCOMPARE(error(), QByteArray());
    }

    void refusedWithoutSending_data() {
        QTest::addColumn<int>("call"); // 0 read, 1 write, 2 block write
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("mode"); // read: the kind
        QTest::addColumn<int>("count");
        // The name is compared whole and case-sensitively: special words are "SMw".
        QTest::newRow("read, SMW") << 0 << QByteArray("SMW") << 0 << 2 << 1;
        QTest::newRow("read, no name") << 0 << QByteArray("") << 0 << 2 << 1;
        QTest::newRow("read, kind 4") << 0 << QByteArray("VW") << 0 << 4 << 1;
        QTest::newRow("read, TS x 4") << 0 << QByteArray("TS") << 0 << 2 << 4;
        QTest::newRow("read, CS x 6") << 0 << QByteArray("CS") << 0 << 2 << 6;
        QTest::newRow("read, 42 words") << 0 << QByteArray("VW") << 0 << 2 << 42;
        QTest::newRow("read, negative") << 0 << QByteArray("V") << -10 << 1 << 1;
        QTest::newRow("write mode 0") << 1 << QByteArray("VW") << 0 << 0 << 1;
        QTest::newRow("write, SMW") << 1 << QByteArray("SMW") << 0 << 2 << 1;
        QTest::newRow("bit write, V 99") << 1 << QByteArray("V") << 99 << 1 << 1;
        QTest::newRow("bit write to a word") << 1 << QByteArray("VW") << 10 << 1 << 1;
        QTest::newRow("bit write, TS 65536") << 1 << QByteArray("TS") << 65536 << 1 << 1;
        QTest::newRow("bit write, CS -1") << 1 << QByteArray("CS") << -1 << 1 << 1;
        QTest::newRow("write, three words") << 1 << QByteArray("VW") << 0 << 3 << 3;
        QTest::newRow("raw send, no name") << 2 << QByteArray("") << 0 << 2 << 1;
        QTest::newRow("block, mode 0") << 2 << QByteArray("VW") << 0 << 0 << 1;
        QTest::newRow("block, TS") << 2 << QByteArray("TS") << 0 << 2 << 1;
    }
    void refusedWithoutSending() {
        QFETCH(int, call);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, mode);
        QFETCH(int, count);
        // A refusal leaves the error text as it was: here, empty after a good read.
        QCOMPARE(read("VW", 0, 2, 1), QByteArray("0000"));
        m_line->clear();
        if (call == 0) {
            QCOMPARE(read(device.constData(), address, mode, count), QByteArray());
            QCOMPARE(error(), QByteArray());
        } else if (call == 1) {
            QCOMPARE(write(device.constData(), address, 1, mode, 2, mode, count), 0);
        } else {
            QCOMPARE(writeBlock(device.constData(), address, "1234", count, mode), 0);
        }
        QCOMPARE(m_line->writes(), QList<QByteArray>());
    }

    void badHexText() {
        QCOMPARE(writeBlock("VW", 0, "12G4", 1), 0);
        QCOMPARE(writeBlock("VW", 0, "123", 1), 0);
        QCOMPARE(m_line->writes(), QList<QByteArray>());
    }

    void portGone() {
        m_line->breakPort();
        QCOMPARE(read("VW", 0, 2, 1), QByteArray("<null>"));
        QCOMPARE(error(), kError1);
        QCOMPARE(write("VW", 0, 1, 2, 2), 0);
        QCOMPARE(writeBlock("VW", 0, "1234", 1), 0);
    }
};

QTEST_GUILESS_MAIN(S7x200Test)
#include "test_s7x200.moc"
