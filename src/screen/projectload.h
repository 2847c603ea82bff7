#pragma once
// The core's part of loading an unpacked project: preparing the per-instance folder (memory
// file, packed archives) and reading the project information, screen tables and first page.
#include <functional>

// Preloads the project's default keypads; false ends the load. Unbound by the keypad code, it
// only checks that the four number keypads exist ("/ascii.pad" is not required).
extern std::function<bool()> loadDefaultKeypadsHook;
// Creates the multi-station server; called when this panel is station 1. Unbound: nothing.
extern std::function<void()> multiStationServerHook;

// Creates "AlarmHistory" and "dev/", empties and opens the "dev/sram" memory file and unpacks
// the three packed archives into "macro", "parts" and "pagemacro". Failures are silent.
void prepareProjectFolder();

// 1 when the project was loaded; 0 when the project information, a number keypad,
// "/image1.pag" or "/Pages.sys" is missing (nothing after that check has happened then), or when
// "Pages.sys" cannot be read whole.
int loadProject();

// The hooks back to their defaults (tests).
void resetProjectLoadHooks();
