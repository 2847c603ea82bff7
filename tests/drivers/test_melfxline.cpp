// The FX driver through the panel's own serial line to an FX PLC on a cable paced at 9600 baud,
// whatever the PLC's timing: every read returns its own address's words or fails with the
// station's error text; an answer meant for an earlier request never stands in for a later one.
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/fxpeer.h"
#include "support/pacedcable.h"

#include <QElapsedTimer>
#include <QtTest>
#include <memory>

namespace {

constexpr int kBaud = 9600;
constexpr int kWords = 2;
// The data registers each read of a row asks for in turn; the fault strikes the second read.
constexpr int kAddresses[] = {100, 200, 300, 400, 500, 600};
constexpr int kFaultyRead = 1;
const QByteArray kCommError("com1 station 0 : Communication error");

enum class Fault {
    None,
    LateAnswer, // the answer to one request comes after the time-out
    Stall,      // the PLC takes one request up only after longer than the time-out
    SlowAnswer, // one answer trickles in slower than the receive time
    LongAnswer, // one answer is longer than the receive time at the line's speed
    Nak,        // the PLC refuses one request
    Unplug,     // the cable is pulled at the panel's end
};

// A data register as the FX2 keeps it: two bytes from 0x1000 on.
std::uint16_t byteAddress(int d) {
    return static_cast<std::uint16_t>(0x1000 + 2 * d);
}

std::uint16_t valueOf(int d) {
    return static_cast<std::uint16_t>(0xA000 + d);
}

QByteArray expectedText(int first, int words) {
    QByteArray text;
    for (int i = 0; i < words; ++i)
        text += QByteArray::number(valueOf(first + i), 16).toUpper().rightJustified(4, '0');
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class MelFxLineTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DriverLib> m_driver;

private slots:
    void initTestCase() {
        m_driver = std::make_unique<DriverLib>("MelFX");
        QVERIFY2(m_driver->ok(), qPrintable(m_driver->errorString()));
        m_driver->initialSetting(kBaud, 20, "");
    }

    void everyReadIsItsOwn_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("faultyWords"); // words of the read the fault strikes
        QTest::addColumn<int>("firstRight");  // from this read on every read must be right
        QTest::newRow("on time") << Fault::None << 200 << kWords << 0;
        QTest::newRow("an answer after the time-out")
            << Fault::LateAnswer << 200 << kWords << kFaultyRead + 1;
        QTest::newRow("a stall longer than the time-out") << Fault::Stall << 200 << kWords << kFaultyRead + 1;
        QTest::newRow("an answer slower than the receive time")
            << Fault::SlowAnswer << 200 << kWords << kFaultyRead + 1;
        // 30 words: 124 characters, about 130 ms at 9600 baud.
        QTest::newRow("an answer longer than the receive time")
            << Fault::LongAnswer << 100 << 30 << kFaultyRead + 1;
        // A long time-out keeps a loaded machine's scheduling delays well apart from waiting it out.
        QTest::newRow("a NAK") << Fault::Nak << 800 << kWords << kFaultyRead + 1;
        QTest::newRow("the line closes") << Fault::Unplug << 200 << kWords << int(std::size(kAddresses));
    }

    void everyReadIsItsOwn() {
        QFETCH(Fault, fault);
        QFETCH(int, timeoutMs);
        QFETCH(int, faultyWords);
        QFETCH(int, firstRight);

        PacedCable cable(kBaud);
        QVERIFY(cable.ok());
        FxPeer plc(cable.peerFd());
        for (int d : kAddresses)
            for (int i = 0; i < 30; ++i)
                plc.setWord(byteAddress(d + i), valueOf(d + i));
        platform::SerialLine line;
        QVERIFY(line.open(cable.panelPath(), {kBaud, 7, platform::LineSettings::Parity::Even, 1, timeoutMs}));

        for (int n = 0; n < int(std::size(kAddresses)); ++n) {
            const int address = kAddresses[n];
            const bool faulty = n == kFaultyRead;
            if (faulty) {
                switch (fault) {
                case Fault::LateAnswer:
                    cable.delayNext(PacedCable::Direction::ToPanel, timeoutMs * 6 / 5);
                    break;
                case Fault::Stall:
                    cable.delayNext(PacedCable::Direction::ToPeer, timeoutMs * 8 / 5);
                    break;
                case Fault::SlowAnswer:
                    // 12 characters at 300 baud: 400 ms.
                    cable.setBaud(PacedCable::Direction::ToPanel, 300);
                    break;
                case Fault::Nak:
                    plc.setBehaviour(FxPeer::Behaviour::Nak);
                    break;
                case Fault::Unplug:
                    cable.unplug();
                    break;
                default:
                    break;
                }
            }
            const int words = faulty ? faultyWords : kWords;
            const drv::ReadRequest request = readRequest(1, "D", address, 0, 2, words);
            QElapsedTimer clock;
            clock.start();
            const char *reply = m_driver->onReaddata(&line, &request, "FX2");
            const qint64 tookMs = clock.elapsed();
            const QByteArray text = reply ? QByteArray(reply) : QByteArray();
            const QByteArray error(m_driver->communicationString());
            if (faulty && fault == Fault::SlowAnswer) cable.setBaud(PacedCable::Direction::ToPanel, kBaud);
            if (faulty && fault == Fault::Nak) plc.setBehaviour(FxPeer::Behaviour::Answer);

            const QByteArray expected = expectedText(address, words);
            const QByteArray where = QByteArray("read ") + QByteArray::number(n) + " of D" +
                                     QByteArray::number(address) + ": \"" + text + "\", \"" + error + "\"";
            QVERIFY2(text == expected || (text.isEmpty() && error == kCommError), where.constData());
            if (n >= firstRight || n < kFaultyRead) QVERIFY2(text == expected, where.constData());
            // Whether a late, slow or long answer still makes its own read depends on the machine's
            // timing; a refusal or a dead line never does.
            if (faulty && (fault == Fault::Nak || fault == Fault::Unplug))
                QVERIFY2(text.isEmpty(), where.constData());
            // A refusal is known as soon as it comes, long before the time-out.
            if (faulty && fault == Fault::Nak) QVERIFY2(tookMs < timeoutMs / 4, QByteArray::number(tookMs));
        }
    }
};

QTEST_GUILESS_MAIN(MelFxLineTest)
#include "test_melfxline.moc"
