#pragma once
// Process identity and liveness, the pieces of process handling the runtime needs.
#include <QtGlobal>

namespace platform {

// True when a process with this id exists right now, whoever owns it.
// Id 0 and ids beyond the system's pid range are never alive.
bool processAlive(quint64 pid);

void sleepMs(int ms);

} // namespace platform
