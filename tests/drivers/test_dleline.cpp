// The QnA and Q series DLE families through the panel's own serial line to their CPUs on a cable
// paced at 9600 baud, whatever the CPU's timing: every read returns its own address's words or
// fails with the station's error text. The first read of each library runs its connection
// sequence.
#include "support/dlepeer.h"
#include "support/linefaults.h"

#include <QElapsedTimer>
#include <QtTest>
#include <algorithm>

using namespace linefaults;

namespace {

constexpr std::uint8_t kCodeD = 0xA8;

class DlePlc : public Plc {
public:
    DlePlc(PacedCable &cable, DlePeer::Variant variant) : cpu(cable.peerFd(), variant) {
        for (int a : wordAddresses(2))
            cpu.setWord(kCodeD, static_cast<std::uint32_t>(a), valueAt(a));
    }
    void setRefusing(bool on) override {
        cpu.setFault(on ? DlePeer::Fault::ErrorCode : DlePeer::Fault::None);
    }

    DlePeer cpu;
};

Family dleFamily(const char *library, DlePeer::Variant variant) {
    Family f;
    f.name = library;
    f.library = library;
    f.start = [variant](PacedCable &cable) {
        return std::unique_ptr<Plc>(std::make_unique<DlePlc>(cable, variant));
    };
    return f;
}

// Bytes a DLE frame gives a meaning of its own, and a plain one.
constexpr std::uint8_t kFramingBytes[] = {0x10, 0x02, 0x03, 0x41};

// Every word made of those bytes in both places but the plain word itself, from this address on.
constexpr int kFirstValue = 2000;
QList<std::uint16_t> framingWords() {
    QList<std::uint16_t> words;
    for (std::uint8_t high : kFramingBytes)
        for (std::uint8_t low : kFramingBytes)
            if (high != 0x41 || low != 0x41) words.append(std::uint16_t(high << 8 | low));
    return words;
}

// Bytes of a read's request and answer on the wire, the answer's data DLEs doubled.
struct FrameSizes {
    int request;
    int answerHeader; // before the data, DLE STX included
};
FrameSizes frameSizes(DlePeer::Variant variant) {
    switch (variant) {
    case DlePeer::Variant::QnA:
        return {38, 28};
    case DlePeer::Variant::Q:
    case DlePeer::Variant::Q25H:
        return {50, 40};
    case DlePeer::Variant::Q01:
        return {26, 16};
    }
    return {};
}

QList<Family> families() {
    return {dleFamily("MelQnA", DlePeer::Variant::QnA), dleFamily("MelQ", DlePeer::Variant::Q),
            dleFamily("MelQ25H", DlePeer::Variant::Q25H), dleFamily("MelQ01", DlePeer::Variant::Q01)};
}

// The QnA series, with its connection sequence, on a CPU port whose requests end at DLE ETX and
// their sum.
Family busyFamily() {
    Family f = families().first();
    f.requestEnded = DlePeer::requestEnded;
    return f;
}

} // namespace

class DleLineTest : public QObject {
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

    // A CPU port busy with one request at a time answers one read late: that answer never shows
    // as another device's value, whether the port loses the reads that meet its work or queues
    // them.
    void aLateAnswerToABusyCpu_data() { addBusyLateRows({busyFamily()}); }
    void aLateAnswerToABusyCpu() { playBusyLate({busyFamily()}); }

    // Words whose bytes are the framing's own (DLE, STX, ETX), in either place, read alone and in
    // runs of three: each read shows its words and takes the wire time of its frames, doubled
    // DLEs and all, never the receive time.
    void everyValueReadsAtItsWireTime_data() {
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<int>("variant");
        const DlePeer::Variant variants[] = {DlePeer::Variant::QnA, DlePeer::Variant::Q,
                                             DlePeer::Variant::Q25H, DlePeer::Variant::Q01};
        for (int i = 0; i < families().size(); ++i)
            QTest::addRow("%s", families()[i].name.constData()) << families()[i].name << int(variants[i]);
    }
    void everyValueReadsAtItsWireTime() {
        QFETCH(QByteArray, family);
        QFETCH(int, variant);
        const QList<Family> all = families();
        const auto found =
            std::find_if(all.begin(), all.end(), [&](const Family &x) { return x.name == family; });
        QVERIFY(found != all.end());
        const Family &f = *found;
        const int timeoutMs = 4 * kTimeoutMs;
        FamilyLine l(f, timeoutMs);
        QVERIFY2(l.ok(), qPrintable(l.driver.errorString()));
        auto &cpu = static_cast<DlePlc &>(*l.plc).cpu;
        const QList<std::uint16_t> words = framingWords();
        for (int i = 0; i < words.size(); ++i)
            cpu.setWord(kCodeD, std::uint32_t(kFirstValue + i), words[i]);
        // The first read runs the connection sequence.
        QCOMPARE(l.read(addressOf(0)), wordsText(addressOf(0), f.words));

        const FrameSizes sizes = frameSizes(static_cast<DlePeer::Variant>(variant));
        const double charMs = 1000.0 * PacedCable::charSeconds(kBaud);
        QByteArray reads;
        for (int count : {1, 3}) {
            for (int first = 0; first + count <= words.size(); ++first) {
                QByteArray expected;
                int answerBytes = sizes.answerHeader + 2 * count + 4;
                for (int i = first; i < first + count; ++i) {
                    expected += QByteArray::number(words[i], 16).toUpper().rightJustified(4, '0');
                    answerBytes += (words[i] >> 8 == 0x10) + ((words[i] & 0xFF) == 0x10);
                }
                const double wireMs = (sizes.request + answerBytes) * charMs;
                const drv::ReadRequest request = readRequest(1, "D", kFirstValue + first, 1, 2, count);
                QElapsedTimer clock;
                clock.start();
                const char *reply = l.driver.onReaddata(&l.line, &request, f.settings);
                const qint64 tookMs = clock.elapsed();
                const QByteArray text = reply ? QByteArray(reply) : QByteArray();
                reads += "D" + QByteArray::number(kFirstValue + first) + " x" + QByteArray::number(count) +
                         ": \"" + text + "\" in " + QByteArray::number(tookMs) + " ms, the wire " +
                         QByteArray::number(qRound(wireMs)) + " ms\n";
                QVERIFY2(text == expected, reads.constData());
                // A read that waits for a byte the frame does not have ends at the receive time.
                QVERIFY2(tookMs < wireMs + timeoutMs / 2, reads.constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(DleLineTest)
#include "test_dleline.moc"
