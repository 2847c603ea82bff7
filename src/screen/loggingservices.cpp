#include "screen/loggingservices.h"

namespace loggingservices {
namespace {
LoggingTickService idle;
LoggingTickService *installed = nullptr;
} // namespace

LoggingTickService &service() {
    return installed ? *installed : idle;
}

void install(LoggingTickService *s) {
    installed = s;
}

void reset() {
    installed = nullptr;
}
} // namespace loggingservices
