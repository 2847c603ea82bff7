// The QnA and Q series DLE families through the panel's own serial line to their CPUs on a cable
// paced at 9600 baud, whatever the CPU's timing: every read returns its own address's words or
// fails with the station's error text. The first read of each library runs its connection
// sequence.
#include "support/dlepeer.h"
#include "support/linefaults.h"

#include <QtTest>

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

QList<Family> families() {
    return {dleFamily("MelQnA", DlePeer::Variant::QnA), dleFamily("MelQ", DlePeer::Variant::Q),
            dleFamily("MelQ25H", DlePeer::Variant::Q25H), dleFamily("MelQ01", DlePeer::Variant::Q01)};
}

} // namespace

class DleLineTest : public QObject {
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
};

QTEST_GUILESS_MAIN(DleLineTest)
#include "test_dleline.moc"
