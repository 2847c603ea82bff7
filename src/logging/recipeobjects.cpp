#include "logging/recipeobjects.h"

#include "core/coretables.h"
#include "logging/advancerecipemanager.h"
#include "logging/loggingengine.h"
#include "logging/recipetable.h"
#include "screen/loggingservices.h"

#include <memory>

// Named by the rooms library's link options (see src/CMakeLists.txt).
extern "C" const bool panelsim_recipes_linked = true;

namespace {

std::unique_ptr<RecipeTable> recipeTable;
std::unique_ptr<AdvanceRecipeManager> advanceRecipes;

// The page tick's logging door once recipe objects exist: sampling still goes to the one
// logging engine, the recipe steps to the objects of the loaded project.
class RecipeTickService : public LoggingTickService {
public:
    int loggingBlockCount() const override {
        return loggingEngine.isLoaded() ? loggingEngine.blockCount() : 0;
    }
    void sampleLogging() override { loggingEngine.sample(); }
    bool hasRecipeTable() const override { return recipeTablePresent && recipeTable; }
    void tickRecipeTable() override {
        if (recipeTable) recipeTable->tick();
    }
    bool hasAdvanceRecipes() const override { return advanceRecipes && advanceRecipes->present(); }
    void tickAdvanceRecipes() override {
        if (advanceRecipes) advanceRecipes->tick();
    }
};
RecipeTickService recipeTickService;

[[maybe_unused]] const bool recipeHookInstalled = [] {
    coreTableHooks().createRecipeObjects = [] { recipeobjects::create(); };
    return true;
}();

} // namespace

namespace recipeobjects {

void create() {
    // The project reset clears the present flag; the new table sets it when it finds records.
    recipeTablePresent = 0;
    recipeTable = std::make_unique<RecipeTable>();
    advanceRecipes = std::make_unique<AdvanceRecipeManager>();
    // Installed here rather than at start-up so it never races the engine's own default.
    loggingservices::setDefaultService(&recipeTickService);
}

AdvanceRecipeManager *advance() {
    return advanceRecipes && advanceRecipes->present() ? advanceRecipes.get() : nullptr;
}

RecipeTable *table() {
    return recipeTablePresent ? recipeTable.get() : nullptr;
}

} // namespace recipeobjects
