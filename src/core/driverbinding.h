#pragma once
// Which driver library serves each PLC channel, and the flags binding leaves for the shell.
#include "core/projectinfo.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// 0 when a channel's port failed the test-open; the shell sets it to 1 before binding.
extern uint8_t driverPortTestFlag;
// 1 when the last library bound was initialised (or no channel has a PLC); 0 after a failed load.
extern uint8_t driverLibrariesLoadedFlag;
// The folder whose "library/" holds the driver libraries; empty: the program's own folder.
extern QString driverLibraryFolder;

// The names of the driver libraries that exist; a project may name no other.
extern const QStringList kDriverLibraryNames;
bool isDriverLibraryName(const QString &name);

// The library name of a serial channel from its PLC type and settings text ("NONE": no library).
QString driverLibraryName(const QByteArray &plcType, const QByteArray &settings);
// The four library names in the order COM1, COM2, COM3, Ethernet ("NONE" where unused).
QStringList driverLibraryNames(const ProjectInfo &info);
// The settings texts the serial channels hand their drivers (the CPU model, up to the first NUL)
// in the same order; empty for Ethernet.
QList<QByteArray> driverSettingsTexts(const ProjectInfo &info);

// Clears both flags (project reset) and forgets the library folder override (tests).
void resetDriverBinding();
