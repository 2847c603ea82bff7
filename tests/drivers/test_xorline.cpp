// The XOR-checked ASCII families (host-link C mode, CJ1 FINS in host-link frames and the FP
// series) through the panel's own serial line to their PLCs on a cable paced at 9600 baud,
// whatever the PLC's timing: every read returns its own address's words or fails with the
// station's error text.
#include "support/linefaults.h"
#include "support/xorplcs.h"

#include <QtTest>

using namespace linefaults;
using namespace xorplcs;

namespace {

QList<Family> families() {
    Family host = peerFamily<HostLinkPlc>(
        "OmHost", "DM",
        [](HostLinkPlc &p) {
            for (int a : wordAddresses(2))
                p.setWord("RD", a, valueAt(a));
        },
        [](HostLinkPlc &p, bool on) {
            p.fault = on ? HostLinkPlc::Fault::EndCode15 : HostLinkPlc::Fault::None;
        },
        1);
    Family cj1 = peerFamily<FinsPlc>(
        "OmCJ1", "D",
        [](FinsPlc &p) {
            for (int a : wordAddresses(2))
                p.setWord(0x82, a, valueAt(a));
        },
        [](FinsPlc &p, bool on) { p.fault = on ? FinsPlc::Fault::Refuse : FinsPlc::Fault::None; }, 1);
    Family fp = peerFamily<FpPlc>(
        "PanaFP", "DT",
        [](FpPlc &p) {
            for (int a : wordAddresses(2))
                p.setWord('D', a, valueAt(a));
        },
        [](FpPlc &p, bool on) { p.fault = on ? FpPlc::Fault::Refuse : FpPlc::Fault::None; }, 1);
    return {host, cj1, fp};
}

// Host-link C mode on a PLC port whose requests end at their CR.
Family busyFamily() {
    Family f = families().first();
    f.requestEnded = [](const QByteArray &r) { return r.endsWith('\r'); };
    return f;
}

} // namespace

class XorLineTest : public QObject {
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

    // A PLC port busy with one request at a time answers one read late: that answer never shows
    // as another device's value, whether the port loses the reads that meet its work or queues
    // them.
    void aLateAnswerToABusyPlc_data() { addBusyLateRows({busyFamily()}); }
    void aLateAnswerToABusyPlc() { playBusyLate({busyFamily()}); }
};

QTEST_GUILESS_MAIN(XorLineTest)
#include "test_xorline.moc"
