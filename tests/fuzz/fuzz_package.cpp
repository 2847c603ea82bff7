// Any bytes as a project package; nothing may be written outside the output folder.
#include "fuzzsandbox.h"
#include "unpacker/packageunpacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const FuzzSandbox sandbox;
    sandbox.writeInput(data, size);
    std::filesystem::create_directories(sandbox.output());
    PackageUnpacker unpacker(0);
    const QString folder = QString::fromStdString(sandbox.output() + "/");
    unpacker.unpack(QString::fromStdString(sandbox.input()), folder, folder.size());
    if (unpacker.versionText() && unpacker.versionText()->size() > 31) std::abort();
    sandbox.checkAndClear();
    return 0;
}
