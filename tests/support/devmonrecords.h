#pragma once
// Test-side part records for the device lists: every device a part type holds is placed at its
// offset with an address of its own, every flag that decides a device is written explicitly
// over the writer's noise, and the entries the type must list are noted beside, in listing
// order, from the record layouts (independently of the production reader).
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/screenwriter.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace devmonrec {

struct Expected {
    uint8_t kind = 0;
    QByteArray tag; // the 21 bytes the entry must carry
};

class DevicePart {
public:
    explicit DevicePart(uint16_t type);

    uint16_t type() const { return m_type; }
    BinWriter &payload() { return m_record.payload(); }
    // Zeroes the payload, for records that set only the fields a case is about.
    DevicePart &quiet();

    // Writes two distinct position words at the given payload offsets.
    void position(qsizetype xAt, qsizetype yAt);
    uint16_t posX() const { return m_posX; }
    uint16_t posY() const { return m_posY; }

    // A fresh word device (name "D", or empty) on COM1 with an address no other device has.
    devrec::Tag newTag(bool named = true);
    // Places t at a payload or item offset, without expecting it.
    void place(qsizetype at, const devrec::Tag &t) { place(payload(), at, t); }
    static void place(BinWriter &w, qsizetype at, const devrec::Tag &t) { w.bytes(at, devrec::tagBytes(t)); }
    // Places a fresh device and expects it with kind (unless the name is empty and listed says no).
    devrec::Tag device(qsizetype at, uint8_t kind, bool named = true) {
        return device(payload(), at, kind, named);
    }
    devrec::Tag device(BinWriter &w, qsizetype at, uint8_t kind, bool named = true);
    void expect(uint8_t kind, const devrec::Tag &t);

    // The limit devices of the device at t: limit word 5 (both from devices), upper then lower.
    void limits(BinWriter &w, qsizetype t, uint8_t kind);
    void limits(qsizetype t, uint8_t kind) { limits(payload(), t, kind); }
    // A condition block at c with mode 3 (trigger and both range devices), 4 (two bit patterns),
    // 1 (the trigger) or 0 (nothing).
    void condition(qsizetype c, int mode);
    // A value operation block at v in use: five monitor operands, with both five writes after.
    void valueOperation(qsizetype v, bool both);
    // A range block at r with both limits from devices: upper, then lower.
    void range(qsizetype r);
    // A 76-byte colour range with both devices present.
    QByteArray colourRange();

    // A trailing item of size noise bytes.
    static BinWriter item(qsizetype size);
    void trail(const QByteArray &bytes) { m_record.trail(bytes); }
    void picture();

    QByteArray bytes() const { return m_record.bytes(); }
    const QList<Expected> &expected() const { return m_expected; }

private:
    uint16_t m_type;
    screenfile::PartRecordWriter m_record;
    int32_t m_nextAddress;
    uint16_t m_posX = 0;
    uint16_t m_posY = 0;
    QList<Expected> m_expected;
};

// A record of the type with a device in every slot the lists read (and nothing listed by
// noise), two entries in every trailing array and a picture, with the entries it must list.
DevicePart deviceSample(uint16_t type);
// The part types that list devices.
QList<uint16_t> deviceTypes();

} // namespace devmonrec
