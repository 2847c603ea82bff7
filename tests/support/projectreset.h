#pragma once
// Puts the project-wide tables, stores and screen geometry back to what a fresh program has.
#include <QtGlobal>

// resetCoreGlobals, the start-up segments, then every project table, store and hook.
void resetProjectState(qint64 pid = 4242);
