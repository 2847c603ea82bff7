#include "parts/operating/bittriggeractions.h"

#include "core/coretables.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "parts/operating/hmi_button.h"
#include "screen/bittriggerservice.h"
#include "screen/hmi_basewindow.h"
#include "screen/panelscreen.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstring>
#include <memory>

BitTriggerActions::BitTriggerActions() {
    const QByteArray payload(HMI_Button::kPayloadSize, '\0');
    m_executor = new HMI_Button(baseWindow, payload.constData());
    m_executor->hide();
}

BitTriggerActions::~BitTriggerActions() {
    // Without an application (the program's end) the hidden button is not taken apart.
    if (QCoreApplication::instance()) delete m_executor.data();
}

void BitTriggerActions::allocateEntries(uint16_t count) {
    m_entries.assign(count, BitTriggerEntry{});
    m_actions.assign(count, {});
    m_index = 0;
}

void BitTriggerActions::setEntry(uint16_t index, const char *entry) {
    if (index < m_entries.size() && entry) std::memcpy(&m_entries[index], entry, sizeof(BitTriggerEntry));
}

void BitTriggerActions::allocateActions(uint16_t index, uint16_t count) {
    if (index < m_actions.size()) m_actions[index].assign(count, ButtonActionRecord{});
}

void BitTriggerActions::setAction(uint16_t entry, uint16_t action, const char *record) {
    if (entry >= m_actions.size() || action >= m_actions[entry].size() || !record) return;
    std::memcpy(&m_actions[entry][action], record, sizeof(ButtonActionRecord));
}

bool BitTriggerActions::conditionBlocked(uint16_t entry) {
    if (entry >= m_entries.size()) return false;
    ConditionBlock &block = m_entries[entry].interlock;
    const uint8_t mode = block.mode();
    // Only the level and pattern modes apply to a list; the others never block it.
    if (mode < 1 || mode > 4) return false;
    return ValueHelpers::conditionBlocked(block);
}

void BitTriggerActions::scan() {
    if (m_entries.empty()) return;
    if (m_index < 0 || m_index >= int(m_entries.size())) m_index = 0;
    const uint16_t index = uint16_t(m_index);
    m_index = (m_index + 1) % int(m_entries.size());
    visit(index);
}

void BitTriggerActions::visit(uint16_t index) {
    BitTriggerEntry &e = m_entries[index];
    if (e.level > securityStore.currentLevel()) return;
    if (e.interlock.mode() != 0 && conditionBlocked(index)) return;
    // The trigger is the tag's own bit (a bit device's bit in its byte, a word's bit number),
    // the way every other part tests a bit; a power of the address would overflow past bit 31.
    if (!ValueHelpers::bitEquals(e.trigger, 1)) return;
    if (!m_executor) return;

    // The actions may change the screen or run a macro: the list is copied, and the executor
    // is checked after every step.
    const std::vector<ButtonActionRecord> actions = m_actions[index];
    const uint8_t level = e.level;
    const QPointer<HMI_Button> executor = m_executor;
    if (!m_released) {
        executor->setExecutorMode(true);
        for (const ButtonActionRecord &action : actions) {
            executor->setSecurityLevels(level, 0);
            executor->loadAction(&action);
            executor->pressAction();
            if (!executor) return;
        }
        executor->setExecutorMode(false);
        m_released = true;
    }
    m_released = false;
    executor->setExecutorMode(true);
    for (const ButtonActionRecord &action : actions) {
        executor->loadAction(&action);
        executor->releaseAction();
        if (!executor) return;
    }
    executor->setExecutorMode(false);
}

namespace bittriggers {
namespace {

// The lists of the loaded project. The object is built again when the loader has read a new
// table: the kept copy of the first entry shares the table's bytes, so a new read is a new
// buffer.
class ListService : public BitTriggerService {
public:
    bool hasActionLists() const override {
        return bitTriggerActionsPresent != 0 && !bitTriggerEntries.empty();
    }
    void scan() override {
        if (!hasActionLists()) {
            release();
            return;
        }
        if (!m_lists || m_source.constData() != bitTriggerEntries.front().record.constData()) build();
        m_lists->scan();
    }

private:
    void build() {
        m_source = bitTriggerEntries.front().record;
        m_lists = std::make_unique<BitTriggerActions>();
        const uint16_t count = uint16_t(qMin<std::size_t>(bitTriggerEntries.size(), 0xFFFF));
        m_lists->allocateEntries(count);
        for (uint16_t i = 0; i < count; ++i) {
            const RecordGroup &group = bitTriggerEntries[i];
            if (group.record.size() < qsizetype(sizeof(BitTriggerEntry))) continue;
            m_lists->setEntry(i, group.record.constData());
            m_lists->allocateActions(i, uint16_t(group.members.size()));
            for (std::size_t a = 0; a < group.members.size(); ++a)
                if (group.members[a].size() >= qsizetype(sizeof(ButtonActionRecord)))
                    m_lists->setAction(i, uint16_t(a), group.members[a].constData());
        }
    }

public:
    void release() {
        m_lists.reset();
        m_source = {};
    }

private:
    QByteArray m_source;
    std::unique_ptr<BitTriggerActions> m_lists;
};

ListService listService;

} // namespace

void installService() {
    bittriggerservice::setStandard(&listService);
}

void releaseLists() {
    listService.release();
}

} // namespace bittriggers
