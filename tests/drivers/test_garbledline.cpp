// A garbled answer through the panel's own serial line on a cable paced at 9600 baud: its first
// characters are no answer the request can get, and the rest keeps coming for a while. The
// driver gives the answer up at its start; the next request does not go out while the PLC is
// still sending (on a half-duplex line the two would collide) and is answered in step with its
// own words.
#include "support/linefaults.h"
#include "support/sumpeers.h"

#include <QtTest>

using namespace linefaults;

namespace {

constexpr int kGarbledTimeoutMs = 150;
// Noise that no answer of these families opens with, 8 ms a character: more than one read's
// worth of it keeps coming after the driver has seen its start, never a read time-out apart.
const QByteArray kNoise(30, '?');
constexpr int kNoiseMs = 240;
constexpr int kReadAt = 100;
constexpr int kWriteAt = 600;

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
    return {fx, v, fb};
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
    // Where each driver stops reading at a garbled start, in reads and in writes. A garbled
    // write is not done.
    void theNextRequestWaitsForTheLineToFallQuiet_data() {
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<bool>("garbledWrite");
        QTest::addColumn<int>("writeResult");
        for (const char *name : {"FxModule", "VigorV", "FaconFB"}) {
            QTest::addRow("%s, a read's answer", name) << QByteArray(name) << false << 0;
            QTest::addRow("%s, a write's answer", name) << QByteArray(name) << true << 0;
        }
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
        // until it has stopped, and its answer is its own.
        const QByteArray next = l.read(kReadAt);
        QCOMPARE(l.cable.overlaps(), 0);
        QCOMPARE(next, expected);
        QCOMPARE(QByteArray(l.driver.communicationString()), QByteArray());
    }
};

QTEST_GUILESS_MAIN(GarbledLineTest)
#include "test_garbledline.moc"
