/*
 * Reads a project package strictly in sequence: signature, version text, entry count, then for
 * each entry its name, length and bytes, writing every entry below one output folder. Any short
 * read, bad field, over-long path or failed write ends the unpack with false, possibly after
 * earlier entries were already written.
 */
#include "unpacker/packageunpacker.h"

#include "core/entryname.h"
#include "platform/entryfolder.h"

#include <QFile>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// True only when all n bytes arrived; a short read at the end of the file counts as failure.
bool readExactly(QFile &file, char *to, qint64 n) {
    return file.read(to, n) == n;
}

// Little-endian: the bytes 01 00 00 00 give 1.
int32_t readI32(const char *p) {
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                uint32_t(b[3]) << 24);
}

// The text of a fixed 32-byte field, or nothing when its NUL is missing.
std::optional<QByteArray> fieldText(const char *block) {
    // strnlen stops at 32, so a block with no NUL gives length 32 and is rejected.
    const size_t length = strnlen(block, kPackageBlock);
    if (length == static_cast<size_t>(kPackageBlock)) return std::nullopt;
    return QByteArray(block, static_cast<qsizetype>(length));
}

} // namespace

bool PackageUnpacker::unpack(const QString &packagePath, const QString &outputFolder,
                             qsizetype folderLength) {
    m_version.reset();
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly)) return false;
    if (!platform::pathExists(QFile::encodeName(outputFolder).toStdString())) return false;

    char block[kPackageBlock];
    // sizeof counts the terminating NUL, so the block must begin with the signature text followed
    // by a NUL.
    if (!readExactly(package, block, kPackageBlock) ||
        std::memcmp(block, kPackageSignature, sizeof kPackageSignature) != 0)
        return false;
    if (!readExactly(package, block, kPackageBlock)) return false;
    m_version = fieldText(block);
    if (!m_version) return false;
    char word[4];
    if (!readExactly(package, word, 4)) return false;
    // A count of zero or below skips the entry loop, leaving only the check for trailing bytes.
    const int32_t count = readI32(word);

    // Names are glued to the prefix as the editor expects; the folder they must stay in is
    // the prefix up to its last "/".
    const qsizetype cut = outputFolder.lastIndexOf(QLatin1Char('/')) + 1;
    // With outputFolder "/data/pre", cut is 6, the folder opened is "/data/" and the leaf "pre",
    // so entry "x/a.bin" is created as "prex/a.bin" inside "/data/"; with no "/" the folder text
    // is empty.
    const QString leaf = outputFolder.mid(cut);
    platform::EntryFolder folder;
    platform::OutputFile out;
    char chunk[kPackageCopyChunk];
    for (int32_t index = 0; index < count; ++index) {
        if (!readExactly(package, block, kPackageBlock)) return false;
        const auto name = fieldText(block);
        if (!name || folderLength + name->size() > kPackageMaxPath) return false;
        // Name bytes are 8-bit text; each byte stands for the character of the same value.
        const auto parts =
            entryPathComponents(QFile::encodeName(leaf + QString::fromLatin1(*name)).toStdString());
        if (!parts || parts->empty()) return false;
        // The folder is opened once, on the first entry.
        if (!folder.isOpen() && !folder.open(QFile::encodeName(outputFolder.left(cut)).toStdString()))
            return false;
        out.attach(folder.createFile(*parts));
        if (!out.isOpen()) return false;
        if (!readExactly(package, word, 4)) return false;
        int64_t length = readI32(word);
        // The remainder is copied first, then whole chunks: a length of 2500 copies 452 bytes and
        // then two chunks of 1024. A negative length leaves no positive remainder and copies
        // nothing.
        const int64_t rest = length % kPackageCopyChunk;
        if (rest > 0) {
            if (!readExactly(package, chunk, rest) || !out.write(chunk, static_cast<size_t>(rest)))
                return false;
            length -= rest;
        }
        while (length > 0) {
            if (!readExactly(package, chunk, kPackageCopyChunk) || !out.write(chunk, kPackageCopyChunk))
                return false;
            length -= kPackageCopyChunk;
        }
        if (!out.close()) return false;
        if (m_pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_pauseMs));
    }
    char extra;
    // peek returning 0 at the end, or a negative value, both count as nothing following.
    return package.peek(&extra, 1) <= 0;
}
