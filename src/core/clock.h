#pragma once
// The wall clock as the runtime sees it. Timed behaviour (page tick, hold and delay
// timers, clock words) reads time only through here, so tests can set and step it.
#include <QDateTime>
#include <functional>

namespace clk {

QDateTime now();

// Milliseconds within the current hour: (minute x 60 + second) x 1000 + millisecond.
// The screen runtime compares these by absolute difference.
int hourMillis();
int hourMillis(const QDateTime &t);

// Milliseconds on a steady counter, for elapsed-time checks that must not jump.
qint64 steadyMs();

// Test hooks: a fixed or scripted clock; an empty function restores the real one.
void setNowSource(std::function<QDateTime()> source);
void setSteadySource(std::function<qint64()> source);

// A settable clock for tests: set() and advance() move both sources together.
class ManualClock {
public:
    explicit ManualClock(const QDateTime &start);
    ~ManualClock();
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;
    void set(const QDateTime &t) { m_now = t; }
    void advance(qint64 ms) {
        m_now = m_now.addMSecs(ms);
        m_steady += ms;
    }
    QDateTime current() const { return m_now; }

private:
    QDateTime m_now;
    qint64 m_steady = 0;
};

} // namespace clk
