#pragma once
// The alarm managers as the page tick drives them: the advance alarm scan and the alarm
// history monitor. The alarms room sets its managers as the default service when the program
// starts; until then, and where a test installs its own, each call does what that service does.

class AlarmTickService {
public:
    virtual ~AlarmTickService() = default;
    // AdvanceAlarmManager::scan: checks one advance alarm group per call.
    virtual void scanAdvanceAlarms() {}
    // AlarmHistoryManager::monitor: watches the alarm history groups.
    virtual void monitorAlarmHistory() {}
};

namespace alarmservices {
// The installed service, else the default one, else one that does nothing.
AlarmTickService &service();
// The alarms room's service (not owned).
void setDefaultService(AlarmTickService *service);
// Not owned; null puts the idle service back.
void install(AlarmTickService *service);
void reset();
} // namespace alarmservices
