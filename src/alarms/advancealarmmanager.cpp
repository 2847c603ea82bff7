/*
 * Holds the loaded advance alarm groups and runs their scan. loadFromCoreTables copies the
 * general, group and item records and sizes each group's record array. It then restores retained
 * records from the sram file and only then enables scanning. Each scan call handles one group,
 * chosen by m_current cycling through the groups: it reads every item's condition, opens or closes
 * records, updates counters and bits, and calls saveStep. History groups append records in order
 * up to historySize, while fixed groups keep one record per item at the item's index. The display
 * operations take group numbers (index + 1) and keep the retained copy in step through the storage
 * methods.
 */
#include "alarms/advancealarmmanager.h"
#include "alarms/alarmseconds.h"

#include "core/clock.h"
#include "core/commentstore.h"
#include "core/coretables.h"
#include "core/plcaccess.h"
#include "core/sramfile.h"
#include "core/valuehelpers.h"
#include "screen/advancealarmscan.h"

#include <algorithm>
#include <cstring>

AdvanceAlarmManager advanceAlarmManager;

// Named by the rooms library's link options (see src/CMakeLists.txt).
extern "C" const bool panelsim_advance_alarms_linked = true;

namespace {

// The page tick reaches the one manager as soon as the manager is part of the program.
[[maybe_unused]] const bool scanInstalled = [] {
    // The lambda reaches the global manager, but scan returns at once until setEnabled has turned
    // it on.
    advancealarmscan::install([] { advanceAlarmManager.scan(); });
    return true;
}();

constexpr const char16_t *kWriter = u"Advance Alarm";

bool readBit(const DeviceTag &tag) {
    DeviceTag t = tag;
    plcAccess.readDevice(t);
    return ValueHelpers::bitStateEquals(t, 1);
}

int32_t readWord(const DeviceTag &tag) {
    DeviceTag t = tag;
    plcAccess.readDevice(t);
    return t.value;
}

void write(const DeviceTag &tag, int32_t value) {
    plcAccess.writeDevice(tag, value, {}, kWriter);
}

} // namespace

int64_t AdvanceAlarmManager::now() const {
    return clk::now().toSecsSinceEpoch();
}

// --- loading -------------------------------------------------------------------------------

void AdvanceAlarmManager::setGeneral(const uint8_t *record) {
    // Copies the packed 65-byte record byte for byte, so the caller must pass at least that many
    // bytes.
    std::memcpy(&m_general, record, sizeof m_general);
}

void AdvanceAlarmManager::allocateGroups(uint16_t n) {
    m_groups.assign(n, AdvanceAlarmGroupRecord{});
    m_state.assign(n, Group{});
    m_groupCount = n;
    // Reallocating the groups restarts the scan at the first group.
    m_current = 0;
}

void AdvanceAlarmManager::setGroup(uint16_t i, const uint8_t *record) {
    if (i >= m_groupCount) return;
    std::memcpy(&m_groups[i], record, sizeof(AdvanceAlarmGroupRecord));
    // Maps the id to index + 1, so 0 from indexOfGroupId means no such group. A later group with
    // the same id replaces the earlier entry.
    m_idMap[m_groups[i].groupId] = uint16_t(i + 1);
}

void AdvanceAlarmManager::allocateGroupItems(uint16_t i, uint16_t n) {
    if (i >= m_groupCount) return;
    Group &group = m_state[i];
    group.items.assign(n, AdvanceAlarmItem{});
    // History groups hold historySize records and fixed groups one per item, plus one spare slot.
    // capacity() is therefore size - 1, so historySize 100 gives 101 records.
    const std::size_t cap = m_groups[i].isHistory() ? m_groups[i].historySize : n;
    group.records.assign(cap + 1, AdvanceAlarmRecord{});
}

void AdvanceAlarmManager::setItem(uint16_t i, uint16_t j, const uint8_t *record) {
    if (i >= m_groupCount || j >= m_state[i].items.size()) return;
    std::memcpy(&m_state[i].items[j], record, sizeof(AdvanceAlarmItem));
}

void AdvanceAlarmManager::loadFromCoreTables() {
    clear();
    const AdvanceAlarmTables &tables = advanceAlarmTables;
    // A general record of the wrong size leaves m_general zeroed.
    if (tables.general.size() == qsizetype(sizeof(AdvanceAlarmGeneralRecord)))
        setGeneral(reinterpret_cast<const uint8_t *>(tables.general.constData()));
    // With no groups, or more than a uint16_t can count, the manager stays cleared and disabled.
    if (tables.groups.empty() || tables.groups.size() > 0xFFFF) return;
    allocateGroups(uint16_t(tables.groups.size()));
    for (uint16_t i = 0; i < m_groupCount; ++i) {
        const RecordGroup &g = tables.groups[i];
        // One group record of the wrong size clears everything loaded so far and leaves the
        // manager disabled.
        if (g.record.size() != qsizetype(sizeof(AdvanceAlarmGroupRecord))) return clear();
        setGroup(i, reinterpret_cast<const uint8_t *>(g.record.constData()));
        // Items past 65535 are dropped, and an item record of the wrong size stays zeroed.
        const std::size_t n = std::min<std::size_t>(g.members.size(), 0xFFFF);
        allocateGroupItems(i, uint16_t(n));
        for (uint16_t j = 0; j < n; ++j)
            if (g.members[j].size() == qsizetype(sizeof(AdvanceAlarmItem)))
                setItem(i, j, reinterpret_cast<const uint8_t *>(g.members[j].constData()));
    }
    // Storage and restore need the arrays sized first. Enabling comes last, so scanning starts
    // only after the records are restored.
    prepareStorage();
    restoreFromSram();
    setEnabled(1);
}

void AdvanceAlarmManager::clear() {
    m_groups.clear();
    m_state.clear();
    m_idMap.clear();
    m_general = {};
    m_groupCount = 0;
    m_current = 0;
    m_enabled = 0;
    // Zeroing the minute step lets the first saveStep after a load run its per-minute work at
    // once.
    m_lastMinuteStep = 0;
}

// --- accessors -----------------------------------------------------------------------------

const AdvanceAlarmGroupRecord *AdvanceAlarmManager::groupRecord(uint16_t index) const {
    return index < m_groupCount ? &m_groups[index] : nullptr;
}

const AdvanceAlarmItem *AdvanceAlarmManager::items(uint16_t group) const {
    return group < m_groupCount ? m_state[group].items.data() : nullptr;
}

bool AdvanceAlarmManager::item(AdvanceAlarmItem &out, uint16_t group, uint16_t index) const {
    if (group >= m_groupCount || index >= m_state[group].items.size()) return false;
    out = m_state[group].items[index];
    return true;
}

AdvanceAlarmRecord *AdvanceAlarmManager::records(uint16_t group) {
    return group < m_groupCount ? m_state[group].records.data() : nullptr;
}

const AdvanceAlarmRecord *AdvanceAlarmManager::records(uint16_t group) const {
    return group < m_groupCount ? m_state[group].records.data() : nullptr;
}

uint16_t AdvanceAlarmManager::storedCount(uint16_t group) const {
    return group < m_groupCount ? m_state[group].storedCount : 0;
}

uint16_t AdvanceAlarmManager::recordCount(uint16_t group) const {
    return group < m_groupCount ? m_state[group].recordCount : 0;
}

uint16_t AdvanceAlarmManager::activeCount(uint16_t group) const {
    return group < m_groupCount ? m_state[group].activeCount : 0;
}

uint16_t AdvanceAlarmManager::listedCount(uint16_t group) const {
    if (group >= m_groupCount) return 0;
    // A history group lists only the records stored so far. A fixed group lists one record per
    // item, open or not.
    return m_groups[group].isHistory() ? m_state[group].storedCount : uint16_t(m_state[group].items.size());
}

uint16_t AdvanceAlarmManager::capacity(uint16_t group) const {
    if (group >= m_groupCount) return 0;
    // One less than the record array, which carries a spare slot.
    return uint16_t(m_state[group].records.size() - 1);
}

uint16_t AdvanceAlarmManager::indexOfGroupId(uint16_t id) const {
    const auto it = m_idMap.find(id);
    return it == m_idMap.end() ? 0 : it->second;
}

// --- the scan ------------------------------------------------------------------------------

bool AdvanceAlarmManager::valueConditionMet(const AdvanceAlarmGroupRecord &group,
                                            const AdvanceAlarmItem &item) const {
    const uint8_t format = group.dataFormat();
    // readValue gets size 1 for condition mode 2 and size 0 for every other mode.
    const uint8_t size = group.conditionMode() == 2 ? 1 : 0;
    DeviceTag observed = item.observed;
    const double value = ValueHelpers::readValue(format, size, observed);
    double lower = item.lowerConstant;
    double upper = item.upperConstant;
    // Bits 0-1 choose the lower limit's source and bits 2-3 the upper's. A value of 1 reads the
    // limit from its device, and any other value keeps the constant.
    if ((item.boundSources & 0x3) == 1) {
        DeviceTag t = item.lowerDevice;
        lower = ValueHelpers::readValue(format, size, t);
    }
    if (((item.boundSources >> 2) & 0x3) == 1) {
        DeviceTag t = item.upperDevice;
        upper = ValueHelpers::readValue(format, size, t);
    }
    // The helper reports a comparison that fails; both must hold for the alarm.
    return !ValueHelpers::compareWithLimits(value, upper, lower, item.upperCompare, item.lowerCompare);
}

bool AdvanceAlarmManager::itemInAlarm(const AdvanceAlarmGroupRecord &group,
                                      const AdvanceAlarmItem &item) const {
    // Mode 0 compares the observed bit with the item's alarm state (flag bit 9). The other modes
    // compare a value with its limits.
    if (group.conditionMode() == 0) {
        DeviceTag t = item.observed;
        plcAccess.readDevice(t);
        return ValueHelpers::bitStateEquals(t, item.alarmState());
    }
    return valueConditionMet(group, item);
}

bool AdvanceAlarmManager::hasActiveRecord(const Group &group, uint16_t i) const {
    // Searches only stored records. The scan uses it so that an item already in alarm does not
    // open a second record.
    for (uint16_t k = 0; k < group.storedCount; ++k)
        if (group.records[k].item == i && group.records[k].active) return true;
    return false;
}

void AdvanceAlarmManager::restoreItem(uint16_t g, uint16_t i) {
    Group &group = m_state[g];
    for (uint16_t k = 0; k < group.storedCount; ++k) {
        AdvanceAlarmRecord &r = group.records[k];
        // Closes each open, unrestored record of the item. A history record's accumulated time is
        // left as it is.
        if (r.item != i || !r.active || r.restoreTime != 0) continue;
        // The clock is read only for a record that ends: most items of a scan are quiet.
        const int64_t now = this->now();
        r.active = 0;
        r.restoreTime = now;
        r.lastDuration = alarmseconds::between(r.occurTime, now);
        if (group.activeCount > 0) --group.activeCount;
        // Each closed record is written to its retained slot at once.
        retainRecord(g, k);
    }
}

void AdvanceAlarmManager::scan() {
    if (!m_enabled) return;
    // m_current passes the end after the last group has been scanned, so it wraps to 0.
    if (m_current >= m_groupCount) m_current = 0;
    if (m_groupCount == 0) return;
    const uint16_t g = m_current;
    const AdvanceAlarmGroupRecord &gr = m_groups[g];
    Group &group = m_state[g];
    const bool history = gr.isHistory();

    // Option 0x100 enables the reset trigger. The group resets once on the trigger's rising edge,
    // and resetLatch waits for the trigger to fall before another reset can happen.
    if (gr.options & 0x100) {
        const bool trigger = readBit(gr.resetTrigger);
        if (!group.resetLatch && trigger) {
            resetIndex(g);
            group.resetLatch = 1;
            // With option 0x200 the cleared bit is set here, and finishGroup turns it off again at
            // the end of this scan.
            if (!readBit(gr.clearedBit) && (gr.options & 0x200)) write(gr.clearedBit, 1);
        } else if (group.resetLatch && !trigger) {
            group.resetLatch = 0;
        }
    }

    for (uint16_t i = 0; i < group.items.size(); ++i) {
        const AdvanceAlarmItem &item = group.items[i];
        const bool inAlarm = itemInAlarm(gr, item);
        if (!inAlarm) {
            if (history) {
                restoreItem(g, i);
            } else if (group.records[i].active) {
                AdvanceAlarmRecord &r = group.records[i];
                const int64_t t = now();
                r.active = 0;
                r.restoreTime = t;
                r.lastDuration = alarmseconds::between(r.occurTime, t);
                r.accumulated = alarmseconds::plus(r.accumulated, r.lastDuration);
                if (group.activeCount > 0) --group.activeCount;
            }
            continue;
        }
        if (history) {
            // An item that is already open stays in its current record.
            if (hasActiveRecord(group, i)) continue;
            // Full mode 0 wraps around: a full history is reset and filling starts again at record
            // 0. Any other mode makes a full history take no new records.
            if (group.storedCount >= gr.historySize && gr.fullMode() == 0) {
                resetIndex(g);
                if (gr.options & 0x200) write(gr.clearedBit, 1);
            }
            if (group.storedCount < gr.historySize || gr.fullMode() == 0) {
                AdvanceAlarmRecord &r = group.records[group.storedCount];
                r = AdvanceAlarmRecord{};
                // Display numbers follow the append order, starting at 0.
                r.displayNumber = group.storedCount;
                r.group = g;
                r.item = i;
                r.occurTime = now();
                r.active = 1;
                r.level = item.level;
                r.alarmGroup = item.alarmGroup;
                r.textSet = defaultCommentSet;
                // retainNewRecord writes the slot at storedCount and a count of storedCount + 1,
                // so it must run before storedCount is incremented.
                retainNewRecord(g);
                ++group.storedCount;
                ++group.recordCount;
                ++group.activeCount;
            }
            if (gr.options & 0x80) {
                // For example, with historySize 100, 95 stored and threshold 5, free is 5 and the
                // bit is set. Condition mode 0 sets the bit only at exactly the threshold, and the
                // other modes at any free count at or below it.
                const int free = int(gr.historySize) - int(group.storedCount);
                const bool reached = gr.conditionMode() == 0 ? free == gr.nearFullThreshold
                                                             : free <= int(gr.nearFullThreshold);
                if (reached && !readBit(gr.nearFullBit)) write(gr.nearFullBit, 1);
            }
        } else if (!group.records[i].active) {
            // Pointing storedCount at the item makes retainNewRecord write this item's slot with a
            // retained count of i + 1.
            group.storedCount = i;
            AdvanceAlarmRecord &r = group.records[i];
            r.displayNumber = i;
            r.group = g;
            r.item = i;
            r.occurTime = now();
            r.checkTime = 0;
            r.restoreTime = 0;
            r.lastDuration = 0;
            r.active = 1;
            // The count survives restores, so it counts the item's occurrences since the last
            // reset or delete.
            ++r.count;
            r.level = item.level;
            r.alarmGroup = item.alarmGroup;
            r.textSet = defaultCommentSet;
            retainNewRecord(g);
            ++group.activeCount;
        }
    }
    // Counters and bits are updated for the scanned group only, and then m_current moves to the
    // next group.
    finishGroup(g);
    ++m_current;
    // saveStep runs after every scan and covers all groups, not only the one scanned.
    saveStep();
}

void AdvanceAlarmManager::finishGroup(uint16_t g) {
    const AdvanceAlarmGroupRecord &gr = m_groups[g];
    const Group &group = m_state[g];
    // This ends the one-scan pulse of the cleared bit that a reset started.
    if ((gr.options & 0x200) && readBit(gr.clearedBit)) write(gr.clearedBit, 0);
    // The bit clears once more records are free than the threshold, so it means "nearly full"
    // for as long as it is on.
    if ((gr.options & 0x80) && readBit(gr.nearFullBit) &&
        int(gr.historySize) - int(group.storedCount) > int(gr.nearFullThreshold))
        write(gr.nearFullBit, 0);
    // A counter device is written only when it differs from the count. The record count is
    // reported for history groups only.
    if (gr.isHistory() && (gr.options & 0x20) && readWord(gr.recordCountDevice) != group.recordCount)
        write(gr.recordCountDevice, group.recordCount);
    if ((gr.options & 0x40) && readWord(gr.activeCountDevice) != group.activeCount)
        write(gr.activeCountDevice, group.activeCount);
}

// --- operations of the display parts ---------------------------------------------------------

void AdvanceAlarmManager::resetIndex(uint16_t g) {
    Group &group = m_state[g];
    // Every slot, the spare included, is zeroed, so fixed records also lose their counts and
    // accumulated times.
    std::fill(group.records.begin(), group.records.end(), AdvanceAlarmRecord{});
    group.recordCount = 0;
    group.activeCount = 0;
    // clearRetainedGroup uses storedCount to know how many history slots to zero, so storedCount
    // is reset only after it runs.
    clearRetainedGroup(g);
    group.storedCount = 0;
}

void AdvanceAlarmManager::resetGroup(uint16_t groupNumber) {
    // Group numbers start at 1, so 0 and numbers past the last group are ignored.
    if (groupNumber == 0 || groupNumber > m_groupCount) return;
    resetIndex(uint16_t(groupNumber - 1));
}

void AdvanceAlarmManager::checkRecord(uint16_t groupNumber, uint16_t position) {
    if (groupNumber == 0 || groupNumber > m_groupCount) return;
    const uint16_t g = uint16_t(groupNumber - 1);
    // Positions at or past listedCount are ignored. For a fixed group the position is the item
    // index.
    if (position >= listedCount(g)) return;
    m_state[g].records[position].checkTime = now();
    retainRecord(g, position);
}

void AdvanceAlarmManager::deleteRecord(uint16_t groupNumber, const AdvanceAlarmRecord &record) {
    if (groupNumber == 0 || groupNumber > m_groupCount) return;
    const uint16_t g = uint16_t(groupNumber - 1);
    Group &group = m_state[g];
    uint16_t p = 0;
    if (m_groups[g].isHistory()) {
        while (p < group.storedCount) {
            const AdvanceAlarmRecord &r = group.records[p];
            // The record is matched by display number, group, item and occur time, so a caller can
            // pass a copy of the record rather than its position.
            if (r.displayNumber == record.displayNumber && r.group == record.group && r.item == record.item &&
                r.occurTime == record.occurTime)
                break;
            ++p;
        }
        if (p >= group.storedCount) return;
        // Later records shift down one place and the freed last slot is zeroed. For example,
        // deleting position 2 of 5 moves records 3 and 4 to 2 and 3, and their display numbers
        // become 2 and 3.
        std::move(group.records.begin() + p + 1, group.records.begin() + group.storedCount,
                  group.records.begin() + p);
        group.records[group.storedCount - 1] = AdvanceAlarmRecord{};
        --group.storedCount;
        for (uint16_t k = p; k < group.storedCount; ++k)
            --group.records[k].displayNumber;
    } else {
        // A fixed group finds the record by its item and zeroes it in place.
        p = record.item;
        if (p >= group.items.size()) return;
        group.records[p] = AdvanceAlarmRecord{};
    }
    // A fixed group never counts its records up, so the count stops at 0.
    if (group.recordCount > 0) --group.recordCount;
    // retainFrom rewrites the retained count and every history slot from p on, or zeroes the fixed
    // slot p.
    retainFrom(g, p);
}
