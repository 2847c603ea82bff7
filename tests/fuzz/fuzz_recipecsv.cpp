// Any bytes as a recipe CSV file, of a recipe-table record or of an advance recipe group whose
// shape (items, rows, columns, width and data format) the input chooses: the advance recipes'
// load reads it, a write to the PLC reads its values and sends them to the devices, and a read
// from the PLC rewrites it keeping its item names.
#include "fuzzworld.h"
#include "logging/advancerecipemanager.h"
#include "logging/recipetable.h"
#include "recipeinput.h"
#include "support/partdevices.h"
#include "support/reciperecords.h"

#include <algorithm>

namespace {

// Keeps a run small: the file, not the table sizes, is what is under test.
constexpr int kMostItems = 40;
constexpr int kMostRows = 8;
constexpr int kMostColumns = 12;

struct RecipeWorld : FuzzWorld<QCoreApplication> {
    RecipeWorld() : FuzzWorld("fuzz_recipecsv") {}
};

// Item devices from HD100 on, of the input's width and data format.
devrec::Tag itemTag(const fuzzrecipe::Header &header, int address) {
    const int width = std::clamp(header.mode & 3, 1, 3);
    return partdev::hd(address, (header.mode >> 2) & 3, 2, width == 3 ? 1 : 0);
}

void recipeTable(const fuzzrecipe::Header &header, const QByteArray &csv) {
    reciperec::Record record;
    record.flags = reciperec::kCsv | reciperec::width(std::clamp(header.mode & 3, 1, 3)) |
                   reciperec::format((header.mode >> 2) & 3);
    record.base = itemTag(header, 100);
    record.values.assign(std::size_t(std::clamp<int>(header.items, 1, kMostItems)), 1.5);
    QDir(projectFolder + QStringLiteral("nand")).removeRecursively();
    writeWhole(projectFolder + QStringLiteral("Recipes.cmt"), reciperec::recipesCmt({record}));
    RecipeTable table;
    if (table.recordCount() != 1) std::abort();
    const QString path = RecipeTable::csvPath(table.records()[0]);
    writeWhole(path, csv);
    table.writeRecipeToPlc(0);
    writeWhole(path, csv);
    table.readRecipeFromPlc(0);
}

void advanceRecipes(const fuzzrecipe::Header &header, const QByteArray &csv) {
    advrec::Group group;
    group.flags = uint16_t(group.flags | 1); // backed by its CSV file
    group.columns = uint16_t(std::clamp<int>(header.columns, 1, kMostColumns));
    const int rows = std::clamp<int>(header.rows, 1, kMostRows);
    const int items = std::clamp<int>(header.items, 1, kMostItems / rows);
    for (int i = 0; i < items; ++i) {
        advrec::Item item;
        item.mode = uint8_t(std::clamp(header.mode & 3, 1, 3) | (header.mode & 0x0C));
        item.tag = itemTag(header, 100 + 20 * i);
        item.rows = uint16_t(rows);
        item.values.assign(std::size_t(rows * group.columns), 2.25);
        group.items.append(item);
    }
    writeWhole(projectFolder + QStringLiteral("AdvanceRecipes.dat"), advrec::advanceRecipesDat({group}));
    // The group's path as the loader builds it, from a load that finds no file yet.
    QDir(AdvanceRecipeManager::baseFolder()).removeRecursively();
    QString path;
    {
        AdvanceRecipeManager probe;
        if (probe.groups().size() != 1) std::abort();
        path = AdvanceRecipeManager::csvPath(probe.groups()[0].record);
    }
    // The load reads the file into the group's values; the transfers read and rewrite it.
    writeWhole(path, csv);
    AdvanceRecipeManager manager;
    const int column = header.column % group.columns;
    writeWhole(path, csv);
    manager.writeRecipeToPlc(0, column);
    writeWhole(path, csv);
    manager.readRecipeFromPlc(0, column);
}

} // namespace

extern "C" void panelsimReplayDone() {
    endWorld<RecipeWorld>();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RecipeWorld &world = theWorld<RecipeWorld>();
    fuzzrecipe::Header header;
    if (!takeHeader(data, size, header)) return 0;
    const QByteArray csv(reinterpret_cast<const char *>(data) + sizeof header,
                         qsizetype(size - sizeof header));
    if (header.target % fuzzrecipe::kTargetCount == fuzzrecipe::Table)
        recipeTable(header, csv);
    else
        advanceRecipes(header, csv);
    world.recorder.clear();
    return 0;
}
