#pragma once
// Process-wide values fixed at start-up and the per-project texts the shell sets.
#include <QSemaphore>
#include <QString>
#include <array>
#include <cstdint>

// The application's process id; its decimal form suffixes every per-instance name.
extern qint64 processId;
// The current folder at start-up.
extern QString currentFolder;
// "project/" + process id + "/", relative to the current folder.
extern QString projectFolder;
extern uint16_t desktopWidth;
extern uint16_t desktopHeight;

// The content of "./system.ini": the panel type number as text.
extern QString panelTypeNumber;
// The panel model chosen in the options dialog.
extern QString panelModelName;
// The PC serial ports standing for the panel's COM1, COM2 and COM3.
extern std::array<QString, 3> pcPortNames;
// The text the unpacker hands back for the last package.
extern QString packageText;

// Held around every driver call and every device write to a PLC connection.
QSemaphore &driverSemaphore();

// Sets the per-instance names from a process id.
void setInstanceIdentity(qint64 pid);
QString instanceSuffix();
