#pragma once
// The per-instance project folders: deleting a tree, and clearing the folders of instances that
// no longer run.
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>

// Deletes a file, or a folder with everything below it. Links are removed as links and
// never followed. Failures are ignored.
void removeTree(const QFileInfo &info);

// Removes every entry of `projectRoot` whose name is not the id of a live process
// (non-numeric names included). "AdvanceRecipe" is kept: advance-recipe files outlast
// the instance. Returns the names removed.
QStringList cleanStaleInstances(const QString &projectRoot, const std::function<bool(quint64)> &alive = {});
