#include "screen/alarmservices.h"

#include "alarms/alarmhistorymanager.h"

void AlarmTickService::monitorAlarmHistory() {
    alarmHistoryManager.monitor();
}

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

void loadAlarmHistory() {
    alarmHistoryManager.loadGroups();
    alarmHistoryManager.loadHistoryFiles();
}

void clearAlarmHistory() {
    alarmHistoryManager.clear();
}
} // namespace alarmservices
