/*
 * Writes the buffer to a file after creating its parent directories, and fails on an open error or
 * a short write.
 */
#include "support/binwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool BinWriter::writeTo(const QString &path) const {
    QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(m_buf) == m_buf.size();
}
