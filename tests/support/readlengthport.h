#pragma once
// A driver port that passes everything on to another and records how much each read asked for,
// so a test can see the reply lengths a driver waits for.
#include "drivers/common/driverport.h"

#include <QList>

class ReadLengthPort : public drv::DriverPort {
public:
    explicit ReadLengthPort(drv::DriverPort *port) : m_port(port) {}
    std::int64_t writeData(const char *data, std::int64_t length) override {
        return m_port->writeData(data, length);
    }
    std::int64_t readData(char *buffer, std::int64_t maxLength) override {
        asked.append(maxLength);
        return m_port->readData(buffer, maxLength);
    }
    bool answerStands(bool wellFormed) override { return m_port->answerStands(wellFormed); }
    void answerRefused(drv::Refusal kind) override { m_port->answerRefused(kind); }
    void abandonAnswer() override { m_port->abandonAnswer(); }
    void setDtr(bool on) override { m_port->setDtr(on); }
    void setRts(bool on) override { m_port->setRts(on); }
    void setBaudRate(drv::BaudRate rate) override { m_port->setBaudRate(rate); }
    drv::BaudRate baudRate() const override { return m_port->baudRate(); }

    QList<std::int64_t> asked;

private:
    drv::DriverPort *m_port;
};
