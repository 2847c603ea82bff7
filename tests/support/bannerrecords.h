#pragma once
// Test-side writer of the floating banner's 87-byte header and 95-byte entries of "system.alm",
// laid out field by field at the documented offsets, and of a "system.alm" holding only a banner.
// Header only, so the demo writer can share it.
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"

#include <QByteArray>
#include <QList>
#include <QRect>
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

// The banner's own settings; the entry count is the number of entries written after it.
struct Header {
    uint32_t options = 0;
    QRect rect; // panel-screen coordinates
    uint16_t fontSize = 12;
    uint16_t gap = 0;
    uint16_t pause = 0;
};

inline QByteArray headerBytes(const Header &h, uint16_t count) {
    BinWriter w(87);
    w.u32(0, h.options);
    w.i16(69, int16_t(h.rect.x())).i16(71, int16_t(h.rect.y()));
    w.u16(73, uint16_t(h.rect.width())).u16(75, uint16_t(h.rect.height()));
    w.u16(79, h.fontSize).u16(81, h.gap).u16(83, h.pause).u16(85, count);
    return w.data();
}

// A whole "system.alm" whose only section in use is the banner: no bit-trigger lists, no screen
// control, a zero stand-by record.
inline QByteArray systemAlmWithBanner(const Header &header, const QList<Entry> &entries) {
    QByteArray file(2, '\0');
    file += char(1); // banner present
    file += headerBytes(header, uint16_t(entries.size()));
    for (const Entry &e : entries)
        file += entryBytes(e);
    file += QByteArray(3, '\0');  // bit-trigger lists off
    file += QByteArray(3, '\0');  // screen control section off
    file += QByteArray(26, '\0'); // stand-by record
    return file;
}

} // namespace bannerrec
