/*
 * Walks a folder recursively, including hidden and system entries, and maps each path relative to
 * the folder to its content or a marker. QMap keeps the keys sorted, so two trees compare equal
 * whatever order the directory listing returned.
 */
#include "support/filetree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QMap<QString, QByteArray> fileTree(const QString &folder) {
    QMap<QString, QByteArray> tree;
    const QDir root(QFileInfo(folder).absoluteFilePath());
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = root.relativeFilePath(info.absoluteFilePath());
        // Links are checked first because isDir and isFile follow the link. Without FollowSymlinks
        // the iterator does not descend into linked folders.
        if (info.isSymLink()) {
            tree[rel] = "-> " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            tree[rel] = "<dir>";
        } else if (info.isFile()) {
            QFile f(info.filePath());
            tree[rel] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        } else {
            tree[rel] = "<other>";
        }
    }
    return tree;
}
