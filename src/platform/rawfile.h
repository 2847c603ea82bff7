#pragma once
// Low-level file descriptors for files that several threads write at fixed positions.
// A positioned write carries its own offset, so writers never interleave a seek and a write.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace platform {

// Opens (creating it when missing) for reading and writing; `truncate` empties it first.
// Returns the descriptor, or -1.
int openReadWrite(const QString &path, bool truncate);
void closeFile(int fd);

// Writes or reads all `length` bytes at `offset`; false on any failure or short transfer.
bool writeAt(int fd, int64_t offset, const void *data, std::size_t length);
bool readAt(int fd, int64_t offset, void *data, std::size_t length);

} // namespace platform
