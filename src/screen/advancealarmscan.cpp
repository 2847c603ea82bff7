#include "screen/advancealarmscan.h"

#include "screen/alarmservices.h"

namespace advancealarmscan {
namespace {
// Constant-initialised, so another file's static initialiser may set it.
Scan installed = nullptr;
} // namespace

void install(Scan scan) {
    installed = scan;
}

void run() {
    if (installed) installed();
}
} // namespace advancealarmscan

void AlarmTickService::scanAdvanceAlarms() {
    advancealarmscan::run();
}
