#pragma once
// A driver library loaded afresh: a private copy of the run folder's library, so its state block
// starts as after loading (first-use flags cleared) whatever loaded the library before.
#include "drivers/common/driverabi.h"

#include <QLibrary>
#include <QString>
#include <QTemporaryDir>

class FreshDriver {
public:
    // name as the runtime gives it ("MelQnA").
    explicit FreshDriver(const QString &name);
    ~FreshDriver();
    FreshDriver(const FreshDriver &) = delete;
    FreshDriver &operator=(const FreshDriver &) = delete;

    bool ok() const;
    QString errorString() const { return m_library.errorString(); }

    drv::InitialSettingFn initialSetting = nullptr;
    drv::OnReaddataFn onReaddata = nullptr;
    drv::OnWritedataFn onWritedata = nullptr;
    drv::COnWritedataFn cOnWritedata = nullptr;
    drv::CommunicationStringFn communicationString = nullptr;

private:
    QTemporaryDir m_dir;
    QLibrary m_library;
};
