#pragma once
// The alarm managers as the page tick drives them: the advance alarm scan and the alarm
// history monitor. The alarm subsystem installs its managers here; until then both idle.

class AlarmTickService {
public:
    virtual ~AlarmTickService() = default;
    // AdvanceAlarmManager::scan: checks one advance alarm group per call.
    virtual void scanAdvanceAlarms() {}
    // AlarmHistoryManager::monitor: watches the alarm history groups.
    virtual void monitorAlarmHistory() {}
};

namespace alarmservices {
// The installed service, or one that does nothing.
AlarmTickService &service();
// Not owned; null puts the idle service back.
void install(AlarmTickService *service);
void reset();
} // namespace alarmservices
