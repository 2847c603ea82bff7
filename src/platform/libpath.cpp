/*
 * Builds a run-time library's path under the run folder's library/ folder from a bare name. One
 * .dll suffix of any case is dropped, and empty names or names that could leave that folder are
 * refused.
 */
#include "platform/libpath.h"

#include <QDir>

namespace platform {

QString libraryPath(const QString &libraryName, const QString &runFolder) {
    QString base = libraryName;
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) base.chop(4);
    if (base.isEmpty() || base.contains(QLatin1Char('/')) || base.contains(QLatin1Char('\\')) ||
        base.contains(QLatin1String("..")))
        return {};
    const QString folder = runFolder.isEmpty() ? QDir::currentPath() : runFolder;
    return QDir(folder).filePath(QStringLiteral("library/") + base);
}

} // namespace platform
