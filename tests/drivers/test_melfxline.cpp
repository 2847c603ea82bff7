// The FX driver through the panel's own serial line to an FX PLC on a cable paced at 9600 baud,
// whatever the PLC's timing: every read returns its own address's words or fails with the
// station's error text; an answer meant for an earlier request never stands in for a later one.
#include "platform/serialline.h"
#include "support/fxpeer.h"
#include "support/linefaults.h"

#include <QtTest>
#include <tuple>

using namespace linefaults;

namespace {

const QByteArray kCommError("com1 station 1 : Communication error");

// Where a CPU model keeps its data registers: two bytes each from here on.
constexpr std::uint16_t kFx2Registers = 0x1000;
constexpr std::uint16_t kFx2nRegisters = 0x4000;
// A data register the PLCs of the busy rows lack: they answer its reads with NAK.
constexpr int kLackedRegister = 50;

std::uint16_t byteAddress(int d, std::uint16_t registers = kFx2Registers) {
    return static_cast<std::uint16_t>(registers + 2 * d);
}

class FxPlc : public Plc {
public:
    explicit FxPlc(PacedCable &cable, std::uint16_t registers = kFx2Registers) : peer(cable.peerFd()) {
        for (int d : wordAddresses(30))
            peer.setWord(byteAddress(d, registers), valueAt(d));
    }
    void setRefusing(bool on) override {
        peer.setBehaviour(on ? FxPeer::Behaviour::Nak : FxPeer::Behaviour::Answer);
    }

    FxPeer peer;
};

Family fxFamily(const char *name, const char *model, std::uint16_t registers) {
    Family fx;
    fx.name = name;
    fx.library = "MelFX";
    fx.settings = model;
    fx.dataBits = 7;
    fx.parity = platform::LineSettings::Parity::Even;
    // Its NAK is one byte without a check.
    fx.bareRefusal = true;
    fx.start = [registers](PacedCable &cable) {
        return std::unique_ptr<Plc>(std::make_unique<FxPlc>(cable, registers));
    };
    // STX, the command and its fields in ASCII, ETX and two sum digits.
    fx.requestEnded = [](const QByteArray &r) { return r.size() >= 4 && r[r.size() - 3] == '\x03'; };
    return fx;
}

QList<Family> families() {
    return {fxFamily("MelFX", "FX2", kFx2Registers)};
}

// The three CPU models' maps, each PLC lacking one data register.
QList<Family> busyFamilies() {
    QList<Family> out;
    for (const auto &[name, model, registers] :
         {std::tuple{"FX2N", "FX2N", kFx2nRegisters}, std::tuple{"FX-3U", "FX-3U", kFx2nRegisters},
          std::tuple{"FX2", "FX2", kFx2Registers}}) {
        Family f = fxFamily(name, model, registers);
        f.refusedAddress = kLackedRegister;
        f.start = [registers](PacedCable &cable) {
            auto plc = std::make_unique<FxPlc>(cable, registers);
            plc->peer.refuseReadsAt(byteAddress(kLackedRegister, registers));
            return std::unique_ptr<Plc>(std::move(plc));
        };
        out.append(f);
    }
    return out;
}

} // namespace

// The FX driver, a PLC on a paced cable and the panel's line to it, at a receive time.
struct FxLine {
    explicit FxLine(int timeoutMs, int baud = kBaud) : cable{baud} {
        if (cable.ok())
            line.open(cable.panelPath(), {baud, 7, platform::LineSettings::Parity::Even, 1, timeoutMs});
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

    // A PLC that stalls inside an answer costs a few reads, never a run of failures.
    void aStallCostsAFewReads_data() { addStallRows(families()); }
    void aStallCostsAFewReads() { playStall(families()); }

    // A device the PLC lacks costs its own exchange and no more, however many come in a row.
    void refusalsInARow_data() { addRefusalRunRows(families()); }
    void refusalsInARow() { playRefusalRun(families()); }

    // A PLC port busy with one request at a time stalls on a device it lacks: its late NAK and
    // the answers behind it never show as another device's value.
    void aLateNakAfterAStall_data() { addBusyStallRows(busyFamilies()); }
    void aLateNakAfterAStall() { playBusyStall(busyFamilies()); }

    // A PLC port busy with one request at a time answers one read late: that answer never shows
    // as another device's value, whether the port loses the reads that meet its work or queues
    // them.
    void aLateAnswerToABusyPlc_data() { addBusyLateRows(busyFamilies()); }
    void aLateAnswerToABusyPlc() { playBusyLate(busyFamilies()); }

    // 41 words are 168 characters, 700 ms at 2400 baud: well past a receive time of 300 ms (a
    // reader held up on a loaded machine can take in one go bytes that came after it), so the
    // read fails whole, and the rest of the answer does not reach the next one, whose answer only
    // brings the line back in step. The receive time stays long enough that a hold-up on a loaded
    // machine does not fail the read after that.
    void anAnswerLongerThanTheReceiveTime() {
        FxLine fx(300, 2400);
        QVERIFY(fx.ok());
        fx.line.setTimedAsWire(true);
        QCOMPARE(fx.read(100, 41), QByteArray());
        QCOMPARE(fx.error(), kCommError);
        QCOMPARE(fx.read(200, 2), QByteArray());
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
