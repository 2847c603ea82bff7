// The connection sequences of the QnA and Q series DLE drivers before their first read: the
// baud probe at the CPU's speed and back, the challenge and keyword answer, the CPU model query
// and the keyword form it picks, the fixed keyword frame of the 25H type; once only.
#include "platform/fdserialport.h"
#include "support/dlepeer.h"
#include "support/driverlib.h"
#include "support/freshdriver.h"
#include "support/ptypair.h"
#include "support/recordingport.h"

#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// The sequences read through the bare port, which, unlike the panel's serial line, drops nothing
// stale: one answer that comes after the receive time is taken as the answer to the next frame,
// and everything after it fails, the read included. And the CPU judges a probe at the speed the
// line runs at when the probe reaches it, so a probe that reaches it after the driver has given
// up and changed speed is answered when it should not be. A loaded machine has held up the
// pseudo-terminal's delivery for over 100 ms, even to a CPU running ahead of load, so the receive
// time is one it keeps. Only the frames no CPU answers wait it out, a probe at the wrong speed.
constexpr int kReadTimeoutMs = 1000;
// For a CPU that never answers: no answer can come late, and every frame waits the whole time.
constexpr int kSilentReadTimeoutMs = 150;
constexpr int kWaitMs = 2000;
constexpr std::uint8_t kD = 0xA8;

QByteArray hex(const char *spaced) {
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

struct Line {
    Line(DlePeer::Variant v, int portRate, int cpuRate, int readTimeoutMs)
        : raw(pty.slave(), readTimeoutMs), port(raw, portRate),
          plc(pty.master(), v, [this] { return int(port.baudRate()); }) {
        plc.setListenRate(cpuRate);
        plc.setWord(kD, 100, 0x1234);
    }
    PtyPair pty;
    platform::FdSerialPort raw;
    RecordingPort port;
    DlePeer plc;
};

const QByteArray kQnAChallenge =
    hex("10 02 18 00 F6 00 00 00 11 11 00 FF FF 03 00 00 00 00 08 00 01 01 01 00 00 00 FF 01 10 03 33 43");
const QByteArray kQModelQuery =
    hex("10 02 00 00 FC 00 00 00 11 11 00 FF FF 03 00 00 00 00 14 00 1C 00 0A 08 00 00 00 "
        "00 00 00 00 00 01 01 00 00 00 00 00 00 10 03 36 33");

bool printable(const QByteArray &text) {
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

} // namespace

class MelQSequenceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshDriver> m_driver;
    std::unique_ptr<Line> m_line;

    void open(const char *library, DlePeer::Variant v, int portRate, int cpuRate,
              int readTimeoutMs = kReadTimeoutMs) {
        m_line = std::make_unique<Line>(v, portRate, cpuRate, readTimeoutMs);
        QVERIFY(m_line->pty.ok());
        m_driver = std::make_unique<FreshDriver>(library);
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(portRate, 15, "");
    }
    QByteArray read(int address = 100) {
        const drv::ReadRequest r = readRequest(1, "D", address, 1, 2, 1);
        const char *text = m_driver->onReaddata(&m_line->port, &r, "");
        return text ? QByteArray(text) : QByteArray("(null)");
    }
    // The last frame must be a good read of D100; the frames before it are returned.
    QList<QByteArray> sequenceBeforeRead() {
        QList<QByteArray> frames = m_line->plc.frames();
        if (frames.isEmpty()) return {};
        const QByteArray last = frames.takeLast();
        if (DlePeer::unwrap(last).size() != 32 && DlePeer::unwrap(last).size() != 44) return {};
        return frames;
    }
    // A keyword frame's keyword: QnA six bytes at 26, Q seven at 38.
    static QByteArray keywordOf(const QByteArray &frame, bool q) { return frame.mid(q ? 38 : 26, q ? 7 : 6); }

private slots:
    void cleanup() {
        m_driver.reset();
        m_line.reset();
    }

    // The port at 38400 and the CPU at 9600: the probe goes unanswered, is repeated at 9600, and
    // after the answer the port goes back to 38400; challenge and keyword follow at 38400.
    void qnaFallbackAndReturn() {
        open("MelQnA", DlePeer::Variant::QnA, 38400, 9600);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(read(), QByteArray("1234"));
        QCOMPARE(m_driver->communicationString(), "");
        const QList<QByteArray> frames = sequenceBeforeRead();
        QCOMPARE(frames.size(), 4);
        const QByteArray probe = hex("00 10 02 F2 FF 10 03");
        QCOMPARE(frames[0], probe);
        QCOMPARE(frames[1], probe);
        QCOMPARE(frames[2], kQnAChallenge);
        QCOMPARE(m_line->plc.frameRates(), (QList<int>{38400, 9600, 38400, 38400, 38400}));
        QCOMPARE(m_line->port.calls(),
                 (QList<QString>{"RTS on", "baud 9600", "RTS on", "baud 38400", "RTS on"}));

        // The keyword answer: 38 bytes, a six-byte keyword, the answer byte and FF before DLE ETX.
        const QByteArray keyword = frames[3];
        QCOMPARE(keyword.size(), 38);
        QCOMPARE(keyword.left(26),
                 hex("10 02 1E 00 F6 00 00 00 11 11 00 FF FF 03 00 00 00 00 0E 00 01 03 02 00 00 00"));
        QVERIFY(printable(keywordOf(keyword, false)));
        QCOMPARE(keyword.mid(33, 3), hex("FF 10 03"));
        bool sumOk = false;
        DlePeer::unwrap(keyword, &sumOk);
        QVERIFY(sumOk);

        // Once only: the next read sends its frame alone.
        m_line->plc.clearFrames();
        QCOMPARE(read(101), QByteArray("0000"));
        QCOMPARE(m_line->plc.frames().size(), 1);
    }

    // The answer byte follows the CPU's challenge; the keyword does not.
    void qnaAnswerByteFollowsChallenge() {
        QByteArray keywords[2];
        const std::uint8_t challenges[2][4] = {{0x01, 0x02, 0x03, 0x04}, {0x10, 0x02, 0x03, 0x04}};
        for (int i = 0; i < 2; ++i) {
            open("MelQnA", DlePeer::Variant::QnA, 9600, 9600);
            if (QTest::currentTestFailed()) return;
            m_line->plc.setChallenge(challenges[i]);
            QCOMPARE(read(), QByteArray("1234"));
            const QList<QByteArray> frames = sequenceBeforeRead();
            QCOMPARE(frames.size(), 3);
            QCOMPARE(frames[0], hex("00 10 02 F0 FF 10 03"));
            keywords[i] = DlePeer::unwrap(frames[2]);
            QCOMPARE(keywords[i].size(), 32);
            QCOMPARE(m_line->port.calls(), QList<QString>{"RTS on"});
        }
        QCOMPARE(keywords[0].mid(24, 6), keywords[1].mid(24, 6));
        QVERIFY(keywords[0][30] != keywords[1][30]);
    }

    // A CPU that never answers: five probes, the port left at 9600, the read fails.
    void qnaNoAnswerStaysAt9600() {
        open("MelQnA", DlePeer::Variant::QnA, 19200, 1200, kSilentReadTimeoutMs);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(read(), QByteArray());
        QCOMPARE(m_driver->communicationString(), "com1 station 1 : Communication error");
        // The read's own frame may reach the CPU after the read has given up on its answer.
        QVERIFY(m_line->plc.waitForFrames(5 + 5 + 5 + 1, kWaitMs));
        const QList<QByteArray> frames = m_line->plc.frames();
        QCOMPARE(frames.size(), 5 + 5 + 5 + 1);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(frames[i], hex("00 10 02 F1 FF 10 03"));
        QCOMPARE(m_line->port.baudRate(), 9600);
    }

    // MelQ at 57600 with the CPU at 9600: no answer, 9600 and an answer, back to 57600 and the
    // third probe answered there; then the CPU model query and the keyword frame.
    void qProbeModelAndKeyword() {
        open("MelQ", DlePeer::Variant::Q, 57600, 9600);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(read(), QByteArray("1234"));
        const QList<QByteArray> frames = sequenceBeforeRead();
        QCOMPARE(frames.size(), 5);
        const QByteArray probe = hex("00 10 02 FF FF FC 04 10 03");
        QCOMPARE(frames[0], probe);
        QCOMPARE(frames[1], probe);
        QCOMPARE(frames[2], probe);
        QCOMPARE(frames[3], kQModelQuery);
        QCOMPARE(m_line->plc.frameRates(), (QList<int>{57600, 9600, 57600, 57600, 57600, 57600}));
        QCOMPARE(m_line->port.calls(), (QList<QString>{"baud 9600", "baud 57600"}));

        const QByteArray keyword = frames[4];
        QCOMPARE(keyword.size(), 50);
        QCOMPARE(keyword.left(38),
                 hex("10 02 00 00 FC 00 00 00 11 11 00 FF FF 03 00 00 00 00 1A 00 1C 00 0A 08 00 00 "
                     "00 00 00 00 00 00 01 03 00 00 00 00"));
        QVERIFY(printable(keywordOf(keyword, true)));
        QCOMPARE(keyword.mid(45, 3), hex("FF 10 03"));
    }

    // A keyword answer that holds a DLE is a byte longer on the wire than its bytes count: it is
    // taken whole at the first try, and the read after the sequence is good.
    void aKeywordAnswerWithADoubledByte_data() {
        QTest::addColumn<QByteArray>("library");
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("endCode");
        for (int code : {0x0010, 0x1010}) {
            const QByteArray name = " end code " + QByteArray::number(code, 16).rightJustified(4, '0');
            QTest::newRow(("MelQnA" + name).constData())
                << QByteArray("MelQnA") << int(DlePeer::Variant::QnA) << code;
            QTest::newRow(("MelQ" + name).constData())
                << QByteArray("MelQ") << int(DlePeer::Variant::Q) << code;
            QTest::newRow(("MelQ25H" + name).constData())
                << QByteArray("MelQ25H") << int(DlePeer::Variant::Q25H) << code;
        }
    }
    void aKeywordAnswerWithADoubledByte() {
        QFETCH(QByteArray, library);
        QFETCH(int, variant);
        QFETCH(int, endCode);
        open(library.constData(), static_cast<DlePeer::Variant>(variant), 9600, 9600);
        if (QTest::currentTestFailed()) return;
        m_line->plc.setKeywordEndCode(std::uint16_t(endCode));
        QCOMPARE(read(), QByteArray("1234"));
        const QList<QByteArray> frames = sequenceBeforeRead();
        QVERIFY(!frames.isEmpty());
        const auto keywordFrames = std::count_if(frames.begin(), frames.end(), [](const QByteArray &f) {
            const QByteArray body = DlePeer::unwrap(f);
            return !body.isEmpty() && body.contains(QByteArray::fromHex("0103")) &&
                   std::uint8_t(body.back()) == 0xFF;
        });
        QCOMPARE(keywordFrames, 1);
        QCOMPARE(read(), QByteArray("1234"));
    }

    // "Q06HCPU" in the model answer picks the keyword's second form: only the seventh byte differs.
    // MelQ25H asks no model and sends that second form in its own fixed frame.
    void keywordForms() {
        QByteArray forms[2];
        const QByteArray models[2] = {"Q02CPU", "Q06HCPU"};
        for (int i = 0; i < 2; ++i) {
            open("MelQ", DlePeer::Variant::Q, 9600, 9600);
            if (QTest::currentTestFailed()) return;
            m_line->plc.setCpuModel(models[i]);
            QCOMPARE(read(), QByteArray("1234"));
            const QList<QByteArray> frames = sequenceBeforeRead();
            QCOMPARE(frames.size(), 3);
            QCOMPARE(frames[0], hex("00 10 02 FF FF FC 01 10 03"));
            forms[i] = keywordOf(frames[2], true);
        }
        QCOMPARE(forms[0].left(6), forms[1].left(6));
        QVERIFY(forms[0][6] != forms[1][6]);

        open("MelQ25H", DlePeer::Variant::Q25H, 19200, 9600);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(read(), QByteArray("1234"));
        const QList<QByteArray> frames = sequenceBeforeRead();
        QCOMPARE(frames.size(), 4);
        QCOMPARE(frames[0], hex("00 10 02 FF FF FC 02 10 03"));
        QCOMPARE(frames[2], frames[0]);
        // No model query: straight from the probes to the keyword frame.
        const QByteArray keyword = frames[3];
        QCOMPARE(keyword.size(), 50);
        QCOMPARE(keyword.left(38),
                 hex("10 02 00 00 FC 00 00 00 11 11 00 FF FF 03 00 00 00 00 1A 00 1C A8 0A 08 00 00 "
                     "00 00 00 00 00 00 01 03 02 00 00 00"));
        QCOMPARE(keywordOf(keyword, true), forms[1]);
        QCOMPARE(keyword.mid(45, 3), hex("FF 10 03"));
        bool sumOk = false;
        DlePeer::unwrap(keyword, &sumOk);
        QVERIFY(sumOk);
    }

    // The keywords are a setting: values of the right form from the environment take their
    // places; values of another length leave our defaults.
    void keywordSetting() {
        qputenv("PANELSIM_MELQNA_KEYWORD", "ABCDEF");
        qputenv("PANELSIM_MELQ_KEYWORD", "TOOSHORT7"); // nine characters: ignored
        open("MelQnA", DlePeer::Variant::QnA, 9600, 9600);
        QCOMPARE(read(), QByteArray("1234"));
        const QList<QByteArray> qna = sequenceBeforeRead();
        QCOMPARE(qna.size(), 3);
        QCOMPARE(keywordOf(qna[2], false), QByteArray("ABCDEF"));

        open("MelQ25H", DlePeer::Variant::Q25H, 9600, 9600);
        QCOMPARE(read(), QByteArray("1234"));
        const QByteArray defaultForm = keywordOf(sequenceBeforeRead().value(1), true);
        qputenv("PANELSIM_MELQ_KEYWORD", "KEYWRDxy");
        open("MelQ25H", DlePeer::Variant::Q25H, 9600, 9600);
        QCOMPARE(read(), QByteArray("1234"));
        QCOMPARE(keywordOf(sequenceBeforeRead().value(1), true), QByteArray("KEYWRDy"));
        QVERIFY(defaultForm != "KEYWRDy");
        qunsetenv("PANELSIM_MELQNA_KEYWORD");
        qunsetenv("PANELSIM_MELQ_KEYWORD");
    }

    // Writes never run the sequence; the first read does, once; MelQ01 has none at all.
    void firstReadOnly_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("sequenceFrames");
        QTest::newRow("MelQnA") << "MelQnA" << int(DlePeer::Variant::QnA) << 3;
        QTest::newRow("MelQ") << "MelQ" << int(DlePeer::Variant::Q) << 3;
        QTest::newRow("MelQ25H") << "MelQ25H" << int(DlePeer::Variant::Q25H) << 2;
        QTest::newRow("MelQ01") << "MelQ01" << int(DlePeer::Variant::Q01) << 0;
    }
    void firstReadOnly() {
        QFETCH(QString, library);
        QFETCH(int, variant);
        QFETCH(int, sequenceFrames);
        open(qPrintable(library), DlePeer::Variant(variant), 9600, 9600);
        if (QTest::currentTestFailed()) return;
        const drv::WriteRequest w = writeRequest(1, "D", 100, 1, 2, 2, 2);
        QCOMPARE(m_driver->onWritedata(&m_line->port, &w, 0x4321, 1, 2, ""), 1);
        QVERIFY(m_line->plc.waitForFrames(1, kWaitMs));
        QCOMPARE(m_line->plc.frames().size(), 1);
        QCOMPARE(read(), QByteArray("4321"));
        QCOMPARE(m_line->plc.frames().size(), 1 + sequenceFrames + 1);
        QCOMPARE(read(), QByteArray("4321"));
        QCOMPARE(m_line->plc.frames().size(), 1 + sequenceFrames + 2);
        QCOMPARE(m_line->plc.malformed(), 0);
    }
};

QTEST_GUILESS_MAIN(MelQSequenceTest)
#include "test_melqsequence.moc"
