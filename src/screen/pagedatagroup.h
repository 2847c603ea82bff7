#pragma once
// One group of page data: the data tables (id and 32-bit values) and the 10-byte data-address
// entries that bit and word parts moving along page data look up by id.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int kDataAddressSize = 10;

class PageDataGroup {
public:
    explicit PageDataGroup(int capacity) : m_capacity(capacity) {}

    // Past the group's capacity a table or entry is refused (false) and the group is unchanged.
    bool addTable(uint16_t id, uint16_t count);
    // Stores into the first table with the id; an index past its count is refused.
    bool setTableValue(uint16_t id, uint16_t index, uint32_t value);
    // The address of value[index] of the first table with the id, or null.
    uint32_t *tableValue(uint16_t id, uint16_t index);
    bool addAddress(uint16_t id, const char *entry);
    // The first entry with the id, or null.
    const char *address(uint16_t id) const;

    int tableCount() const { return int(m_tables.size()); }
    int addressCount() const { return int(m_addresses.size()); }
    int capacity() const { return m_capacity; }
    void clear();

private:
    struct Table {
        uint16_t id;
        std::vector<uint32_t> values;
    };
    int m_capacity;
    std::vector<Table> m_tables;
    struct Address {
        uint16_t id;
        std::array<char, kDataAddressSize> entry;
    };
    std::vector<Address> m_addresses;
};
