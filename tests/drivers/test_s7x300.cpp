// The S7x300 driver against an MPI adapter with a PLC behind it, written here from the link's
// description: the fixed connect sequence, the DLE STX handshake around every telegram, DLE
// doubling and the XOR block check, S7 read and write jobs on a device memory, and the faults
// the line can show.
#include "support/driverlib.h"
#include "support/freshdriver.h"
#include "support/s7lines.h"
#include "support/s7peers.h"

#include <QtTest>
#include <memory>

using s7peers::MpiAdapter;

namespace {

constexpr std::uint8_t kInputs = 0x81, kOutputs = 0x82, kFlags = 0x83, kCounters = 0x1C, kTimers = 0x1D;
const QByteArray kError3("com1 station 3 : Communication error");

QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text));
}

// A telegram as the driver must send it: the bytes given (DLEs already doubled, DLE ETX
// included) and the XOR of all of them.
QByteArray checked(const char *text) {
    QByteArray wire = hex(text);
    std::uint8_t check = 0;
    for (char c : wire)
        check ^= static_cast<std::uint8_t>(c);
    return wire + char(check);
}

const QList<QByteArray> kConnectWrites = {
    hex("02"),
    hex("01 03 02 17 00 9F 01 3C 00 90 01 14 00 00 14 02 00 0F 05 01 00 03 00 10 03 3D"),
    hex("10"),
    hex("10 02"),
    hex("00 0D 00 03 E0 04 00 80 00 02 01 06 01 00 00 01 02 02 01 00 10 03 7D"),
    hex("10"),
    hex("10 02"),
    hex("00 0C 03 03 05 01 10 03 1B"),
    hex("10"),
    hex("10 02"),
    hex("00 0C 03 03 F1 00 32 01 00 00 FF FF 00 08 00 00 F0 00 00 03 00 03 01 00 10 03 24"),
    hex("10"),
    hex("10"),
    hex("10"),
    hex("10 02"),
    hex("00 0C 03 03 B0 01 00 10 03 AE"),
};

} // namespace

Q_DECLARE_METATYPE(MpiAdapter::Fault)

class S7x300Test : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshDriver> m_driver;
    std::unique_ptr<MpiAdapter> m_adapter;
    std::unique_ptr<PtyLine> m_line;

    QByteArray read(const char *device, int address, int kind, int count, int station = 3,
                    drv::DriverPort *port = nullptr) {
        const drv::ReadRequest r = readRequest(1, device, address, station, kind, count);
        const char *text = m_driver->onReaddata(port ? port : m_line.get(), &r, "");
        return text ? QByteArray(text) : QByteArray("<null>");
    }
    int write(const char *device, int address, int value, int mode, int width, int modeArgument = -1,
              int count = 1) {
        const drv::WriteRequest w = writeRequest(1, device, address, 3, mode == 1 ? 1 : 2, mode, width);
        return m_driver->onWritedata(m_line.get(), &w, value, static_cast<std::uint16_t>(count),
                                     static_cast<std::uint8_t>(modeArgument < 0 ? mode : modeArgument), "");
    }
    int writeBlock(const char *device, int address, const char *hexText, int count, int mode = 2) {
        const drv::WriteRequest w = writeRequest(1, device, address, 3, 2, mode, 2);
        return m_driver->cOnWritedata(m_line.get(), &w, hexText, static_cast<std::uint16_t>(count), "");
    }
    QByteArray error() const { return m_driver->communicationString(); }
    // The item of the last job the PLC took: syntax id to the end of the address.
    QByteArray lastItem() const { return m_adapter->jobs().last().mid(20, 10); }

private slots:
    void init() {
        m_driver = std::make_unique<FreshDriver>("S7x300");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(9600, 20, "");
        m_adapter = std::make_unique<MpiAdapter>();
        m_line =
            std::make_unique<PtyLine>([a = m_adapter.get()](const QByteArray &r) { return a->answer(r); });
        QVERIFY(m_line->ok());
    }
    void cleanup() {
        m_line.reset();
        m_adapter.reset();
        m_driver.reset();
    }

    // The first read connects with the sixteen steps, then sends its telegram with sequence
    // number 1 and takes part in the whole handshake; the next read only exchanges, with 2.
    void connectThenSequence() {
        m_adapter->setWord(kFlags, 10, 0x1234);
        QCOMPARE(read("MW", 10, 2, 1), QByteArray("1234"));
        QCOMPARE(error(), QByteArray());
        const QList<QByteArray> writes = m_line->writes();
        QCOMPARE(writes.mid(0, 16), kConnectWrites);
        const QByteArray ack1 = s7peers::mpiTelegram(hex("00 0C 03 03 B0 01 01"));
        const QList<QByteArray> exchange1 = {
            hex("02"),
            checked("00 0C 03 03 F1 01 32 01 00 00 33 01 00 0E 00 00 04 01 12 0A 10 10 02 00 02 00 00 83 00 "
                    "00 50 "
                    "10 03"),
            hex("10"),
            hex("10"),
            hex("10"),
            hex("10 02"),
            ack1,
        };
        QCOMPARE(writes.mid(16), exchange1);
        QCOMPARE(m_adapter->connects(), 1);

        m_line->clear();
        m_adapter->setWord(kFlags, 10, 0xBEEF);
        QCOMPARE(read("MW", 10, 2, 1), QByteArray("BEEF"));
        const QList<QByteArray> writes2 = m_line->writes();
        QCOMPARE(writes2.size(), 7);
        QCOMPARE(
            writes2[1],
            checked("00 0C 03 03 F1 02 32 01 00 00 33 01 00 0E 00 00 04 01 12 0A 10 10 02 00 02 00 00 83 00 "
                    "00 50 10 03"));
        QCOMPARE(m_adapter->connects(), 1);
    }

    // Sequence numbers run 1 to 255 and go on with 1, never 0; 0x10 goes out doubled.
    void sequenceWrapsToOne() {
        MemoryLine line([a = m_adapter.get()](const QByteArray &r) { return a->answer(r); });
        m_adapter->setWord(kFlags, 0, 0x0102);
        QList<int> expected;
        for (int i = 0; i < 257; ++i) {
            QCOMPARE(read("MW", 0, 2, 1, 3, &line), QByteArray("0102"));
            expected.append(i % 255 + 1);
        }
        QList<int> sent;
        for (const QByteArray &job : m_adapter->jobs())
            sent.append(static_cast<std::uint8_t>(job[5]));
        QCOMPARE(sent, expected);
        QCOMPARE(m_adapter->connects(), 1);
        const QByteArray sixteenth = hex("00 0C 03 03 F1 10 10 32 01");
        int doubled = 0;
        for (const QByteArray &w : line.writes())
            doubled += w.startsWith(sixteenth) ? 1 : 0;
        QCOMPARE(doubled, 1);
    }

    void reads_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QByteArray>("text");
        // Bit devices: byte x 10 + bit, read from bit 0 of the byte; the lower byte is the low one.
        QTest::newRow("I 123") << QByteArray("I") << 123 << 1 << hex("10 02 00 02 00 00 81 00 00 60")
                               << QByteArray("1234");
        QTest::newRow("Q 0, two words")
            << QByteArray("Q") << 0 << 2 << hex("10 02 00 04 00 00 82 00 00 00") << QByteArray("2211AA00");
        QTest::newRow("MW 10") << QByteArray("MW") << 10 << 1 << hex("10 02 00 02 00 00 83 00 00 50")
                               << QByteArray("5678");
        QTest::newRow("IW 4, two words")
            << QByteArray("IW") << 4 << 2 << hex("10 02 00 04 00 00 81 00 00 20") << QByteArray("ABCD0102");
        // Timers: three BCD digits in units of 10 ms, times 10 or 100 by the time base.
        QTest::newRow("T 5, four timers") << QByteArray("T") << 5 << 4 << hex("10 1D 00 04 00 00 1D 00 00 05")
                                          << QByteArray("007B0924FFFF0005");
        QTest::newRow("C 2") << QByteArray("C") << 2 << 1 << hex("10 1C 00 01 00 00 1C 00 00 02")
                             << QByteArray("03E7");
    }
    void reads() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QByteArray, item);
        QFETCH(QByteArray, text);
        m_adapter->setBytes(kInputs, 12, hex("34 12"));
        m_adapter->setBytes(kOutputs, 0, hex("11 22 00 AA"));
        m_adapter->setBytes(kFlags, 10, hex("56 78"));
        m_adapter->setBytes(kInputs, 4, hex("AB CD 01 02"));
        m_adapter->setTimer(kTimers, 5, 0x01, 0x23);
        m_adapter->setTimer(kTimers, 6, 0x12, 0x34);
        m_adapter->setTimer(kTimers, 7, 0x29, 0x99);
        m_adapter->setTimer(kTimers, 8, 0x30, 0x05);
        m_adapter->setTimer(kCounters, 2, 0x09, 0x99);
        QCOMPARE(read(device.constData(), address, 2, count), text);
        QCOMPARE(error(), QByteArray());
        QCOMPARE(lastItem(), item);
        // A read job: reference 33 01, function 04, no data.
        QCOMPARE(m_adapter->jobs().last().mid(6, 14), hex("32 01 00 00 33 01 00 0E 00 00 04 01 12 0A"));
    }

    // The response echoes the telegram's sequence number; 0x10 comes doubled, and the data still
    // starts at position 24.
    void doubledSequenceInResponse() {
        m_adapter->setBytes(kFlags, 20, hex("10 10 43 21"));
        // The connecting read carries sequence number 1; the sixteenth read carries 0x10.
        for (int i = 1; i < 0x10; ++i)
            QCOMPARE(read("MW", 20, 2, 2), QByteArray("10104321"));
        QCOMPARE(read("MW", 20, 2, 2), QByteArray("10104321"));
        QCOMPARE(error(), QByteArray());
        QCOMPARE(m_adapter->jobs().last().at(5), char(0x10));
    }

    // A response with another telegram's sequence number answers another request: the read fails.
    void otherSequenceFails() {
        m_adapter->setWord(kFlags, 10, 0x1234);
        QCOMPARE(read("MW", 10, 2, 1), QByteArray("1234"));
        m_adapter->responseSequence = 0x01;
        QCOMPARE(read("MW", 10, 2, 1), QByteArray());
        QCOMPARE(error(), kError3);
        m_adapter->responseSequence = -1;
        // After a fault the first answer only brings the line back in step: that read fails.
        QCOMPARE(read("MW", 10, 2, 1), QByteArray());
        QCOMPARE(read("MW", 10, 2, 1), QByteArray("1234"));
        QCOMPARE(error(), QByteArray());
    }

    void writes_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("onWire"); // a stretch of the telegram as sent
        QTest::newRow("MW 2, width 3")
            << QByteArray("MW") << 2 << 2 << 3 << 0x12345678 << hex("10 02 00 04 00 00 83 00 00 10")
            << hex("30 04 00 20 56 78 12 34") << hex("83 00 00 10 10 30 04 00 20 56 78 12 34");
        QTest::newRow("MW 0, 0x1010")
            << QByteArray("MW") << 0 << 2 << 2 << 0x1010 << hex("10 02 00 02 00 00 83 00 00 00")
            << hex("30 04 00 10 10 10") << hex("30 04 00 10 10 10 10 10 10 10 03");
        QTest::newRow("T 5 = 2345") << QByteArray("T") << 5 << 2 << 2 << 2345
                                    << hex("10 1D 00 01 00 00 1D 00 00 05") << hex("00 09 00 02 12 34")
                                    << QByteArray();
        QTest::newRow("T 5 = 999") << QByteArray("T") << 5 << 2 << 2 << 999
                                   << hex("10 1D 00 01 00 00 1D 00 00 05") << hex("00 09 00 02 09 99")
                                   << QByteArray();
        QTest::newRow("T 5 = 1000") << QByteArray("T") << 5 << 2 << 2 << 1000
                                    << hex("10 1D 00 01 00 00 1D 00 00 05") << hex("00 09 00 02 11 00")
                                    << QByteArray();
        QTest::newRow("C 1 = 10000") << QByteArray("C") << 1 << 2 << 2 << 10000
                                     << hex("10 1C 00 01 00 00 1C 00 00 01") << hex("00 09 00 02 21 00")
                                     << QByteArray();
        // A bit point's address is byte x 10 + bit, as for reads: M 1003 is bit 3 of byte 100.
        QTest::newRow("M 1003 on") << QByteArray("M") << 1003 << 1 << 2 << 1
                                   << hex("10 01 00 01 00 00 83 00 03 23") << hex("30 03 00 01 01")
                                   << QByteArray();
    }
    void writes() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(QByteArray, item);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, onWire);
        QCOMPARE(read("MW", 0, 2, 1), QByteArray("0000"));
        m_line->clear();
        QCOMPARE(write(device.constData(), address, value, mode, width), 1);
        const QByteArray job = m_adapter->jobs().last();
        QCOMPARE(job.mid(6, 12), hex("32 01 00 00 44 01 00 0E 00") + char(data.size()) + hex("05 01"));
        QCOMPARE(lastItem(), item);
        QCOMPARE(job.mid(30), data);
        if (!onWire.isEmpty()) QVERIFY2(m_line->writes()[1].contains(onWire), m_line->writes()[1].toHex(' '));
        if (device == "MW" && width == 3) QCOMPARE(read("MW", address, 2, 2), QByteArray("56781234"));
        if (device == "M") QCOMPARE(m_adapter->byte(kFlags, 100), std::uint8_t(0x08));
        if (device == "T") QCOMPARE(m_adapter->timer(kTimers, 5), data.mid(4));
    }

    void blockWrites() {
        // Writes run their exchange without connecting: the adapter takes no telegram before
        // a read has connected it.
        QCOMPARE(writeBlock("MW", 20, "1234abCD", 2), 0);
        QCOMPARE(m_line->writes().mid(0, 2).first(), hex("02"));
        QCOMPARE(m_line->writes().size(), 2);
        // The unanswered write is a fault: the connecting read's answer only brings the line back
        // in step.
        QCOMPARE(read("MW", 0, 2, 1), QByteArray());
        QCOMPARE(read("MW", 0, 2, 1), QByteArray("0000"));
        QCOMPARE(writeBlock("MW", 20, "1234abCD", 2), 1);
        QCOMPARE(m_adapter->jobs().last().mid(30), hex("30 04 00 20 12 34 AB CD"));
        QCOMPARE(m_adapter->word(kFlags, 22), std::uint16_t(0xABCD));
        QCOMPARE(writeBlock("T", 3, "03E7", 1), 1);
        QCOMPARE(m_adapter->jobs().last().mid(30), hex("00 09 00 02 09 99"));
    }

    void faults_data() {
        QTest::addColumn<MpiAdapter::Fault>("fault");
        QTest::newRow("silent") << MpiAdapter::Fault::Silent;
        QTest::newRow("telegram not taken") << MpiAdapter::Fault::NoHandshake;
        QTest::newRow("bad block check") << MpiAdapter::Fault::BadCheck;
        QTest::newRow("short answer") << MpiAdapter::Fault::Short;
    }
    // A failed exchange gives the station's error text and opens the link afresh on the next read.
    void faults() {
        QFETCH(MpiAdapter::Fault, fault);
        m_adapter->setWord(kFlags, 40, 0x4242);
        QCOMPARE(read("MW", 40, 2, 1), QByteArray("4242"));
        m_adapter->fault = fault;
        QCOMPARE(read("MW", 40, 2, 1), QByteArray());
        QCOMPARE(error(), kError3);
        if (fault == MpiAdapter::Fault::Silent || fault == MpiAdapter::Fault::NoHandshake) {
            QCOMPARE(write("MW", 40, 7, 2, 2), 0);
            QCOMPARE(error(), kError3);
        }
        m_adapter->fault = MpiAdapter::Fault::None;
        // After a fault the first answer only brings the line back in step: that read fails.
        QCOMPARE(read("MW", 40, 2, 1), QByteArray());
        QCOMPARE(read("MW", 40, 2, 1), QByteArray("4242"));
        QCOMPARE(error(), QByteArray());
        QCOMPARE(m_adapter->connects(), 2);
    }

    // An adapter that was switched off and on again has forgotten the connect.
    void adapterRestarted() {
        QCOMPARE(read("MW", 0, 2, 1), QByteArray("0000"));
        m_adapter->forget();
        QCOMPARE(read("MW", 0, 2, 1), QByteArray());
        // The read that connects again only brings the line back in step.
        QCOMPARE(read("MW", 0, 2, 1), QByteArray());
        QCOMPARE(read("MW", 0, 2, 1), QByteArray("0000"));
        QCOMPARE(m_adapter->connects(), 2);
    }

    // Five failed connect attempts fail the read; the next read tries again.
    void connectGivesUp() {
        m_adapter->fault = MpiAdapter::Fault::Silent;
        QCOMPARE(read("MW", 0, 2, 1), QByteArray());
        QCOMPARE(error(), kError3);
        QCOMPARE(m_line->writes(), QList<QByteArray>(5, hex("02")));
        m_adapter->fault = MpiAdapter::Fault::None;
        // After a fault the first answer only brings the line back in step: that read fails.
        QCOMPARE(read("MW", 0, 2, 1), QByteArray());
        QCOMPARE(read("MW", 0, 2, 1), QByteArray("0000"));
    }

    void refusedWithoutSending_data() {
        QTest::addColumn<int>("call"); // 0 read, 1 write, 2 block write
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("mode"); // read: the kind
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("hexText");
        QTest::newRow("read, unknown name") << 0 << QByteArray("DB") << 0 << 2 << 1 << QByteArray();
        QTest::newRow("read, no name") << 0 << QByteArray("") << 0 << 2 << 1 << QByteArray();
        QTest::newRow("read, kind 4") << 0 << QByteArray("MW") << 0 << 4 << 1 << QByteArray();
        QTest::newRow("read, 42 words") << 0 << QByteArray("MW") << 0 << 2 << 42 << QByteArray();
        QTest::newRow("read, no words") << 0 << QByteArray("MW") << 0 << 2 << 0 << QByteArray();
        QTest::newRow("read, negative") << 0 << QByteArray("M") << -10 << 1 << 1 << QByteArray();
        QTest::newRow("read, beyond 24 bits") << 0 << QByteArray("MW") << 0x200000 << 2 << 1 << QByteArray();
        QTest::newRow("write mode 0") << 1 << QByteArray("MW") << 0 << 0 << 1 << QByteArray();
        QTest::newRow("write, unknown name") << 1 << QByteArray("X") << 0 << 2 << 1 << QByteArray();
        QTest::newRow("bit write to a word") << 1 << QByteArray("MW") << 10 << 1 << 1 << QByteArray();
        QTest::newRow("bit write, digit 9") << 1 << QByteArray("M") << 99 << 1 << 1 << QByteArray();
        QTest::newRow("write, three words") << 1 << QByteArray("MW") << 0 << 3 << 3 << QByteArray();
        QTest::newRow("raw send, no name") << 2 << QByteArray("") << 0 << 2 << 1 << QByteArray("1234");
        QTest::newRow("block, not hex") << 2 << QByteArray("MW") << 0 << 2 << 1 << QByteArray("12G4");
        QTest::newRow("block, text short") << 2 << QByteArray("MW") << 0 << 2 << 2 << QByteArray("123");
        QTest::newRow("block, mode 0") << 2 << QByteArray("MW") << 0 << 0 << 1 << QByteArray("1234");
        QTest::newRow("block, 115 words") << 2 << QByteArray("MW") << 0 << 2 << 115 << QByteArray(460, '1');
    }
    void refusedWithoutSending() {
        QFETCH(int, call);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(QByteArray, hexText);
        // A refusal leaves the error text as it was: here, empty after a good read.
        QCOMPARE(read("MW", 0, 2, 1), QByteArray("0000"));
        m_line->clear();
        if (call == 0) {
            QCOMPARE(read(device.constData(), address, mode, count), QByteArray());
            QCOMPARE(error(), QByteArray());
        } else if (call == 1) {
            QCOMPARE(write(device.constData(), address, 0x12345678, mode, 2, mode, count), 0);
        } else {
            QCOMPARE(writeBlock(device.constData(), address, hexText.constData(), count, mode), 0);
        }
        QCOMPARE(m_line->writes(), QList<QByteArray>());
    }

    // A port that fails its writes: null from a read, 0 from the writes.
    void portGone() {
        m_line->breakPort();
        QCOMPARE(read("MW", 0, 2, 1), QByteArray("<null>"));
        QCOMPARE(error(), kError3);
        QCOMPARE(write("MW", 0, 1, 2, 2), 0);
        QCOMPARE(writeBlock("MW", 0, "1234", 1), 0);
    }
};

QTEST_GUILESS_MAIN(S7x300Test)
#include "test_s7x300.moc"
