/*
 * Turns one advance alarm record into the field values of a touch write block and writes them to
 * the block's devices. fillRecordFields fills values 5 to 15 from the record. wordsOf sizes each
 * field. write walks flag bits 1 to 15 in order and places each set field at the next free words
 * after the block's first tag. Times become yyyyMMdd and HHmmss numbers. conditionHolds tells a
 * caller whether the block's condition bit allows the write.
 */
#include "alarms/advancealarmblockwrite.h"

#include "alarms/advancealarmmanager.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"

#include <QDateTime>

namespace advancealarmblock {

int wordsOf(int field) {
    // Fields 5 to 10, 14 and 15 take two words. For example, field 5 takes two and field 11 takes
    // one.
    return (field >= 5 && field <= 10) || field == 14 || field == 15 ? 2 : 1;
}

uint32_t dateNumber(int64_t seconds) {
    if (seconds == 0) return 0;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime)
        .toString(QStringLiteral("yyyyMMdd"))
        .toUInt();
}

uint32_t timeNumber(int64_t seconds) {
    if (seconds == 0) return 0;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("HHmmss")).toUInt();
}

uint32_t clockNumber(int64_t seconds) {
    // UTC is used so that no local offset shifts a duration. For example, 3725 seconds is 01:02:05
    // and gives 10205.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("HHmmss")).toUInt();
}

void fillRecordFields(Fields &fields, const AdvanceAlarmRecord &record) {
    const int64_t occur = record.occurTime;
    const int64_t restore = record.restoreTime;
    const int64_t check = record.checkTime;
    fields.values[5] = dateNumber(occur);
    fields.values[6] = timeNumber(occur);
    fields.values[7] = dateNumber(restore);
    fields.values[8] = timeNumber(restore);
    fields.values[9] = dateNumber(check);
    fields.values[10] = timeNumber(check);
    fields.values[11] = record.level;
    fields.values[12] = record.alarmGroup;
    fields.values[13] = record.count;
    fields.values[14] = clockNumber(record.accumulated);
    fields.values[15] = clockNumber(record.lastDuration);
}

void write(const DeviceTag &first, uint16_t flags, const Fields &fields, const QString &writer) {
    DeviceTag tag = first;
    bool wide = false;
    // Each set field moves the address on by its word count and the offset by twice that, so a
    // skipped field still takes its words. For example, with bits 5 and 11 set, field 5 goes at
    // address+0 as a dword and field 11 at address+2 as a word.
    for (int k = 1; k < 16; ++k) {
        if (!(flags & (1u << k))) continue;
        const int words = wordsOf(k);
        if (words == 2) {
            wide = true;
            tag.flags = deviceFlags(kWidthDword, kFormatUnsigned, tag.writeMode(), 2);
        } else if (wide) {
            tag.flags = deviceFlags(kWidthWord, kFormatUnsigned, tag.writeMode(), 1);
        }
        if (!(fields.skipped & (1u << k)))
            plcAccess.writeDevice(tag, int32_t(fields.values[std::size_t(k)]), {}, writer);
        tag.address += words;
        tag.offset += 2 * words;
    }
}

bool conditionHolds(uint8_t condition, const DeviceTag &bit) {
    // Any condition other than 1 or 2 places no limit on the write.
    if (condition != 1 && condition != 2) return true;
    DeviceTag t = bit;
    plcAccess.readDevice(t);
    return ValueHelpers::bitStateEquals(t, condition == 1 ? 1 : 0);
}

} // namespace advancealarmblock
