/*
 * Keeps tables and address entries in two vectors searched linearly by id. The capacity bounds
 * each vector on its own. Duplicate ids are stored, but lookups only ever find the first one.
 */
#include "screen/pagedatagroup.h"

#include <cstring>

bool PageDataGroup::addTable(uint16_t id, uint16_t count) {
    if (tableCount() >= m_capacity) return false;
    // New values start at zero; with a count of zero, every index of the table is refused.
    m_tables.push_back({id, std::vector<uint32_t>(count, 0)});
    return true;
}

bool PageDataGroup::setTableValue(uint16_t id, uint16_t index, uint32_t value) {
    uint32_t *slot = tableValue(id, index);
    if (!slot) return false;
    *slot = value;
    return true;
}

uint32_t *PageDataGroup::tableValue(uint16_t id, uint16_t index) {
    for (Table &table : m_tables)
        if (table.id == id) return index < table.values.size() ? &table.values[index] : nullptr;
    return nullptr;
}

bool PageDataGroup::addAddress(uint16_t id, const char *entry) {
    if (addressCount() >= m_capacity || !entry) return false;
    Address copy{id, {}};
    // Copies exactly kDataAddressSize bytes, so entry must point to at least that many readable
    // bytes; no terminator is added.
    std::memcpy(copy.entry.data(), entry, kDataAddressSize);
    m_addresses.push_back(copy);
    return true;
}

const char *PageDataGroup::address(uint16_t id) const {
    for (const Address &a : m_addresses)
        if (a.id == id) return a.entry.data();
    return nullptr;
}

void PageDataGroup::clear() {
    m_tables.clear();
    m_addresses.clear();
}
