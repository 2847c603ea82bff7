#pragma once
// An output folder held open so that unpacked entries are created strictly below it:
// every name resolves from the folder's handle, never through a link or onto a device.
// Plain C++ without Qt, so the unpacker library compiles it too.
#include <string>
#include <vector>

namespace platform {

// True when something (file, folder, anything) exists at the path as written.
bool pathExists(const std::string &path);

class EntryFolder {
public:
    EntryFolder() = default;
    ~EntryFolder();
    EntryFolder(const EntryFolder &) = delete;
    EntryFolder &operator=(const EntryFolder &) = delete;

    // Opens the folder itself; the caller's own path, so links in it are followed.
    bool open(const std::string &path);
    bool isOpen() const { return m_fd >= 0; }

    // Creates every missing folder along `parts`; a link or a non-folder on the way fails.
    bool makeFolders(const std::vector<std::string> &parts) const;
    // Creates, or empties, the regular file at `parts`. Its folders must exist already;
    // a link, device, pipe or folder at the name, or a link on the way, fails (-1).
    // Returns an open descriptor for OutputFile.
    int createFile(const std::vector<std::string> &parts) const;

private:
    int openFolderChain(const std::vector<std::string> &parts, size_t count, bool create) const;
    int m_fd = -1;
    // The folder of the last file created, kept open: an archive lists a folder's files together,
    // so most files skip the walk down to their folder.
    mutable std::vector<std::string> m_lastFolder;
    mutable int m_lastFolderFd = -1;
};

// A buffered output file whose every write and the final close are checked.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Takes ownership of a descriptor from EntryFolder::createFile.
    void attach(int fd);
    bool isOpen() const { return m_fd >= 0; }
    // False once any write has failed (the failure sticks until close).
    bool write(const char *data, size_t size);
    // Flushes and closes; false when anything written since attach did not land.
    bool close();

private:
    bool flushBuffer();
    int m_fd = -1;
    bool m_failed = false;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

} // namespace platform
