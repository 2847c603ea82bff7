#pragma once
// The alarm history manager: watches the devices of the alarm history groups of "BgMonitor.dat"
// at every page tick, keeps one history record per alarm occurrence (or per device in
// accumulate mode) and mirrors each group's list in its history file "AlarmHistory/ah_np<N>".
#include "alarms/alarmhistoryrecords.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class AlarmHistoryManager {
public:
    static constexpr int kMaxRecords = 1024;
    static constexpr int kTrimCount = 60;

    AlarmHistoryManager() = default;
    ~AlarmHistoryManager();
    AlarmHistoryManager(const AlarmHistoryManager &) = delete;
    AlarmHistoryManager &operator=(const AlarmHistoryManager &) = delete;

    // Project load: the groups of "BgMonitor.dat", then every group's history file.
    void loadGroups();
    void loadHistoryFiles();
    // Every group, device, record and map goes; the suspension is lifted too.
    void clear();

    void allocateGroups(uint16_t count);
    void allocateDevices(uint16_t group, uint16_t count);
    void setDevice(uint16_t group, uint16_t device, const AlarmHistoryDeviceRecord &record);

    // The page tick's pass over every group.
    void monitor();

    // The group's list in display order; the records stay the manager's.
    std::vector<AlarmHistoryRecord *> records(uint16_t group) const;
    void updateRecordInFile(uint16_t group, const AlarmHistoryRecord *record);
    void deleteRecord(uint16_t group, uint16_t position);
    void clearGroup(uint16_t group);
    void rewriteFile(uint16_t group);
    void showArchive(uint16_t group, const QString &date);
    void showCurrent(uint16_t group);
    void setSuspended(uint16_t group, int16_t flag);

    const AlarmHistoryDeviceRecord *device(uint8_t group, uint8_t device) const;
    double resetValue(uint8_t group, uint8_t device) const;

    uint16_t groupCount() const { return uint16_t(m_groups.size()); }
    const AlarmHistoryGroupRecord *groupRecord(uint16_t group) const;
    uint16_t deviceCount(uint16_t group) const;
    int32_t nextSequence() const { return m_nextSequence; }
    uint8_t previousState(uint16_t group, uint16_t device) const;
    int32_t deviceSequence(uint16_t group, uint16_t device) const;
    bool suspended() const { return m_suspended != 0; }
    uint16_t suspendedGroup() const { return m_suspendedGroup; }

    // "ah_np<N>" and its full path in the project folder's "AlarmHistory" folder.
    static QString historyFileName(uint16_t group);
    static QString historyFilePath(uint16_t group);
    // The current history set aside while an archived day is shown.
    static QString savedCurrentPath(uint16_t group);
    // Copies source over target, replacing a target that is there; false when the copy failed.
    static bool copyOver(const QString &source, const QString &target);

private:
    struct Group {
        AlarmHistoryGroupRecord record;
        ConditionBlock condition{};
        std::vector<AlarmHistoryDeviceRecord> devices;
        std::vector<uint8_t> previousState;
        std::vector<int32_t> deviceSequence;
        std::vector<AlarmHistoryRecord *> records;
    };

    bool valid(uint16_t group) const { return group < m_groups.size(); }
    bool wordAlarmActive(AlarmHistoryDeviceRecord &device);
    void addRecord(uint16_t group, uint16_t device);
    void reoccurAlarm(uint16_t group, uint16_t device);
    void accumulateActive(uint16_t group, uint16_t device);
    void restoreAlarm(uint16_t group, uint16_t device);
    AlarmHistoryRecord *findRecord(uint16_t group, int32_t sequence) const;
    void trimOldest(uint16_t group);
    void appendRecordToFile(uint16_t group, const AlarmHistoryRecord &record);
    // Writes the list oldest first through a temporary file renamed over the history file;
    // each record keeps its own group index unless one is given for all of them.
    bool writeWholeFile(uint16_t group, std::optional<uint16_t> writtenGroup);
    bool takeIn(uint16_t group, const AlarmHistoryFileRecord &file);
    void readAll(uint16_t group, const QString &path);
    void insert(Group &group, AlarmHistoryRecord *record);

    std::vector<Group> m_groups;
    int32_t m_nextSequence = 0;
    uint16_t m_suspendedGroup = 0;
    int16_t m_suspended = 0;
};

extern AlarmHistoryManager alarmHistoryManager;

namespace alarmservices {
// The project road's two steps: the groups and history files after the comment lists, and
// the manager emptied before another project.
void loadAlarmHistory();
void clearAlarmHistory();
} // namespace alarmservices
