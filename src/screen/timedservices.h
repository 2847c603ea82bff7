#pragma once
// The timed services of the macro subsystem as the page tick drives them: the bit-triggered
// sound table, the time-of-day actions and the background macro scheduler. The subsystem
// installs its objects here; until then each call does nothing.

class TimedTickService {
public:
    virtual ~TimedTickService() = default;
    // HMI_SoundManager::checkTriggers, once a second.
    virtual void checkSoundTriggers() {}
    // TimeActionTable::checkActions, every half second.
    virtual void checkTimeActions() {}
    // HMI_Script::startPeriodicMacro and HMI_Script::startNextMacro, once per refresh period.
    virtual void startPeriodicMacro() {}
    virtual void startNextMacro() {}
};

namespace timedservices {
TimedTickService &service();
// Not owned; null puts the idle service back.
void install(TimedTickService *service);
void reset();
} // namespace timedservices
