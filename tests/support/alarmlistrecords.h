/*
 * Builds an alarm list part as two pieces: payload() fills a zeroed 459-byte buffer with the list
 * settings and the alarm count, and alarms() joins one alarmBytes() block per alarm in list order.
 * The count at 457 matches the number of 103-byte blocks only when a caller takes both pieces from
 * the same List value.
 */
#pragma once
// Test-side writer of the alarm list part (type 26): its 459-byte payload and 103-byte alarm
// entries, laid out field by field at the documented offsets. Header only, so the demo writer
// can share it.
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace alarmlistrec {

// Each field maps onto one offset in alarmBytes(); bitState defaults to 1 and every other number
// to 0.
struct Alarm {
    devrec::Tag device;
    uint16_t sources = 0;
    devrec::Tag first;
    devrec::Tag second;
    uint8_t firstRelation = 0;
    uint8_t secondRelation = 0;
    double firstLimit = 0;
    double secondLimit = 0;
    uint8_t bitState = 1;
    uint8_t resetBits = 0;
    uint16_t comment = 0;
    uint16_t action = 0;
    double resetValue = 0;
};

struct List {
    uint16_t fontSize = 12;
    uint16_t rowHeight = 20;
    uint8_t alignment = 0;
    uint32_t frameColour = 0xFF000000;
    uint8_t frameStyle = 0;
    uint8_t frameWidth = 0;
    uint8_t level = 0;
    uint8_t layout = 0; // bits 0-1 order, bit 3 single line, bit 4 picture, bit 5 frame
    int16_t x = 0, y = 0;
    uint16_t width = 300, height = 80;
    uint32_t option = 1u << 6; // bit alarms
    uint16_t messageGroup = 0;
    uint16_t rowGroup = 0;
    devrec::Tag groupDevice, offsetDevice, actionDevice, messageGroupDevice;
    QList<Alarm> alarms;
};

// Bytes 68 to 356 are never written and stay zero from the sized BinWriter. The four tags sit 21
// bytes apart from 373, and the count at 457 fills the last two bytes.
inline QByteArray payload(const List &l) {
    BinWriter w(459);
    w.u16(55, l.fontSize).u16(57, l.rowHeight).u8(59, l.alignment).u32(60, l.frameColour);
    w.u8(64, l.frameStyle).u8(65, l.frameWidth).u8(66, l.level).u8(67, l.layout);
    w.i16(357, l.x).i16(359, l.y).u16(361, l.width).u16(363, l.height).u32(365, l.option);
    w.u16(369, l.messageGroup).u16(371, l.rowGroup);
    w.bytes(373, devrec::tagBytes(l.groupDevice));
    w.bytes(394, devrec::tagBytes(l.offsetDevice));
    w.bytes(415, devrec::tagBytes(l.actionDevice));
    w.bytes(436, devrec::tagBytes(l.messageGroupDevice));
    w.u16(457, uint16_t(l.alarms.size()));
    return w.data();
}

inline QByteArray alarmBytes(const Alarm &a) {
    BinWriter w(103);
    w.bytes(0, devrec::tagBytes(a.device));
    w.u16(21, a.sources);
    w.bytes(23, devrec::tagBytes(a.first));
    w.bytes(44, devrec::tagBytes(a.second));
    w.u8(65, a.firstRelation).u8(66, a.secondRelation);
    partdev::f64(w, 67, a.firstLimit);
    partdev::f64(w, 75, a.secondLimit);
    w.u8(83, a.bitState).u8(84, a.resetBits).u16(85, a.comment).u16(87, a.action);
    partdev::f64(w, 89, a.resetValue);
    return w.data();
}

// Two alarms give 206 bytes; an empty list gives an empty array.
inline QByteArray alarms(const List &l) {
    QByteArray out;
    for (const Alarm &a : l.alarms)
        out.append(alarmBytes(a));
    return out;
}

} // namespace alarmlistrec
