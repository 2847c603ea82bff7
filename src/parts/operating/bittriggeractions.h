#pragma once
// BitTriggerActions runs the bit-triggered action lists of "system.alm": while an entry's
// trigger bit is ON, each visit of the page tick runs all its actions as one press and one
// release of a hidden button. One entry is visited per tick, round robin.
#include "core/conditions.h"
#include "core/devicetypes.h"
#include "parts/operating/touchactions.h"

#include <QPointer>
#include <cstdint>
#include <vector>

#include "parts/operating/hmi_button.h"

#pragma pack(push, 1)
struct BitTriggerEntry {
    DeviceTag trigger;
    uint8_t level; // runs only while the user level is at least this
    ConditionBlock interlock;
    uint8_t actionCount;
};
#pragma pack(pop)
static_assert(sizeof(BitTriggerEntry) == 288);

class BitTriggerActions {
public:
    BitTriggerActions();
    ~BitTriggerActions();
    BitTriggerActions(const BitTriggerActions &) = delete;
    BitTriggerActions &operator=(const BitTriggerActions &) = delete;

    void allocateEntries(uint16_t count);
    void setEntry(uint16_t index, const char *entry);
    void allocateActions(uint16_t index, uint16_t count);
    void setAction(uint16_t entry, uint16_t action, const char *record);

    // One visit of the entry at the current index; the index then moves on.
    void scan();
    bool conditionBlocked(uint16_t entry);

    uint16_t entryCount() const { return uint16_t(m_entries.size()); }
    int currentIndex() const { return m_index; }
    HMI_Button *executor() const { return m_executor.data(); }

private:
    void visit(uint16_t index);

    int m_index = 0;
    bool m_released = false;
    QPointer<HMI_Button> m_executor;
    std::vector<BitTriggerEntry> m_entries;
    std::vector<std::vector<ButtonActionRecord>> m_actions;
};

namespace bittriggers {
// Registers the lists of the loaded project's "system.alm" with the page tick. The lists are
// built from the tables the project loader keeps, once per load.
void installService();
// Drops the built lists and their hidden button (project reset, tests).
void releaseLists();
} // namespace bittriggers
