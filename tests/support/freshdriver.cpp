/*
 * Copies the named library from the run folder into a fresh temporary folder, then loads and
 * resolves the copy. Because the copy has its own path and file, the loader maps a new instance
 * instead of reusing one already in the process. The copy is unloaded on destruction, before the
 * temporary folder is removed.
 */
#include "support/freshdriver.h"

#include <QDir>
#include <QFile>

FreshDriver::FreshDriver(const QString &name) {
    const QString file = QStringLiteral("lib") + name + QStringLiteral(".so");
    const QString source =
        QDir(qEnvironmentVariable("PANELSIM_RUN_DIR")).filePath(QStringLiteral("library/") + file);
    const QString copy = m_dir.filePath(file);
    // If the temporary folder could not be made or the copy failed, nothing is loaded and every
    // pointer stays null.
    if (!m_dir.isValid() || !QFile::copy(source, copy)) return;
    m_library.setFileName(copy);
    if (!m_library.load()) return;
    initialSetting = reinterpret_cast<drv::InitialSettingFn>(m_library.resolve("Initial_Setting"));
    onReaddata = reinterpret_cast<drv::OnReaddataFn>(m_library.resolve("OnReaddata"));
    onWritedata = reinterpret_cast<drv::OnWritedataFn>(m_library.resolve("OnWritedata"));
    cOnWritedata = reinterpret_cast<drv::COnWritedataFn>(m_library.resolve("cOnWritedata"));
    communicationString =
        reinterpret_cast<drv::CommunicationStringFn>(m_library.resolve("Communication_String"));
}

FreshDriver::~FreshDriver() {
    // Unloading happens in the destructor body, which runs before the members are destroyed, so
    // the library is released before m_dir deletes its file.
    if (m_library.isLoaded()) m_library.unload();
}

bool FreshDriver::ok() const {
    return initialSetting && onReaddata && onWritedata && cOnWritedata && communicationString;
}
