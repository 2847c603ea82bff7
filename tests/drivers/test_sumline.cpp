// The sum-checked serial families (the FX computer-link module, the V and FB series, the A-series
// CPU port and the temperature controllers) through the panel's own serial line to their PLCs on
// a cable paced at 9600 baud, whatever the PLC's timing: every read returns its own address's
// words or fails with the station's error text.
#include "support/linefaults.h"
#include "support/sumpeers.h"
#include "support/thermocontroller.h"

#include <QtTest>

using namespace linefaults;

namespace {

QByteArray lowFirst(std::uint16_t word) {
    return QByteArray::number(word & 0xFF, 16).rightJustified(2, '0') +
           QByteArray::number(word >> 8, 16).rightJustified(2, '0');
}

QList<Family> families() {
    Family fx = peerFamily<FxModulePlc>(
        "FxModule", "D",
        [](FxModulePlc &p) {
            for (int a : wordAddresses(2))
                p.setWord("D", a, valueAt(a));
        },
        [](FxModulePlc &p, bool on) { p.fault = on ? FxModulePlc::Fault::Nak : FxModulePlc::Fault::None; },
        1);
    // D keeps its words from byte 0x1C00 on, low byte first.
    Family v = peerFamily<VPlc>(
        "VigorV", "D",
        [](VPlc &p) {
            for (int a : wordAddresses(2))
                p.setBytes(0x1C00 + 2 * a, lowFirst(valueAt(a)));
        },
        [](VPlc &p, bool on) { p.fault = on ? VPlc::Fault::Nak : VPlc::Fault::None; }, 1);
    Family fb = peerFamily<FbPlc>(
        "FaconFB", "D",
        [](FbPlc &p) {
            for (int a : wordAddresses(2))
                p.setReg("D", a, valueAt(a));
        },
        [](FbPlc &p, bool on) { p.fault = on ? FbPlc::Fault::ErrorCode : FbPlc::Fault::None; }, 1);
    // D keeps its words from 0x8800 on, low byte first.
    Family a = peerFamily<ACpu>(
        "MelA", "D",
        [](ACpu &p) {
            for (int address : wordAddresses(2)) {
                p.setByte(0x8800 + 2 * address, valueAt(address) & 0xFF);
                p.setByte(0x8800 + 2 * address + 1, valueAt(address) >> 8);
            }
        },
        [](ACpu &p, bool on) { p.fault = on ? ACpu::Fault::Refuse : ACpu::Fault::None; }, std::uint8_t(0xA3));
    a.settings = "MelA1SH";
    // The controller has 256 registers, numbered by the address's low byte; its protocol knows
    // no refusal.
    Family thermo = peerFamily<thermo::Controller>(
        "ThermoCtl", "",
        [](thermo::Controller &c) {
            for (int r = 0; r < 256; ++r)
                c.setValue(r, valueAt(r));
        },
        {}, 1);
    thermo.expected = [](int address, int words) {
        QByteArray text;
        for (int i = 0; i < words; ++i)
            text += wordsText((address + i) & 0xFF, 1);
        return text;
    };
    return {fx, v, fb, a, thermo};
}

} // namespace

class SumLineTest : public QObject {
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

QTEST_GUILESS_MAIN(SumLineTest)
#include "test_sumline.moc"
