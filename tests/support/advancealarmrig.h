/*
 * Brings up the advance alarm manager for tests: the constructor resets the shared globals and
 * tables, opens the sram file and routes every device write into `writes`, and the destructor
 * undoes this, clearing the manager before the tables it was loaded from. A test calls load, which
 * writes AdvanceAlarm.dat and runs reload, then drives the manager with scans on the manual clock.
 * The static helpers read and seed the retained region through a block offset from
 * aarec::blockOffset, laid out as a 2-byte count followed by 40-byte slots. The free functions
 * build bit items and history groups, and copy records out of the manager's packed records.
 */
#pragma once
// The advance alarm manager on a manual clock, a fresh sram file and a private run folder,
// with every device write it makes recorded by device name, address and writer.
#include "alarms/advancealarmmanager.h"
#include "core/clock.h"
#include "core/commentstore.h"
#include "core/coretables.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/sramfile.h"
#include "support/advancealarmrecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QDir>
#include <QList>

class AdvanceAlarmRig {
public:
    struct Write {
        QByteArray device;
        int32_t address = 0;
        int32_t value = 0;
        QString writer;
    };

    explicit AdvanceAlarmRig(const QDateTime &start = QDateTime(QDate(2024, 3, 5), QTime(9, 30)))
        : clock(start) {
        resetCoreGlobals(4242);
        resetCoreTables();
        createSharedSegments();
        QDir().mkpath(projectFolder);
        sram::open(projectFolder + QStringLiteral("sram"));
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &r, int32_t value, QAnyStringView, QAnyStringView source) {
                // The device name is cut at its first NUL within at most 4 bytes, so writesTo can
                // compare it with a tag's shorter name such as "HM".
                writes.append({QByteArray(r.tag.name, int(qstrnlen(r.tag.name, 4))), r.tag.address, value,
                               source.toString()});
            });
    }
    ~AdvanceAlarmRig() {
        advanceAlarmManager.clear();
        resetCoreTables();
        sram::close();
        resetCoreGlobals(4242);
    }
    AdvanceAlarmRig(const AdvanceAlarmRig &) = delete;
    AdvanceAlarmRig &operator=(const AdvanceAlarmRig &) = delete;

    // Writes the file and loads it the way the project road does.
    void load(const QList<aarec::Group> &groups, uint16_t generalOptions = 0) {
        cwd.write(projectFolder + QStringLiteral("AdvanceAlarm.dat"),
                  aarec::advanceAlarmDat(groups, generalOptions));
        reload();
    }
    void reload() {
        // The manager is cleared first so that records from an earlier load don't carry over. The
        // core tables are then filled from the file before the manager reads them in
        // loadFromCoreTables.
        advanceAlarmManager.clear();
        loadAdvanceAlarms();
        advanceAlarmManager.loadFromCoreTables();
    }
    // n scans, `seconds` apart.
    void scans(int n, int seconds = 1) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before each scan, so scans(3, 2) runs scans at start + 2 s, + 4 s
            // and + 6 s.
            clock.advance(qint64(seconds) * 1000);
            advanceAlarmManager.scan();
        }
    }
    int64_t now() const { return clock.current().toSecsSinceEpoch(); }

    QList<int32_t> writesTo(const devrec::Tag &tag) const {
        // Values come back in write order with repeats kept, so a bit set and reset twice gives 1,
        // 0, 1, 0.
        QList<int32_t> values;
        for (const Write &w : writes)
            if (w.device == tag.name && w.address == tag.address) values.append(w.value);
        return values;
    }

    static uint16_t retainedCount(int64_t block) {
        uint16_t count = 0;
        // The first two bytes of a block hold the number of records in use, read in native byte
        // order as the aarec helpers do.
        sram::readAt(block, &count, sizeof count);
        return count;
    }
    static aarec::Retained retainedSlot(int64_t block, int j) {
        QByteArray b(aarec::kSlot, '\0');
        // Slot j starts after the 2-byte count. For the first block at 0x13800, slot 1 starts at
        // 0x13800 + 2 + 40 = 0x1382A.
        sram::readAt(block + 2 + int64_t(j) * aarec::kSlot, b.data(), std::size_t(b.size()));
        return aarec::slotFrom(b);
    }
    // The seeders write straight into the sram file in the same layout that retainedCount and
    // retainedSlot read.
    static void seedCount(int64_t block, uint16_t count) { sram::writeAt(block, &count, sizeof count); }
    static void seedSlot(int64_t block, int j, const aarec::Retained &r) {
        const QByteArray b = aarec::slotBytes(r);
        sram::writeAt(block + 2 + int64_t(j) * aarec::kSlot, b.constData(), std::size_t(b.size()));
    }
    // "project/<storage>/<pid>/AdvanceAlarm/", relative to the run folder.
    static QString base(const char *storage) {
        return QStringLiteral("project/%1/%2/AdvanceAlarm/")
            .arg(QLatin1String(storage))
            .arg(processId);
    }

    TempCwd cwd;
    clk::ManualClock clock;
    QList<Write> writes;
};

// A record's fields copied out of the packed record, so comparisons bind no misaligned field.
struct PlainRecord {
    uint16_t displayNumber, group, item;
    int64_t occurTime, checkTime, restoreTime;
    uint8_t active;
    int64_t accumulated, lastDuration;
    uint32_t count;
    uint16_t level, alarmGroup, textSet;
};

inline const AdvanceAlarmRecord &raw(int group, int position) {
    // There is no bounds check here, so position must lie within that group's records.
    return advanceAlarmManager.records(uint16_t(group))[position];
}

inline PlainRecord rec(int group, int position) {
    const AdvanceAlarmRecord &r = raw(group, position);
    // The initialiser follows PlainRecord's member order, so a new field goes at the same place in
    // both.
    return {r.displayNumber, r.group,        r.item,  r.occurTime, r.checkTime,  r.restoreTime, r.active,
            r.accumulated,   r.lastDuration, r.count, r.level,     r.alarmGroup, r.textSet};
}

inline void setBit(const devrec::Tag &bit, int on) {
    // Eight bit devices share one byte of the image. Address 13 is bit 5, so the mask is 0x20 and
    // only that bit changes.
    const int32_t mask = 1 << (bit.address & 7);
    const int32_t byte = partdev::get(bit);
    partdev::put(bit, on ? byte | mask : byte & ~mask);
}

// An item in alarm while the bit HM<address> is 1.
inline aarec::Item bitItem(int address, uint16_t level = 0, uint16_t alarmGroup = 0) {
    aarec::Item it;
    // Bit 9 is 0x200 in the flags word.
    it.flags = 1 << 9;
    it.observed = partdev::hm(address);
    it.level = level;
    it.alarmGroup = alarmGroup;
    return it;
}

// A history group (kind 0) of bit items HM<first>.. of the given size.
inline aarec::Group historyGroup(int items, uint16_t size, int first = 0) {
    aarec::Group g;
    g.historySize = size;
    // Item i watches HM<first + i>, so historyGroup(3, 10, 4) gives items on HM4, HM5 and HM6 with
    // a history size of 10.
    for (int i = 0; i < items; ++i)
        g.items.append(bitItem(first + i));
    return g;
}
