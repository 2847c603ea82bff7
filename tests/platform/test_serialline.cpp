// The panel's serial line on a cable paced as a slow serial wire, with the far end played here:
// what arrives while a request is still going out is no answer to it, and a reply has one read
// time-out from the request's end however many reads take it.
#include "platform/fdserialport.h"
#include "platform/serialline.h"
#include "support/pacedcable.h"

#include <QtTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Slow, so that a request stays on the wire long enough for the far end to talk over it.
constexpr int kBaud = 1200;
constexpr int kTimeoutMs = 400;
// 48 characters are 400 ms on the wire at 1200 baud.
const QByteArray kRequest(48, 'R');

// The far end of the cable, run on its own thread while the line waits for its answer.
class FarEnd {
public:
    FarEnd(PacedCable &cable, std::function<void(platform::FdSerialPort &)> play)
        : m_port(cable.peerFd(), kTimeoutMs), m_thread([this, play] { play(m_port); }) {}
    ~FarEnd() { m_thread.join(); }

private:
    platform::FdSerialPort m_port;
    std::thread m_thread;
};

// Reads on the far end until the whole request has come.
bool takeRequest(platform::FdSerialPort &port) {
    QByteArray got;
    char buffer[64];
    for (int tries = 0; tries < 20 && got.size() < kRequest.size(); ++tries) {
        const std::int64_t n =
            port.readData(buffer, std::min<qsizetype>(sizeof buffer, kRequest.size() - got.size()));
        if (n > 0) got.append(buffer, static_cast<qsizetype>(n));
    }
    return got == kRequest;
}

void send(platform::FdSerialPort &port, const QByteArray &bytes) {
    port.writeData(bytes.constData(), bytes.size());
}

void sleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

QByteArray read(platform::SerialLine &line, int count) {
    char buffer[64];
    const std::int64_t n = line.readData(buffer, count);
    return n > 0 ? QByteArray(buffer, static_cast<qsizetype>(n)) : QByteArray();
}

} // namespace

class SerialLineTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_cable = std::make_unique<PacedCable>(kBaud);
        QVERIFY(m_cable->ok());
        QVERIFY(m_line.open(m_cable->panelPath(),
                            {kBaud, 8, platform::LineSettings::Parity::None, 1, kTimeoutMs}));
        m_line.setTimedAsWire(true);
    }
    void cleanup() {
        m_line.close();
        m_cable.reset();
    }

    // Bytes the far end sends while the request is still going out (a late answer to an earlier
    // request, a foreign station) are dropped; the answer after them is read whole.
    void bytesBeforeTheRequestHasLeftAreDropped() {
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        bool whole = false;
        {
            FarEnd far(*m_cable, [&whole](platform::FdSerialPort &port) {
                send(port, "EARLY");
                whole = takeRequest(port);
                send(port, "ANSWER");
            });
            QCOMPARE(read(m_line, 6), QByteArray("ANSWER"));
        }
        QVERIFY(whole);
        // The line heard something out of turn, so the answer only brings it back in step once the
        // line has stayed quiet behind it; the next answer stands.
        QVERIFY(!m_line.answerStands(true));
        QCOMPARE(exchange("GOOD"), kStands);
    }

    // A reply taken in two reads: the second read does not get a time-out of its own, so a rest
    // that comes after the time-out from the request's end fails the exchange, and nothing of it
    // reaches the next one.
    void aReplyHasOneTimeOutFromTheRequestsEnd() {
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        {
            FarEnd far(*m_cable, [](platform::FdSerialPort &port) {
                if (!takeRequest(port)) return;
                sleepMs(0.6 * kTimeoutMs);
                send(port, "HEAD");
                sleepMs(0.7 * kTimeoutMs);
                send(port, "REST");
            });
            QCOMPARE(read(m_line, 4), QByteArray("HEAD"));
            // With a fresh time-out this read would wait until 1.6 time-outs and take the rest.
            QCOMPARE(read(m_line, 4), QByteArray());
        }
        // The whole answer after the fault only brings the line back in step; the next one stands.
        QCOMPARE(exchange("GOOD"), kNotTaken);
        QCOMPARE(exchange("NEXT"), kStands);
    }

    // A reply that only the time-out ends: once something came, the line stays in step and the
    // next answer stands at once; when nothing came, the next answer only brings the line back in
    // step, once the line has stayed quiet behind it for a time-out.
    void aReplyTheTimeOutEnds_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("inStep");
        QTest::newRow("something came") << QByteArray("ECHO") << true;
        QTest::newRow("nothing came") << QByteArray() << false;
    }
    void aReplyTheTimeOutEnds() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, inStep);
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        {
            FarEnd far(*m_cable, [reply](platform::FdSerialPort &port) {
                if (takeRequest(port) && !reply.isEmpty()) send(port, reply);
            });
            char buffer[64];
            const std::int64_t got = m_line.readToTimeout(buffer, sizeof buffer);
            QCOMPARE(QByteArray(buffer, static_cast<qsizetype>(std::max<std::int64_t>(got, 0))), reply);
        }
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        {
            FarEnd far(*m_cable, [](platform::FdSerialPort &port) {
                if (takeRequest(port)) send(port, "GOOD");
            });
            QCOMPARE(read(m_line, 4), QByteArray("GOOD"));
        }
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_line.answerStands(true), inStep);
        if (inStep)
            QVERIFY2(clock.elapsed() < kTimeoutMs / 2, qPrintable(QString::number(clock.elapsed())));
        else
            QVERIFY2(clock.elapsed() >= kTimeoutMs / 2, qPrintable(QString::number(clock.elapsed())));
    }

    // An answer its reader did not take: a whole refusal lets the next request go out at once;
    // one judged wrong (a bad check, the tail of an earlier answer) holds the next request until
    // the line has been quiet for a time-out, and one given up at its start holds it until the
    // rest of it has come and the line has been quiet for a time-out after that.
    void anAnswerNotTaken_data() {
        QTest::addColumn<QByteArray>("ending");
        QTest::addColumn<int>("leastWaitMs");
        QTest::addColumn<int>("mostWaitMs");
        QTest::newRow("a refusal read to its end") << QByteArray("refused") << 0 << kTimeoutMs / 2;
        QTest::newRow("judged wrong at its end") << QByteArray("wrong") << kTimeoutMs / 2 << 4 * kTimeoutMs;
        QTest::newRow("given up at its start") << QByteArray("given up") << kTimeoutMs << 4 * kTimeoutMs;
    }
    void anAnswerNotTaken() {
        QFETCH(QByteArray, ending);
        QFETCH(int, leastWaitMs);
        QFETCH(int, mostWaitMs);
        const bool givenUp = ending == "given up";
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        FarEnd far(*m_cable, [givenUp](platform::FdSerialPort &port) {
            if (!takeRequest(port)) return;
            send(port, givenUp ? "N" : "NO");
            if (!givenUp) return;
            sleepMs(0.5 * kTimeoutMs);
            send(port, "MORE");
        });
        QCOMPARE(read(m_line, givenUp ? 1 : 2), givenUp ? QByteArray("N") : QByteArray("NO"));
        if (ending == "refused") {
            m_line.answerRefused(drv::Refusal::Framed);
        } else {
            if (givenUp) m_line.abandonAnswer();
            QVERIFY(!m_line.answerStands(false));
        }
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= leastWaitMs && waited < mostWaitMs, qPrintable(QString::number(waited)));
    }

    // After a fault a bare refusal may be the last byte of a late answer, with the answer to the
    // request just sent right behind it: that answer holds the next request back until the line
    // has been quiet behind it for a time-out. The answer after that brings the line back in
    // step, and the one after it stands.
    void aBareRefusalAfterAFault() {
        // A reply that never came puts the line out of step.
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        {
            FarEnd far(*m_cable, [](platform::FdSerialPort &port) { takeRequest(port); });
            QCOMPARE(read(m_line, 4), QByteArray());
        }
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        auto far = std::make_unique<FarEnd>(*m_cable, [](platform::FdSerialPort &port) {
            if (!takeRequest(port)) return;
            send(port, "\x15");
            sleepMs(30);
            send(port, "LATE");
        });
        QCOMPARE(read(m_line, 1), QByteArray("\x15"));
        QElapsedTimer clock;
        clock.start();
        m_line.answerRefused(drv::Refusal::Bare);
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        const qint64 waited = clock.elapsed();
        far.reset();
        QVERIFY2(waited >= kTimeoutMs, qPrintable(QString::number(waited)));
        {
            FarEnd next(*m_cable, [](platform::FdSerialPort &port) {
                if (takeRequest(port)) send(port, "GOOD");
            });
            QCOMPARE(read(m_line, 4), QByteArray("GOOD"));
        }
        QVERIFY(!m_line.answerStands(true));
        QCOMPARE(exchange("NEXT"), kStands);
    }

    // Whatever the fault, the first whole answer after it that the line stays quiet behind is
    // not taken: it may be the late answer to an earlier request whose PLC lost the request just
    // sent. It brings the line back in step, and the next answer stands at once. The answers carry
    // every byte value between the rows, since the line must judge them by time alone.
    void theFirstAnswerAfterAFault_data() {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<int>("bytesFrom");
        int row = 0;
        for (const char *fault : {"never came", "cut short", "judged wrong", "given up at its start", "ran on"})
            QTest::newRow(fault) << QByteArray(fault) << (64 * row++) % 256;
    }
    void theFirstAnswerAfterAFault() {
        QFETCH(QByteArray, fault);
        QFETCH(int, bytesFrom);
        QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
        {
            FarEnd far(*m_cable, [fault](platform::FdSerialPort &port) {
                if (!takeRequest(port)) return;
                if (fault == "cut short") send(port, "GO");
                if (fault == "judged wrong") send(port, "BAD!");
                if (fault == "ran on") send(port, "GOOD!");
                if (fault != "given up at its start") return;
                send(port, "G");
                sleepMs(0.25 * kTimeoutMs);
                send(port, "ARBLED");
            });
            const QByteArray got = read(m_line, fault == "given up at its start" ? 1 : 4);
            if (fault == "judged wrong") QVERIFY(!m_line.answerStands(false));
            if (fault == "given up at its start") m_line.abandonAnswer();
            // What ran on may still be on the wire: the next request finds it.
            if (fault == "ran on") m_line.answerStands(true);
            QCOMPARE(got.isEmpty(), fault == "never came");
        }
        // 32 characters are well inside the reply time at 1200 baud.
        QByteArray late(32, '\0'), own(32, '\0');
        for (int i = 0; i < 32; ++i) {
            late[i] = char(bytesFrom + i);
            own[i] = char(bytesFrom + 32 + i);
        }
        // Only the answer that brings the line back in step waits for the quiet behind it.
        QCOMPARE(exchange(late), kNotTaken);
        QVERIFY2(m_judgedMs >= kTimeoutMs / 2, qPrintable(QString::number(m_judgedMs)));
        for (const QByteArray &answer : {own, late}) {
            QCOMPARE(exchange(answer), kStands);
            QVERIFY2(m_judgedMs < kTimeoutMs / 2, qPrintable(QString::number(m_judgedMs)));
        }
    }

    // Refusals in a row, then a good answer. A framed refusal is judged as any answer is: in step
    // nothing waits, out of step only the first one waits for the quiet behind it. Behind bare
    // refusals the good answer waits, once for the whole run, and out of step so does the first.
    void aRunOfRefusals_data() {
        QTest::addColumn<bool>("framed");
        QTest::addColumn<bool>("inStep");
        // Which of the four answers (three refusals, then the good one) waits a time-out.
        QTest::addColumn<QList<bool>>("waits");
        QTest::newRow("framed, in step") << true << true << QList<bool>{false, false, false, false};
        QTest::newRow("framed, out of step") << true << false << QList<bool>{true, false, false, false};
        QTest::newRow("bare, in step") << false << true << QList<bool>{false, false, false, true};
        // Out of step after a fault, the first bare refusal is judged as any answer is; the line
        // is in step behind it, and the rest of the run waits once, at the good answer.
        QTest::newRow("bare, out of step") << false << false << QList<bool>{true, false, false, true};
    }
    void aRunOfRefusals() {
        QFETCH(bool, framed);
        QFETCH(bool, inStep);
        QFETCH(QList<bool>, waits);
        auto exchange = [this](const QByteArray &answer) {
            QCOMPARE(m_line.writeData(kRequest.constData(), kRequest.size()), qint64(kRequest.size()));
            FarEnd far(*m_cable, [answer](platform::FdSerialPort &port) {
                if (takeRequest(port)) send(port, answer);
            });
            QCOMPARE(read(m_line, static_cast<int>(answer.size())), answer);
        };
        // Judged wrong, the first answer leaves the line out of step.
        exchange("GOOD");
        QCOMPARE(m_line.answerStands(inStep), inStep);
        QList<bool> waited;
        for (int n = 0; n < 4; ++n) {
            exchange(n < 3 ? QByteArray("NO") : QByteArray("GOOD"));
            QElapsedTimer clock;
            clock.start();
            if (n < 3)
                m_line.answerRefused(framed ? drv::Refusal::Framed : drv::Refusal::Bare);
            else
                QVERIFY(m_line.answerStands(true));
            waited.append(clock.elapsed() >= kTimeoutMs / 2);
        }
        QCOMPARE(waited, waits);
    }

private:
    // A request whose answer is read whole and judged well-formed: kStands or kNotTaken, and
    // kNotRead when the answer did not come whole.
    static constexpr int kStands = 1;
    static constexpr int kNotTaken = 0;
    static constexpr int kNotRead = -1;
    int exchange(const QByteArray &answer) {
        if (m_line.writeData(kRequest.constData(), kRequest.size()) != kRequest.size()) return kNotRead;
        {
            FarEnd far(*m_cable, [answer](platform::FdSerialPort &port) {
                if (takeRequest(port)) send(port, answer);
            });
            if (read(m_line, static_cast<int>(answer.size())) != answer) return kNotRead;
        }
        QElapsedTimer clock;
        clock.start();
        const bool stands = m_line.answerStands(true);
        m_judgedMs = clock.elapsed();
        return stands ? kStands : kNotTaken;
    }
    // How long the last exchange's answer took to judge.
    qint64 m_judgedMs = 0;

    std::unique_ptr<PacedCable> m_cable;
    platform::SerialLine m_line;
};

QTEST_GUILESS_MAIN(SerialLineTest)
#include "test_serialline.moc"
