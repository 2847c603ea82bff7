/*
 * Thin POSIX wrappers for descriptors used at explicit offsets. openReadWrite retries an
 * interrupted open, and writeAt and readAt loop pwrite or pread until every byte has moved, never
 * touching the shared file position.
 */
#include "platform/rawfile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int platform::openReadWrite(const QString &path, bool truncate) {
    const QByteArray native = QFile::encodeName(path);
    int flags = O_RDWR | O_CREAT | O_CLOEXEC;
    if (truncate) flags |= O_TRUNC;
    int fd;
    do {
        // New files get mode 0644 before the umask applies.
        fd = ::open(native.constData(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void platform::closeFile(int fd) {
    if (fd >= 0) ::close(fd);
}

bool platform::writeAt(int fd, int64_t offset, const void *data, std::size_t length) {
    if (fd < 0 || offset < 0) return false;
    const char *p = static_cast<const char *>(data);
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) return false;
        p += n;
        offset += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool platform::readAt(int fd, int64_t offset, void *data, std::size_t length) {
    if (fd < 0 || offset < 0) return false;
    char *p = static_cast<char *>(data);
    while (length > 0) {
        const ssize_t n = ::pread(fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // pread returning 0 means end of file, so reading past the end fails rather than leaving
        // bytes unfilled.
        if (n <= 0) return false;
        p += n;
        offset += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}
