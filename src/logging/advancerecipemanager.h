#pragma once
// Advance recipes: groups of "AdvanceRecipes.dat", each a set of items (blocks of consecutive
// PLC devices, one row per device) with several recipes as columns. A transfer moves one
// column between the PLC and the group's table, and the table to or from the group's CSV file,
// when the PLC asks through the group's triggers or the control block.
#include "core/devicetypes.h"

#include <QString>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct AdvanceRecipeGroupRecord {
    uint16_t unused;
    uint16_t flags;
    uint16_t groupName[32];
    uint16_t folderName[32];
    uint16_t fileName[32];
    DeviceTag readCondition1;
    DeviceTag readCondition2;
    DeviceTag writeCondition1;
    DeviceTag writeCondition2;
    DeviceTag recipeNumber;
    uint16_t columnCount;
    uint16_t itemCount;

    uint8_t csvMode() const { return flags & 0x03; }
};

struct AdvanceRecipeItemRecord {
    uint8_t mode; // bits 0-1 width, bits 2-3 data format
    uint16_t rowCount;
    DeviceTag tag;

    uint8_t itemWidth() const { return mode & 0x03; }
    uint8_t dataFormat() const { return (mode >> 2) & 0x03; }
};

struct AdvanceRecipeControlBlock {
    uint8_t flags; // bit 0 enabled, bit 1 handshake
    DeviceTag command;
    DeviceTag groupNumber;
    DeviceTag recipeNumber;
    DeviceTag commandEcho;
    DeviceTag groupNumberEcho;
    DeviceTag recipeNumberEcho;
};
#pragma pack(pop)
static_assert(sizeof(AdvanceRecipeGroupRecord) == 305);
static_assert(sizeof(AdvanceRecipeItemRecord) == 24);
static_assert(sizeof(AdvanceRecipeControlBlock) == 127);

class AdvanceRecipeManager {
public:
    struct Item {
        AdvanceRecipeItemRecord record;
        std::vector<double> values; // row by row, column by column within a row
    };
    struct Group {
        AdvanceRecipeGroupRecord record;
        std::vector<Item> items;
    };

    AdvanceRecipeManager();
    AdvanceRecipeManager(const AdvanceRecipeManager &) = delete;
    AdvanceRecipeManager &operator=(const AdvanceRecipeManager &) = delete;

    void load();
    void tick();
    bool present() const { return !m_groups.empty(); }

    void serveControl();
    void serveSimpleControl();
    void serveHandshakeControl();
    void checkWriteTrigger(int group);
    void checkReadTrigger(int group);
    void runWriteTrigger(int group);
    void runReadTrigger(int group);
    void writeRecipeToPlc(int group, int column);
    void readRecipeFromPlc(int group, int column);
    void computeItemSteps(const DeviceTag &tag, int itemWidth);

    const std::vector<Group> &groups() const { return m_groups; }
    double value(int group, int item, int row, int column) const;
    bool busy() const { return m_busy; }

    // "project/AdvanceRecipe/": no process id, so the files outlast the instance.
    static QString baseFolder();
    // The group's CSV path; empty when a name is not one path component inside its folder.
    static QString csvPath(const AdvanceRecipeGroupRecord &record);
    // The CSV path when the CSV mode is not 0 and the file exists, else empty.
    static QString existingCsvPath(const AdvanceRecipeGroupRecord &record);

private:
    bool triggerFired(int group, bool write);
    QString prepareCsv(int group);
    void createCsv(int group, const QString &path, int decimals) const;
    void rewriteCsv(int group, const QString &path) const;
    void readCsv(int group, const QString &path);
    void overrideFromCsv(Group &group, const QString &path);
    bool groupValid(int32_t q) const { return q >= 1 && uint32_t(q) <= m_groups.size(); }
    bool recipeValid(int32_t q, int32_t r) const;
    void writeEchoes(int32_t command, int32_t group, int32_t recipe);

    std::vector<Group> m_groups;
    std::vector<uint8_t> m_readArmed;
    std::vector<uint8_t> m_writeArmed;
    uint16_t m_cursor = 0;
    uint8_t m_controlPresent = 0;
    AdvanceRecipeControlBlock m_control{};
    bool m_busy = false;
    bool m_pendingWrite = false;
    bool m_pendingRead = false;
    int32_t m_pendingGroup = 0;
    uint8_t m_addressStep = 0;
    uint8_t m_byteStep = 0;
    bool m_created = false;
};
