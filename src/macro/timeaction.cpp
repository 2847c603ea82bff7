/*
 * Runs the time actions. Each entry has a start and an end time of day with weekday bits, and when
 * the clock's hh:mm:ss equals one of them, the entry's bit, word or add actions are written.
 * Optional PLC control lets a selector device pick one entry whose schedule is written out to, or
 * read back from, a run of devices. loadFromCoreTables fills the entries and the control record.
 * checkActions may run many times a second; m_startedAt and m_endedAt let each entry fire at most
 * once per clock second.
 */
#include "macro/timeaction.h"

#include "core/clock.h"
#include "core/coretables.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
const char *const kWriter = "timeaction";
// No real second equals this value, so the first match after a load always fires.
constexpr qint64 kNever = std::numeric_limits<qint64>::min();

void write(const DeviceTag &tag, int32_t value) {
    plcAccess.writeDevice(tag, value, QString(), QLatin1StringView(kWriter), 0);
}

float floatOf(int32_t raw) {
    float f;
    std::memcpy(&f, &raw, 4);
    return f;
}
int32_t bitsOf(float f) {
    int32_t raw;
    std::memcpy(&raw, &f, 4);
    return raw;
}
int64_t trunc64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}
int32_t low32(int64_t v) {
    return int32_t(uint32_t(uint64_t(v)));
}

// Qt counts Monday 1 ... Sunday 7; the weekday bits count Sunday 0 ... Saturday 6.
int weekdayBit(const QDate &date) {
    // Sunday (7) becomes 0 and Monday (1) stays 1.
    return date.dayOfWeek() % 7;
}
} // namespace

void TimeActionTable::allocEntries(int count) {
    m_entries.assign(std::size_t(count > 0 ? count : 0), TimeActionEntry{});
    // Times are reset with the entries, so a reloaded table fires at its next matching second.
    m_startedAt.assign(m_entries.size(), kNever);
    m_endedAt.assign(m_entries.size(), kNever);
}

void TimeActionTable::setEntry(int i, const QByteArray &entry) {
    if (i < 0 || i >= entryCount()) return;
    TimeActionEntry &e = m_entries[std::size_t(i)];
    e = {};
    std::memcpy(&e, entry.constData(), std::min<std::size_t>(sizeof e, std::size_t(entry.size())));
}

void TimeActionTable::setPlcControl(const QByteArray &control) {
    m_control = {};
    // A control record shorter than the structure leaves PLC control off and the record zero.
    m_plcControl = control.size() >= qsizetype(sizeof m_control);
    if (m_plcControl) std::memcpy(&m_control, control.constData(), sizeof m_control);
}

void TimeActionTable::loadFromCoreTables() {
    m_enabled = false;
    allocEntries(int(timeActionTable.entries.size()));
    for (int i = 0; i < entryCount(); ++i)
        setEntry(i, timeActionTable.entries[std::size_t(i)]);
    setPlcControl(timeActionTable.control);
    m_enabled = timeActionTable.enabled != 0 && entryCount() > 0;
}

void TimeActionTable::plcControl(TimeActionEntry &entry) {
    DeviceTag selector = m_control.selector;
    plcAccess.readDevice(selector);
    // Only the entry whose id equals the selector value and whose options bit 1 is set is
    // controlled.
    if (selector.value != int32_t(entry.id) || !(entry.options & 0x02)) return;
    DeviceTag command = m_control.command;
    plcAccess.readDevice(command);
    // The schedule's devices follow the first; a 32-bit word target makes them double words.
    const bool wide = entry.wordTarget.width() == kWidthDword;
    uint16_t *fields[7] = {&entry.weekdays, &entry.startHour, &entry.startMinute, &entry.startSecond,
                           &entry.endHour,  &entry.endMinute, &entry.endSecond};
    // device(k) is the k-th device after schedule. For 16-bit targets the address moves by k and
    // the offset by 2k; for 32-bit targets they move by 2k and 4k. Device 0 holds options bit 0,
    // and devices 1-7 hold the weekdays and the six time fields.
    auto device = [&](int k) {
        DeviceTag tag = entry.schedule;
        tag.address = int32_t(uint32_t(tag.address) + uint32_t(k) * (wide ? 2u : 1u));
        tag.offset = tag.offset + k * (wide ? 4 : 2);
        return tag;
    };
    // Command bit 0 writes the schedule out and sets status 1. Bit 1 reads it back and sets status
    // 2. Bit 0 wins when both are set, and neither sets status 0.
    if (command.value & 0x01) {
        write(device(0), entry.options & 0x01);
        for (int k = 0; k < 7; ++k)
            write(device(k + 1), *fields[k]);
        write(m_control.status, 1);
    } else if (command.value & 0x02) {
        DeviceTag first = device(0);
        plcAccess.readDevice(first);
        // Only options bit 0 is taken from the device.
        entry.options = uint16_t((entry.options & ~0x01u) | (uint32_t(first.value) & 0x01u));
        for (int k = 0; k < 7; ++k) {
            DeviceTag tag = device(k + 1);
            plcAccess.readDevice(tag);
            *fields[k] = uint16_t(tag.value);
        }
        write(m_control.status, 2);
    } else {
        write(m_control.status, 0);
    }
}

void TimeActionTable::checkActions() {
    if (!m_enabled) return;
    for (int i = 0; i < entryCount(); ++i) {
        TimeActionEntry &e = m_entries[std::size_t(i)];
        if (m_plcControl && m_control.enabled) plcControl(e);
        const QDateTime now = clk::now();
        const QTime time = now.time();
        // For example 07:05:30 gives 70530. The times must match exactly, so a second in which no
        // check runs is missed.
        const int hhmmss = time.hour() * 10000 + time.minute() * 100 + time.second();
        const qint64 second = now.toSecsSinceEpoch();
        const int start = e.startHour * 10000 + e.startMinute * 100 + e.startSecond;
        const int end = e.endHour * 10000 + e.endMinute * 100 + e.endSecond;
        const int day = weekdayBit(now.date());
        if (hhmmss == start) {
            // Later calls in the same second find the stored second and do nothing.
            if (m_startedAt[std::size_t(i)] != second) {
                m_startedAt[std::size_t(i)] = second;
                startAction(i, day);
            }
        } else {
            m_startMatch = false;
        }
        if (hhmmss == end) {
            if (m_endedAt[std::size_t(i)] != second) {
                m_endedAt[std::size_t(i)] = second;
                endAction(i, day);
            }
        } else {
            m_endMatch = false;
        }
    }
}

void TimeActionTable::startAction(int i, int dayOfWeek) {
    if (i < 0 || i >= entryCount() || dayOfWeek < 0 || dayOfWeek > 6) return;
    const TimeActionEntry &e = m_entries[std::size_t(i)];
    m_startMatch = (e.weekdays >> dayOfWeek) & 0x01;
    if (!m_startMatch) return;
    // Options bits: 0x04 bit action, 0x08 word action, 0x10 add at start, 0x20 add at end.
    if (e.options & 0x04) writeBitAction(i, true);
    if (e.options & 0x08) writeWordAction(i, e.startValue);
    if (e.options & 0x10) addAction(i, e.startSource, e.startValue);
}

void TimeActionTable::endAction(int i, int dayOfWeek) {
    if (i < 0 || i >= entryCount() || dayOfWeek < 0 || dayOfWeek > 6) return;
    const TimeActionEntry &e = m_entries[std::size_t(i)];
    // With options bit 0 set, the end uses the high byte. For example weekdays 0x0201 starts on
    // Sunday and ends on Monday.
    const uint16_t days = (e.options & 0x01) ? uint16_t(e.weekdays >> 8) : e.weekdays;
    m_endMatch = (days >> dayOfWeek) & 0x01;
    if (!m_endMatch) return;
    if (e.options & 0x04) writeBitAction(i, false);
    if (e.options & 0x08) writeWordAction(i, e.endValue);
    if (e.options & 0x20) addAction(i, e.endSource, e.endValue);
}

void TimeActionTable::addAction(int i, const DeviceTag &sourceTag, double value) {
    const TimeActionEntry &e = m_entries[std::size_t(i)];
    DeviceTag source = sourceTag;
    plcAccess.readDevice(source);
    // The source's format and width choose the arithmetic, taken unsigned. A 16-bit source of
    // 65535 plus 1 gives 0, and the result goes to wordTarget.
    const uint8_t width = source.width();
    int32_t result;
    if (source.format() == kFormatFloat) {
        result = bitsOf(float(double(floatOf(source.value)) + value));
    } else if (width != kWidthWord && width != kWidthDword) {
        result = source.value;
    } else if (source.format() == kFormatBcd) {
        int64_t sum = trunc64(double(ValueHelpers::bcdToBinary(source.value)) + value);
        if (width == kWidthWord) sum &= 0xFFFF;
        result = ValueHelpers::binaryToBcd(low32(sum));
    } else {
        int64_t sum = trunc64(double(uint32_t(source.value)) + value);
        if (width == kWidthWord) sum &= 0xFFFF;
        result = low32(sum);
    }
    write(e.wordTarget, result);
}

void TimeActionTable::writeBitAction(int i, bool on) {
    if (i < 0 || i >= entryCount()) return;
    DeviceTag &target = m_entries[std::size_t(i)].bitTarget;
    if (target.kind == kKindWord) {
        const uint32_t bit = 1u << target.bitNumber();
        // The new value is kept in the entry's tag and not read from the device, so later bit
        // actions build on the last value written.
        uint32_t stored = uint32_t(target.value);
        stored = on ? (stored | bit) : (stored & ~bit);
        target.value = int32_t(stored);
        write(target, target.value);
        return;
    }
    write(target, on ? 1 : 0);
}

void TimeActionTable::writeWordAction(int i, double value) {
    if (i < 0 || i >= entryCount()) return;
    const DeviceTag &target = m_entries[std::size_t(i)].wordTarget;
    int32_t raw;
    // BCD truncates toward zero before converting, float writes the single's bits, and other
    // formats use printedInt32.
    if (target.format() == kFormatBcd)
        raw = ValueHelpers::binaryToBcd(low32(trunc64(value)));
    else if (target.format() == kFormatFloat)
        raw = bitsOf(float(value));
    else
        raw = ValueHelpers::printedInt32(value);
    write(target, raw);
}
