#pragma once
// The project's three interpreters and its scheduler: made at project load, bound to the
// screen runtime (page and window programs, the background schedule) and to the buttons, and
// stopped and deleted by the project reset and at shut-down.
#include <QByteArray>

class HMI_Script;
class HMI_SoundManager;
class MacroVm;
class SimpleMacroTable;
class TimeActionTable;

namespace macrosystem {

// The button interpreter, then the page interpreter, then the scheduler, whose constructor
// loads every macro of "macro.dat" into all three. A previous set is released first.
void createForProject();
// Stops a running background macro at its next jump, waits for the scheduler thread and
// deletes the three; page programs and button macros then run nothing.
void releaseProject();

MacroVm *buttonInterpreter();
MacroVm *pageInterpreter();
HMI_Script *script();
// The project's simple macros (null when it has none), time actions and sound table, taken
// from the tables the project load read; null while no project is loaded.
SimpleMacroTable *simpleMacroTable();
TimeActionTable *timeActionTable();
HMI_SoundManager *soundManager();

// Runs a page or window program on the page interpreter (the system menu's Run uses this for
// the open macro of the page it shows). Nothing while no project is loaded.
void runPageProgram(const QByteArray &program);

} // namespace macrosystem
