#pragma once
// Where run-time loaded libraries live: the run folder's library/, never a path from project text.
#include <QString>

namespace platform {

// "MelFX.dll" or "MelFX" -> "<folder>/library/MelFX" (QLibrary adds the platform prefix
// and suffix). A name holding a path separator or ".." gives an empty text.
QString libraryPath(const QString &libraryName, const QString &runFolder = QString());

} // namespace platform
