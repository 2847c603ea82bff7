// Feeds files to a harness's entry, as libFuzzer would, so any compiler with the sanitizers can
// replay a corpus: each argument is a file or a folder of files (folders that do not exist are
// skipped, so a harness without fault inputs needs no empty folder). Fails when no file at all
// was found; a fault shows as the sanitizer's or the harness's abort.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
// A harness that keeps a world between runs (an application, say) may end it here, while main()
// still runs: libFuzzer ends with exit() and never calls it.
extern "C" void panelsimReplayDone() __attribute__((weak));

namespace {

bool replay(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An exactly sized copy, so the harness's over-reads show; never a null pointer, as libFuzzer.
    static const std::uint8_t nothing = 0;
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    std::fprintf(stderr, "replay %s (%zu bytes)\n", file.string().c_str(), input.size());
    LLVMFuzzerTestOneInput(input.empty() ? &nothing : input.data(), input.size());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    namespace fs = std::filesystem;
    // Every file is found before the first run: a harness may change the current folder.
    std::vector<fs::path> files;
    for (int a = 1; a < argc; ++a) {
        std::error_code error;
        const fs::path path = fs::absolute(argv[a], error);
        if (fs::is_regular_file(path, error)) {
            files.push_back(path);
            continue;
        }
        if (!fs::is_directory(path, error)) continue;
        std::vector<fs::path> inFolder;
        for (const auto &entry : fs::directory_iterator(path, error))
            if (entry.is_regular_file()) inFolder.push_back(entry.path());
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    std::size_t count = 0;
    for (const fs::path &file : files)
        count += replay(file) ? 1 : 0;
    std::fprintf(stderr, "%zu inputs replayed\n", count);
    if (panelsimReplayDone) panelsimReplayDone();
    return count > 0 && count == files.size() ? 0 : 1;
}
