// Reading a DLE STX ... DLE ETX frame off the line: whatever bytes the frame holds and wherever
// they are doubled, the reads take it to its last sum digit and never ask for a byte past it (a
// read that asks past the end waits out the whole time-out on a real line).
#include "drivers/common/dleframe.h"

#include <QtTest>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kDle = 0x10, kStx = 0x02, kEtx = 0x03;

// A line that holds exactly one frame: each read gets what it asks for up to the frame's end,
// and a read that asks for more than is left is noted.
class FramePort : public drv::DriverPort {
public:
    explicit FramePort(QByteArray wire) : m_wire(std::move(wire)) {}
    std::int64_t writeData(const char *, std::int64_t length) override { return length; }
    std::int64_t readData(char *buffer, std::int64_t maxLength) override {
        const std::int64_t left = m_wire.size() - m_at;
        if (maxLength > left) askedPast = true;
        const std::int64_t n = std::min(maxLength, left);
        std::memcpy(buffer, m_wire.constData() + m_at, static_cast<std::size_t>(n));
        m_at += n;
        return n;
    }
    void setDtr(bool) override {}
    void setRts(bool) override {}
    void setBaudRate(drv::BaudRate) override {}
    drv::BaudRate baudRate() const override { return 9600; }

    bool askedPast = false;

private:
    QByteArray m_wire;
    qsizetype m_at = 0;
};

// The frame a PLC sends for a body (every byte after DLE STX, before DLE ETX), written here from
// the framing rules alone: each DLE of the body doubled, the sum of the body's bytes in two
// upper-case hex digits.
QByteArray frameOf(const QByteArray &body) {
    QByteArray wire("\x10\x02", 2);
    unsigned sum = 0;
    for (char c : body) {
        wire += c;
        if (std::uint8_t(c) == kDle) wire += c;
        sum += std::uint8_t(c);
    }
    wire += char(kDle);
    wire += char(kEtx);
    wire += QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0');
    return wire;
}

// A body of `size` bytes, plain but for the given bytes at the given places.
QByteArray bodyWith(int size, const std::vector<std::pair<int, std::uint8_t>> &bytes) {
    QByteArray body(size, 'A');
    for (const auto &[at, value] : bytes)
        body[at] = char(value);
    return body;
}

} // namespace

class DleFrameTest : public QObject {
    Q_OBJECT

private slots:
    // The answers of the four variants' reads (header bytes before the data, DLE STX included:
    // 28, 40 and 16) of one to three words, and their refusals, which carry no data. The shortest
    // answer is read first, then what the frame can still need. Every byte value in every data
    // place, every pair of the framing's own bytes in every two places of the data, and every byte
    // value in every place of a refusal: each frame is read whole and no further.
    void everyFrameIsReadToItsEnd() {
        const QByteArray kControl("\x10\x02\x03\x41", 4);
        int frames = 0;
        for (int header : {28, 40, 16}) {
            const int refusal = header + 4;
            for (int words = 1; words <= 3; ++words) {
                const int answer = header + 2 * words + 4;
                const int dataAt = header - 2; // in the body, which starts after DLE STX
                QList<QByteArray> bodies;
                for (int place = 0; place < 2 * words; ++place)
                    for (int value = 0; value < 256; ++value)
                        bodies.append(bodyWith(answer - 6, {{dataAt + place, std::uint8_t(value)}}));
                for (int first = 0; first < 2 * words; ++first)
                    for (int second = first + 1; second < 2 * words; ++second)
                        for (char a : kControl)
                            for (char b : kControl)
                                bodies.append(bodyWith(answer - 6, {{dataAt + first, std::uint8_t(a)},
                                                                    {dataAt + second, std::uint8_t(b)}}));
                if (words == 1)
                    for (int place = 0; place < refusal - 6; ++place)
                        for (int value = 0; value < 256; ++value)
                            bodies.append(bodyWith(refusal - 6, {{place, std::uint8_t(value)}}));
                for (const QByteArray &body : bodies) {
                    const QByteArray wire = frameOf(body);
                    FramePort port(wire);
                    char buffer[512];
                    const std::size_t got = drv::dle::receiveFrame(&port, buffer, sizeof buffer,
                                                                   std::size_t(refusal), std::size_t(answer));
                    const QByteArray what = "header " + QByteArray::number(header) + ", " +
                                            QByteArray::number(words) + " words: " + wire.toHex(' ');
                    QVERIFY2(!port.askedPast, ("asked past the frame's end: " + what).constData());
                    QVERIFY2(QByteArray(buffer, qsizetype(got)) == wire,
                             ("not read whole: " + what).constData());
                    drv::dle::Unwrapped out;
                    QVERIFY2(drv::dle::unwrap(buffer, got, out), what.constData());
                    QCOMPARE(
                        QByteArray(reinterpret_cast<const char *>(out.bytes) + 2, qsizetype(out.size) - 2),
                        body);
                    ++frames;
                }
            }
        }
        QVERIFY(frames > 10000);
    }

    // An answer of no set length (a connection sequence's) is read to its DLE ETX however its
    // bytes are doubled, and one that stops short is given up when the line falls quiet.
    void anAnswerOfNoSetLength_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("cutBy");
        const QByteArray plain(40, 'A');
        QTest::newRow("plain") << plain << 0;
        QTest::newRow("a DLE last") << plain.left(39) + '\x10' << 0;
        QTest::newRow("DLEs throughout") << QByteArray(40, '\x10') << 0;
        QTest::newRow("DLE ETX as data")
            << plain.left(30) + QByteArray("\x10\x03\x10\x02", 4) + plain.left(6) << 0;
        QTest::newRow("cut before its sum") << plain << 2;
        QTest::newRow("cut inside a doubled DLE") << plain.left(35) + '\x10' + plain.left(4) << 9;
    }
    void anAnswerOfNoSetLength() {
        QFETCH(QByteArray, body);
        QFETCH(int, cutBy);
        const QByteArray whole = frameOf(body);
        const QByteArray wire = whole.left(whole.size() - cutBy);
        FramePort port(wire);
        char buffer[512];
        const std::size_t got = drv::dle::receiveFrame(&port, buffer, sizeof buffer, 32, 0);
        QCOMPARE(QByteArray(buffer, qsizetype(got)), wire);
        QCOMPARE(port.askedPast, cutBy > 0);
    }
};

QTEST_GUILESS_MAIN(DleFrameTest)
#include "test_dleframe.moc"
