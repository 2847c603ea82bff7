#pragma once
// A driver port that hands every transfer to a real port and records the line-control calls
// (baud rate, RTS, DTR) the driver makes, so a peer can see the speed the line runs at.
#include "drivers/common/driverport.h"

#include <QList>
#include <QString>
#include <atomic>
#include <mutex>

class RecordingPort : public drv::DriverPort {
public:
    RecordingPort(drv::DriverPort &inner, drv::BaudRate rate) : m_inner(inner), m_rate(rate) {}

    std::int64_t writeData(const char *data, std::int64_t length) override {
        return m_inner.writeData(data, length);
    }
    std::int64_t readData(char *buffer, std::int64_t maxLength) override {
        return m_inner.readData(buffer, maxLength);
    }
    bool answerStands(bool wellFormed) override { return m_inner.answerStands(wellFormed); }
    void answerRefused(drv::Refusal kind) override { m_inner.answerRefused(kind); }
    void abandonAnswer() override { m_inner.abandonAnswer(); }
    void setDtr(bool on) override { record(on ? "DTR on" : "DTR off"); }
    void setRts(bool on) override { record(on ? "RTS on" : "RTS off"); }
    void setBaudRate(drv::BaudRate rate) override {
        m_rate = rate;
        record(QStringLiteral("baud %1").arg(rate));
    }
    drv::BaudRate baudRate() const override { return m_rate; }

    // The calls in order: "baud 9600", "RTS on", ...
    QList<QString> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void clearCalls() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    void record(const QString &call) {
        std::lock_guard lock(m_mutex);
        m_calls.append(call);
    }

    drv::DriverPort &m_inner;
    std::atomic<drv::BaudRate> m_rate;
    mutable std::mutex m_mutex;
    QList<QString> m_calls;
};
