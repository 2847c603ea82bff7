#pragma once
// The lines the S7 driver tests talk through: a pseudo-terminal cable to a ScriptedPeer behind
// the panel's own serial line, and an in-memory line whose peer answers at once, for runs of
// hundreds of exchanges. Both note every write and how many bytes each read asked for.
#include "drivers/common/driverport.h"
#include "platform/serialline.h"
#include "support/modbusslave.h"
#include "support/ptypair.h"
#include "support/scriptedpeer.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <mutex>

class NotingPort : public drv::DriverPort {
public:
    QList<QByteArray> writes() const {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    QList<qint64> asked() const {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_writes.clear();
        m_asked.clear();
    }
    // From now on every write fails, as with the cable pulled.
    void breakPort() { m_broken = true; }

    std::int64_t writeData(const char *data, std::int64_t length) override {
        if (m_broken) return -1;
        {
            std::lock_guard lock(m_mutex);
            m_writes.append(QByteArray(data, static_cast<qsizetype>(length)));
        }
        return pass(data, length);
    }
    std::int64_t readData(char *buffer, std::int64_t maxLength) override {
        {
            std::lock_guard lock(m_mutex);
            m_asked.append(maxLength);
        }
        return m_broken ? -1 : take(buffer, maxLength);
    }
    bool answerStands(bool wellFormed) override { return judge(wellFormed); }
    void answerRefused(drv::Refusal kind) override { refused(kind); }
    void abandonAnswer() override { abandon(); }
    void setDtr(bool) override {}
    void setRts(bool) override {}
    void setBaudRate(drv::BaudRate rate) override { m_rate = rate; }
    drv::BaudRate baudRate() const override { return m_rate; }

protected:
    virtual std::int64_t pass(const char *data, std::int64_t length) = 0;
    virtual std::int64_t take(char *buffer, std::int64_t maxLength) = 0;
    virtual bool judge(bool wellFormed) { return wellFormed; }
    virtual void refused(drv::Refusal) {}
    virtual void abandon() {}

private:
    mutable std::mutex m_mutex;
    QList<QByteArray> m_writes;
    QList<qint64> m_asked;
    bool m_broken = false;
    drv::BaudRate m_rate = 9600;
};

class PtyLine : public NotingPort {
public:
    // As the driver lines': a receive time a loaded machine keeps.
    static constexpr int kReadTimeoutMs = 500;

    explicit PtyLine(ScriptedPeer::Handler handler) {
        if (m_pty.ok())
            m_serial.open(ptySlavePath(m_pty.master()),
                          {9600, 8, platform::LineSettings::Parity::None, 1, kReadTimeoutMs});
        m_peer = std::make_unique<ScriptedPeer>(m_pty.master(), std::move(handler));
    }
    bool ok() const { return m_pty.ok() && m_serial.isOpen(); }
    ScriptedPeer &peer() { return *m_peer; }

protected:
    std::int64_t pass(const char *data, std::int64_t length) override {
        return m_serial.writeData(data, length);
    }
    std::int64_t take(char *buffer, std::int64_t maxLength) override {
        return m_serial.readData(buffer, maxLength);
    }
    bool judge(bool wellFormed) override { return m_serial.answerStands(wellFormed); }
    void refused(drv::Refusal kind) override { m_serial.answerRefused(kind); }
    void abandon() override { m_serial.abandonAnswer(); }

private:
    PtyPair m_pty;
    platform::SerialLine m_serial;
    std::unique_ptr<ScriptedPeer> m_peer;
};

// Every write is one request to the handler; its answer is there to read at once, and a read
// of an empty line returns nothing without waiting.
class MemoryLine : public NotingPort {
public:
    explicit MemoryLine(ScriptedPeer::Handler handler) : m_handler(std::move(handler)) {}

protected:
    std::int64_t pass(const char *data, std::int64_t length) override {
        m_pending = m_handler(QByteArray(data, static_cast<qsizetype>(length)));
        return length;
    }
    std::int64_t take(char *buffer, std::int64_t maxLength) override {
        const qsizetype n = std::min<qsizetype>(m_pending.size(), static_cast<qsizetype>(maxLength));
        std::copy_n(m_pending.constData(), n, buffer);
        m_pending.remove(0, n);
        return n;
    }

private:
    ScriptedPeer::Handler m_handler;
    QByteArray m_pending;
};
