/*
 * Deletes folder trees depth-first and clears the project root of entries left by instances that
 * have ended. Staleness is decided by name alone: a numeric name is taken as a process id and
 * checked through the given callback, or through the platform's process check when none is given.
 */
#include "core/instancefolders.h"

#include "platform/process.h"

#include <QDir>
#include <QFile>

void removeTree(const QFileInfo &info) {
    // A link to a folder is removed as a link, so deletion never descends into its target.
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(info.absoluteFilePath());
        return;
    }
    // Hidden entries go too: a stale folder is deleted whole.
    QDir dir(info.absoluteFilePath());
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries)
        removeTree(entry);
    // The folder is removed from its parent only after its children; if anything is left inside,
    // rmdir fails and the folder stays.
    info.absoluteDir().rmdir(info.fileName());
}

QStringList cleanStaleInstances(const QString &projectRoot, const std::function<bool(quint64)> &alive) {
    QStringList removed;
    QDir root(projectRoot);
    if (!root.exists()) return removed;
    const auto isAlive = alive ? alive : [](quint64 pid) { return platform::processAlive(pid); };
    const QFileInfoList entries =
        root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name == QLatin1String("AdvanceRecipe")) continue;
        bool numeric = false;
        // A name that toULongLong cannot parse, such as "old" or "-5", counts as non-numeric and
        // is removed without any process check.
        const quint64 pid = name.toULongLong(&numeric);
        if (numeric && isAlive(pid)) continue;
        removeTree(entry);
        removed << name;
    }
    return removed;
}
