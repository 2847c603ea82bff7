#pragma once
// Test-side writer of the floating banner's 95-byte entries of "system.alm", laid out field by
// field at the documented offsets. Header only, so the demo writer can share it.
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"

#include <QByteArray>
#include <cstdint>

namespace bannerrec {

struct Entry {
    devrec::Tag device;
    uint16_t sources = 0;
    devrec::Tag limitA;
    devrec::Tag limitB;
    uint8_t lastCode = 0;
    uint8_t nextToLastCode = 0;
    double a = 0;
    double b = 0;
    uint8_t bitState = 1;
    uint16_t comment = 0;
};

inline QByteArray entryBytes(const Entry &e) {
    BinWriter w(95);
    w.bytes(0, devrec::tagBytes(e.device));
    w.u16(21, e.sources);
    w.bytes(23, devrec::tagBytes(e.limitA));
    w.bytes(44, devrec::tagBytes(e.limitB));
    w.u8(65, e.lastCode).u8(66, e.nextToLastCode);
    partdev::f64(w, 67, e.a);
    partdev::f64(w, 75, e.b);
    w.u8(83, e.bitState);
    w.u16(85, e.comment);
    return w.data();
}

} // namespace bannerrec
