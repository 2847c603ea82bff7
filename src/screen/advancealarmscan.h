#pragma once
// The advance alarm scan as the page tick reaches it: the alarm tick service's default scan
// calls the scan the alarm subsystem sets here as the program starts; unset, it does nothing.

namespace advancealarmscan {
using Scan = void (*)();
// Set from a static initialiser of the alarm subsystem; null puts the idle scan back.
void install(Scan scan);
void run();
} // namespace advancealarmscan
