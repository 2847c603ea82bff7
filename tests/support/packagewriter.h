#pragma once
// Test-side writer of ".emu0" project packages: a 32-byte signature block, a 32-byte
// version text, an i32 entry count, then per entry a 32-byte name, an i32 length and data.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

class PackageWriter {
public:
    // The whole 32-byte signature block; "11039306" and zeros unless replaced.
    PackageWriter &signature(const QByteArray &block);
    // The version text, zero-padded to 32 bytes (32 bytes leave no NUL).
    PackageWriter &version(const QByteArray &text);
    // One entry; `declaredLength` replaces the length field (data stays as given).
    PackageWriter &entry(const QByteArray &name, const QByteArray &data,
                         std::optional<int32_t> declaredLength = std::nullopt);
    // One entry per file of `dir` (not its subfolders), in name order, stored under its own name
    // or the one `renamed` gives it.
    PackageWriter &folder(const QString &dir, const QMap<QString, QString> &renamed = {});
    // Replaces the count field (the entries written stay as added).
    PackageWriter &count(int32_t n);
    // Bytes after the last entry.
    PackageWriter &trailing(const QByteArray &bytes);

    QByteArray bytes() const;
    bool writeTo(const QString &path) const;

private:
    struct Entry {
        QByteArray name;
        QByteArray data;
        std::optional<int32_t> declaredLength;
    };
    QByteArray m_signature = QByteArray("11039306");
    QByteArray m_version;
    QList<Entry> m_entries;
    std::optional<int32_t> m_count;
    QByteArray m_trailing;
};
