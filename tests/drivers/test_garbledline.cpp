// A garbled answer through the panel's own serial line on a cable paced at 9600 baud: its first
// characters are no answer the request can get, and the rest keeps coming for a while. The
// driver gives the answer up at its start; the next request does not go out while the PLC is
// still sending (on a half-duplex line the two would collide) and is answered in step with its
// own words.
#include "support/fxpeer.h"
#include "support/linefaults.h"
#include "support/s7peers.h"
#include "support/sumpeers.h"

#include <QtTest>

using namespace linefaults;
using namespace s7peers;

namespace {

// Long, so that a loaded machine's delays stay well apart from waiting a time-out out.
constexpr int kGarbledTimeoutMs = 400;
// Noise that no answer of these families opens with, 20 ms a character: it keeps coming for
// one and a half time-outs after the driver has seen its start, never a time-out apart.
const QByteArray kNoise(30, '?');
constexpr int kNoiseMs = 600;
constexpr int kReadAt = 100;
constexpr int kWriteAt = 600;

// The FX programming port's PLC, for its writes: data registers from byte 0x1000 on, as an
// FX2 keeps them.
class FxPlc : public Plc {
public:
    explicit FxPlc(PacedCable &cable) : m_peer(cable.peerFd()) {
        for (int d : {kReadAt, kReadAt + 1})
            m_peer.setWord(static_cast<std::uint16_t>(0x1000 + 2 * d), valueAt(d));
    }

private:
    FxPeer m_peer;
};

// Holds valueAt at the words a read of two words from kReadAt takes, `step` addresses apart.
template <typename Device>
std::function<void(Device &)> hold(std::function<void(Device &, int)> set, int step) {
    return [set, step](Device &plc) {
        for (int i = 0; i < 2; ++i)
            set(plc, kReadAt + step * i);
    };
}

QList<Family> families() {
    Family fx = peerFamily<FxModulePlc>(
        "FxModule", "D", hold<FxModulePlc>([](FxModulePlc &p, int a) { p.setWord("D", a, valueAt(a)); }, 1),
        {}, 1);
    // D keeps its words from byte 0x1C00 on, low byte first.
    Family v = peerFamily<VPlc>("VigorV", "D",
                                hold<VPlc>(
                                    [](VPlc &p, int a) {
                                        const QByteArray word = QByteArray::number(valueAt(a), 16);
                                        p.setBytes(0x1C00 + 2 * a, word.mid(2, 2) + word.left(2));
                                    },
                                    1),
                                {}, 1);
    Family fb = peerFamily<FbPlc>(
        "FaconFB", "D", hold<FbPlc>([](FbPlc &p, int a) { p.setReg("D", a, valueAt(a)); }, 1), {}, 1);
    // D keeps its words from 0x8800 on, low byte first.
    Family a = peerFamily<ACpu>("MelA", "D",
                                hold<ACpu>(
                                    [](ACpu &p, int d) {
                                        p.setByte(0x8800 + 2 * d, valueAt(d) & 0xFF);
                                        p.setByte(0x8800 + 2 * d + 1, valueAt(d) >> 8);
                                    },
                                    1),
                                {}, std::uint8_t(0xA3));
    a.settings = "MelA1SH";
    Family melfx;
    melfx.name = melfx.library = "MelFX";
    melfx.settings = "FX2";
    melfx.start = [](PacedCable &cable) { return std::unique_ptr<Plc>(std::make_unique<FxPlc>(cable)); };
    // Word devices here are byte-addressed: a read's words lie two addresses apart.
    Family ppi = peerFamily<PpiPlc>(
        "S7x200", "VW", hold<PpiPlc>([](PpiPlc &p, int at) { p.setWord(0x84, at, valueAt(at)); }, 2), {});
    Family mpi = peerFamily<MpiAdapter>(
        "S7x300", "MW", hold<MpiAdapter>([](MpiAdapter &p, int at) { p.setWord(0x83, at, valueAt(at)); }, 2),
        {});
    for (Family *f : {&ppi, &mpi})
        f->expected = [](int address, int words) { return wordsText(address, words, 2); };
    return {fx, v, fb, a, melfx, ppi, mpi};
}

const Family &familyNamed(const QByteArray &name) {
    static const QList<Family> kFamilies = families();
    for (const Family &f : kFamilies)
        if (f.name == name) return f;
    return kFamilies.first();
}

} // namespace

class GarbledLineTest : public QObject {
    Q_OBJECT

private slots:
    // Where each driver stops reading at a garbled start: reads and writes apart where their
    // answers are read apart. A garbled write is not done unless the driver never judges its
    // write's answer (MelFX).
    void theNextRequestWaitsForTheLineToFallQuiet_data() {
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<bool>("garbledWrite");
        QTest::addColumn<int>("writeResult");
        for (const char *name : {"FxModule", "VigorV", "FaconFB"}) {
            QTest::addRow("%s, a read's answer", name) << QByteArray(name) << false << 0;
            QTest::addRow("%s, a write's answer", name) << QByteArray(name) << true << 0;
        }
        QTest::newRow("MelA, a read's answer") << QByteArray("MelA") << false << 0;
        QTest::newRow("MelFX, a write's answer") << QByteArray("MelFX") << true << 1;
        QTest::newRow("S7x200, a read's acknowledgement") << QByteArray("S7x200") << false << 0;
        QTest::newRow("S7x300, a read's handshake") << QByteArray("S7x300") << false << 0;
    }
    void theNextRequestWaitsForTheLineToFallQuiet() {
        QFETCH(QByteArray, family);
        QFETCH(bool, garbledWrite);
        QFETCH(int, writeResult);
        const Family &f = familyNamed(family);
        QCOMPARE(f.name, family);
        FamilyLine l(f, kGarbledTimeoutMs);
        QVERIFY2(l.ok(), qPrintable(l.driver.errorString()));
        const QByteArray expected = f.expected(kReadAt, f.words);
        QCOMPARE(l.read(kReadAt), expected);

        l.cable.replaceNext(PacedCable::Direction::ToPanel, kNoise, kNoiseMs);
        if (garbledWrite) {
            const drv::WriteRequest request = writeRequest(1, f.device, kWriteAt, f.station, 2, 2, 2);
            QCOMPARE(l.driver.onWritedata(&l.line, &request, 0x1111, 1, 2, f.settings), writeResult);
        } else {
            QCOMPARE(l.read(kReadAt), QByteArray());
            QCOMPARE(QByteArray(l.driver.communicationString()),
                     QByteArray("com1 station 1 : Communication error"));
        }

        // The noise was still coming when the driver gave the answer up: the next request waits
        // until it has stopped. Its answer only brings the line back in step, and the answers
        // after it are taken.
        const QByteArray next = l.read(kReadAt);
        QCOMPARE(l.cable.overlaps(), 0);
        QCOMPARE(next, QByteArray());
        QCOMPARE(l.read(kReadAt), expected);
        QCOMPARE(QByteArray(l.driver.communicationString()), QByteArray());
    }
};

QTEST_GUILESS_MAIN(GarbledLineTest)
#include "test_garbledline.moc"
