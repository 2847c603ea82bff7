// The FX programming-port driver against a small FX PLC on a pseudo-terminal.
#include "platform/fdserialport.h"
#include "support/driverlib.h"
#include "support/fxpeer.h"
#include "support/ptypair.h"

#include <QtTest>
#include <memory>

// Registers the behaviour enum with Qt's meta-type system so it can be a QTest data column and be
// taken out again by QFETCH in peerFailures.
Q_DECLARE_METATYPE(FxPeer::Behaviour)

namespace {

// The port gives up on a read after this many milliseconds, so a silent or short PLC costs one
// read about this long rather than the one-second frame waits the tests use.
constexpr int kReadTimeoutMs = 200;

// One channel: a port on the slave side, the PLC on the master side.
struct Line {
    PtyPair pty;
    // Members are built in declaration order, so the pseudo-terminal exists before the port and
    // the PLC take its two descriptors; moving pty below them would hand them descriptors from an
    // unbuilt object.
    platform::FdSerialPort port{pty.slave(), kReadTimeoutMs};
    FxPeer plc{pty.master()};
};

// Fills the PLC's device memory with a pattern so every decoded word is checkable.
std::uint8_t pattern(int address) {
    // The product is cut to its low byte, so neighbouring bytes differ and wrap every 256 values;
    // for example address 40 gives 40 * 7 + 3 = 283, stored as 27 (0x1B).
    return static_cast<std::uint8_t>(address * 7 + 3);
}

// Builds the text a read should return: each word in upper-case hex padded to four digits,
// stepping two bytes per word from the byte address. A word of 0xA3 becomes "00A3", so two words
// give eight characters.
QByteArray expectedWords(const FxPeer &plc, int address, int words, FxPeer::Space space) {
    QByteArray text;
    for (int i = 0; i < words; ++i)
        text += QByteArray::number(plc.word(static_cast<std::uint16_t>(address + 2 * i), space), 16)
                    .toUpper()
                    .rightJustified(4, '0');
    return text;
}

} // namespace

class MelFxTest : public QObject {
    Q_OBJECT
private:
    // One driver library serves every test in the class, so its error text carries over from test
    // to test; each test that expects success checks that the text is empty again.
    std::unique_ptr<DriverLib> m_driver;
    // A fresh line and PLC per test, made in init and dropped in cleanup, so frames and behaviours
    // set by one test never reach the next.
    std::unique_ptr<Line> m_line;

    // The settings text names the CPU model and so picks the address map; FX2N is the default
    // because the probe frame in verifyNothingWasSent depends on it.
    const char *read(const drv::ReadRequest &request, const char *settings = "FX2N") {
        return m_driver->onReaddata(&m_line->port, &request, settings);
    }
    // A good read after a call that should have sent nothing: only that read's frame may be seen.
    void verifyNothingWasSent() {
        m_line->plc.clearFrames();
        // Reads one word of D0 at station 0 of com1; under FX2N this sends exactly the frame
        // compared below, so any extra frame recorded after the clear means the earlier call did
        // send something.
        QVERIFY(read(readRequest(1, "D", 0, 0, 2, 1)) != nullptr);
        QVERIFY(m_line->plc.waitForFrames(1, 1000));
        QCOMPARE(m_line->plc.frames(), QList<QByteArray>{FxPeer::frame("E00400002")});
    }

private slots:
    void initTestCase() {
        // The driver is loaded by its library name; if loading fails, the test stops here with the
        // loader's own message.
        m_driver = std::make_unique<DriverLib>("MelFX");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(9600, 20, "");
    }

    void init() {
        m_line = std::make_unique<Line>();
        QVERIFY(m_line->pty.ok());
        // Covers all 65536 byte addresses in both spaces. The file-register space holds the
        // pattern shifted by one address, so a read served from the wrong space gives different
        // words and fails the comparison.
        for (int a = 0; a < 0x10000; ++a) {
            m_line->plc.setByte(static_cast<std::uint16_t>(a), pattern(a));
            m_line->plc.setByte(static_cast<std::uint16_t>(a), pattern(a + 1), FxPeer::Space::FileRegisters);
        }
    }
    void cleanup() { m_line.reset(); }

    void reads_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("body"); // the frame between STX and ETX
        QTest::addColumn<int>("words");
        QTest::addColumn<bool>("fileRegisters");

        // Each row gives the model text, the device name, address, kind and point count of the
        // request, the exact frame body the PLC must receive, the number of words expected back
        // and whether they come from file registers.
        QTest::newRow("FX2N D100") << QByteArray("FX2N") << QByteArray("D") << 100 << 2 << 1
                                   << QByteArray("E0040C802") << 1 << false;
        QTest::newRow("unknown model gets map B")
            << QByteArray("FX9Z") << QByteArray("D") << 0 << 2 << 3 << QByteArray("E00400006") << 3 << false;
        QTest::newRow("model text is case-sensitive") << QByteArray("fx-3u") << QByteArray("D") << 8000 << 2
                                                      << 1 << QByteArray("E000E0002") << 1 << false;
        QTest::newRow("FX-3U S2048") << QByteArray("FX-3U") << QByteArray("S") << 2048 << 1 << 1
                                     << QByteArray("E008DE002") << 1 << false;
        QTest::newRow("FX-3U M8000") << QByteArray("FX-3U") << QByteArray("M") << 8000 << 1 << 1
                                     << QByteArray("E008C0002") << 1 << false;
        QTest::newRow("FX-3U D8000") << QByteArray("FX-3U") << QByteArray("D") << 8000 << 2 << 2
                                     << QByteArray("E00800004") << 2 << false;
        QTest::newRow("FX-3U R10") << QByteArray("FX-3U") << QByteArray("R") << 10 << 2 << 2
                                   << QByteArray("E06001404") << 2 << true;
        QTest::newRow("X0 three bytes")
            << QByteArray("FX2N") << QByteArray("X") << 0 << 1 << 3 << QByteArray("E00024004") << 2 << false;
        QTest::newRow("Y20 two bytes") << QByteArray("FX-3U") << QByteArray("Y") << 20 << 1 << 2
                                       << QByteArray("E008BC202") << 1 << false;
        QTest::newRow("M16 one word")
            << QByteArray("FX2N") << QByteArray("M") << 16 << 1 << 1 << QByteArray("E00000202") << 1 << false;
        QTest::newRow("FX2 D100 plain")
            << QByteArray("FX2") << QByteArray("D") << 100 << 2 << 1 << QByteArray("010C802") << 1 << false;
        QTest::newRow("FX-0N TS8") << QByteArray("FX-0N") << QByteArray("TS") << 8 << 1 << 1
                                   << QByteArray("000C102") << 1 << false;
        QTest::newRow("FX-1S CS16") << QByteArray("FX-1S") << QByteArray("CS") << 16 << 1 << 1
                                    << QByteArray("001C202") << 1 << false;
        QTest::newRow("TN5") << QByteArray("FX2N") << QByteArray("TN") << 5 << 2 << 1
                             << QByteArray("E00100A02") << 1 << false;
        QTest::newRow("CN2 200 double word") << QByteArray("FX2N") << QByteArray("CN2") << 201 << 2 << 2
                                             << QByteArray("E000C0404") << 2 << false;
        // 41 words is the largest read accepted; refusedReads shows that 42 words sends nothing.
        QTest::newRow("41 words, the most") << QByteArray("FX2N") << QByteArray("D") << 0 << 2 << 41
                                            << QByteArray("E00400052") << 41 << false;
    }
    void reads() {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, body);
        QFETCH(int, words);
        QFETCH(bool, fileRegisters);

        // Station 0 on com1; the reply is checked only after the frame, so a wrong frame is
        // reported before any decoding failure.
        const char *reply =
            read(readRequest(1, device.constData(), address, 0, kind, count), settings.constData());
        QVERIFY(m_line->plc.waitForFrames(1, 1000));
        QCOMPARE(m_line->plc.frames(), QList<QByteArray>{FxPeer::frame(body)});
        QCOMPARE(m_line->plc.badSums(), 0);

        QVERIFY(reply);
        // The byte address is taken from the end of the body because the bodies have different
        // lengths: "E0040C802" gives the four digits "40C8" and the shorter "010C802" gives
        // "10C8", and in both the address is followed by two further digits. For R10 under FX-3U,
        // "E06001404" gives 0x0014, which is 2 * 10.
        const int byteAddress = body.mid(body.size() - 6, 4).toInt(nullptr, 16);
        const auto space = fileRegisters ? FxPeer::Space::FileRegisters : FxPeer::Space::Devices;
        QCOMPARE(QByteArray(reply), expectedWords(m_line->plc, byteAddress, words, space));
        // An empty error text after a good read shows that the read cleared any failure left over
        // from an earlier test on the shared driver.
        QCOMPARE(m_driver->communicationString(), "");
    }

    void replyDecoding_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("text");
        const QByteArray stx(1, 0x02), etx(1, 0x03);
        // The sum digits are the low byte of the character sum from after STX through ETX: '1'
        // 0x31 + '0' 0x30 + '2' 0x32 + '0' 0x30 + ETX 0x03 = 0xC6. The reply "1020" is read as the
        // word "2010".
        QTest::newRow("low byte first on the wire") << stx + "1020" + etx + "C6" << QByteArray("2010");
        QTest::newRow("lower-case sum digits") << stx + "1020" + etx + "c6" << QByteArray("2010");
        QTest::newRow("wrong sum is refused") << stx + "34127856" + etx + "00" << QByteArray();
        QTest::newRow("sum not hex") << stx + "1020" + etx + "G6" << QByteArray();
        QTest::newRow("missing reply") << QByteArray() << QByteArray();
        QTest::newRow("NAK") << QByteArray(1, 0x15) << QByteArray();
        QTest::newRow("short") << stx + "1020" + etx << QByteArray();
        QTest::newRow("no STX") << "0" + QByteArray("1020") + etx + "AB" << QByteArray();
        QTest::newRow("ETX misplaced") << stx + "10203" + "AB" << QByteArray();
    }
    void replyDecoding() {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, text);
        m_line->plc.scriptNextReply(reply);
        // The reply length picks the word count: the one-word frames are 8 bytes long, while the
        // two-word row "34127856" is 12 bytes and so asks for 2 words. Shorter scripted replies,
        // including the empty one, also ask for 1.
        const int words = reply.size() > 8 ? 2 : 1;
        const char *result = read(readRequest(2, "D", 0, 3, 2, words));
        QVERIFY(result);
        QCOMPARE(QByteArray(result), text);
        // The error text names the port and the station of the request, here com2 and station 3,
        // which is how a failed decode is told apart from a good read of empty text.
        QCOMPARE(m_driver->communicationString(),
                 text.isEmpty() ? "com2 station 3 : Communication error" : "");
    }

    void peerFailures_data() {
        QTest::addColumn<FxPeer::Behaviour>("behaviour");
        QTest::addColumn<bool>("good");
        QTest::newRow("silent") << FxPeer::Behaviour::Silent << false;
        QTest::newRow("short") << FxPeer::Behaviour::Short << false;
        QTest::newRow("NAK") << FxPeer::Behaviour::Nak << false;
        QTest::newRow("bad sum refused") << FxPeer::Behaviour::BadSum << false;
    }
    void peerFailures() {
        QFETCH(FxPeer::Behaviour, behaviour);
        QFETCH(bool, good);
        m_line->plc.setBehaviour(behaviour);
        // Two words of D10 at station 9 on com4; when the read succeeds, the words come from byte
        // address 0x4014, where FX2N keeps D10.
        const char *result = read(readRequest(4, "D", 10, 9, 2, 2));
        QVERIFY(result);
        QCOMPARE(QByteArray(result),
                 good ? expectedWords(m_line->plc, 0x4014, 2, FxPeer::Space::Devices) : "");
        QCOMPARE(m_driver->communicationString(), good ? "" : "com4 station 9 : Communication error");
    }

    // A kind-3 read only checks that the PLC answers.
    void kind3ReadGivesNoText() {
        m_line->plc.setBehaviour(FxPeer::Behaviour::Silent);
        // A kind-2 read against a silent PLC first leaves an error text, so the kind-3 read below
        // has to clear it to pass.
        read(readRequest(1, "D", 0, 1, 2, 1));
        QCOMPARE(m_driver->communicationString(), "com1 station 1 : Communication error");
        m_line->plc.setBehaviour(FxPeer::Behaviour::Answer);
        const char *result = read(readRequest(1, "D", 0, 1, 3, 1));
        // Two frames are expected, the failed read's and the kind-3 read's, and the kind-3 frame
        // is the same as a one-word kind-2 read of D0.
        QVERIFY(m_line->plc.waitForFrames(2, 1000));
        QCOMPARE(m_line->plc.frames().last(), FxPeer::frame("E00400002"));
        QVERIFY(result);
        QCOMPARE(result, "");
        QCOMPARE(m_driver->communicationString(), "");
    }

    // Requests that cannot be framed go nowhere and count as failed reads.
    void refusedReads_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("unknown device") << QByteArray("FX2N") << QByteArray("ZZ") << 0 << 2 << 1;
        QTest::newRow("lower-case device") << QByteArray("FX2N") << QByteArray("d") << 0 << 2 << 1;
        QTest::newRow("R outside map C") << QByteArray("FX2N") << QByteArray("R") << 0 << 2 << 1;
        QTest::newRow("CN2 below 200") << QByteArray("FX2N") << QByteArray("CN2") << 199 << 2 << 2;
        QTest::newRow("negative address") << QByteArray("FX2N") << QByteArray("D") << -1 << 2 << 1;
        QTest::newRow("address past four digits") << QByteArray("FX2N") << QByteArray("D") << 40000 << 2 << 1;
        // The highest int value must be refused as a whole and not wrap around into a valid
        // four-digit address.
        QTest::newRow("the largest address") << QByteArray("FX2N") << QByteArray("D") << 0x7FFFFFFF << 2 << 1;
        QTest::newRow("run past FFFF") << QByteArray("FX2N") << QByteArray("D") << 38975 << 2 << 2;
        QTest::newRow("42 words") << QByteArray("FX2N") << QByteArray("D") << 0 << 2 << 42;
        QTest::newRow("no points") << QByteArray("FX2N") << QByteArray("D") << 0 << 2 << 0;
        QTest::newRow("kind 4") << QByteArray("FX2N") << QByteArray("D") << 0 << 4 << 1;
    }
    void refusedReads() {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        const char *result =
            read(readRequest(2, device.constData(), address, 7, kind, count), settings.constData());
        QVERIFY(result);
        // A refused read gives empty text, not null, together with the station's error text, just
        // as a failed exchange does.
        QCOMPARE(result, "");
        QCOMPARE(m_driver->communicationString(), "com2 station 7 : Communication error");
        verifyNothingWasSent();
    }

    void singleWrites_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("word D10") << QByteArray("FX2N") << QByteArray("D") << 10 << 2 << 2 << 2 << 0x1234
                                  << QByteArray("E104014023412");
        QTest::newRow("double word D10")
            << QByteArray("FX2N") << QByteArray("D") << 10 << 2 << 3 << 3 << 0x12345678
            << QByteArray("E10401404"
                          "78563412");
        QTest::newRow("mode 1 on a word device") << QByteArray("FX2") << QByteArray("D") << 100 << 2 << 1 << 2
                                                 << 0x00FF << QByteArray("110C802FF00");
        QTest::newRow("16-bit value FFFF")
            << QByteArray("FX-3U") << QByteArray("D") << 8001 << 2 << 2 << 2 << 0xFFFF
            << QByteArray("E1080020"
                          "2FFFF");
        QTest::newRow("file register") << QByteArray("FX-3U") << QByteArray("R") << 5 << 2 << 2 << 2 << 0x0A0B
                                       << QByteArray("E16000A020B0A");
        QTest::newRow("whole value to M16") << QByteArray("FX2N") << QByteArray("M") << 16 << 1 << 2 << 2
                                            << 0x8001 << QByteArray("E100002020180");
        QTest::newRow("force M8001 ON, map A")
            << QByteArray("FX2") << QByteArray("M") << 8001 << 1 << 1 << 1 << 1 << QByteArray("7010F");
        QTest::newRow("force M8001 OFF, map C")
            << QByteArray("FX-3U") << QByteArray("M") << 8001 << 1 << 1 << 1 << 0 << QByteArray("E80160");
        QTest::newRow("force Y3 ON, map B, any non-zero value")
            << QByteArray("FX2N") << QByteArray("Y") << 3 << 1 << 1 << 1 << -5 << QByteArray("E7030C");
        QTest::newRow("force X10 ON, map C")
            << QByteArray("FX-3U") << QByteArray("X") << 10 << 1 << 1 << 1 << 1 << QByteArray("E70A65");
        QTest::newRow("force TS3 OFF, map A")
            << QByteArray("FX-1S") << QByteArray("TS") << 3 << 1 << 1 << 1 << 0 << QByteArray("80306");
    }
    void singleWrites() {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(QByteArray, body);

        const drv::WriteRequest request = writeRequest(1, device.constData(), address, 0, kind, mode, width);
        // The write mode argument is not what decides: the tag's flags are.
        QCOMPARE(m_driver->onWritedata(&m_line->port, &request, value, 1, 0, settings.constData()), 1);
        QVERIFY(m_line->plc.waitForFrames(1, 1000));
        QCOMPARE(m_line->plc.frames(), QList<QByteArray>{FxPeer::frame(body)});
        QCOMPARE(m_line->plc.badSums(), 0);
    }

    void writeSumAndEffect() {
        // The reference frame with its sum, written out in full.
        const drv::WriteRequest request = writeRequest(1, "D", 10, 0, 2, 2, 2);
        // Checks the whole frame, not only the body, so the sum is pinned. Summing "E104014023412"
        // and ETX gives 0x29E, and its low byte gives the digits "9E".
        QCOMPARE(m_driver->onWritedata(&m_line->port, &request, 0x1234, 1, 2, "FX2N"), 1);
        QVERIFY(m_line->plc.waitForFrames(1, 1000));
        QCOMPARE(m_line->plc.frames().first(), QByteArray("\x02"
                                                          "E104014023412\x03"
                                                          "9E"));
        // D10 under FX2N is byte address 0x4014, the same four digits that appear in the frame
        // body, so this shows the peer stored 0x1234 where the driver addressed it.
        QCOMPARE(m_line->plc.word(0x4014), 0x1234);

        const drv::WriteRequest force = writeRequest(1, "M", 8001, 0, 1, 1, 1);
        QCOMPARE(m_driver->onWritedata(&m_line->port, &force, 1, 1, 1, "FX-3U"), 1);
        QVERIFY(m_line->plc.waitForFrames(2, 1000));
        QVERIFY(m_line->plc.bit(0x6001));
    }

    void writesNotSent_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        // Mode 0 returns 1 without sending a frame, while the other refused writes return 0;
        // verifyNothingWasSent checks both cases.
        QTest::newRow("mode 0 changes nothing") << QByteArray("D") << 10 << 2 << 0 << 1;
        QTest::newRow("force of a word device") << QByteArray("D") << 10 << 1 << 1 << 0;
        QTest::newRow("unknown device") << QByteArray("Q") << 10 << 2 << 2 << 0;
        QTest::newRow("the largest address") << QByteArray("D") << 0x7FFFFFFF << 2 << 2 << 0;
    }
    void writesNotSent() {
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(int, result);
        const drv::WriteRequest request = writeRequest(1, device.constData(), address, 0, kind, mode, 2);
        // The mode argument matches the request's mode here, so the only thing that differs
        // between rows is the device, address and kind.
        QCOMPARE(m_driver->onWritedata(&m_line->port, &request, 1, 1, mode, "FX2N"), result);
        verifyNothingWasSent();
    }

    // A refused write still counts as done: the answer byte is read and not judged.
    void refusedWriteIsDone() {
        m_line->plc.setBehaviour(FxPeer::Behaviour::Nak);
        const drv::WriteRequest request = writeRequest(1, "D", 10, 0, 2, 2, 2);
        // A NAK answer and silence both return 1, so a caller cannot use this return value to
        // learn whether the PLC took the value.
        QCOMPARE(m_driver->onWritedata(&m_line->port, &request, 7, 1, 2, "FX2N"), 1);
        m_line->plc.setBehaviour(FxPeer::Behaviour::Silent);
        QCOMPARE(m_driver->onWritedata(&m_line->port, &request, 7, 1, 2, "FX2N"), 1);
    }

    void blockWrites_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<int>("words");
        QTest::addColumn<QByteArray>("body"); // empty: nothing may be sent
        QTest::addColumn<int>("result");

        // Each four-digit group goes out with its two bytes swapped: "12345678ABCD" becomes
        // "34127856CDAB", and "abcd" in the next row becomes "CDAB".
        QTest::newRow("three words to D100")
            << QByteArray("FX2N") << QByteArray("D") << 100 << QByteArray("12345678ABCD") << 3
            << QByteArray("E1040C80634127856CDAB") << 1;
        QTest::newRow("lower-case digits") << QByteArray("FX2") << QByteArray("D") << 0 << QByteArray("abcd")
                                           << 1 << QByteArray("1100002CDAB") << 1;
        QTest::newRow("file registers")
            << QByteArray("FX-3U") << QByteArray("R") << 1 << QByteArray("00010002") << 2
            << QByteArray("E1600020401000200") << 1;
        // Only as many groups as the word count are sent, so the "2222" after the first word never
        // reaches the frame.
        QTest::newRow("only the words asked for")
            << QByteArray("FX2N") << QByteArray("D") << 0 << QByteArray("11112222") << 1
            << QByteArray("E104000021111") << 1;
        QTest::newRow("38 words, the most")
            << QByteArray("FX2N") << QByteArray("D") << 0 << QByteArray(38 * 4, '1') << 38
            << QByteArray("E1040004C") + QByteArray(38 * 4, '1') << 1;
        QTest::newRow("39 words") << QByteArray("FX2N") << QByteArray("D") << 0 << QByteArray(39 * 4, '1')
                                  << 39 << QByteArray() << 0;
        QTest::newRow("text shorter than the count")
            << QByteArray("FX2N") << QByteArray("D") << 0 << QByteArray("123") << 1 << QByteArray() << 0;
        QTest::newRow("not hex") << QByteArray("FX2N") << QByteArray("D") << 0 << QByteArray("12G4") << 1
                                 << QByteArray() << 0;
        QTest::newRow("no words") << QByteArray("FX2N") << QByteArray("D") << 0 << QByteArray("1234") << 0
                                  << QByteArray() << 0;
        // An empty device name, as in a raw-send record of zeros, returns 0 and sends nothing.
        QTest::newRow("raw-send record of zeros")
            << QByteArray("FX2N") << QByteArray() << 0 << QByteArray("1234") << 1 << QByteArray() << 0;
    }
    void blockWrites() {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(QByteArray, hex);
        QFETCH(int, words);
        QFETCH(QByteArray, body);
        QFETCH(int, result);

        // The request's own kind and mode stay fixed, so each row differs only in settings,
        // device, address, hex text and word count.
        const drv::WriteRequest request = writeRequest(1, device.constData(), address, 0, 2, 2, 2);
        QCOMPARE(
            m_driver->cOnWritedata(&m_line->port, &request, hex.constData(), words, settings.constData()),
            result);
        // Rows with an empty body are the refused ones: the PLC must see nothing but the probe
        // read's frame.
        if (body.isEmpty()) {
            verifyNothingWasSent();
            return;
        }
        QVERIFY(m_line->plc.waitForFrames(1, 1000));
        QCOMPARE(m_line->plc.frames(), QList<QByteArray>{FxPeer::frame(body)});
        QCOMPARE(m_line->plc.badSums(), 0);
    }

    void blockWriteReachesMemory() {
        const drv::WriteRequest request = writeRequest(1, "D", 100, 0, 2, 2, 2);
        QCOMPARE(m_driver->cOnWritedata(&m_line->port, &request, "12345678", 2, "FX2N"), 1);
        QVERIFY(m_line->plc.waitForFrames(1, 1000));
        // Reading back the text just written shows that the byte swap on the way out and the swap
        // on the way back cancel out.
        QCOMPARE(QByteArray(read(readRequest(1, "D", 100, 0, 2, 2))), QByteArray("12345678"));
    }
};

QTEST_GUILESS_MAIN(MelFxTest)
#include "test_melfx.moc"
