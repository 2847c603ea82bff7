#include "screen/loggingservices.h"

namespace loggingservices {
namespace {
LoggingTickService idleService;
// The logging subsystem's, set as the program starts; constant-initialised, so it is safe to
// set from another file's static initialiser.
LoggingTickService *defaultService = nullptr;
LoggingTickService *installed = nullptr;
} // namespace

LoggingTickService &service() {
    if (installed) return *installed;
    return defaultService ? *defaultService : idleService;
}

void setDefaultService(LoggingTickService *s) {
    defaultService = s;
}

void install(LoggingTickService *s) {
    installed = s;
}

void reset() {
    installed = nullptr;
}
} // namespace loggingservices
