#pragma once
// The recipe table: records of "Recipes.cmt", each a block of consecutive PLC devices with
// one table value per item, moved between the PLC, the table, the record's CSV file and
// "Recipes.cmt" when the PLC asks through the record's trigger bits or the control block.
#include "core/devicetypes.h"

#include <QString>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct RecipeRecord {
    uint16_t flags;
    uint16_t recipeName[32];
    uint16_t folderName[32];
    uint16_t fileName[32];
    DeviceTag baseItem;
    DeviceTag readCondition1;
    DeviceTag readCondition2;
    DeviceTag writeCondition1;
    DeviceTag writeCondition2;
    uint16_t itemCount;

    uint8_t csvMode() const { return flags & 0x03; }
    uint8_t storage() const { return (flags >> 2) & 0x03; }
    uint8_t itemWidth() const { return (flags >> 4) & 0x03; }
    uint8_t dataFormat() const { return (flags >> 6) & 0x03; }
};

struct RecipeControlBlock {
    uint8_t flags; // bit 0 enabled, bit 1 handshake
    DeviceTag command;
    DeviceTag recipeNumber;
    DeviceTag commandEcho;
    DeviceTag recipeNumberEcho;
};
#pragma pack(pop)
static_assert(sizeof(RecipeRecord) == 301);
static_assert(sizeof(RecipeControlBlock) == 85);

class RecipeTable {
public:
    RecipeTable();
    ~RecipeTable() = default;
    RecipeTable(const RecipeTable &) = delete;
    RecipeTable &operator=(const RecipeTable &) = delete;

    void load();
    void tick();

    void serveControl();
    void serveSimpleControl();
    void serveHandshakeControl();
    void writeRecipeToPlc(int record);
    void readRecipeFromPlc(int record);
    void computeItemSteps(int record, int itemWidth);

    // For the device monitor windows and tests.
    uint8_t recordCount() const { return m_count; }
    const std::vector<RecipeRecord> &records() const { return m_records; }
    const std::vector<double> &values(int record) const { return m_values[std::size_t(record)]; }
    std::vector<double> &values(int record) { return m_values[std::size_t(record)]; }
    // The file offset of a record's first value in "Recipes.cmt".
    qint64 valueOffset(int record) const { return m_valueOffsets[std::size_t(record)]; }
    bool busy() const { return m_busy; }

    // The folders and file of a record; the CSV path is empty when a name is not one path
    // component inside its folder.
    static QString storageFolder(const RecipeRecord &record);
    static QString csvPath(const RecipeRecord &record);

private:
    bool triggerFired(int record, bool write);
    // Builds the CSV path and sets the created flag when the file is missing; empty: no file step.
    QString prepareCsv(int record);
    DeviceTag itemTag(int record, int item) const;
    void readItems(int record);
    void createCsv(int record, const QString &path) const;
    void rewriteCsv(int record, const QString &path) const;
    void readCsv(int record, const QString &path);
    bool writeBack(int record, const QString &path) const;
    void writeItemsSingly(int record);
    void writeItemsInBlocks(int record);
    int32_t encoded(int record, double value) const;
    bool recipeNumberValid(int32_t r) const { return r >= 1 && uint32_t(r) <= m_count; }

    std::vector<RecipeRecord> m_records;
    std::vector<std::vector<double>> m_values;
    std::vector<qint64> m_valueOffsets;
    std::vector<uint8_t> m_readArmed;
    std::vector<uint8_t> m_writeArmed;
    uint8_t m_count = 0;
    uint8_t m_cursor = 0;
    uint8_t m_controlPresent = 0;
    RecipeControlBlock m_control{};
    bool m_busy = false;
    bool m_pendingWrite = false;
    bool m_pendingRead = false;
    int32_t m_pendingNumber = 0;
    qint64 m_triggerStamp = 0;
    uint8_t m_addressStep = 0;
    uint8_t m_byteStep = 0;
    bool m_created = false;
};
