// The FX driver through the panel's own serial line to an FX PLC on a cable paced at 9600 baud,
// whatever the PLC's timing: every read returns its own address's words or fails with the
// station's error text; an answer meant for an earlier request never stands in for a later one.
#include "platform/serialline.h"
#include "support/fxpeer.h"
#include "support/linefaults.h"

#include <QtTest>

using namespace linefaults;

namespace {

const QByteArray kCommError("com1 station 1 : Communication error");

// A data register as the FX2 keeps it: two bytes from 0x1000 on.
std::uint16_t byteAddress(int d) {
    return static_cast<std::uint16_t>(0x1000 + 2 * d);
}

class FxPlc : public Plc {
public:
    explicit FxPlc(PacedCable &cable) : peer(cable.peerFd()) {
        for (int d : wordAddresses(30))
            peer.setWord(byteAddress(d), valueAt(d));
    }
    void setRefusing(bool on) override {
        peer.setBehaviour(on ? FxPeer::Behaviour::Nak : FxPeer::Behaviour::Answer);
    }

    FxPeer peer;
};

QList<Family> families() {
    Family fx;
    fx.name = "MelFX";
    fx.library = "MelFX";
    fx.settings = "FX2";
    fx.dataBits = 7;
    fx.parity = platform::LineSettings::Parity::Even;
    // Its NAK is one byte without a check.
    fx.bareRefusal = true;
    fx.start = [](PacedCable &cable) { return std::unique_ptr<Plc>(std::make_unique<FxPlc>(cable)); };
    return {fx};
}

} // namespace

// The FX driver, a PLC on a paced cable and the panel's line to it, at a receive time.
struct FxLine {
    explicit FxLine(int timeoutMs) {
        if (cable.ok())
            line.open(cable.panelPath(), {kBaud, 7, platform::LineSettings::Parity::Even, 1, timeoutMs});
    }
    bool ok() const { return driver.ok() && cable.ok() && line.isOpen(); }
    QByteArray read(int d, int words) {
        const drv::ReadRequest request = readRequest(1, "D", d, 1, 2, words);
        const char *reply = driver.onReaddata(&line, &request, "FX2");
        return reply ? QByteArray(reply) : QByteArray();
    }
    QByteArray error() const { return driver.communicationString(); }

    DriverLib driver{"MelFX"};
    PacedCable cable{kBaud};
    FxPlc plc{cable};
    platform::SerialLine line;
};

class MelFxLineTest : public QObject {
    Q_OBJECT

private slots:
    void everyReadIsItsOwn_data() { addRows(families()); }
    void everyReadIsItsOwn() { playRow(families()); }

    // A PLC that stalls inside an answer costs a read or two, never a run of failures.
    void aStallCostsAReadOrTwo_data() { addStallRows(families()); }
    void aStallCostsAReadOrTwo() { playStall(families()); }

    // A device the PLC lacks costs its own exchange and no more, however many come in a row.
    void refusalsInARow_data() { addRefusalRunRows(families()); }
    void refusalsInARow() { playRefusalRun(families()); }

    // 30 words are 124 characters, about 130 ms at 9600 baud: longer than a receive time of
    // 100 ms, so the read fails whole, and the rest of the answer does not reach the next one.
    void anAnswerLongerThanTheReceiveTime() {
        FxLine fx(100);
        QVERIFY(fx.ok());
        fx.line.setTimedAsWire(true);
        QCOMPARE(fx.read(100, 30), QByteArray());
        QCOMPARE(fx.error(), kCommError);
        QCOMPARE(fx.read(200, 2), wordsText(200, 2));
        QCOMPARE(fx.error(), QByteArray());
    }

    // The cable is pulled at the panel's end: every read from then on fails with the error text.
    void theLineCloses() {
        FxLine fx(kTimeoutMs);
        QVERIFY(fx.ok());
        QCOMPARE(fx.read(100, 2), wordsText(100, 2));
        fx.cable.unplug();
        for (int d : {110, 120, 130}) {
            QCOMPARE(fx.read(d, 2), QByteArray());
            QCOMPARE(fx.error(), kCommError);
        }
    }
};

QTEST_GUILESS_MAIN(MelFxLineTest)
#include "test_melfxline.moc"
