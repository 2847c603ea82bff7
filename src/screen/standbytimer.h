#pragma once
// The panel's back-light state: dark after the stand-by minutes without a touch (or the
// stand-by screen instead), and the daily wake and sleep schedule. Never shown.
#include <QPointer>
#include <QTime>
#include <QWidget>

class QTimer;

class StandByTimer : public QWidget {
    Q_OBJECT
public:
    explicit StandByTimer(QWidget *parent = nullptr);
    ~StandByTimer() override;

    // Creates the repeating stand-by timer as a child of this object and starts it with the
    // stand-by minutes; it becomes the one stand-by timer every touch consults.
    void startStandByTimer();
    // Creates and arms the wake and the sleep timer of the selected schedule slot.
    void startWakeSleepTimers();

    bool isAsleep() const { return m_asleep != 0; }
    QTime armingTime() const { return m_armingTime; }
    QTimer *wakeTimer() const { return m_wakeTimer; }
    QTimer *sleepTimer() const { return m_sleepTimer; }

public slots:
    // A touch: true when it only woke the panel and must be dropped.
    bool lcdon();
    // The stand-by time-out.
    void lcdoff();
    void WakeUP();
    void Sleepdown();

private:
    // Starts the timer for the next time of day held by the parameter slot.
    void arm(QTimer *timer, int parameterSlot);
    int wakeSlot() const;

    QTime m_armingTime;
    QTimer *m_wakeTimer = nullptr;
    QTimer *m_sleepTimer = nullptr;
    int m_asleep = 0;
    // The stand-by timer this object made (null unless startStandByTimer ran here).
    QPointer<QTimer> m_ownStandByTimer;
};

// The stand-by object every touch handler asks (null while no project is loaded).
StandByTimer *currentStandByTimer();
void setCurrentStandByTimer(StandByTimer *standBy);
// The one stand-by timer: active = lit, stopped = dark. Null while none was created.
QTimer *standByQTimer();

// The project load's pair: the stand-by object (started when the stand-by minutes are above 0)
// and, with a schedule slot selected, the wake/sleep object. Any earlier pair is deleted first,
// so a project never has more than one of each.
struct ProjectStandBy {
    QPointer<StandByTimer> standBy;
    QPointer<StandByTimer> wakeSleep;
};
void createProjectStandBy(ProjectStandBy &pair);
// The project reset: both objects and every timer they own go.
void deleteProjectStandBy(ProjectStandBy &pair);
