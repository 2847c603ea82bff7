/*
 * Builds a package image in memory from chained setters and writes it to a file. The head is 68
 * bytes: signature at 0, version at 32 and the count at 64. Each entry follows as a 36-byte head
 * (name, then length at 32) and its data, and any trailing bytes come last. The setters only
 * record values; bytes() lays everything out, and entries keep the order they were added in.
 */
#include "support/packagewriter.h"
#include "support/binwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

PackageWriter &PackageWriter::signature(const QByteArray &block) {
    m_signature = block;
    return *this;
}

PackageWriter &PackageWriter::version(const QByteArray &text) {
    m_version = text;
    return *this;
}

PackageWriter &PackageWriter::entry(const QByteArray &name, const QByteArray &data,
                                    std::optional<int32_t> declaredLength) {
    m_entries.append({name, data, declaredLength});
    return *this;
}

PackageWriter &PackageWriter::folder(const QString &dir, const QMap<QString, QString> &renamed) {
    // Takes only plain files, in name order; a file that fails to open is skipped and adds no
    // entry.
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        QFile in(file.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly)) continue;
        entry(renamed.value(file.fileName(), file.fileName()).toUtf8(), in.readAll());
    }
    return *this;
}

PackageWriter &PackageWriter::count(int32_t n) {
    m_count = n;
    return *this;
}

PackageWriter &PackageWriter::trailing(const QByteArray &bytes) {
    m_trailing = bytes;
    return *this;
}

QByteArray PackageWriter::bytes() const {
    BinWriter w(68);
    w.text(0, m_signature, 32);
    w.text(32, m_version, 32);
    // An explicit count() wins; otherwise the field is the real number of entries, so three
    // entries give 3.
    w.i32(64, m_count.value_or(static_cast<int32_t>(m_entries.size())));
    for (const Entry &e : m_entries) {
        BinWriter head(36);
        head.text(0, e.name, 32);
        // A declared length changes only this field; the full data is still appended after the
        // head.
        head.i32(32, e.declaredLength.value_or(static_cast<int32_t>(e.data.size())));
        w.append(head.data());
        w.append(e.data);
    }
    w.append(m_trailing);
    return w.data();
}

bool PackageWriter::writeTo(const QString &path) const {
    BinWriter w;
    w.append(bytes());
    return w.writeTo(path);
}
