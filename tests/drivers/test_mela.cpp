// The A-series CPU-port driver against a CPU written here from the protocol's description:
// it takes a frame only after its selector byte was sent with RTS and DTR low and both lines
// were raised again, keeps a byte-addressed memory and answers reads, byte writes and entries.
#include "support/driverline.h"
#include "support/sumpeers.h"

#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const QByteArray kError2 = "com2 station 5 : Communication error";

} // namespace

Q_DECLARE_METATYPE(ACpu::Fault)

class MelATest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DriverLib> m_driver;
    std::unique_ptr<DriverLine> m_line;
    std::unique_ptr<ACpu> m_cpu;

    void openLine(std::uint8_t selector) {
        m_line = std::make_unique<DriverLine>(*m_driver);
        QVERIFY(m_line->ok());
        m_cpu = std::make_unique<ACpu>(selector, &m_line->port());
        m_line->peer().setHandler([cpu = m_cpu.get()](const QByteArray &r) { return cpu->answer(r); });
    }
    // The frames written after the selectors, as hex.
    QList<QByteArray> frames() const {
        QList<QByteArray> written;
        for (const QByteArray &e : m_line->port().events())
            if (e.startsWith("W ") && e.size() > 4) written.append(e.mid(2));
        return written;
    }

private slots:
    void initTestCase() {
        m_driver = std::make_unique<DriverLib>("MelA");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(9600, 20, "");
    }
    void cleanup() {
        m_line.reset();
        m_cpu.reset();
    }

    // Every request: both lines low, the selector, the pause, both lines high, the frame.
    void exchangeOrderAndPause() {
        openLine(0xA4);
        m_cpu->setByte(0x96800, 0x34);
        m_cpu->setByte(0x96801, 0x12);
        QCOMPARE(m_line->read("D", 0, 2, 1, 5, 2, "MelA2US"), QByteArray("1234"));
        const QList<QByteArray> events = m_line->port().events();
        QCOMPARE(events, (QList<QByteArray>{"RTS 0", "DTR 0", "W A4", "RTS 1", "DTR 1",
                                            "W 07 00 FF 02 00 68 09 02 7B"}));
        const QList<qint64> times = m_line->port().times();
        QVERIFY2(times[3] - times[2] >= 30, QByteArray::number(times[3] - times[2]));
        QCOMPARE(m_line->error(), QByteArray());
        QCOMPARE(m_cpu->framesWithoutSelector(), 0);
    }

    // The reply's length and sum are the CPU's business; its head and data are the driver's.
    void replyExample() {
        openLine(0xA4);
        // The lone selector byte gets no answer; the frame (alone, or run together with the selector
        // when a loaded machine delays the peer past the pause) gets the example reply.
        m_line->peer().setHandler([](const QByteArray &r) {
            return r.size() > 1 ? hexBytes("06 00 FF 02 34 12 99") : QByteArray();
        });
        QCOMPARE(m_line->read("D", 0, 2, 1, 5, 2, "MelA2US"), QByteArray("1234"));
    }

    void readFrames_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("data"); // what the CPU holds from the read address on
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("MelA1SH D0") << QByteArray("MelA1SH") << QByteArray("D") << 0 << 2 << 1
                                    << QByteArray("07 00 FF 02 00 88 00 02 92") << QByteArray("3412")
                                    << QByteArray("1234");
        QTest::newRow("MelA1SH X0, inputs inverted")
            << QByteArray("MelA1SH") << QByteArray("X") << 0 << 1 << 1
            << QByteArray("07 00 FF 02 00 80 00 04 8C") << QByteArray("0F01F000") << QByteArray("0FF1");
        QTest::newRow("MelA2SH Y0") << QByteArray("MelA2SH") << QByteArray("Y") << 0 << 1 << 1
                                    << QByteArray("07 00 FF 02 00 82 00 04 8E") << QByteArray("0F01F000")
                                    << QByteArray("F00F");
        // The group of 8992 starts at 0x873E, F248-F255's bytes: only M9000-M9007's are asked for.
        QTest::newRow("MelA1SH M9000 special")
            << QByteArray("MelA1SH") << QByteArray("M") << 9000 << 1 << 1
            << QByteArray("07 00 FF 02 40 87 00 02 D1") << QByteArray("2200") << QByteArray("2200");
        // Map 2 has no byte for M8992-M8999: the group's word holds M9000-M9007 in its high byte.
        QTest::newRow("MelA2US M9000, one byte less")
            << QByteArray("MelA2US") << QByteArray("M") << 9000 << 1 << 1
            << QByteArray("07 00 FF 02 80 19 09 01 AB") << QByteArray("AB") << QByteArray("AB00");
        QTest::newRow("MelA2US D9001")
            << QByteArray("MelA2US") << QByteArray("D") << 9001 << 2 << 2
            << QByteArray("07 00 FF 02 02 1A 09 04 31") << QByteArray("01020304") << QByteArray("02010403");
        QTest::newRow("MelA2US X20 bits, 2 words")
            << QByteArray("MelA2US") << QByteArray("X") << 20 << 1 << 2
            << QByteArray("07 00 FF 02 02 00 09 04 17") << QByteArray("A1B2C3D4") << QByteArray("B2A1D4C3");
    }
    void readFrames() {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, text);
        openLine(settings == "MelA2US" ? 0xA4 : 0xA3);
        const QByteArray sent = hexBytes(frame.constData());
        const auto *b = reinterpret_cast<const std::uint8_t *>(sent.constData());
        const std::uint32_t at = b[4] | b[5] << 8 | b[6] << 16;
        const QByteArray bytes = QByteArray::fromHex(data);
        for (int i = 0; i < bytes.size(); ++i)
            m_cpu->setByte(at + i, static_cast<std::uint8_t>(bytes[i]));
        QCOMPARE(m_line->read(device.constData(), address, kind, count, 5, 2, settings.constData()), text);
        QCOMPARE(frames().last(), frame);
        QCOMPARE(m_line->error(), QByteArray());
    }

    void writeFrames_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("X3 on") << QByteArray("MelA1SH") << QByteArray("X") << 3 << 1 << 1 << 1
                               << QByteArray("09 00 FF 06 01 00 01 80 00 08 98");
        QTest::newRow("X3 off") << QByteArray("MelA1SH") << QByteArray("X") << 3 << 1 << 1 << 0
                                << QByteArray("09 00 FF 06 01 01 01 80 00 F7 88");
        QTest::newRow("D0 double word") << QByteArray("MelA1SH") << QByteArray("D") << 0 << 2 << 3
                                        << 0x12345678 << QByteArray("0B 00 FF 04 00 88 00 04 78 56 34 12 AE");
        QTest::newRow("M8 word, paired bytes")
            << QByteArray("MelA1SH") << QByteArray("M") << 8 << 2 << 2 << 0xA1B2
            << QByteArray("0B 00 FF 04 02 84 00 04 B2 00 A1 00 EB");
        QTest::newRow("X8 word, 0x00 first")
            << QByteArray("MelA1SH") << QByteArray("X") << 8 << 2 << 2 << 0xA1B2
            << QByteArray("0B 00 FF 04 02 80 00 04 00 B2 00 A1 E7");
        QTest::newRow("MelA2US D1 word, entries")
            << QByteArray("MelA2US") << QByteArray("D") << 1 << 2 << 2 << 0x1234
            << QByteArray("0E 00 FF 06 02 02 02 68 09 34 02 03 68 09 12 46");
        QTest::newRow("MelA2US M9001 on") << QByteArray("MelA2US") << QByteArray("M") << 9001 << 1 << 1 << 1
                                          << QByteArray("09 00 FF 06 01 00 80 19 09 02 B3");
    }
    void writeFrames() {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(QByteArray, frame);
        openLine(settings == "MelA2US" ? 0xA4 : 0xA3);
        QCOMPARE(m_line->write(device.constData(), address, 2, value, mode, width, 1, settings.constData()),
                 1);
        QCOMPARE(frames().last(), frame);
    }

    // Bit writes change one bit of the CPU's byte, and a read gives it back.
    void bitWritesReachTheCpu() {
        openLine(0xA4);
        QCOMPARE(m_line->write("M", 21, 1, 1, 1, 1, 1, "MelA2US"), 1);
        QCOMPARE(m_line->write("M", 18, 1, 1, 1, 1, 1, "MelA2US"), 1);
        QCOMPARE(m_line->write("M", 21, 1, 0, 1, 1, 1, "MelA2US"), 1);
        QCOMPARE(m_cpu->byte(0x90C02), std::uint8_t(0x04));
        QCOMPARE(m_line->read("M", 16, 1, 1, 1, 1, "MelA2US"), QByteArray("0004"));
    }

    void blockWriteSplitsAtTenWords() {
        openLine(0xA4);
        QCOMPARE(m_line->writeBlock("D", 100, 2, "000100020003000400050006000700080009000A000B000C", 12, 2, 2,
                                    1, "MelA2US"),
                 1);
        const QList<QByteArray> written = frames();
        QCOMPARE(written.size(), 2);
        QCOMPARE(written[0].left(3 * 15 - 1), QByteArray("68 00 FF 06 14 02 C8 68 09 01 02 C9 68 09 00"));
        QCOMPARE(written[1],
                 QByteArray("18 00 FF 06 04 02 DC 68 09 0B 02 DD 68 09 00 02 DE 68 09 0C 02 DF 68 09 00 7A"));
        for (int i = 0; i < 12; ++i)
            QCOMPARE(m_cpu->byte(0x968C8 + 2 * i), std::uint8_t(i + 1));
        QCOMPARE(m_line->read("D", 110, 2, 2, 1, 1, "MelA2US"), QByteArray("000B000C"));
    }

    void faults_data() {
        QTest::addColumn<ACpu::Fault>("fault");
        QTest::newRow("silent") << ACpu::Fault::Silent;
        QTest::newRow("short") << ACpu::Fault::Short;
        QTest::newRow("byte 3 is 0x03") << ACpu::Fault::Refuse;
    }
    void faults() {
        QFETCH(ACpu::Fault, fault);
        openLine(0xA3);
        m_cpu->setByte(0x8800, 0x22);
        m_cpu->fault = fault;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_line->read("D", 0, 2, 1, 5, 2, "MelA1SH"), QByteArray());
        if (fault == ACpu::Fault::Refuse) QVERIFY(clock.elapsed() < DriverLine::kReadTimeoutMs + 30);
        QCOMPARE(m_line->error(), kError2);
        if (fault == ACpu::Fault::Silent) QCOMPARE(m_line->write("D", 0, 2, 1, 2, 2, 5, "MelA1SH"), 0);
        m_cpu->fault = ACpu::Fault::None;
        // After a fault the first answer only brings the line back in step: that read fails.
        if (fault != ACpu::Fault::Refuse) QCOMPARE(m_line->read("D", 0, 2, 1, 5, 2, "MelA1SH"), QByteArray());
        QCOMPARE(m_line->read("D", 0, 2, 1, 5, 2, "MelA1SH"), QByteArray("0022"));
        QCOMPARE(m_line->error(), QByteArray());
    }

    // A refusal is read to the end its length byte gives. Whole, with its sum, it costs the next
    // read no wait; with a sum that does not add up, or a length no reply can have, the line
    // falls quiet before the next request.
    void aRefusalIsReadWhole_data() {
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<bool>("waits");
        QTest::newRow("whole") << hexBytes("05 00 FF 03 22 00 29") << false;
        QTest::newRow("a sum that does not add up") << hexBytes("05 00 FF 03 22 00 28") << true;
        QTest::newRow("a length past the reply buffer") << hexBytes("FF 00 FF 03 22 00") << true;
    }
    void aRefusalIsReadWhole() {
        QFETCH(QByteArray, refusal);
        QFETCH(bool, waits);
        openLine(0xA3);
        m_cpu->setByte(0x8800, 0x22);
        // The lone selector byte gets no answer; the first frame gets the refusal.
        m_line->peer().setHandler([cpu = m_cpu.get(), refusal, first = true](const QByteArray &r) mutable {
            if (r.size() < 2 || !std::exchange(first, false)) return cpu->answer(r);
            return refusal;
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_line->read("D", 0, 2, 1, 5, 2, "MelA1SH"), QByteArray());
        QVERIFY2(clock.elapsed() < DriverLine::kReadTimeoutMs / 2, QByteArray::number(clock.elapsed()));
        QCOMPARE(m_line->error(), kError2);
        clock.restart();
        // Behind a refusal judged wrong, the next answer only brings the line back in step.
        QCOMPARE(m_line->read("D", 0, 2, 1, 5, 2, "MelA1SH"), waits ? QByteArray() : QByteArray("0022"));
        // A wait is the line's quiet time, nearly a whole time-out from the refusal's last byte.
        QCOMPARE(clock.elapsed() >= DriverLine::kReadTimeoutMs * 4 / 5, waits);
        QCOMPARE(m_line->read("D", 0, 2, 1, 5, 2, "MelA1SH"), QByteArray("0022"));
        QCOMPARE(m_line->error(), QByteArray());
    }

    // Requests the memory map cannot place go nowhere.
    void refusedWithoutSending_data() {
        QTest::addColumn<int>("call"); // 0 read, 1 write, 2 block write
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("unknown device") << 0 << QByteArray("QQ") << 0 << 2 << 1;
        QTest::newRow("kind 3") << 0 << QByteArray("D") << 0 << 3 << 1;
        QTest::newRow("answer past the reply buffer") << 0 << QByteArray("X") << 0 << 1 << 41;
        QTest::newRow("negative address") << 0 << QByteArray("D") << -2 << 2 << 1;
        QTest::newRow("D past its area") << 0 << QByteArray("D") << 9255 << 2 << 2;
        QTest::newRow("huge address") << 0 << QByteArray("W") << 0x7FFFFFFF << 2 << 1;
        QTest::newRow("write to unknown device") << 1 << QByteArray("QQ") << 0 << 2 << 1;
        QTest::newRow("raw send, no device") << 2 << QByteArray("") << 0 << 2 << 2;
        QTest::newRow("block past the area") << 2 << QByteArray("A") << 1 << 2 << 2;
    }
    void refusedWithoutSending() {
        QFETCH(int, call);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        openLine(0xA3);
        if (call == 0) {
            // A refusal leaves the error text as it was: here, empty after a good read.
            QVERIFY(!m_line->read("D", 0, 2, 1, 5, 2, "MelA1SH").isEmpty());
            QCOMPARE(m_line->error(), QByteArray());
            m_line->port().clear();
            QCOMPARE(m_line->read(device.constData(), address, kind, count, 5, 2, "MelA1SH"), QByteArray());
            QCOMPARE(m_line->error(), QByteArray());
        } else if (call == 1) {
            QCOMPARE(m_line->write(device.constData(), address, 2, 1, 2, 2, 1, "MelA1SH"), 0);
        } else {
            QCOMPARE(
                m_line->writeBlock(device.constData(), address, kind, "12345678", count, 2, 2, 1, "MelA1SH"),
                0);
        }
        QCOMPARE(m_line->port().events(), QList<QByteArray>());
    }

    // Without a known CPU model reads and block writes send nothing and leave the error text.
    void unknownModel() {
        openLine(0x00);
        m_line->breakPort();
        QCOMPARE(m_line->read("D", 0, 2, 1, 5, 2, "MelA1SH"), QByteArray("<null>"));
        QCOMPARE(m_line->error(), kError2);
        QCOMPARE(m_line->read("D", 0, 2, 1, 1, 1, "mela1sh"), QByteArray());
        QCOMPARE(m_line->error(), kError2);
        QCOMPARE(m_line->writeBlock("D", 0, 2, "1234", 1, 2, 2, 1, "MelA9"), 1);
        QCOMPARE(m_line->write("D", 0, 2, 1, 2, 2, 1, "MelA1SH"), 0);
    }
};

QTEST_GUILESS_MAIN(MelATest)
#include "test_mela.moc"
