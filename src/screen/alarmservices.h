#pragma once
// The alarm managers as the page tick drives them: the advance alarm scan and the alarm
// history monitor. By default the monitor reaches the one alarm history manager; the advance
// alarm scan idles until its manager is installed.

class AlarmTickService {
public:
    virtual ~AlarmTickService() = default;
    // AdvanceAlarmManager::scan: checks one advance alarm group per call.
    virtual void scanAdvanceAlarms() {}
    // AlarmHistoryManager::monitor: watches the alarm history groups.
    virtual void monitorAlarmHistory();
};

namespace alarmservices {
// The installed service, or one that does nothing.
AlarmTickService &service();
// Not owned; null puts the idle service back.
void install(AlarmTickService *service);
void reset();

// The project road's two steps: the groups and history files after the comment lists, and
// the manager emptied before another project.
void loadAlarmHistory();
void clearAlarmHistory();
} // namespace alarmservices
