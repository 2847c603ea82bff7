/*
 * Creates unpacked files below one open folder descriptor. Each path arrives as a list of
 * components and is walked with openat from that descriptor, refusing a link at every step.
 * EntryFolder::open must come first. createFile reuses the last file's folder descriptor when the
 * folder components match, and otherwise walks again from the root. OutputFile takes the returned
 * descriptor, buffers writes in 256 KiB and keeps the first failure until close.
 */
#include "platform/entryfolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr size_t kOutputBufferBytes = 256 * 1024;

void closeQuietly(int fd) {
    if (fd >= 0) ::close(fd);
}
} // namespace

bool pathExists(const std::string &path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

EntryFolder::~EntryFolder() {
    closeQuietly(m_lastFolderFd);
    closeQuietly(m_fd);
}

bool EntryFolder::open(const std::string &path) {
    // The cached folder belongs to the previous root, so it is dropped before the new root is
    // opened, even if that open fails.
    closeQuietly(m_lastFolderFd);
    m_lastFolderFd = -1;
    m_lastFolder.clear();
    closeQuietly(m_fd);
    m_fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_fd >= 0;
}

// Opens the first `count` components as folders, one step at a time from the folder's
// handle and never through a link; `create` makes the missing ones.
int EntryFolder::openFolderChain(const std::vector<std::string> &parts, size_t count, bool create) const {
    if (m_fd < 0) return -1;
    // The loop works on a duplicate, so closing each step's handle never closes m_fd. With count 0
    // the duplicate itself is returned.
    int current = ::dup(m_fd);
    for (size_t i = 0; i < count && current >= 0; ++i) {
        const char *name = parts[i].c_str();
        int next = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST covers a folder made elsewhere between the failed open and mkdirat. A link
            // made there is still refused by the O_NOFOLLOW reopen.
            if (::mkdirat(current, name, 0777) == 0 || errno == EEXIST)
                next = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        ::close(current);
        current = next;
    }
    return current;
}

bool EntryFolder::makeFolders(const std::vector<std::string> &parts) const {
    const int fd = openFolderChain(parts, parts.size(), true);
    closeQuietly(fd);
    return fd >= 0;
}

int EntryFolder::createFile(const std::vector<std::string> &parts) const {
    if (parts.empty()) return -1;
    const size_t count = parts.size() - 1;
    // Example: parts {a,b,f.txt} after a file in {a,b} reuses the held descriptor, while {a,f.txt}
    // walks again from m_fd.
    const bool sameFolder = m_lastFolderFd >= 0 && m_lastFolder.size() == count &&
                            std::equal(m_lastFolder.begin(), m_lastFolder.end(), parts.begin());
    if (!sameFolder) {
        const int folder = openFolderChain(parts, count, false);
        if (folder < 0) return -1;
        closeQuietly(m_lastFolderFd);
        m_lastFolderFd = folder;
        m_lastFolder.assign(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
    }
    const char *name = parts.back().c_str();
    // O_NONBLOCK keeps a pipe left under the name from blocking the open; it is refused below.
    int fd = ::openat(m_lastFolderFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      0666);
    if (fd < 0) return -1;
    struct stat st;
    // fstat checks what was actually opened, not the name, so a device or pipe is closed and
    // refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored because flushBuffer treats any failed write other than EINTR,
    // EAGAIN included, as failure.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

OutputFile::~OutputFile() {
    close();
}

void OutputFile::attach(int fd) {
    close();
    m_fd = fd;
    m_failed = fd < 0;
    m_used = 0;
    if (m_buffer.size() != kOutputBufferBytes) m_buffer.resize(kOutputBufferBytes);
}

bool OutputFile::flushBuffer() {
    size_t done = 0;
    while (!m_failed && done < m_used) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            m_failed = true;
        else
            done += static_cast<size_t>(n);
    }
    m_used = 0;
    return !m_failed;
}

bool OutputFile::write(const char *data, size_t size) {
    if (m_fd < 0 || m_failed) return false;
    while (size > 0) {
        // The buffer is flushed only when full. Example: a 300 KiB write copies 256 KiB, flushes
        // it, then copies the last 44 KiB and leaves it buffered.
        if (m_used == m_buffer.size() && !flushBuffer()) return false;
        const size_t take = std::min(size, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, data, take);
        m_used += take;
        data += take;
        size -= take;
    }
    return true;
}

bool OutputFile::close() {
    if (m_fd < 0) return false;
    flushBuffer();
    if (::close(m_fd) != 0) m_failed = true;
    m_fd = -1;
    return !m_failed;
}

} // namespace platform
