#pragma once
// Ties the device monitor window to the shell: created after each project load (the previous
// one deleted first), shown and closed by the shell's toggle, refreshed by its timer.
class MainWindow;

// Binds the device monitor's steps of the project road that nobody has bound yet.
void bindDeviceMonitor(MainWindow *window);
