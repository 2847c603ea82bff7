#pragma once
// Test-side writer of "AdvanceAlarm.dat" and readers of what the advance alarm manager leaves
// behind (the retained region of the sram file and the dump file), laid out field by field at
// the documented offsets, independently of the production structs. Header only, so the demo
// project writer can share it.
#include "support/binwriter.h"
#include "support/devicerecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <cstring>

namespace aarec {

struct Item {
    uint16_t flags = 0; // bit 9: the alarm state of a bit condition
    devrec::Tag observed;
    uint16_t sources = 0;
    devrec::Tag lower;
    devrec::Tag upper;
    uint8_t lowerCompare = 0;
    uint8_t upperCompare = 0;
    double lowerConstant = 0;
    double upperConstant = 0;
    std::array<uint16_t, 4> messages{};
    uint16_t level = 0;
    uint16_t alarmGroup = 0;
};

struct Group {
    uint16_t id = 1;
    uint16_t options = 0;
    uint16_t historySize = 0;
    uint16_t nearFullThreshold = 0;
    devrec::Tag recordCount;
    devrec::Tag activeCount;
    devrec::Tag nearFullBit;
    devrec::Tag resetTrigger;
    devrec::Tag clearedBit;
    uint16_t saveOptions = 0;
    QString folder;
    QString file;
    QString secondFolder;
    QString prefix;
    uint16_t saveInterval = 0;
    devrec::Tag saveTrigger;
    devrec::Tag savingBit;
    devrec::Tag errorBit;
    uint16_t condition = 0;
    std::array<uint16_t, 4> commentGroups{};
    QList<Item> items;
};

inline void f64(BinWriter &w, qsizetype at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.i64(at, int64_t(bits));
}

inline QByteArray itemBytes(const Item &it) {
    BinWriter w(105);
    w.u16(0, it.flags);
    w.bytes(2, devrec::tagBytes(it.observed));
    w.u16(23, it.sources);
    w.bytes(25, devrec::tagBytes(it.lower));
    w.bytes(46, devrec::tagBytes(it.upper));
    w.u8(67, it.lowerCompare);
    w.u8(68, it.upperCompare);
    f64(w, 69, it.lowerConstant);
    f64(w, 77, it.upperConstant);
    for (int k = 0; k < 4; ++k)
        w.u16(85 + 2 * k, it.messages[std::size_t(k)]);
    w.u16(93, it.level);
    w.u16(95, it.alarmGroup);
    return w.data();
}

inline QByteArray groupBytes(const Group &g) {
    BinWriter w(514);
    w.u16(0, g.id);
    w.u16(66, g.options);
    w.u16(68, g.historySize);
    w.u16(70, g.nearFullThreshold);
    w.bytes(72, devrec::tagBytes(g.recordCount));
    w.bytes(93, devrec::tagBytes(g.activeCount));
    w.bytes(114, devrec::tagBytes(g.nearFullBit));
    w.bytes(135, devrec::tagBytes(g.resetTrigger));
    w.bytes(156, devrec::tagBytes(g.clearedBit));
    w.u16(177, g.saveOptions);
    w.utf16(179, g.folder, 32);
    w.utf16(243, g.file, 32);
    w.utf16(307, g.secondFolder, 32);
    w.utf16(371, g.prefix, 32);
    w.u16(435, g.saveInterval);
    w.bytes(437, devrec::tagBytes(g.saveTrigger));
    w.bytes(458, devrec::tagBytes(g.savingBit));
    w.bytes(479, devrec::tagBytes(g.errorBit));
    w.u16(500, g.condition);
    for (int k = 0; k < 4; ++k)
        w.u16(502 + 2 * k, g.commentGroups[std::size_t(k)]);
    w.u16(512, uint16_t(g.items.size()));
    return w.data();
}

// The whole file: flags (general record, groups), two spare bytes, the general record with its
// option word, the group count and the groups with their items.
inline QByteArray advanceAlarmDat(const QList<Group> &groups, uint16_t generalOptions = 0) {
    BinWriter w;
    w.u8(0, groups.isEmpty() ? 0x01 : 0x05);
    w.u16(1, 0);
    BinWriter general(65);
    general.u16(0, generalOptions);
    w.append(general.data());
    if (groups.isEmpty()) return w.data();
    BinWriter count(2);
    count.u16(0, uint16_t(groups.size()));
    w.append(count.data());
    for (const Group &g : groups) {
        w.append(groupBytes(g));
        for (const Item &it : g.items)
            w.append(itemBytes(it));
    }
    return w.data();
}

// A record as it sits in its 40-byte retained slot.
struct Retained {
    uint16_t item = 0;
    int64_t occur = 0;
    int64_t check = 0;
    int64_t restore = 0;
    int64_t accumulated = 0;
    uint32_t count = 0;
    uint8_t active = 0;
};

inline constexpr int64_t kRegion = 0x13800;
inline constexpr int kSlot = 40;

// The file offset of group g's block, given the capacities of the groups before it.
inline int64_t blockOffset(const QList<int> &capacities, int g) {
    int64_t at = kRegion;
    for (int k = 0; k < g; ++k)
        at += 2 + int64_t(capacities[k] + 1) * kSlot;
    return at;
}

inline QByteArray slotBytes(const Retained &r) {
    BinWriter w(kSlot);
    w.u16(0, r.item);
    w.i64(2, r.occur);
    w.i64(10, r.check);
    w.i64(18, r.restore);
    w.i64(26, r.accumulated);
    w.u32(34, r.count);
    w.u8(38, r.active);
    return w.data();
}

template <typename T> T le(const QByteArray &b, qsizetype at) {
    T v;
    std::memcpy(&v, b.constData() + at, sizeof v);
    return v;
}

inline Retained slotFrom(const QByteArray &b) {
    Retained r;
    r.item = le<uint16_t>(b, 0);
    r.occur = le<int64_t>(b, 2);
    r.check = le<int64_t>(b, 10);
    r.restore = le<int64_t>(b, 18);
    r.accumulated = le<int64_t>(b, 26);
    r.count = le<uint32_t>(b, 34);
    r.active = le<uint8_t>(b, 38);
    return r;
}

// A 57-byte record of the dump file.
struct DumpRecord {
    uint16_t display = 0, group = 0, item = 0;
    int64_t occur = 0, check = 0, restore = 0;
    uint8_t active = 0;
    int64_t accumulated = 0, duration = 0;
    uint32_t count = 0;
    uint16_t level = 0, alarmGroup = 0, textSet = 0;
};

inline QList<DumpRecord> dumpRecords(const QByteArray &file) {
    QList<DumpRecord> out;
    for (qsizetype at = 0; at + 57 <= file.size(); at += 57) {
        const QByteArray b = file.mid(at, 57);
        DumpRecord r;
        r.display = le<uint16_t>(b, 0);
        r.group = le<uint16_t>(b, 2);
        r.item = le<uint16_t>(b, 4);
        r.occur = le<int64_t>(b, 6);
        r.check = le<int64_t>(b, 14);
        r.restore = le<int64_t>(b, 22);
        r.active = le<uint8_t>(b, 30);
        r.accumulated = le<int64_t>(b, 31);
        r.duration = le<int64_t>(b, 39);
        r.count = le<uint32_t>(b, 47);
        r.level = le<uint16_t>(b, 51);
        r.alarmGroup = le<uint16_t>(b, 53);
        r.textSet = le<uint16_t>(b, 55);
        out.append(r);
    }
    return out;
}

} // namespace aarec
