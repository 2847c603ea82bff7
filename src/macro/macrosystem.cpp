#include "macro/macrosystem.h"

#include "macro/hmi_script.h"
#include "macro/macrovm.h"
#include "parts/operating/presscontext.h"
#include "screen/macrorunner.h"
#include "screen/timedservices.h"

#include <memory>

namespace {
std::unique_ptr<MacroVm> buttonVm;
std::unique_ptr<MacroVm> pageVm;
std::unique_ptr<HMI_Script> scheduler;

// The page tick's share of the scheduler. The sound table and the time actions are not
// driven from here.
class SchedulerTickService : public TimedTickService {
public:
    void startPeriodicMacro() override {
        if (scheduler) scheduler->startPeriodicMacro();
    }
    void startNextMacro() override {
        if (scheduler) scheduler->startNextMacro();
    }
};
SchedulerTickService tickService;

void runButtonMacro(uint16_t number) {
    if (!buttonVm) return;
    int failMacro = -1;
    int failIndex = 0;
    buttonVm->runMacro(number, failMacro, failIndex);
}
} // namespace

namespace macrosystem {

void createForProject() {
    releaseProject();
    buttonVm = std::make_unique<MacroVm>();
    pageVm = std::make_unique<MacroVm>();
    scheduler = std::make_unique<HMI_Script>(buttonVm.get(), pageVm.get());
    // All three place devices through the scheduler's one address table.
    buttonVm->setDeviceTable(&scheduler->deviceTable());
    pageVm->setDeviceTable(&scheduler->deviceTable());

    macroengine::setProgramRunner(&runPageProgram);
    pressContext.runMacro = &runButtonMacro;
    timedservices::install(&tickService);
}

void releaseProject() {
    if (&timedservices::service() == &tickService) timedservices::install(nullptr);
    if (scheduler) {
        macroengine::setProgramRunner({});
        pressContext.runMacro = {};
    }
    // The scheduler stops its thread before the interpreters whose tables it points into go.
    scheduler.reset();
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

void runPageProgram(const QByteArray &program) {
    if (!pageVm) return;
    // The screen runtime marks the close macro of the page being left.
    pageVm->pageClosing = macroengine::closeMacroMode() ? 1 : 0;
    pageVm->runProgram(program);
    pageVm->pageClosing = 0;
}

} // namespace macrosystem
