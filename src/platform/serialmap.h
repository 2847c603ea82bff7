#pragma once
// Maps the port names a panel project speaks of ("COM1".."COM100") to device paths.
#include <QString>

namespace platform {

// The file in the run folder that overrides the default mapping, one "COMn=/dev/path" a line.
inline constexpr const char *kSerialMapFile = "comports.map";

// "COMn" -> the override's path, else /dev/ttyS(n-1). A name that already is a
// device path ("/dev/ttyUSB0") is returned as it is; anything else gives an empty text.
QString serialDevicePath(const QString &portName,
                         const QString &mapFile = QString::fromLatin1(kSerialMapFile));

} // namespace platform
