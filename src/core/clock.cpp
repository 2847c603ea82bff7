/*
 * Time reads go through two replaceable function slots; an empty slot falls back to the system
 * date-time or to a process-wide elapsed timer. ManualClock fills both slots with lambdas that
 * read its own fields and empties them when destroyed, so a second instance replaces the first's
 * sources and either destructor restores the real clock.
 */
#include "core/clock.h"

#include <QElapsedTimer>

namespace clk {
namespace {
std::function<QDateTime()> &nowSource() {
    static std::function<QDateTime()> source;
    return source;
}
std::function<qint64()> &steadySource() {
    static std::function<qint64()> source;
    return source;
}
} // namespace

QDateTime now() {
    return nowSource() ? nowSource()() : QDateTime::currentDateTime();
}

int hourMillis(const QDateTime &t) {
    const QTime time = t.time();
    // The hour is dropped, so the value wraps to 0 each hour; for 14:05:07.250 it is
    // (5*60+7)*1000+250 = 307250.
    return (time.minute() * 60 + time.second()) * 1000 + time.msec();
}

int hourMillis() {
    return hourMillis(now());
}

qint64 steadyMs() {
    if (steadySource()) return steadySource()();
    // The real counter starts on the first call made without a source, so its zero is that first
    // read.
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer.elapsed();
}

void setNowSource(std::function<QDateTime()> source) {
    nowSource() = std::move(source);
}
void setSteadySource(std::function<qint64()> source) {
    steadySource() = std::move(source);
}

ManualClock::ManualClock(const QDateTime &start) : m_now(start) {
    setNowSource([this] { return m_now; });
    setSteadySource([this] { return m_steady; });
}

ManualClock::~ManualClock() {
    setNowSource({});
    setSteadySource({});
}

} // namespace clk
