#pragma once
// The advance alarm manager: the groups of "/AdvanceAlarm.dat", one group scanned per page
// tick, the alarm records with their occur, check and restore times, the counters and
// notification bits, the records kept in the sram file from 0x13800 and the dump and CSV files
// of the saving groups.
#include "core/devicetypes.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#pragma pack(push, 1)
struct AdvanceAlarmGeneralRecord {
    uint16_t options;
    DeviceTag first;
    DeviceTag second;
    uint8_t unused44[21];
};

struct AdvanceAlarmGroupRecord {
    uint16_t groupId;
    uint8_t unused2[64];
    uint16_t options;
    uint16_t historySize;
    uint16_t nearFullThreshold;
    DeviceTag recordCountDevice;
    DeviceTag activeCountDevice;
    DeviceTag nearFullBit;
    DeviceTag resetTrigger;
    DeviceTag clearedBit;
    uint16_t saveOptions;
    uint16_t folderName[32];
    uint16_t fileName[32];
    uint16_t secondFolderName[32];
    uint16_t csvPrefix[32];
    uint16_t saveInterval;
    DeviceTag saveTrigger;
    DeviceTag savingBit;
    DeviceTag saveErrorBit;
    uint16_t condition;
    uint16_t commentGroups[4];
    uint16_t unused510;
    uint16_t itemCount;

    uint8_t kind() const { return options & 0x3; }
    bool isHistory() const { return kind() == 0; }
    uint8_t fullMode() const { return (options >> 2) & 0x3; }
    uint8_t dataFormat() const { return condition & 0x3; }
    uint8_t conditionMode() const { return (condition >> 2) & 0x3; }
    bool savingOn() const { return saveOptions & 0x1; }
    uint8_t storage() const { return (saveOptions >> 4) & 0x3; }
    uint8_t secondStorage() const { return (saveOptions >> 10) & 0x3; }
    uint8_t csvTrigger() const { return (saveOptions >> 12) & 0xF; }
    // The comment group of message 0-2 or of the detail (3). Copied out: the record is packed.
    uint16_t commentGroup(int message) const {
        uint16_t groups[4];
        std::memcpy(groups,
                    reinterpret_cast<const uint8_t *>(this) +
                        offsetof(AdvanceAlarmGroupRecord, commentGroups),
                    sizeof groups);
        return groups[message & 3];
    }
};

struct AdvanceAlarmItem {
    uint16_t flags;
    DeviceTag observed;
    uint16_t boundSources;
    DeviceTag lowerDevice;
    DeviceTag upperDevice;
    uint8_t lowerCompare;
    uint8_t upperCompare;
    double lowerConstant;
    double upperConstant;
    uint16_t messages[4];
    uint16_t level;
    uint16_t alarmGroup;
    double resetValue;

    uint8_t alarmState() const { return (flags >> 9) & 1; }
    // The comment number of message 0-2 or of the detail (3). Copied out: the record is packed.
    uint16_t messageNumber(int message) const {
        uint16_t numbers[4];
        std::memcpy(numbers, reinterpret_cast<const uint8_t *>(this) + offsetof(AdvanceAlarmItem, messages),
                    sizeof numbers);
        return numbers[message & 3];
    }
};

struct AdvanceAlarmRecord {
    uint16_t displayNumber;
    uint16_t group;
    uint16_t item;
    int64_t occurTime;
    int64_t checkTime;
    int64_t restoreTime;
    uint8_t active;
    int64_t accumulated;
    int64_t lastDuration;
    uint32_t count;
    uint16_t level;
    uint16_t alarmGroup;
    uint16_t textSet;
};
#pragma pack(pop)
static_assert(sizeof(AdvanceAlarmGeneralRecord) == 65);
static_assert(sizeof(AdvanceAlarmGroupRecord) == 514);
static_assert(sizeof(AdvanceAlarmItem) == 105);
static_assert(sizeof(AdvanceAlarmRecord) == 57);

class AdvanceAlarmManager {
public:
    static constexpr int64_t kRetainedRegion = 0x13800;
    static constexpr int kRetainedSlot = 40;

    // Loading, in this order.
    void setGeneral(const uint8_t *record);
    void allocateGroups(uint16_t n);
    void setGroup(uint16_t i, const uint8_t *record);
    void allocateGroupItems(uint16_t i, uint16_t n);
    void setItem(uint16_t i, uint16_t j, const uint8_t *record);
    void prepareStorage();
    void restoreFromSram();
    void setEnabled(uint8_t on) { m_enabled = on; }
    uint8_t enabled() const { return m_enabled; }
    // The whole load from the tables the core read out of "/AdvanceAlarm.dat".
    void loadFromCoreTables();

    // One group per call.
    void scan();

    // Group numbers are the group index + 1.
    void resetGroup(uint16_t groupNumber);
    void checkRecord(uint16_t groupNumber, uint16_t position);
    void deleteRecord(uint16_t groupNumber, const AdvanceAlarmRecord &record);

    const AdvanceAlarmGroupRecord *groupRecords() const { return m_groups.data(); }
    const AdvanceAlarmGroupRecord *groupRecord(uint16_t index) const;
    uint16_t groupCount() const { return m_groupCount; }
    const AdvanceAlarmItem *items(uint16_t group) const;
    bool item(AdvanceAlarmItem &out, uint16_t group, uint16_t index) const;
    AdvanceAlarmRecord *records(uint16_t group);
    const AdvanceAlarmRecord *records(uint16_t group) const;
    uint16_t storedCount(uint16_t group) const;
    uint16_t recordCount(uint16_t group) const;
    uint16_t activeCount(uint16_t group) const;
    // The number of records every reader counts: storedCount of a history group, the item
    // count of a fixed group.
    uint16_t listedCount(uint16_t group) const;
    uint16_t indexOfGroupId(uint16_t id) const;
    uint16_t currentGroup() const { return m_current; }
    uint16_t capacity(uint16_t group) const;

    void clear();

    // Storage and export.
    void retainNewRecord(uint16_t g);
    void retainRecord(uint16_t g, uint16_t position);
    void clearRetainedGroup(uint16_t g);
    void retainFrom(uint16_t g, uint16_t position);
    void saveStep();
    bool writeDumpFile(uint16_t g, const QString &basePath);
    bool exportCsv(uint16_t g);
    bool writeCsvFile(uint16_t g, const QString &basePath);
    // "project/" + nand|sd|usb + "/" + pid + "/AdvanceAlarm/"; empty for storage 3.
    static QString basePath(uint8_t storage);
    // The file offset of a group's retained block.
    int64_t retainedBlock(uint16_t g) const;

    // The CSV time texts.
    static QString timeText(int64_t seconds);
    static QString accumulatedText(int64_t seconds);

private:
    struct Group {
        std::vector<AdvanceAlarmItem> items;
        std::vector<AdvanceAlarmRecord> records; // capacity + 1
        uint16_t recordCount = 0;
        uint16_t activeCount = 0;
        uint16_t storedCount = 0;
        uint8_t saveLatch = 0;
        uint8_t resetLatch = 0;
        uint32_t minuteCounter = 0;
        int64_t blockOffset = 0;
    };

    void resetIndex(uint16_t g);
    bool valueConditionMet(const AdvanceAlarmGroupRecord &group, const AdvanceAlarmItem &item) const;
    bool itemInAlarm(const AdvanceAlarmGroupRecord &group, const AdvanceAlarmItem &item) const;
    void restoreItem(uint16_t g, uint16_t i);
    bool hasActiveRecord(const Group &group, uint16_t i) const;
    void writeSlot(uint16_t g, uint16_t position, const AdvanceAlarmRecord *record);
    void writeRetainedCount(uint16_t g, uint16_t count);
    void finishGroup(uint16_t g);
    bool writeFile(uint16_t g, const QString &path, const std::function<QByteArray()> &content);
    QString csvLine(uint16_t g, const AdvanceAlarmRecord &record) const;
    int64_t now() const;

    AdvanceAlarmGeneralRecord m_general{};
    std::vector<AdvanceAlarmGroupRecord> m_groups;
    std::vector<Group> m_state;
    uint16_t m_current = 0;
    uint16_t m_groupCount = 0;
    uint8_t m_enabled = 0;
    int64_t m_lastMinuteStep = 0;
    std::unordered_map<uint16_t, uint16_t> m_idMap;
};

extern AdvanceAlarmManager advanceAlarmManager;
