#include "screen/alarmservices.h"

namespace alarmservices {
namespace {
AlarmTickService idle;
// The alarms room's, set as the program starts; constant-initialised, so it is safe to set
// from another file's static initialiser.
AlarmTickService *defaultService = nullptr;
AlarmTickService *installed = nullptr;
} // namespace

AlarmTickService &service() {
    if (installed) return *installed;
    return defaultService ? *defaultService : idle;
}

void setDefaultService(AlarmTickService *s) {
    defaultService = s;
}

void install(AlarmTickService *s) {
    installed = s;
}

void reset() {
    installed = nullptr;
}
} // namespace alarmservices
