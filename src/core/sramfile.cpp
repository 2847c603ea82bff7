/*
 * Wraps one descriptor for the battery-backed file. Each read and write is checked against the
 * 0x20000-byte layout before it reaches the platform's positioned calls, and mirrorDevice and
 * clear are built on writeAt.
 */
#include "core/sramfile.h"

#include "platform/rawfile.h"

#include <atomic>
#include <vector>

namespace {
// -1 while no file is open. Opened and closed by the project load and reset on the GUI
// thread while no other thread writes; writers on any thread only read it.
std::atomic<int> descriptor{-1};

bool inLayout(int64_t offset, std::size_t length) {
    // The length is checked on its own first so the subtraction cannot go negative for huge
    // lengths; for example, offset 0x1FFFF with length 2 fails because 0x1FFFF > 0x1FFFE.
    return offset >= 0 && static_cast<uint64_t>(length) <= static_cast<uint64_t>(sram::kFileSize) &&
           offset <= sram::kFileSize - static_cast<int64_t>(length);
}
} // namespace

bool sram::open(const QString &path) {
    close();
    const int fd = platform::openReadWrite(path, true);
    descriptor.store(fd);
    return fd >= 0;
}

void sram::close() {
    // exchange takes the descriptor and leaves -1 in one step, so two closes never pass the same
    // descriptor twice.
    platform::closeFile(descriptor.exchange(-1));
}

bool sram::isOpen() {
    return descriptor.load() >= 0;
}

bool sram::writeAt(int64_t offset, const void *data, std::size_t length) {
    if (!inLayout(offset, length)) return false;
    return platform::writeAt(descriptor.load(std::memory_order_relaxed), offset, data, length);
}

bool sram::readAt(int64_t offset, void *data, std::size_t length) {
    if (!inLayout(offset, length)) return false;
    return platform::readAt(descriptor.load(std::memory_order_relaxed), offset, data, length);
}

bool sram::mirrorDevice(std::size_t imageOffset, const void *bytes, std::size_t length) {
    // For example, image offset 74302 maps to file byte 8, the first HB mirror byte. Anything that
    // would start before 8 or end past 0x6000 is refused.
    if (imageOffset < kMirrorDelta) return false;
    const int64_t at = static_cast<int64_t>(imageOffset - kMirrorDelta);
    if (at < kHbMirrorStart || at + static_cast<int64_t>(length) > kLoggingRegion) return false;
    return writeAt(at, bytes, length);
}

bool sram::clear(bool whole) {
    const int64_t from = whole ? 0 : kPartialClearStart;
    // A partial clear writes 0x20000 - 0x600A = 0x19FF6 zero bytes.
    const std::vector<char> zeros(static_cast<std::size_t>(kFileSize - from), 0);
    return writeAt(from, zeros.data(), zeros.size());
}
