#pragma once
// Loads a driver library from the run folder and resolves its five entry points, as the runtime does.
#include "drivers/common/driverabi.h"

#include <QLibrary>
#include <QString>

// One loaded driver library; ok() once all five entry points were found.
class DriverLib {
public:
    // name as the runtime gives it ("MelFX"); looked up in $PANELSIM_RUN_DIR/library.
    explicit DriverLib(const QString &name);
    bool ok() const;
    QString errorString() const { return m_library.errorString(); }

    drv::InitialSettingFn initialSetting = nullptr;
    drv::OnReaddataFn onReaddata = nullptr;
    drv::OnWritedataFn onWritedata = nullptr;
    drv::COnWritedataFn cOnWritedata = nullptr;
    drv::CommunicationStringFn communicationString = nullptr;

private:
    QLibrary m_library;
};

// Request records as the runtime fills them.
drv::ReadRequest readRequest(int connection, const char *device, int address, int station, int kind,
                             int count);
drv::WriteRequest writeRequest(int connection, const char *device, int address, int station, int kind,
                               int writeMode, int width);
