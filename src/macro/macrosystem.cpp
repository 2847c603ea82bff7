/*
 * Owns the project's button and page interpreters, its scheduler, simple macro table, time actions
 * and sound manager as file-level objects. createForProject builds them and binds them to the
 * screen runtime, the button presses and the page tick service. releaseProject unbinds them and
 * destroys them, the scheduler first. The time action, sound and simple macro tables are taken on
 * the first tick hook or accessor call after a scheduler exists, since they are read after the
 * engine is made.
 */
#include "macro/macrosystem.h"

#include "core/coretables.h"
#include "core/iiwmask.h"
#include "macro/hmi_script.h"
#include "macro/macrovm.h"
#include "macro/simplemacro.h"
#include "macro/soundmanager.h"
#include "macro/timeaction.h"
#include "parts/operating/presscontext.h"
#include "screen/macrorunner.h"
#include "screen/timedservices.h"

#include <memory>

namespace {
std::unique_ptr<MacroVm> buttonVm;
std::unique_ptr<MacroVm> pageVm;
std::unique_ptr<HMI_Script> scheduler;
std::unique_ptr<SimpleMacroTable> simpleTable;
std::unique_ptr<TimeActionTable> timeActions;
std::unique_ptr<HMI_SoundManager> sounds;
// The tables are read after the engine is made, so the first tick takes them over.
bool tablesTaken = false;

// Runs once per scheduler: releaseProject resets tablesTaken so the next project takes its tables
// again, and with no scheduler nothing is taken, so the accessors return null.
void takeTables() {
    if (tablesTaken || !scheduler) return;
    tablesTaken = true;
    timeActions = std::make_unique<TimeActionTable>();
    timeActions->loadFromCoreTables();
    sounds = std::make_unique<HMI_SoundManager>();
    sounds->loadFromCoreTables();
    // Each record group becomes one macro whose header is the group's record and whose steps are
    // its members in order.
    if (simpleMacrosPresent && !simpleMacros.empty()) {
        simpleTable = std::make_unique<SimpleMacroTable>();
        simpleTable->allocMacros(int(simpleMacros.size()));
        for (int i = 0; i < int(simpleMacros.size()); ++i) {
            const RecordGroup &group = simpleMacros[std::size_t(i)];
            simpleTable->setMacroHeader(i, group.record);
            simpleTable->allocSteps(i, int(group.members.size()));
            for (int j = 0; j < int(group.members.size()); ++j)
                simpleTable->setStep(i, j, group.members[std::size_t(j)]);
        }
        SimpleMacroTable *table = simpleTable.get();
        // The lambda holds a raw pointer to the table; releaseProject resets the scheduler before
        // simpleTable, so the step never outlives it.
        scheduler->simpleMacroStep = [table] { table->step(); };
    }
}

// The page tick's share of the macro engine: the scheduler, the time actions and the sounds.
class SchedulerTickService : public TimedTickService {
public:
    // Each hook takes the tables first because the page tick may be their first user after a
    // project load.
    void checkSoundTriggers() override {
        takeTables();
        if (sounds) sounds->checkTriggers();
    }
    void checkTimeActions() override {
        takeTables();
        if (timeActions) timeActions->checkActions();
    }
    void startPeriodicMacro() override {
        takeTables();
        if (scheduler) scheduler->startPeriodicMacro();
    }
    void startNextMacro() override {
        takeTables();
        if (scheduler) scheduler->startNextMacro();
    }
};
SchedulerTickService tickService;

// Failure details are discarded; a failing button macro simply stops.
void runButtonMacro(uint16_t number) {
    if (!buttonVm) return;
    int failMacro = -1;
    int failIndex = 0;
    buttonVm->runMacro(number, failMacro, failIndex);
}
} // namespace

namespace macrosystem {

void createForProject() {
    // Releasing first stops the previous scheduler before the interpreters it uses are replaced.
    releaseProject();
    iiw::reset();
    buttonVm = std::make_unique<MacroVm>();
    pageVm = std::make_unique<MacroVm>();
    scheduler = std::make_unique<HMI_Script>(buttonVm.get(), pageVm.get());
    // All three place devices through the scheduler's one address table.
    buttonVm->setDeviceTable(&scheduler->deviceTable());
    pageVm->setDeviceTable(&scheduler->deviceTable());
    buttonVm->setScript(scheduler.get());
    pageVm->setScript(scheduler.get());

    macroengine::setProgramRunner(&runPageProgram);
    pressContext.runMacro = &runButtonMacro;
    timedservices::install(&tickService);
}

void releaseProject() {
    // The tick service is uninstalled only when it is still the installed one, so another
    // installed service stays in place.
    if (&timedservices::service() == &tickService) timedservices::install(nullptr);
    // The runner and button hook are bound only by createForProject, which always makes a
    // scheduler, so they are unbound only when one exists.
    if (scheduler) {
        macroengine::setProgramRunner({});
        pressContext.runMacro = {};
    }
    // The scheduler stops its thread before the interpreters whose tables it points into go,
    // and before the simple macros it runs.
    scheduler.reset();
    simpleTable.reset();
    timeActions.reset();
    sounds.reset();
    tablesTaken = false;
    pageVm.reset();
    buttonVm.reset();
}

MacroVm *buttonInterpreter() {
    return buttonVm.get();
}
MacroVm *pageInterpreter() {
    return pageVm.get();
}
HMI_Script *script() {
    return scheduler.get();
}
SimpleMacroTable *simpleMacroTable() {
    takeTables();
    return simpleTable.get();
}
TimeActionTable *timeActionTable() {
    takeTables();
    return timeActions.get();
}
HMI_SoundManager *soundManager() {
    takeTables();
    return sounds.get();
}

void runPageProgram(const QByteArray &program) {
    if (!pageVm) return;
    // The screen runtime marks the close macro of the page being left.
    pageVm->pageClosing = macroengine::closeMacroMode() ? 1 : 0;
    pageVm->runProgram(program);
    pageVm->pageClosing = 0;
}

} // namespace macrosystem
