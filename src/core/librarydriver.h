#pragma once
// One loaded driver library: its handle and five resolved entry points behind the core's driver interface.
#include "core/driverapi.h"

#include <QLibrary>
#include <QString>

class LibraryDriver : public DriverApi {
public:
    // Loads library/<name> from the run folder (empty: the program's folder); ok() tells whether it worked.
    LibraryDriver(const QString &name, const QString &runFolder);
    ~LibraryDriver() override;
    LibraryDriver(const LibraryDriver &) = delete;
    LibraryDriver &operator=(const LibraryDriver &) = delete;

    bool ok() const { return m_loaded; }
    QString errorString() const { return m_library.errorString(); }

    void Initial_Setting(int32_t baudRate, uint32_t receiveTime, const char *selectText) override;
    void Initial_Setting(const char *setupText, int32_t one) override;
    const char *OnReaddata(drv::DriverPort *port, ReadRequest *request, const char *settings) override;
    int32_t OnWritedata(drv::DriverPort *port, WriteRequest *request, int32_t value, int32_t count,
                        uint8_t writeMode, const char *settings) override;
    int32_t cOnWritedata(drv::DriverPort *port, WriteRequest *request, const char *text, uint16_t count,
                         const char *settings) override;
    const char *Communication_String() override;

private:
    QLibrary m_library;
    bool m_loaded = false;
    void *m_initialSetting = nullptr;
    void *m_onReaddata = nullptr;
    void *m_onWritedata = nullptr;
    void *m_cOnWritedata = nullptr;
    void *m_communicationString = nullptr;
};
