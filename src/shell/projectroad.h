#pragma once
// What the shell's project road shares with the rest of the program: the project-opening
// flag, the model test, the per-project stand-by objects and the steps other subsystems bind.
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class StandByTimer;

// 1 while the file dialog of the Open action is up; the page tick rests meanwhile.
extern uint8_t projectOpening;

// The project's model text against the model chosen in the options (the ZV_TYPE parameter).
bool projectModelMatches(const QString &modelText);
// The model number of a project model text (0 when no row matches).
int projectModelNumber(const QString &modelText);

// The project's stand-by object and, with wake-up times enabled, the wake/sleep one.
extern QPointer<StandByTimer> projectStandByTimer;
extern QPointer<StandByTimer> projectWakeSleepTimer;

// Steps of the load, the reset and the close that belong to subsystems built apart; each
// owner binds its own. Unbound steps do nothing, except `menuAutorun`, whose default is the
// plain Run of the system menu (see defaultMenuAutorun).
struct ProjectRoadHooks {
    // Two macro interpreters, then the scheduler, whose constructor loads every macro.
    std::function<void()> createMacroEngine;
    std::function<void()> loadFunctionKeys;
    std::function<void()> createDeviceMonitor;
    // Deletes the device monitor window (close of the main window).
    std::function<void()> deleteDeviceMonitor;
    // Shows and closes the device monitor window (the Device Monitor toggle).
    std::function<void()> showDeviceMonitor;
    std::function<void()> closeDeviceMonitor;
    // The system menu's Run with the auto-run flag.
    std::function<void()> menuAutorun;
    // The reset's share of those subsystems: their per-project objects deleted, their tables
    // cleared and their run-time words back to their start values.
    std::function<void()> releaseProjectObjects;
};
ProjectRoadHooks &projectRoadHooks();

// The Run of the system menu as far as the screen runtime goes: the top stack to the user page
// at returnPageNumber when its security level allows, and the page's 50 ms timer.
void defaultMenuAutorun();

// Flag and hooks back to a fresh program's state (tests).
void resetProjectRoad();
