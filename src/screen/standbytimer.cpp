/*
 * Keeps the back-light timing. One repeating stand-by timer is restarted by each touch through
 * lcdon; when it runs out it either asks for the stand-by screen or stops, which marks the panel
 * dark. A second object's wake and sleep timers fire at the times of day in the selected schedule
 * slot's parameters and re-arm themselves for the next day. The stand-by QTimer is shared through
 * a file-level pointer, so touch handlers reach it whichever object made it. createProjectStandBy
 * deletes any earlier pair before building the new one.
 */
#include "screen/standbytimer.h"

#include "core/clock.h"
#include "core/coretables.h"
#include "core/params.h"
#include "screen/screencontrol.h"

#include <QTimer>

namespace {
constexpr int kMinuteMs = 60000;
constexpr int kDaySeconds = 86400;

QPointer<StandByTimer> currentObject;
QPointer<QTimer> standByTimer;

// Minutes to milliseconds: 5 minutes give 300000 ms.
int standByIntervalMs() {
    return int(systemValues.standbyTime) * kMinuteMs;
}
} // namespace

StandByTimer *currentStandByTimer() {
    return currentObject.data();
}

void setCurrentStandByTimer(StandByTimer *standBy) {
    currentObject = standBy;
}

QTimer *standByQTimer() {
    return standByTimer.data();
}

StandByTimer::StandByTimer(QWidget *parent) : QWidget(parent) {
    hide();
}

StandByTimer::~StandByTimer() {
    // A timer that outlived its project could still fire and ask for a stand-by screen.
    if (m_ownStandByTimer) {
        m_ownStandByTimer->stop();
        delete m_ownStandByTimer.data();
    }
    // Cleared only if it still points here, so deleting an older object leaves a newer current one
    // in place.
    if (currentObject == this) currentObject = nullptr;
}

void StandByTimer::startStandByTimer() {
    // Any earlier own timer is deleted before the new one becomes the shared timer.
    delete m_ownStandByTimer.data();
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &StandByTimer::lcdoff);
    m_ownStandByTimer = timer;
    standByTimer = timer;
    timer->start(standByIntervalMs());
}

bool StandByTimer::lcdon() {
    // A touch on a sleeping panel only wakes it and is dropped.
    if (m_asleep) {
        WakeUP();
        return true;
    }
    if (systemValues.standbyTime == 0) return false;
    // Only the project load creates the timer; without one the panel never goes dark.
    if (!standByTimer) return false;
    // The timer is restarted either way. The touch is dropped (true) only if the timer had been
    // stopped, that is, the panel was dark.
    const bool lit = standByTimer->isActive();
    standByTimer->start(standByIntervalMs());
    return !lit;
}

void StandByTimer::lcdoff() {
    // Bit 0 of byte 0 selects the stand-by screen; bytes 1 to 4 hold its number low byte first,
    // cut to 16 bits.
    if (standByRecord[0] & 1) {
        // The stand-by screen instead of darkness: the timer keeps running and asks again
        // every interval while nobody touches.
        const uint32_t screen = uint32_t(standByRecord[1]) | uint32_t(standByRecord[2]) << 8 |
                                uint32_t(standByRecord[3]) << 16 | uint32_t(standByRecord[4]) << 24;
        screenControl.changeScreen(uint16_t(screen));
        return;
    }
    // A stopped timer is what marks the panel dark until the next touch restarts it.
    if (standByTimer) standByTimer->stop();
}

int StandByTimer::wakeSlot() const {
    return systemValues.wakeupEnable;
}

namespace {
constexpr int kScheduleSlots = 8;
// The parameter position of a slot's wake time (sleep time one after it); -1 outside A..H.
int wakePosition(int slot) {
    // Slot 1 uses STANDBY_WAKEUP_TIME_A_ON and slot 2 uses STANDBY_WAKEUP_TIME_A_ON + 2.
    return slot >= 1 && slot <= kScheduleSlots ? STANDBY_WAKEUP_TIME_A_ON + 2 * (slot - 1) : -1;
}
int sleepPosition(int slot) {
    return slot >= 1 && slot <= kScheduleSlots ? STANDBY_WAKEUP_TIME_A_ON + 1 + 2 * (slot - 1) : -1;
}
} // namespace

void StandByTimer::arm(QTimer *timer, int parameterSlot) {
    if (!timer) return;
    m_armingTime = clk::now().time();
    QTime target;
    if (parameterSlot >= 0 && parameterSlot < kParameterCount)
        target = QTime::fromString(SystemParameters[std::size_t(parameterSlot)].value(),
                                   QStringLiteral("HH:mm:ss"));
    // A missing, out-of-range or unparsable time falls back to midnight.
    if (!target.isValid()) target = QTime(0, 0, 0);
    // A target now or earlier waits until the next day. Armed at 23:00 for 06:00: -61200 s + 86400
    // = 25200 s, 7 hours.
    const int seconds = m_armingTime.msecsTo(target) / 1000;
    timer->start((seconds > 0 ? seconds : seconds + kDaySeconds) * 1000);
}

void StandByTimer::startWakeSleepTimers() {
    // Earlier wake and sleep timers are deleted and replaced, so each object has only one of each.
    delete m_wakeTimer;
    delete m_sleepTimer;
    m_wakeTimer = new QTimer(this);
    connect(m_wakeTimer, &QTimer::timeout, this, &StandByTimer::WakeUP);
    arm(m_wakeTimer, wakePosition(wakeSlot()));
    m_sleepTimer = new QTimer(this);
    connect(m_sleepTimer, &QTimer::timeout, this, &StandByTimer::Sleepdown);
    arm(m_sleepTimer, sleepPosition(wakeSlot()));
}

void StandByTimer::WakeUP() {
    m_asleep = 0;
    if (!m_wakeTimer) return;
    // The repeating timer is stopped and re-armed on every firing, so it next fires a day later.
    m_wakeTimer->stop();
    arm(m_wakeTimer, wakePosition(wakeSlot()));
}

void StandByTimer::Sleepdown() {
    m_asleep = 1;
    if (!m_sleepTimer) return;
    m_sleepTimer->stop();
    arm(m_sleepTimer, sleepPosition(wakeSlot()));
}

void createProjectStandBy(ProjectStandBy &pair) {
    deleteProjectStandBy(pair);
    pair.standBy = new StandByTimer(nullptr);
    setCurrentStandByTimer(pair.standBy);
    // With stand-by minutes of 0 the object exists but has no timer, so lcdon returns false and
    // the panel never goes dark.
    if (systemValues.standbyTime > 0) {
        pair.standBy->startStandByTimer();
        // The timer was just started, so this returns false and simply restarts it.
        pair.standBy->lcdon();
    }
    if (systemValues.wakeupEnable > 0) {
        pair.wakeSleep = new StandByTimer(nullptr);
        pair.wakeSleep->startWakeSleepTimers();
    }
}

void deleteProjectStandBy(ProjectStandBy &pair) {
    // A QPointer whose object is already gone gives null here, and deleting null does nothing.
    delete pair.standBy.data();
    delete pair.wakeSleep.data();
    pair = {};
}
