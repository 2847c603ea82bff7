/*
 * Drives the alarm history manager in a temporary working folder. load writes BgMonitor.dat and
 * calls reload, which clears the manager, then loads groups and then history files. passes
 * advances the manual clock one second before each monitor pass. History files ah_np<group> can be
 * seeded with writeHistory before a load and read back as 64-byte records. Sequence lists taken
 * from the file and from the manager's records let tests compare the disk with memory. Each device
 * write goes through the PLC access recorder into writes.
 */
#pragma once
// The alarm history manager on a manual clock in a private project folder, with the history
// files read back record by record and every device write recorded.
#include "alarms/alarmhistorymanager.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "support/alarmhistoryrecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QList>

struct AlarmWrite {
    QByteArray device;
    int32_t address = 0;
    int32_t value = 0;
    QString writer;
};

class AlarmHistoryRig {
public:
    explicit AlarmHistoryRig(const QDateTime &start = QDateTime(QDate(2024, 3, 5), QTime(9, 30)))
        : clock(start) {
        resetCoreGlobals(4242);
        createSharedSegments();
        // The AlarmHistory folder is made up front, so it exists before writeHistory or a load
        // touches it.
        QDir().mkpath(projectFolder + QStringLiteral("AlarmHistory"));
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &r, int32_t value, QAnyStringView, QAnyStringView source) {
                // The name is cut at its first NUL within 4 bytes, so it compares equal to short
                // device names.
                writes.append({QByteArray(r.tag.name, int(qstrnlen(r.tag.name, 4))), r.tag.address, value,
                               source.toString()});
            });
    }
    ~AlarmHistoryRig() {
        alarmHistoryManager.clear();
        resetCoreGlobals(4242);
    }
    AlarmHistoryRig(const AlarmHistoryRig &) = delete;
    AlarmHistoryRig &operator=(const AlarmHistoryRig &) = delete;

    void load(const QList<ahrec::Group> &groups) {
        cwd.write(projectFolder + QStringLiteral("BgMonitor.dat"), ahrec::bgMonitorDat(groups));
        reload();
    }
    // A new project load of the same folder.
    void reload() {
        // Clearing first makes a reload of the same folder start empty, with the groups loaded
        // before the history files.
        alarmHistoryManager.clear();
        alarmHistoryManager.loadGroups();
        alarmHistoryManager.loadHistoryFiles();
    }
    void writeHistory(uint16_t group, const QList<ahrec::History> &records) {
        QByteArray bytes;
        for (const ahrec::History &h : records)
            bytes.append(ahrec::historyBytes(h));
        cwd.write(historyPath(group), bytes);
    }
    static QString historyPath(uint16_t group) {
        return projectFolder + QStringLiteral("AlarmHistory/ah_np%1").arg(group);
    }
    // Monitor passes, one second apart.
    void passes(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The clock advances before each pass, so after passes(3) now() is the start plus 3
            // seconds.
            clock.advance(1000);
            alarmHistoryManager.monitor();
        }
    }
    int64_t now() const { return clock.current().toSecsSinceEpoch(); }

    // The history file as records.
    static QList<AlarmHistoryFileRecord> fileRecords(uint16_t group) {
        QFile f(historyPath(group));
        QList<AlarmHistoryFileRecord> records;
        if (!f.open(QIODevice::ReadOnly)) return records;
        const QByteArray bytes = f.readAll();
        // A trailing piece shorter than 64 bytes is ignored, and a missing file gives an empty
        // list.
        for (qsizetype at = 0; at + 64 <= bytes.size(); at += 64) {
            AlarmHistoryFileRecord r;
            // The raw bytes are copied into AlarmHistoryFileRecord, which assumes that struct
            // matches the 64-byte file layout.
            std::memcpy(&r, bytes.constData() + at, 64);
            records.append(r);
        }
        return records;
    }
    static QList<int32_t> fileSequences(uint16_t group) {
        QList<int32_t> s;
        for (const AlarmHistoryFileRecord &r : fileRecords(group))
            s.append(r.sequence);
        return s;
    }
    static QList<int32_t> listSequences(uint16_t group) {
        QList<int32_t> s;
        // This reads the manager's in-memory records for the group, while fileSequences reads what
        // is on disk.
        for (const AlarmHistoryRecord *r : alarmHistoryManager.records(group))
            s.append(r->sequence);
        return s;
    }
    static QStringList historyFolder() {
        // Only file names are listed, sorted by name.
        return QDir(projectFolder + QStringLiteral("AlarmHistory")).entryList(QDir::Files, QDir::Name);
    }

    TempCwd cwd;
    clk::ManualClock clock;
    QList<AlarmWrite> writes;
};

// Sets or clears one bit device in its byte of the image.
inline void setAlarmBit(const devrec::Tag &bit, int on) {
    // Address 13 gives mask 0x20, so only bit 5 of the image byte changes.
    const int32_t mask = 1 << (bit.address & 7);
    const int32_t byte = partdev::get(bit);
    partdev::put(bit, on ? byte | mask : byte & ~mask);
}

// A group watching the given bits (alarm while ON), restore tracking on, comments 1, 2, ...
inline ahrec::Group bitGroup(const QList<devrec::Tag> &bits, uint16_t number = 0) {
    ahrec::Group g;
    g.groupNumber = number;
    for (int i = 0; i < bits.size(); ++i) {
        ahrec::Device d;
        d.tag = bits[i];
        // Device i gets comment i + 1 and action 10 + i, so three bits get comments 1, 2, 3 and
        // actions 10, 11, 12.
        d.comment = uint16_t(i + 1);
        d.action = uint16_t(10 + i);
        g.devices.append(d);
    }
    return g;
}
