// Any bytes as a packed archive. Bytes that are not gzip are read as they stand, so the
// tar walk itself sees the raw input; nothing may be written outside the destination.
#include "core/archiveextractor.h"
#include "fuzzsandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const FuzzSandbox sandbox;
    sandbox.writeInput(data, size);
    const int result =
        extractArchive(QString::fromStdString(sandbox.input()), QString::fromStdString(sandbox.output()));
    if (result != 1 && result != 0 && result != -2 && result != -3 && result != -4) std::abort();
    sandbox.checkAndClear();
    return 0;
}
