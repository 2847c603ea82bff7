// The four DLE binary drivers (MelQnA, MelQ, MelQ25H, MelQ01) against a small CPU of each
// variant on a pseudo-terminal: request frames byte for byte, reply decoding with doubled DLEs,
// writes, refusals that send nothing, and the faults a CPU or its line can show.
#include "platform/fdserialport.h"
#include "support/dlepeer.h"
#include "support/driverlib.h"
#include "support/freshdriver.h"
#include "support/ptypair.h"
#include "support/recordingport.h"

#include <QtTest>
#include <memory>

// Both enums become QTest data columns, and QFETCH needs them registered this way.
Q_DECLARE_METATYPE(DlePeer::Variant)
Q_DECLARE_METATYPE(DlePeer::Fault)

namespace {

// The port's read time-out; readFaults uses it to show that an error-code answer is taken before
// this time runs out.
constexpr int kReadTimeoutMs = 250;
constexpr int kWaitMs = 2000;
// These are the device codes given to the peer and the ones expected in frames; the example frames
// in readExample carry 0xA8 at the device-code position for D.
constexpr std::uint8_t kD = 0xA8, kM = 0x90, kX = 0x9C, kZR = 0xB0;

const char *libraryOf(DlePeer::Variant v) {
    switch (v) {
    case DlePeer::Variant::QnA:
        return "MelQnA";
    case DlePeer::Variant::Q:
        return "MelQ";
    case DlePeer::Variant::Q25H:
        return "MelQ25H";
    case DlePeer::Variant::Q01:
        return "MelQ01";
    }
    // An enum value outside the four cases gives an empty name, so FreshDriver fails to load and
    // open stops on its check.
    return "";
}

QByteArray hex(const char *spaced) {
    // Spaces are only for reading the test data: "10 02 1E" becomes the three bytes 0x10 0x02
    // 0x1E.
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Where the device code, number and point count sit in a read or write frame (before doubling).
struct Layout {
    // Offsets are counted in the frame as logical() returns it, with DLE STX at 0 and 1. In the
    // QnA read example, byte 26 is A8, bytes 28 to 31 are 64 00 00 00 (D100) and bytes 32 and 33
    // are 01 00 (one point).
    int code;
    int number;
    int numberBytes;
    int points;
    int data;
};
Layout layoutOf(DlePeer::Variant v) {
    switch (v) {
    case DlePeer::Variant::QnA:
        return {26, 28, 4, 32, 34};
    case DlePeer::Variant::Q:
    case DlePeer::Variant::Q25H:
        return {38, 40, 4, 44, 46};
    case DlePeer::Variant::Q01:
        // The Q01 frame puts the three-byte number before the code: in its read example, bytes 16
        // to 18 are 64 00 00, byte 19 is A8 and bytes 20 and 21 are 01 00.
        return {19, 16, 3, 20, 22};
    }
    // An unknown variant gives all-zero offsets, which would point every check at the DLE STX
    // bytes.
    return {};
}

// A frame's bytes with DLE STX in front and its doubled DLEs taken once.
QByteArray logical(const QByteArray &wire) {
    // The two leading bytes are kept so that Layout offsets, which count DLE STX, line up with the
    // unwrapped frame.
    return wire.left(2) + DlePeer::unwrap(wire);
}

// Reads an unsigned little-endian value from the given number of bytes: 64 00 00 gives 100, and 01
// 00 gives 1.
unsigned le(const QByteArray &b, int at, int bytes) {
    unsigned v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= unsigned(std::uint8_t(b[at + i])) << (8 * i);
    return v;
}

// One channel: the panel's port (recording its line calls) on the slave side, the CPU on the master side.
struct Line {
    // The peer asks for the panel port's current baud rate through this lambda, which only reads
    // port when called. port is declared before plc, so it is built first and destroyed after plc.
    explicit Line(DlePeer::Variant v) : plc(pty.master(), v, [this] { return int(port.baudRate()); }) {}
    PtyPair pty;
    platform::FdSerialPort raw{pty.slave(), kReadTimeoutMs};
    // Wraps the raw port and records the driver's line calls; open clears that record so a test
    // sees only its own calls.
    RecordingPort port{raw, 9600};
    DlePeer plc;
};

} // namespace

class MelQFramesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshDriver> m_driver;
    std::unique_ptr<Line> m_line;
    // Remembers which variant open set up; it starts as QnA until the first open.
    DlePeer::Variant m_variant = DlePeer::Variant::QnA;

    // A fresh library of the variant, connected by a first read, with the peer's record cleared.
    void open(DlePeer::Variant v) {
        // Unlike the FX test, each test loads a fresh library, so no error text or connection
        // state carries over from an earlier test.
        m_variant = v;
        m_line = std::make_unique<Line>(v);
        QVERIFY(m_line->pty.ok());
        m_driver = std::make_unique<FreshDriver>(libraryOf(v));
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(9600, 15, "");
        // D0 to D299 hold 0x2000 plus their number, so D100 reads as "2064" and D100 to D102 read
        // as "206420652066".
        for (int n = 0; n < 300; ++n)
            m_line->plc.setWord(kD, std::uint32_t(n), std::uint16_t(0x2000 + n));
        // The first read has to return D0's "2000" before any test runs, which shows both the
        // library and the line work. Its frame and the port calls it made are then cleared, so a
        // test sees only its own traffic.
        const char *first = read(readRequest(1, "D", 0, 0, 2, 1));
        QVERIFY(first);
        QCOMPARE(QByteArray(first), QByteArray("2000"));
        m_line->plc.clearFrames();
        m_line->port.clearCalls();
    }
    const char *read(const drv::ReadRequest &r) { return m_driver->onReaddata(&m_line->port, &r, ""); }
    std::int32_t write(const drv::WriteRequest &w, std::int32_t value, int count = 1) {
        // The mode argument is taken from the tag's own flags so that it always agrees with them;
        // refusals shows that a mismatch sends nothing and returns 0.
        return m_driver->onWritedata(&m_line->port, &w, value, std::uint16_t(count),
                                     std::uint8_t(drv::flagWriteMode(w.tag.flags)), "");
    }
    std::int32_t writeBlock(const drv::WriteRequest &w, const char *hexText, int words) {
        return m_driver->cOnWritedata(&m_line->port, &w, hexText, std::uint16_t(words), "");
    }
    QByteArray lastFrame() {
        // If no frame arrives within two seconds, an empty array comes back, so the caller's
        // comparison fails instead of indexing an empty list.
        if (!m_line->plc.waitForFrames(1, kWaitMs)) return {};
        return m_line->plc.frames().last();
    }

private slots:
    void cleanup() {
        // The driver is released before the line it read and wrote through.
        m_driver.reset();
        m_line.reset();
    }

    void variants_data() {
        QTest::addColumn<DlePeer::Variant>("variant");
        QTest::newRow("MelQnA") << DlePeer::Variant::QnA;
        QTest::newRow("MelQ") << DlePeer::Variant::Q;
        QTest::newRow("MelQ25H") << DlePeer::Variant::Q25H;
        QTest::newRow("MelQ01") << DlePeer::Variant::Q01;
    }

    // Reading one word of D100 sends each variant's example frame exactly.
    void readExample_data() {
        QTest::addColumn<DlePeer::Variant>("variant");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("MelQnA")
            << DlePeer::Variant::QnA
            << hex("10 02 1E 00 F6 00 00 00 11 11 00 FF FF 03 00 00 00 00 0E 00 04 01 00 00 "
                   "00 00 A8 00 64 00 00 00 01 00 10 03 35 37");
        const QByteArray q =
            hex("10 02 00 00 FC 00 00 00 11 11 00 FF FF 03 00 00 00 00 1A 00 1C 00 0A 08 00 "
                "00 00 00 00 00 00 00 04 01 00 00 00 00 A8 00 64 00 00 00 01 00 10 03 37 39");
        // The MelQ and MelQ25H libraries send the same bytes for this read, so both rows share one
        // expected frame.
        QTest::newRow("MelQ") << DlePeer::Variant::Q << q;
        QTest::newRow("MelQ25H") << DlePeer::Variant::Q25H << q;
        QTest::newRow("MelQ01")
            << DlePeer::Variant::Q01
            << hex("10 02 12 00 F8 00 00 FF FF 03 00 00 01 04 00 00 64 00 00 A8 01 00 10 03 "
                   "31 44");
    }
    void readExample() {
        QFETCH(DlePeer::Variant, variant);
        QFETCH(QByteArray, frame);
        open(variant);
        // open reports its failures through QVERIFY, which only returns from open itself, so each
        // test checks for a failure here before using a line or driver that may be missing.
        if (QTest::currentTestFailed()) return;
        const char *text = read(readRequest(2, "D", 100, 5, 2, 1));
        QCOMPARE(lastFrame(), frame);
        QVERIFY(text);
        QCOMPARE(QByteArray(text), QByteArray("2064"));
        QCOMPARE(m_driver->communicationString(), "");
        QCOMPARE(m_line->plc.badSums(), 0);
    }

    // Point counts, device codes and extensions, device numbers with DLEs in them.
    void readFields_data() {
        QTest::addColumn<DlePeer::Variant>("variant");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("codeAndNumber"); // on the wire, doubling included
        QTest::addColumn<int>("points");
        using V = DlePeer::Variant;
        // Bit devices are counted in points, 16 to a word, so two words of M0 ask for 32 points.
        QTest::newRow("QnA M0 x 2 counts 32 points")
            << V::QnA << QByteArray("M") << 0 << 1 << 2 << hex("90 00 00 00 00 00") << 32;
        QTest::newRow("QnA D100 x 3")
            << V::QnA << QByteArray("D") << 100 << 2 << 3 << hex("A8 00 64 00 00 00") << 3;
        QTest::newRow("QnA ZR extension B0")
            << V::QnA << QByteArray("ZR") << 7 << 2 << 1 << hex("B0 B0 07 00 00 00") << 1;
        QTest::newRow("MelQ ZR extension 00")
            << V::Q << QByteArray("ZR") << 7 << 2 << 1 << hex("B0 00 07 00 00 00") << 1;
        QTest::newRow("MelQ25H ZR extension B0")
            << V::Q25H << QByteArray("ZR") << 7 << 2 << 1 << hex("B0 B0 07 00 00 00") << 1;
        // Every 0x10 byte in the number is sent twice, so the three bytes 10 10 10 become six on
        // the wire.
        QTest::newRow("QnA number 0x101010 doubled")
            << V::QnA << QByteArray("D") << 0x101010 << 2 << 1 << hex("A8 00 10 10 10 10 10 10 00") << 1;
        QTest::newRow("MelQ X10 x 4 counts 64")
            << V::Q << QByteArray("X") << 0x10 << 1 << 4 << hex("9C 00 10 10 00 00 00") << 64;
        QTest::newRow("Q01 number 0x101010 doubled")
            << V::Q01 << QByteArray("D") << 0x101010 << 2 << 1 << hex("10 10 10 10 10 10 A8") << 1;
        // The Q01 frame counts bit devices in words, so three words of X0 ask for 3 points, not
        // 48.
        QTest::newRow("Q01 X0 x 3 counts words")
            << V::Q01 << QByteArray("X") << 0 << 1 << 3 << hex("00 00 00 9C") << 3;
    }
    void readFields() {
        QFETCH(DlePeer::Variant, variant);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, codeAndNumber);
        QFETCH(int, points);
        open(variant);
        if (QTest::currentTestFailed()) return;
        const char *text = read(readRequest(1, device.constData(), address, 1, kind, count));
        const QByteArray wire = lastFrame();
        // The fragment is searched for in the raw bytes because doubled DLEs move it away from its
        // logical offset; on failure the frame is printed in hex.
        QVERIFY2(wire.contains(codeAndNumber), wire.toHex(' ').constData());
        const Layout at = layoutOf(variant);
        // The point count is read from the frame with its doubled DLEs taken once, so DLEs in the
        // number field do not move it.
        QCOMPARE(int(le(logical(wire), at.points, 2)), points);
        QVERIFY(text);
        // Each word comes back as four hex characters, whatever the point count on the wire.
        QCOMPARE(QByteArray(text).size(), 4 * count);
        QCOMPARE(m_line->plc.malformed(), 0);
    }

    // Reply data: words low byte first, doubled DLEs taken once, wherever a doubled length moves them.
    void replyData_data() {
        QTest::addColumn<DlePeer::Variant>("variant");
        QTest::addColumn<int>("count");
        for (auto [name, v] : {std::pair{"MelQnA", DlePeer::Variant::QnA},
                               {"MelQ", DlePeer::Variant::Q},
                               {"MelQ25H", DlePeer::Variant::Q25H},
                               {"MelQ01", DlePeer::Variant::Q01}})
            for (int count : {1, 2, 4, 41})
                QTest::addRow("%s %d words", name, count) << v << count;
    }
    void replyData() {
        QFETCH(DlePeer::Variant, variant);
        QFETCH(int, count);
        open(variant);
        if (QTest::currentTestFailed()) return;
        // Words full of DLEs, so every data byte of them is doubled on the wire.
        m_line->plc.setWord(kD, 201, 0x1010);
        m_line->plc.setWord(kD, 203, 0x3410);
        QByteArray expected;
        // Builds the expected text from the peer's own words, so the two DLE-bearing words above
        // are included without being spelled out.
        for (int i = 0; i < count; ++i)
            expected += QByteArray::number(m_line->plc.word(kD, std::uint32_t(200 + i)), 16)
                            .toUpper()
                            .rightJustified(4, '0');
        const char *text = read(readRequest(1, "D", 200, 1, 2, count));
        QVERIFY(text);
        QCOMPARE(QByteArray(text), expected);
        QCOMPARE(m_driver->communicationString(), "");
    }

    // Literal answers pin the data offsets: QnA at 28 (29 behind a doubled length 2), the 4C frame
    // at 16 (17 behind a doubled data count), a doubled DLE inside a word taken once.
    void literalReplies_data() {
        QTest::addColumn<DlePeer::Variant>("variant");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("text");
        // This header carries the length byte 0x20; the four-word row adds the bytes that follow
        // it, starting with a doubled 0x10.
        const QByteArray qnaHead = hex("10 02 20 00 F6 00 00 00 11 11 00 FF FF 03 00 00 00 00");
        // One word 0x1034 goes 34 10 10 after a len2 of 0A.
        QByteArray one =
            hex("10 02 1A 00 F6 00 00 00 11 11 00 FF FF 03 00 00 00 00 0A 00 04 01 00 00 00 00 00 00"
                " 34 10 10 10 03");
        // sum() appends the two hex sum digits the driver checks, so the only thing under test is
        // where the data are taken from.
        QTest::newRow("QnA 34 10 10 is 1034") << DlePeer::Variant::QnA << 1 << sum(one) << QByteArray("1034");
        QByteArray four = qnaHead + hex("10 10 00 04 01 00 00 00 00 00 00 01 00 02 00 03 00 04 00 10 03");
        QTest::newRow("QnA 4 words from byte 29")
            << DlePeer::Variant::QnA << 4 << sum(four) << QByteArray("0001000200030004");
        QByteArray q01 = hex("10 02 10 10 00 F8 00 00 FF FF 03 00 00 00 00 00 00 34 12 78 56 10 03");
        QTest::newRow("Q01 data from byte 17")
            << DlePeer::Variant::Q01 << 2 << sum(q01) << QByteArray("12345678");
    }
    void literalReplies() {
        QFETCH(DlePeer::Variant, variant);
        QFETCH(int, count);
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, text);
        open(variant);
        if (QTest::currentTestFailed()) return;
        // The scripted reply answers the next request instead of the peer's own answer.
        m_line->plc.scriptNextReply(wire);
        const char *result = read(readRequest(1, "D", 0, 1, 2, count));
        QVERIFY(result);
        QCOMPARE(QByteArray(result), text);
        QCOMPARE(m_driver->communicationString(), "");
    }

    // A Q series answer naming a refusal in byte 24 or 25 fails the read, whatever else it holds.
    void qRefusalBytes_data() {
        QTest::addColumn<DlePeer::Variant>("variant");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("value");
        QTest::newRow("MelQ byte 24 = 0x31") << DlePeer::Variant::Q << 24 << 0x31;
        QTest::newRow("MelQ byte 25 = 0x40") << DlePeer::Variant::Q << 25 << 0x40;
        QTest::newRow("MelQ25H byte 24 = 0x31") << DlePeer::Variant::Q25H << 24 << 0x31;
    }
    void qRefusalBytes() {
        QFETCH(DlePeer::Variant, variant);
        QFETCH(int, at);
        QFETCH(int, value);
        open(variant);
        if (QTest::currentTestFailed()) return;
        // The body starts with two zero bytes because wrap puts DLE STX ahead of it, so answer
        // byte 24 sits at body[22], which is why the index below is at - 2.
        QByteArray body = QByteArray(2, 0) + hex("FC 00 00 00 11 11 00 FF FF 03 00 00 00 00 16 00") +
                          hex("1C 00 0A 08 00 00 00 00 00 00 00 00 04 01 00 00 00 00 00 00 34 12");
        body[at - 2] = char(value);
        m_line->plc.scriptNextReply(DlePeer::wrap(body));
        const char *result = read(readRequest(2, "D", 0, 7, 2, 1));
        QVERIFY(result);
        QCOMPARE(QByteArray(result), QByteArray());
        QCOMPARE(m_driver->communicationString(), "com2 station 7 : Communication error");
        // Without the marks the same answer reads.
        body[at - 2] = 0;
        m_line->plc.scriptNextReply(DlePeer::wrap(body));
        QCOMPARE(QByteArray(read(readRequest(2, "D", 0, 7, 2, 1))), QByteArray("1234"));
        QCOMPARE(m_driver->communicationString(), "");
    }

    // A header byte ahead of the end code that is a DLE goes doubled on the wire: the refusal is
    // still found in bytes 24 and 25 of the answer, a write's as a read's. The same answer
    // without the refusal is taken.
    void qRefusalBehindDoubledDle_data() {
        QTest::addColumn<DlePeer::Variant>("variant");
        QTest::addColumn<bool>("isWrite");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("value");
        for (const bool isWrite : {true, false}) {
            const char *what = isWrite ? "write" : "read";
            QTest::addRow("MelQ %s, byte 24 = 0x31", what) << DlePeer::Variant::Q << isWrite << 24 << 0x31;
            QTest::addRow("MelQ %s, byte 25 = 0x40", what) << DlePeer::Variant::Q << isWrite << 25 << 0x40;
            QTest::addRow("MelQ25H %s, byte 24 = 0x31", what)
                << DlePeer::Variant::Q25H << isWrite << 24 << 0x31;
            QTest::addRow("MelQ25H %s, byte 25 = 0x40", what)
                << DlePeer::Variant::Q25H << isWrite << 25 << 0x40;
        }
    }
    void qRefusalBehindDoubledDle() {
        QFETCH(DlePeer::Variant, variant);
        QFETCH(bool, isWrite);
        QFETCH(int, at);
        QFETCH(int, value);
        open(variant);
        if (QTest::currentTestFailed()) return;
        // A write's answer ends after its command echo; a read's carries the word 0x1234.
        QByteArray body = QByteArray(2, 0) + hex("FC 00 00 00 11 11 00 FF FF 03 00 00 00 00") +
                          (isWrite ? hex("14 00") : hex("16 00")) +
                          hex("1C 00 0A 08 00 00 00 00 00 00 00 00") +
                          (isWrite ? hex("14 01") : hex("04 01")) + QByteArray(6, 0) +
                          (isWrite ? QByteArray() : hex("34 12"));
        // A header byte that is a DLE: the wire carries it twice, ahead of the end code.
        body[3] = char(0x10);
        QByteArray refused = body;
        refused[at - 2] = char(value);
        // Checks that the wrapped answer has exactly one doubled DLE, so the shift is exactly one
        // byte; the refusal values 0x31 and 0x40 add no DLE of their own.
        QCOMPARE(DlePeer::wrap(body).count(QByteArray(2, char(0x10))), qsizetype(1));

        m_line->plc.scriptNextReply(DlePeer::wrap(refused));
        if (isWrite) {
            // A refused write returns 0; the same answer without the refusal returns 1 just below.
            QCOMPARE(write(writeRequest(1, "D", 5, 1, 2, 2, 2), 7), 0);
        } else {
            const char *result = read(readRequest(1, "D", 5, 1, 2, 1));
            QVERIFY(result);
            QCOMPARE(QByteArray(result), QByteArray());
        }
        m_line->plc.scriptNextReply(DlePeer::wrap(body));
        if (isWrite)
            QCOMPARE(write(writeRequest(1, "D", 5, 1, 2, 2, 2), 7), 1);
        else
            QCOMPARE(QByteArray(read(readRequest(1, "D", 5, 1, 2, 1))), QByteArray("1234"));
    }

    // Single-value writes: the point count and data of each write mode and width.
    void singleWrites_data() {
        QTest::addColumn<DlePeer::Variant>("variant");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("subcommand"); // the 4C frame's; -1 elsewhere
        QTest::addColumn<int>("points");
        QTest::addColumn<QByteArray>("data"); // on the wire, doubling included
        using V = DlePeer::Variant;
        QTest::newRow("QnA M5 set") << V::QnA << QByteArray("M") << 1 << 1 << 1 << 1 << -1 << 1
                                    << hex("01 00");
        QTest::newRow("QnA M5 reset")
            << V::QnA << QByteArray("M") << 1 << 1 << 1 << 0 << -1 << 1 << hex("00 00");
        // Width 3 sends both halves of the value as two words, low word first: 0x12345678 goes out
        // as 78 56 34 12.
        QTest::newRow("QnA D5 two words")
            << V::QnA << QByteArray("D") << 2 << 2 << 3 << 0x12345678 << -1 << 2 << hex("78 56 34 12");
        QTest::newRow("QnA D5 0x1010")
            << V::QnA << QByteArray("D") << 2 << 2 << 2 << 0x1010 << -1 << 1 << hex("10 10 10 10");
        // Mode 2 writes a bit device one whole word at a time: 0x8001 to M16 is 16 points, with
        // data 01 80.
        QTest::newRow("QnA M16 whole word")
            << V::QnA << QByteArray("M") << 1 << 2 << 2 << 0x8001 << -1 << 16 << hex("01 80");
        QTest::newRow("MelQ width 1 mode 2 one word")
            << V::Q << QByteArray("D") << 2 << 2 << 1 << 0x12345678 << -1 << 1 << hex("78 56");
        QTest::newRow("MelQ width 3 mode 2 two words")
            << V::Q << QByteArray("D") << 2 << 2 << 3 << 0x12345678 << -1 << 2 << hex("78 56 34 12");
        // Here MelQ25H sends two words for width 1 in mode 2, where MelQ in the row above sends
        // one.
        QTest::newRow("MelQ25H width 1 mode 2 two words")
            << V::Q25H << QByteArray("D") << 2 << 2 << 1 << 0x12345678 << -1 << 2 << hex("78 56 34 12");
        QTest::newRow("Q01 D5 0x1234")
            << V::Q01 << QByteArray("D") << 2 << 2 << 2 << 0x1234 << 0 << 1 << hex("34 12");
        QTest::newRow("Q01 M5 set") << V::Q01 << QByteArray("M") << 1 << 1 << 1 << 1 << 1 << 1
                                    << hex("10 10 00");
        QTest::newRow("Q01 M5 reset")
            << V::Q01 << QByteArray("M") << 1 << 1 << 1 << 0 << 1 << 1 << hex("00 00");
    }
    void singleWrites() {
        QFETCH(DlePeer::Variant, variant);
        QFETCH(QByteArray, device);
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(int, subcommand);
        QFETCH(int, points);
        QFETCH(QByteArray, data);
        open(variant);
        if (QTest::currentTestFailed()) return;
        // Whole-word writes to M start at M16, on a 16-point boundary; every other write goes to
        // number 5.
        const int address = device == "M" && mode == 2 ? 16 : 5;
        const std::uint8_t code = device == "M" ? kM : kD;
        // M5 is preset to the opposite of what the write should leave, so a set or reset that
        // changed nothing fails the bit check below.
        m_line->plc.setBit(kM, 5, value == 0);
        QCOMPARE(write(writeRequest(1, device.constData(), address, 1, kind, mode, width), value), 1);
        const QByteArray wire = lastFrame();
        // The data are the frame's last bytes before DLE ETX and the sum.
        QVERIFY2(wire.chopped(4).endsWith(data), wire.toHex(' ').constData());
        // unwrap reports through sumOk whether the frame's sum digits match its bytes, so a wrong
        // sum fails here.
        bool sumOk = false;
        DlePeer::unwrap(wire, &sumOk);
        QVERIFY(sumOk);
        const QByteArray bytes = logical(wire);
        const Layout at = layoutOf(variant);
        QCOMPARE(int(std::uint8_t(bytes[at.code])), int(code));
        QCOMPARE(int(le(bytes, at.number, at.numberBytes)), address);
        QCOMPARE(int(le(bytes, at.points, 2)), points);
        // The Q01 frame's subcommand sits in bytes 14 and 15 of the logical frame; the word write
        // expects 0 and the bit writes expect 1.
        if (subcommand >= 0) QCOMPARE(int(le(bytes, 14, 2)), subcommand);
        // The CPU took it as meant.
        if (device == "M" && mode == 1) QCOMPARE(m_line->plc.bit(kM, 5), value != 0);
        // 0x8001 written to M16: the low byte 01 sets M16, the high byte 80 sets M31, and M17
        // stays off.
        if (device == "M" && mode == 2) {
            QCOMPARE(m_line->plc.bit(kM, 16), true);
            QCOMPARE(m_line->plc.bit(kM, 31), true);
            QCOMPARE(m_line->plc.bit(kM, 17), false);
        }
        if (device == "D") {
            // For width 3 the value 0x12345678 leaves 0x5678 in D5 and 0x1234 in D6.
            QCOMPARE(m_line->plc.word(kD, 5), std::uint16_t(value));
            if (points == 2) QCOMPARE(m_line->plc.word(kD, 6), std::uint16_t(unsigned(value) >> 16));
        }
        QCOMPARE(m_line->plc.malformed(), 0);
    }

    // The 4C frame's write example, byte for byte.
    void q01WriteExample() {
        open(DlePeer::Variant::Q01);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(write(writeRequest(1, "D", 5, 1, 2, 2, 2), 0x1234), 1);
        const QByteArray wire = lastFrame();
        QCOMPARE(wire.left(26),
                 hex("10 02 14 00 F8 00 00 FF FF 03 00 00 01 14 00 00 05 00 00 A8 01 00 34 12 10 03"));
        // The 26 bytes checked above, plus the two sum characters.
        QCOMPARE(wire.size(), 28);
        QCOMPARE(wire.right(2), QByteArray("16")); // 14+F8+FF+FF+03+01+14+05+A8+01+34+12
    }

    // Block writes: words from the hex text, low byte first, DLEs doubled; bit devices in 16s.
    void blockWrites_data() { variants_data(); }
    void blockWrites() {
        QFETCH(DlePeer::Variant, variant);
        open(variant);
        if (QTest::currentTestFailed()) return;
        // The text "1010ABCD0001" is three words; 0x1010 has two DLE bytes, so its 10 10 goes out
        // as 10 10 10 10.
        QCOMPARE(writeBlock(writeRequest(1, "D", 10, 1, 2, 2, 2), "1010ABCD0001", 3), 1);
        const QByteArray wire = lastFrame();
        QVERIFY2(wire.chopped(4).endsWith(hex("10 10 10 10 CD AB 01 00")), wire.toHex(' ').constData());
        QCOMPARE(int(le(logical(wire), layoutOf(variant).points, 2)), 3);
        QCOMPARE(m_line->plc.word(kD, 10), std::uint16_t(0x1010));
        QCOMPARE(m_line->plc.word(kD, 11), std::uint16_t(0xABCD));
        QCOMPARE(m_line->plc.word(kD, 12), std::uint16_t(0x0001));

        // Two words to M32 in whole-value mode: 32 points, except in the 4C frame's word units.
        QCOMPARE(writeBlock(writeRequest(1, "M", 32, 1, 1, 2, 2), "0001FFFF", 2), 1);
        // 2 words of M are 32 points, except in the Q01 frame, which counts in words.
        const int points = variant == DlePeer::Variant::Q01 ? 2 : 32;
        QCOMPARE(int(le(logical(lastFrame()), layoutOf(variant).points, 2)), points);
        // The word 0x0001 sets only M32 and the word 0xFFFF sets M48 through M63, so M33 stays
        // off.
        QCOMPARE(m_line->plc.bit(kM, 32), true);
        QCOMPARE(m_line->plc.bit(kM, 33), false);
        QCOMPARE(m_line->plc.bit(kM, 48), true);
        QCOMPARE(m_line->plc.bit(kM, 63), true);
        QCOMPARE(m_line->plc.malformed(), 0);
    }

    // Requests no frame can carry go nowhere: empty text or 0, the error text as it was.
    void refusals_data() { variants_data(); }
    void refusals() {
        QFETCH(DlePeer::Variant, variant);
        open(variant);
        if (QTest::currentTestFailed()) return;
        // A silent CPU makes this read fail and leave an error text; every refused request below
        // has to leave that exact text unchanged.
        m_line->plc.setFault(DlePeer::Fault::Silent);
        read(readRequest(1, "D", 0, 3, 2, 1));
        const QByteArray error = "com1 station 3 : Communication error";
        QCOMPARE(m_driver->communicationString(), error);
        m_line->plc.setFault(DlePeer::Fault::None);
        m_line->plc.clearFrames();

        struct Read {
            const char *name;
            drv::ReadRequest request;
        };
        // The Q01 number field is three bytes wide, so its last number is 0xFFFFFF; the other
        // variants are tested at the highest int value.
        const std::int32_t past = variant == DlePeer::Variant::Q01 ? 0xFFFFFF : 0x7FFFFFFF;
        const Read reads[] = {
            {"kind 0", readRequest(1, "D", 0, 1, 0, 1)},
            {"kind 4", readRequest(1, "D", 0, 1, 4, 1)},
            {"no device name", readRequest(1, "", 0, 1, 2, 1)},
            {"unknown device", readRequest(1, "DX", 0, 1, 2, 1)},
            {"lower-case name", readRequest(1, "d", 0, 1, 2, 1)},
            {"count 0", readRequest(1, "D", 0, 1, 2, 0)},
            {"42 words do not fit the reply text", readRequest(1, "D", 0, 1, 2, 42)},
            {"negative address", readRequest(1, "D", -1, 1, 2, 1)},
            {"run past the number field", readRequest(1, "D", past, 1, 2, 2)},
            {"bit run past the number field", readRequest(1, "M", past - 20, 1, 1, 2)},
        };
        for (const Read &r : reads) {
            const char *text = read(r.request);
            // A refused read returns empty text, not null; portWriteFails shows that null comes
            // only from a failed port.
            QVERIFY2(text && *text == '\0', r.name);
            QVERIFY2(m_driver->communicationString() == error, r.name);
        }

        struct Write {
            const char *name;
            drv::WriteRequest request;
            int count;
        };
        // A request of all zeros, with an empty device name, like the record a raw send uses.
        drv::WriteRequest zeros{};
        drv::WriteRequest mismatched = writeRequest(1, "D", 0, 1, 2, 2, 2);
        const Write writes[] = {
            {"write mode 0", writeRequest(1, "D", 0, 1, 2, 0, 2), 1},
            {"count 2", writeRequest(1, "D", 0, 1, 2, 2, 2), 2},
            {"count 0", writeRequest(1, "D", 0, 1, 2, 2, 2), 0},
            {"record of zeros", zeros, 1},
            {"unknown device", writeRequest(1, "Q", 0, 1, 2, 2, 2), 1},
            {"negative address", writeRequest(1, "D", -5, 1, 2, 2, 2), 1},
            {"two words past the number field", writeRequest(1, "D", past, 1, 2, 2, 3), 1},
        };
        for (const Write &w : writes)
            QVERIFY2(write(w.request, 1, w.count) == 0, w.name);
        // The mode argument and the flags disagree: no frame can say both.
        QCOMPARE(m_driver->onWritedata(&m_line->port, &mismatched, 1, 1, 1, ""), 0);

        const Write blocks[] = {
            {"macro raw send: a record of zeros", zeros, 3},
            {"no device name", writeRequest(1, "", 0, 1, 2, 2, 2), 3},
            {"block write mode 0", writeRequest(1, "D", 0, 1, 2, 0, 2), 3},
            {"unknown device", writeRequest(1, "DD", 0, 1, 2, 2, 2), 3},
            {"past the number field", writeRequest(1, "D", past - 1, 1, 2, 2, 2), 3},
        };
        for (const Write &w : blocks)
            QVERIFY2(writeBlock(w.request, "414243444546", w.count) == 0, w.name);
        // A non-hex digit, text shorter than the word count, a null pointer and a count of zero
        // each return 0.
        QCOMPARE(writeBlock(writeRequest(1, "D", 0, 1, 2, 2, 2), "12G4", 1), 0);
        QCOMPARE(writeBlock(writeRequest(1, "D", 0, 1, 2, 2, 2), "123", 1), 0);
        QCOMPARE(writeBlock(writeRequest(1, "D", 0, 1, 2, 2, 2), nullptr, 1), 0);
        QCOMPARE(writeBlock(writeRequest(1, "D", 0, 1, 2, 2, 2), "", 0), 0);
        // 80 words do not fit one frame.
        QCOMPARE(writeBlock(writeRequest(1, "D", 0, 1, 2, 2, 2), QByteArray(320, '1').constData(), 80), 0);

        // The wait gives any stray frame time to reach the peer before the frame list is checked
        // to be empty.
        QTest::qWait(50);
        QCOMPARE(m_line->plc.frames(), QList<QByteArray>());
        QCOMPARE(m_driver->communicationString(), error);
    }

    // Each fault of the CPU or its line fails the read with the error text; dribbled bytes and
    // the next good answer read well.
    void readFaults_data() {
        QTest::addColumn<DlePeer::Variant>("variant");
        QTest::addColumn<DlePeer::Fault>("fault");
        QTest::addColumn<bool>("good");
        // Of these faults, only dribbled bytes still make a good read; the rest must fail it.
        const std::pair<const char *, DlePeer::Fault> faults[] = {
            {"silence", DlePeer::Fault::Silent},         {"short", DlePeer::Fault::Short},
            {"bad sum", DlePeer::Fault::BadSum},         {"error code", DlePeer::Fault::ErrorCode},
            {"dribbled bytes", DlePeer::Fault::Dribble},
        };
        for (auto [name, v] : {std::pair{"MelQnA", DlePeer::Variant::QnA},
                               {"MelQ", DlePeer::Variant::Q},
                               {"MelQ25H", DlePeer::Variant::Q25H},
                               {"MelQ01", DlePeer::Variant::Q01}})
            for (auto [fault, f] : faults)
                QTest::addRow("%s %s", name, fault) << v << f << (f == DlePeer::Fault::Dribble);
    }
    void readFaults() {
        QFETCH(DlePeer::Variant, variant);
        QFETCH(DlePeer::Fault, fault);
        QFETCH(bool, good);
        open(variant);
        if (QTest::currentTestFailed()) return;
        m_line->plc.setFault(fault);
        QElapsedTimer clock;
        clock.start();
        const char *text = read(readRequest(4, "D", 100, 9, 2, 3));
        QVERIFY(text);
        QCOMPARE(QByteArray(text), good ? QByteArray("206420652066") : QByteArray());
        QCOMPARE(m_driver->communicationString(), good ? "" : "com4 station 9 : Communication error");
        // A refusal is short: it is taken at its own length, not at the time-out.
        if (fault == DlePeer::Fault::ErrorCode) QVERIFY(clock.elapsed() < kReadTimeoutMs);

        // A clean read right after the fault has to succeed, so no bytes left from the faulty
        // exchange spoil the next one.
        m_line->plc.setFault(DlePeer::Fault::None);
        text = read(readRequest(4, "D", 100, 9, 2, 3));
        QVERIFY(text);
        QCOMPARE(QByteArray(text), QByteArray("206420652066"));
        QCOMPARE(m_driver->communicationString(), "");
    }

    // Writes return 1 only for an answer: silence, an answer without STX or a Q refusal give 0.
    void writeAnswers_data() { variants_data(); }
    void writeAnswers() {
        QFETCH(DlePeer::Variant, variant);
        open(variant);
        if (QTest::currentTestFailed()) return;
        const drv::WriteRequest w = writeRequest(1, "D", 5, 1, 2, 2, 2);
        QCOMPARE(write(w, 7), 1);
        m_line->plc.setFault(DlePeer::Fault::Silent);
        QCOMPARE(write(w, 7), 0);
        m_line->plc.setFault(DlePeer::Fault::None);
        // Forty 'x' bytes carry no DLE STX, so the write returns 0 even though something did
        // answer.
        m_line->plc.scriptNextReply(QByteArray(40, 'x'));
        QCOMPARE(write(w, 7), 0);
        m_line->plc.setFault(DlePeer::Fault::ErrorCode);
        // Only MelQ and MelQ25H judge the error code in a write's answer; MelQnA and MelQ01 still
        // return 1.
        const bool q = variant == DlePeer::Variant::Q || variant == DlePeer::Variant::Q25H;
        QCOMPARE(write(w, 7), q ? 0 : 1);
        m_line->plc.setFault(DlePeer::Fault::None);
        // The block write puts 0x0008 into D5, and reading the peer's memory confirms it.
        QCOMPARE(writeBlock(w, "0008", 1), 1);
        QCOMPARE(m_line->plc.word(kD, 5), std::uint16_t(8));
    }

    // A pulled cable: the read returns null and the station's error has its text.
    void portWriteFails() {
        open(DlePeer::Variant::QnA);
        if (QTest::currentTestFailed()) return;
        // Closing the master end makes every later port call fail.
        m_line->pty.closeMaster();
        // The CPU's thread lets go of its end within one of its polls.
        QTest::qWait(100);
        drv::ReadRequest r = readRequest(2, "D", 0, 5, 2, 1);
        // A port that has failed returns null, unlike the empty text of a refused or failed
        // exchange, and still sets the station's error text.
        QCOMPARE(m_driver->onReaddata(&m_line->port, &r, ""), nullptr);
        QCOMPARE(m_driver->communicationString(), "com2 station 5 : Communication error");
        QCOMPARE(write(writeRequest(1, "D", 0, 1, 2, 2, 2), 1), 0);
        QCOMPARE(writeBlock(writeRequest(1, "D", 0, 1, 2, 2, 2), "0001", 1), 0);
    }

    // A kind-3 read only checks that the CPU answers: the frame goes out, no text comes back.
    void kind3ChecksOnly_data() { variants_data(); }
    void kind3ChecksOnly() {
        QFETCH(DlePeer::Variant, variant);
        open(variant);
        if (QTest::currentTestFailed()) return;
        m_line->plc.setFault(DlePeer::Fault::Silent);
        read(readRequest(1, "D", 100, 2, 3, 2));
        QCOMPARE(m_driver->communicationString(), "com1 station 2 : Communication error");
        m_line->plc.setFault(DlePeer::Fault::None);
        const char *text = read(readRequest(1, "D", 100, 2, 3, 2));
        QVERIFY(text);
        QCOMPARE(QByteArray(text), QByteArray());
        QCOMPARE(m_driver->communicationString(), "");
        // Two frames went out, the silent read's and this one, so the kind-3 read did send its
        // frame even though it brings no text back.
        QCOMPARE(m_line->plc.frames().size(), 2);
        // The kind-3 frame asks for the request's two points, as a kind-2 read of two words of D
        // would.
        QCOMPARE(int(le(logical(m_line->plc.frames().last()), layoutOf(variant).points, 2)), 2);
    }

    // Two channels on one library share its error text.
    void sharedState() {
        open(DlePeer::Variant::Q01);
        if (QTest::currentTestFailed()) return;
        m_line->plc.setFault(DlePeer::Fault::Silent);
        read(readRequest(2, "D", 0, 5, 2, 1));
        QCOMPARE(m_driver->communicationString(), "com2 station 5 : Communication error");
        // A different port and station on the same library replace the text, so the error text
        // follows whichever read failed last.
        read(readRequest(4, "D", 0, 6, 2, 1));
        QCOMPARE(m_driver->communicationString(), "com4 station 6 : Communication error");
    }

private:
    // Builds a scripted answer's sum: the bytes that unwrap returns for the frame with a
    // placeholder "00" appended are added up, and the low byte is appended as two upper-case hex
    // digits, so a total of 0x1C3 appends "C3".
    static QByteArray sum(const QByteArray &withoutSum) {
        unsigned s = 0;
        for (char c : DlePeer::unwrap(withoutSum + "00"))
            s += std::uint8_t(c);
        return withoutSum + QByteArray::number(s & 0xFF, 16).toUpper().rightJustified(2, '0');
    }
};

QTEST_GUILESS_MAIN(MelQFramesTest)
#include "test_melqframes.moc"
