#pragma once
// One unpack of a project package into a folder: the reader behind both library entries.
#include <QByteArray>
#include <QString>
#include <optional>

// Layout of a package: a 32-byte signature block, a 32-byte version text, an i32 entry
// count, then per entry a 32-byte name, an i32 length and that many bytes.
inline constexpr int kPackageBlock = 32;
inline constexpr char kPackageSignature[] = "11039306";
inline constexpr int kPackageCopyChunk = 1024;
// The longest output path (folder prefix plus entry name) a package may produce.
inline constexpr int kPackageMaxPath = 255;

class PackageUnpacker {
public:
    // `pauseMs` is the rest after each entry, as the library gives the disk between files.
    explicit PackageUnpacker(int pauseMs = 1) : m_pauseMs(pauseMs) {}

    // Writes every entry of the package as outputFolder + its name. `folderLength` is the
    // length of outputFolder in the caller's own units (bytes or UTF-16 units), against
    // which the path limit is counted. True when the signature matched, every entry was
    // read and written in full and nothing follows the last entry.
    bool unpack(const QString &packagePath, const QString &outputFolder, qsizetype folderLength);

    // The version text (without its NUL) once the signature was accepted, even when a
    // later step failed.
    const std::optional<QByteArray> &versionText() const { return m_version; }

private:
    int m_pauseMs;
    std::optional<QByteArray> m_version;
};
