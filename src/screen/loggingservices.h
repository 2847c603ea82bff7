#pragma once
// Data logging and the recipes as the page tick drives them: one sampling step of the logging
// blocks, one recipe record, one advance-recipe step. By default the tick reaches the one
// logging engine; the recipe steps do nothing until the recipe objects exist.

class LoggingTickService {
public:
    virtual ~LoggingTickService() = default;
    // The logging engine's block count while it is loaded; sampling runs only with a block.
    virtual int loggingBlockCount() const { return 0; }
    // LoggingEngine::sample
    virtual void sampleLogging() {}
    // A RecipeTable exists; RecipeTable::tick handles one recipe record.
    virtual bool hasRecipeTable() const { return false; }
    virtual void tickRecipeTable() {}
    // Advance recipes exist; AdvanceRecipeManager::tick runs the control word and one group.
    virtual bool hasAdvanceRecipes() const { return false; }
    virtual void tickAdvanceRecipes() {}
};

namespace loggingservices {
LoggingTickService &service();
// Not owned; null puts the engine's own service back.
void install(LoggingTickService *service);
// The engine's own service, which the logging subsystem sets as the program starts (not owned).
void setDefaultService(LoggingTickService *service);
void reset();
} // namespace loggingservices
