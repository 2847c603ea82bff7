#include "screen/alarmservices.h"

namespace alarmservices {
namespace {
AlarmTickService idle;
AlarmTickService *installed = nullptr;
} // namespace

AlarmTickService &service() {
    return installed ? *installed : idle;
}

void install(AlarmTickService *s) {
    installed = s;
}

void reset() {
    installed = nullptr;
}
} // namespace alarmservices
