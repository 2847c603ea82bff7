#pragma once
// The alarm history group and device records of "BgMonitor.dat" (the group record is also the
// part record of the alarm history part), the in-memory history record and its 64-byte file form.
#include "core/commentstore.h"
#include "core/conditions.h"
#include "core/devicetypes.h"

#include <QString>
#include <array>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct AlarmHistoryDeviceRecord {
    DeviceTag tag;
    uint16_t limitSources; // bits 0-1 = 1: first limit from a device; bits 2-3 = 1: second limit likewise
    DeviceTag firstLimitTag;
    DeviceTag secondLimitTag;
    uint8_t firstRelation;  // 0 equal, 1 greater, 2 greater or equal, 3 not equal
    uint8_t secondRelation; // 0 none, 1 less, 2 less or equal, 3 not equal
    double firstLimit;
    double secondLimit;
    uint8_t alarmBitState;
    uint8_t restoreTracking;
    uint16_t commentNumber;
    uint16_t actionNumber;
    double resetValue;
    uint8_t unused[6];

    bool firstLimitIsDevice() const { return (limitSources & 0x3) == 1; }
    bool secondLimitIsDevice() const { return ((limitSources >> 2) & 0x3) == 1; }
};

struct AlarmHistoryFileRecord {
    int32_t sequence;
    uint16_t group;
    uint16_t device;
    int64_t occurTime;
    int64_t restoreTime;
    int64_t checkTime;
    int32_t count;
    uint8_t active;
    char accumulated[17]; // "HH:mm:ss", NUL-terminated
    uint16_t commentNumber;
    uint16_t commentGroup;
    uint16_t textSet;
    uint16_t actionNumber;
    uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(AlarmHistoryDeviceRecord) == 103);
static_assert(sizeof(AlarmHistoryFileRecord) == 64);

// The 4044-byte group record, read field by field at its fixed offsets.
struct AlarmHistoryGroupRecord {
    static constexpr int kSize = 4044;
    std::array<uint8_t, kSize> bytes{};

    template <typename T> T at(int offset) const {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    uint32_t optionA() const { return at<uint32_t>(68); }
    uint32_t optionB() const { return at<uint32_t>(3950); }
    ConditionBlock condition() const { return at<ConditionBlock>(3637); }
    uint16_t groupNumber() const { return at<uint16_t>(3948); }
    uint16_t commentGroup() const { return at<uint16_t>(3956); }
    uint16_t deviceCount() const { return at<uint16_t>(4042); }
    bool newestFirst() const { return (optionA() >> 10) & 0x3; }
    bool accumulateMode() const { return (optionA() >> 12) & 0x3; }
    uint8_t commentSource() const { return (optionB() >> 4) & 0x3; }
    uint8_t conditionKind() const { return (optionB() >> 6) & 0x3; }
};

// One history entry as the manager keeps it.
struct AlarmHistoryRecord {
    int32_t sequence = 0;
    uint16_t group = 0;
    uint16_t device = 0;
    uint8_t active = 0;
    uint8_t restoreTracking = 0;
    uint8_t blink = 0;
    CommentEntry commentEntry{};
    uint16_t commentNumber = 0;
    uint16_t commentGroup = 0;
    uint16_t textSet = 0;
    uint16_t actionNumber = 0;
    int64_t occurTime = 0;
    int64_t restoreTime = 0;
    int64_t checkTime = 0;
    int32_t count = 0;
    int64_t accumulationStart = 0;
    int64_t accumulatedSeconds = 0;

    // Adds the time since the accumulation start and starts counting again from now.
    void accumulate(int64_t now);
    // The accumulated time as a time of day reached from midnight ("HH:mm:ss"), so it wraps daily.
    QString accumulatedText() const;
    void setAccumulatedText(const QString &text);

    AlarmHistoryFileRecord fileRecord() const;
};
