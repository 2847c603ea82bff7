#include "core/archiveextractor.h"

#include "core/binreader.h"
#include "core/entryname.h"
#include "platform/entryfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>
#include <zlib.h>

namespace {

constexpr int kBlock = 512;
constexpr int kNameField = 100;
constexpr int kSizeOffset = 124;
constexpr int kChecksumOffset = 148;
constexpr int kTypeOffset = 156;
constexpr int kMaxArchivePathBytes = 512;
constexpr int kGzipNameBuffer = 260;

// Serves the decompressed archive as 512-byte blocks out of large reads.
class GzBlockReader {
public:
    explicit GzBlockReader(gzFile file) : m_file(file), m_buffer(kExtractReadBytes) {}

    // Points `block` at the next block: 512, fewer only at the end of the data (the rest
    // zeroed), 0 when nothing is left, -1 when decompression failed.
    int next(const char *&block) {
        if (m_have - m_pos < static_cast<size_t>(kBlock)) refill();
        const size_t avail = m_have - m_pos;
        if (avail >= static_cast<size_t>(kBlock)) {
            block = m_buffer.data() + m_pos;
            m_pos += kBlock;
            return kBlock;
        }
        if (m_error) return -1;
        std::memset(m_partial, 0, sizeof m_partial);
        std::memcpy(m_partial, m_buffer.data() + m_pos, avail);
        m_pos = m_have;
        block = m_partial;
        return static_cast<int>(avail);
    }

    // Hands out everything not yet served, in large runs: bytes, 0 at the end, -1 on error.
    int nextChunk(const char *&data) {
        if (m_pos == m_have) refill();
        if (m_pos == m_have) return m_error ? -1 : 0;
        data = m_buffer.data() + m_pos;
        const int n = static_cast<int>(m_have - m_pos);
        m_pos = m_have;
        return n;
    }

private:
    void refill() {
        if (m_end || m_error) return;
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_have - m_pos);
        m_have -= m_pos;
        m_pos = 0;
        while (m_have < m_buffer.size() && !m_end && !m_error) {
            const int n =
                gzread(m_file, m_buffer.data() + m_have, static_cast<unsigned>(m_buffer.size() - m_have));
            if (n < 0)
                m_error = true;
            else if (n == 0)
                m_end = true;
            else
                m_have += static_cast<size_t>(n);
        }
    }

    gzFile m_file;
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_have = 0;
    bool m_end = false;
    bool m_error = false;
    char m_partial[kBlock];
};

// The destination of one extraction, created and opened when the first entry needs it.
class Destination {
public:
    explicit Destination(const QString &path) : m_path(path) {}

    const platform::EntryFolder &folder() {
        if (!m_tried) {
            m_tried = true;
            if (!m_path.isEmpty()) createFolderPath(m_path + QLatin1Char('/'));
            m_folder.open(QFile::encodeName(m_path).toStdString());
        }
        return m_folder;
    }

    // The components of an entry below the destination, or nothing when the name is refused.
    std::optional<std::vector<std::string>> resolve(const QString &name) const {
        const qsizetype full = m_path.isEmpty() ? name.size() : m_path.size() + 1 + name.size();
        if (full > kMaxArchivePathChars) return std::nullopt;
        return entryPathComponents(QFile::encodeName(name).toStdString());
    }

private:
    QString m_path;
    platform::EntryFolder m_folder;
    bool m_tried = false;
};

QString headerName(const char *block) {
    return decodeStoredName(QByteArray(block, static_cast<qsizetype>(strnlen(block, kNameField))));
}

bool isRefusedType(char type) {
    // Hard links, symbolic links, character and block devices, pipes.
    return type == '1' || type == '2' || type == '3' || type == '4' || type == '6';
}

int walkTar(GzBlockReader &in, const char *block, int n, Destination &dest) {
    platform::OutputFile out;
    int64_t remaining = 0;
    bool expectData = false;
    bool writeData = false;
    std::optional<QString> pendingName;
    for (;;) {
        if (n < kBlock) break; // end of the data; a short block is not used
        if (!expectData) {
            if (block[0] == 0) break;
            const char type = block[kTypeOffset];
            if (type == 'K' || type == 'L') {
                const int64_t length = parseOctalField(block + kSizeOffset, 12);
                if (length < 0 || length >= kBlock) break;
                n = in.next(block);
                if (n < 0) return ExtractLongNameError;
                if (n < kBlock || block[kBlock - 1] != 0 || static_cast<int64_t>(std::strlen(block)) > length)
                    break;
                pendingName = decodeStoredName(QByteArray(block));
            } else {
                const QString name = pendingName ? *pendingName : headerName(block);
                pendingName.reset();
                if (isRefusedType(type)) return ExtractEntryRefused;
                if (type == '0' || type == 0) {
                    remaining = parseOctalField(block + kSizeOffset, 12);
                    if (remaining < 0) break;
                    const auto parts = dest.resolve(name);
                    if (!parts) return ExtractEntryRefused;
                    // A file that cannot be created has its data read and dropped.
                    out.attach(dest.folder().createFile(*parts));
                    writeData = out.isOpen();
                    if (remaining == 0 && writeData) {
                        writeData = false;
                        if (!out.close()) return ExtractEntryRefused;
                    }
                } else if (type == '5') {
                    const auto parts = dest.resolve(name);
                    if (!parts) return ExtractEntryRefused;
                    dest.folder().makeFolders(*parts);
                    remaining = 0;
                } else {
                    // Entries we do not unpack (extended headers and the like): their data
                    // is skipped, never taken for headers.
                    remaining = parseOctalField(block + kSizeOffset, 12);
                    if (remaining < 0) break;
                    writeData = false;
                }
                expectData = remaining > 0;
            }
        } else {
            const int64_t take = std::min<int64_t>(remaining, kBlock);
            if (writeData && !out.write(block, static_cast<size_t>(take))) return ExtractEntryRefused;
            remaining -= take;
            if (remaining == 0) {
                expectData = false;
                if (writeData && !out.close()) return ExtractEntryRefused;
                writeData = false;
            }
        }
        n = in.next(block);
        if (n < 0) return ExtractReadError;
    }
    if (writeData && !out.close()) return ExtractEntryRefused;
    return ExtractDone;
}

int copySingleFile(GzBlockReader &in, const char *block, int n, const QString &storedName,
                   Destination &dest) {
    platform::OutputFile out;
    if (!storedName.isEmpty()) {
        const auto parts = dest.resolve(storedName);
        if (!parts) return ExtractEntryRefused;
        out.attach(dest.folder().createFile(*parts));
    } else {
        dest.folder(); // the destination is made even when there is no name to write under
    }
    // Without a usable output the data is still read to its end.
    if (out.isOpen() && !out.write(block, static_cast<size_t>(n))) return ExtractEntryRefused;
    const char *chunk = nullptr;
    for (;;) {
        const int got = in.nextChunk(chunk);
        if (got < 0) return ExtractReadError;
        if (got == 0) break;
        if (out.isOpen() && !out.write(chunk, static_cast<size_t>(got))) return ExtractEntryRefused;
    }
    if (out.isOpen() && !out.close()) return ExtractEntryRefused;
    return ExtractDone;
}

} // namespace

int64_t parseOctalField(const char *field, int length) {
    int64_t value = 0;
    for (int i = 0; i < length; ++i) {
        const char c = field[i];
        if (c == ' ') continue;
        if (c == 0) break;
        if (c < '0' || c > '7') return -1;
        if (value > (INT64_MAX >> 3)) return -1;
        value = value * 8 + (c - '0');
    }
    return value;
}

bool tarChecksumMatches(const char *block512) {
    int64_t sum = 256; // the checksum field counts as eight spaces
    for (int i = 0; i < kBlock; ++i) {
        if (i >= kChecksumOffset && i < kChecksumOffset + 8) continue;
        sum += static_cast<signed char>(block512[i]);
    }
    return sum == parseOctalField(block512 + kChecksumOffset, 8);
}

QString decodeStoredName(const QByteArray &bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

void createFolderPath(const QString &path) {
    for (qsizetype i = path.indexOf(QLatin1Char('/')); i >= 0; i = path.indexOf(QLatin1Char('/'), i + 1)) {
        const QString prefix = path.left(i);
        if (prefix.isEmpty() || QFileInfo(prefix).isDir()) continue;
        QDir().mkdir(prefix);
    }
}

QString readGzipFileName(const QString &archivePath) {
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(10 + 2 + 0xFFFF + kGzipNameBuffer);
    BinReader r(head);
    const auto id1 = r.u8(0), id2 = r.u8(1), method = r.u8(2), flags = r.u8(3);
    if (!id1 || *id1 != 0x1F || !id2 || *id2 != 0x8B || !method || *method != 8 || !flags || *flags >= 0x20)
        return {};
    qsizetype pos = 10;
    if (*flags & 0x04) {
        const auto extra = r.u16(pos);
        if (!extra) return {};
        pos += 2 + *extra;
    }
    if (!(*flags & 0x08)) return {};
    QByteArray name;
    for (;;) {
        const auto c = r.u8(pos++);
        if (!c) return {}; // the header ends before the name does
        if (*c == 0 || *c == 0xFF) break;
        name.append(static_cast<char>(*c));
        if (name.size() >= kGzipNameBuffer)
            break; // longer than any path we accept: the length rule refuses it
    }
    return decodeStoredName(name);
}

int extractArchive(const QString &archivePath, const QString &destination) {
    const QByteArray nativePath = QFile::encodeName(archivePath);
    if (nativePath.isEmpty() || nativePath.size() >= kMaxArchivePathBytes) return ExtractOpenFailed;
    const QString storedName = readGzipFileName(archivePath);
    gzFile file = gzopen(nativePath.constData(), "rb");
    if (!file) return ExtractOpenFailed;
    gzbuffer(file, 128 * 1024);
    int result = ExtractReadError;
    {
        GzBlockReader in(file);
        Destination dest(destination);
        const char *block = nullptr;
        const int n = in.next(block);
        if (n >= 0) {
            if (tarChecksumMatches(block))
                result = walkTar(in, block, n, dest);
            else
                result = copySingleFile(in, block, n, storedName, dest);
        }
    }
    gzclose(file);
    return result;
}
