#pragma once
// Device writes by time of day and weekday ("TimeAction.dat"): at an entry's start second a
// bit, a word or an addition; at its end second the matching OFF actions. A PLC may read and
// rewrite an entry's schedule through three control devices. Checked by the page tick.
#include "core/devicetypes.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct TimeActionControl {
    uint8_t enabled;
    DeviceTag selector;
    DeviceTag command; // bit 0 write the schedule to the PLC, bit 1 read it
    DeviceTag status;
};

struct TimeActionEntry {
    uint16_t id;
    uint16_t options; // 0 own end days, 1 PLC control, 2 bit, 3 word, 4 add at start, 5 add at end
    uint16_t startHour, startMinute, startSecond;
    uint16_t endHour, endMinute, endSecond;
    uint16_t weekdays; // bits 0-6 start days (0 Sunday), 8-14 end days
    DeviceTag schedule;
    DeviceTag bitTarget; // its value keeps the word written for a bit of a word
    DeviceTag wordTarget;
    DeviceTag startSource;
    DeviceTag endSource;
    double startValue;
    double endValue;
};
#pragma pack(pop)
static_assert(sizeof(TimeActionControl) == 64);
static_assert(sizeof(TimeActionEntry) == 139);

class TimeActionTable {
public:
    TimeActionTable() = default;

    void allocEntries(int count);
    void setEntry(int i, const QByteArray &entry);
    void setPlcControl(const QByteArray &control);
    void setEnabled(bool on) { m_enabled = on; }
    // The table, the control block and the enable mark as the project load read them.
    void loadFromCoreTables();

    void checkActions();
    // dayOfWeek: 0 Sunday, 1 Monday ... 6 Saturday.
    void startAction(int i, int dayOfWeek);
    void endAction(int i, int dayOfWeek);
    void writeBitAction(int i, bool on);
    void writeWordAction(int i, double value);

    bool enabled() const { return m_enabled; }
    int entryCount() const { return int(m_entries.size()); }
    const TimeActionEntry &entry(int i) const { return m_entries[std::size_t(i)]; }
    bool startMatched() const { return m_startMatch; }
    bool endMatched() const { return m_endMatch; }

private:
    void plcControl(TimeActionEntry &entry);
    void addAction(int i, const DeviceTag &sourceTag, double value);

    bool m_enabled = false;
    bool m_plcControl = false;
    TimeActionControl m_control{};
    std::vector<TimeActionEntry> m_entries;
    // The second in which each entry last acted at its start and at its end: an entry acts
    // once per matching second however many checks fall in it.
    std::vector<qint64> m_startedAt;
    std::vector<qint64> m_endedAt;
    bool m_startMatch = false;
    bool m_endMatch = false;
};
