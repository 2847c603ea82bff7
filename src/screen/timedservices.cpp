/*
 * Keeps one installed, unowned tick service; service() returns a do-nothing default whenever none
 * is installed.
 */
#include "screen/timedservices.h"

namespace timedservices {
namespace {
TimedTickService idle;
TimedTickService *installed = nullptr;
} // namespace

TimedTickService &service() {
    return installed ? *installed : idle;
}

void install(TimedTickService *s) {
    installed = s;
}

void reset() {
    installed = nullptr;
}
} // namespace timedservices
