#pragma once
// Where the loaded project's files lie: the per-instance folder the package was unpacked into.
#include <QString>

namespace projectfiles {

// "project/" + process id + "/" + name; empty when the memory-load mode keeps the project
// out of files (mode 3 and above).
QString path(const QString &name);

} // namespace projectfiles
