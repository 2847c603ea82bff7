#pragma once
// The touch write block of the advance alarm displays: the values of one alarm, each in the
// next words of a block of devices, in field-flag order.
#include "core/devicetypes.h"

#include <QString>
#include <array>
#include <cstdint>

struct AdvanceAlarmRecord;

namespace advancealarmblock {

// Field k (1..15) of the block; bit 0 writes nothing and takes no word.
struct Fields {
    std::array<uint32_t, 16> values{};
    // Fields whose words are kept free but not written.
    uint16_t skipped = 0;
};

// The words a field takes: dates, times and durations two, the rest one.
int wordsOf(int field);

// yyyyMMdd and HHmmss of a local time as numbers; 0 for a zero time.
uint32_t dateNumber(int64_t seconds);
uint32_t timeNumber(int64_t seconds);
// A count of seconds as HHmmss of that many seconds from midnight UTC.
uint32_t clockNumber(int64_t seconds);

// Fills the time fields (5-10, 14, 15) and the level and alarm group number (11, 12) and the
// occurrence count (13) from the record.
void fillRecordFields(Fields &fields, const AdvanceAlarmRecord &record);

// Writes every field whose flag bit is set. The words after a two-word value are written as
// unsigned 16-bit words; before the first one the block's own tag flags apply.
void write(const DeviceTag &first, uint16_t flags, const Fields &fields, const QString &writer);

// True when the block's condition holds: 1 only while the bit is 1, 2 only while it is 0.
bool conditionHolds(uint8_t condition, const DeviceTag &bit);

} // namespace advancealarmblock
