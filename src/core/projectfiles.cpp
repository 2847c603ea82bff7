/*
 * Joins a file name onto the per-instance project folder, or gives an empty path when the
 * memory-load mode exceeds 2.
 */
#include "core/projectfiles.h"

#include "core/globals.h"
#include "core/params.h"

namespace projectfiles {

QString path(const QString &name) {
    if (systemValues.memoryLoadMode > 2) return QString();
    return projectFolder + name; // "project/" + process id + "/"
}

} // namespace projectfiles
