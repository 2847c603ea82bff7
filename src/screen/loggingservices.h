#pragma once
// Data logging and the recipes as the page tick drives them: one sampling step of the logging
// blocks, one recipe record, one advance-recipe step. The logging subsystem installs its
// engine and managers here; until then nothing exists and nothing runs.

class LoggingTickService {
public:
    virtual ~LoggingTickService() = default;
    // The logging engine's block count; sampling runs only with at least one block.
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
// Not owned; null puts the idle service back.
void install(LoggingTickService *service);
void reset();
} // namespace loggingservices
