#pragma once
// The screen runtime's door to the macro interpreter: runs a screen's open, close or cyclic
// program and keeps the interpreter's close-macro mode. The interpreter binds itself here;
// until then a program runs nothing.
#include <QByteArray>
#include <functional>

namespace macroengine {

// Runs one program (the byte code the project loader registered for a screen) to its end.
using ProgramRunner = std::function<void(const QByteArray &program)>;

void setProgramRunner(ProgramRunner runner);
void runProgram(const QByteArray &program);

// Set around the close macro of the page being left: window requests made by the macro then
// do not mark the pop-up request busy.
bool closeMacroMode();
void setCloseMacroMode(bool on);

// No runner, mode off (project reset, tests).
void reset();

} // namespace macroengine
