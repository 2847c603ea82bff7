#include "core/archiveextractor.h"

#include "core/binreader.h"
#include "core/entryname.h"
#include "platform/entryfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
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

// One run of decompressed bytes; `end` or `error` marks the last run.
struct InflatedChunk {
    std::vector<char> data;
    size_t size = 0;
    bool end = false;
    bool error = false;
};

// Decompresses on a thread of its own into a few large buffers, so that inflating the next
// part of the archive overlaps the writing of the files before it. At most kInflateBuffers
// buffers exist at once, the reader's own included. Without a thread it reads in the caller.
class GzInflater {
public:
    explicit GzInflater(gzFile file) : m_file(file) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            m_thread = std::thread();
        }
    }
    ~GzInflater() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    GzInflater(const GzInflater &) = delete;
    GzInflater &operator=(const GzInflater &) = delete;

    // The next run, waiting for it; not called again after the last one.
    InflatedChunk take() {
        if (!m_thread.joinable()) {
            std::vector<char> buffer;
            if (!m_free.empty()) {
                buffer = std::move(m_free.back());
                m_free.pop_back();
            }
            return inflate(std::move(buffer));
        }
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_full.empty(); });
        InflatedChunk chunk = std::move(m_full.front());
        m_full.pop_front();
        return chunk;
    }
    // A buffer the reader is done with, for the next run.
    void giveBack(std::vector<char> buffer) {
        if (buffer.capacity() == 0) return;
        {
            std::lock_guard lock(m_mutex);
            m_free.push_back(std::move(buffer));
            --m_inUse;
        }
        m_room.notify_one();
    }

private:
    static constexpr int kInflateBuffers = 4;

    // Fills one buffer as far as the data goes.
    InflatedChunk inflate(std::vector<char> buffer) {
        InflatedChunk chunk;
        buffer.resize(kExtractReadBytes);
        while (chunk.size < buffer.size() && !chunk.end && !chunk.error) {
            const int n =
                gzread(m_file, buffer.data() + chunk.size, static_cast<unsigned>(buffer.size() - chunk.size));
            if (n < 0)
                chunk.error = true;
            else if (n == 0)
                chunk.end = true;
            else
                chunk.size += static_cast<size_t>(n);
        }
        chunk.data = std::move(buffer);
        return chunk;
    }

    void run() {
        for (;;) {
            std::vector<char> buffer;
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock, [this] { return m_stop || m_inUse < kInflateBuffers; });
                if (m_stop) return;
                ++m_inUse;
                if (!m_free.empty()) {
                    buffer = std::move(m_free.back());
                    m_free.pop_back();
                }
            }
            InflatedChunk chunk = inflate(std::move(buffer));
            const bool last = chunk.end || chunk.error;
            {
                std::lock_guard lock(m_mutex);
                m_full.push_back(std::move(chunk));
            }
            m_ready.notify_one();
            if (last) return;
        }
    }

    gzFile m_file;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<InflatedChunk> m_full;
    std::vector<std::vector<char>> m_free;
    int m_inUse = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// Serves the decompressed archive as 512-byte blocks out of the inflater's large runs.
class GzBlockReader {
public:
    explicit GzBlockReader(gzFile file) : m_source(file) {}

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
    // Takes runs until a whole block is there or the data has ended.
    void refill() {
        while (m_have - m_pos < static_cast<size_t>(kBlock) && !m_end && !m_error) {
            InflatedChunk chunk = m_source.take();
            m_end = chunk.end;
            m_error = chunk.error;
            // A run that ends inside a block: the bytes left over go ahead of the next run.
            const size_t rest = m_have - m_pos;
            if (rest > 0) {
                chunk.data.insert(chunk.data.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos),
                                  m_buffer.begin() + static_cast<std::ptrdiff_t>(m_have));
                chunk.size += rest;
            }
            m_source.giveBack(std::move(m_buffer));
            m_buffer = std::move(chunk.data);
            m_have = chunk.size;
            m_pos = 0;
        }
    }

    GzInflater m_source;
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
