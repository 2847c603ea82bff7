// The two S7 families (PPI to an S7x200, and an MPI adapter with an S7x300 behind it) through the
// panel's own serial line on a cable paced at 9600 baud, whatever the PLC's timing: every read
// returns its own address's words or fails with the station's error text.
#include "support/linefaults.h"
#include "support/s7peers.h"

#include <QtTest>

using namespace linefaults;
using namespace s7peers;

namespace {

constexpr std::uint8_t kV = 0x84, kFlags = 0x83;

// Word devices here are byte-addressed: a read's words lie two addresses apart.
template <typename Device> std::function<void(Device &)> holdValues(std::uint8_t area) {
    return [area](Device &plc) {
        for (int a : wordAddresses(2, 2))
            plc.setWord(area, a, valueAt(a));
    };
}

QList<Family> families() {
    Family ppi = peerFamily<PpiPlc>("S7x200", "VW", holdValues<PpiPlc>(kV), [](PpiPlc &p, bool on) {
        p.fault = on ? PpiPlc::Fault::Refuse : PpiPlc::Fault::None;
    });
    // The adapter passes on whatever the PLC answers; it has no refusal of its own.
    Family mpi = peerFamily<MpiAdapter>("S7x300", "MW", holdValues<MpiAdapter>(kFlags), {});
    for (Family *f : {&ppi, &mpi})
        f->expected = [](int address, int words) { return wordsText(address, words, 2); };
    return {ppi, mpi};
}

} // namespace

class S7LineTest : public QObject {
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
};

QTEST_GUILESS_MAIN(S7LineTest)
#include "test_s7line.moc"
