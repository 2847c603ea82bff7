#pragma once
// The panel's stand-by: back-light off after the stand-by time, woken by the next touch.
#include <QObject>
#include <QPointer>

class StandByTimer : public QObject {
    Q_OBJECT
public:
    explicit StandByTimer(QObject *parent = nullptr);

    // True when this touch woke a dark screen: the caller then swallows the touch.
    bool lcdon();
    bool asleep() const { return m_asleep; }

private:
    bool m_asleep = false;
};

// The stand-by timer in force; every parameter read replaces it with a fresh one.
StandByTimer *currentStandByTimer();
void replaceStandByTimer();
