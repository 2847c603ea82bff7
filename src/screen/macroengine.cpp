/*
 * Keeps the bound runner and the close-macro flag as file-local state; every call here reads, sets
 * or resets one of them.
 */
#include "screen/macroengine.h"

namespace macroengine {
namespace {
ProgramRunner runner;
bool closeMode = false;
} // namespace

void setProgramRunner(ProgramRunner r) {
    runner = std::move(r);
}

void runProgram(const QByteArray &program) {
    // With no runner bound, the program is dropped without running.
    if (runner) runner(program);
}

bool closeMacroMode() {
    return closeMode;
}
void setCloseMacroMode(bool on) {
    closeMode = on;
}

void reset() {
    runner = {};
    closeMode = false;
}

} // namespace macroengine
