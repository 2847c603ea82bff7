#pragma once
// A private folder three levels deep for one fuzz run: the input file and the output folder
// sit at the bottom, and after every run nothing may have appeared anywhere else in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class FuzzSandbox {
public:
    FuzzSandbox()
        : m_root(std::filesystem::temp_directory_path() / ("panelsim-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(work());
    }
    std::filesystem::path work() const { return m_root / "a" / "b"; }
    std::string input() const { return (work() / "input").string(); }
    std::string output() const { return (work() / "out").string(); }

    void writeInput(const uint8_t *data, size_t size) const {
        std::ofstream(input(), std::ios::binary)
            .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }

    // Aborts when anything escaped the output folder, then empties it.
    void checkAndClear() const {
        expectOnly(m_root, {"a"});
        expectOnly(m_root / "a", {"b"});
        expectOnly(work(), {"input", "out"});
        std::filesystem::remove_all(work() / "out");
    }

private:
    static void expectOnly(const std::filesystem::path &folder, std::initializer_list<const char *> names) {
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            bool known = false;
            for (const char *name : names)
                known = known || entry.path().filename() == name;
            if (!known) std::abort();
        }
    }
    std::filesystem::path m_root;
};
