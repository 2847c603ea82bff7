/*
 * Opens a driver library from the library folder under the run directory and looks up its five
 * entry points by their exported names. An entry point that is not found stays null, so ok()
 * reports false. readRequest and writeRequest fill the runtime's request records from plain ints,
 * narrowing each value to the width of its field.
 */
#include "support/driverlib.h"

#include <QDir>
#include <cstring>

DriverLib::DriverLib(const QString &name)
    : m_library(QDir(qEnvironmentVariable("PANELSIM_RUN_DIR")).filePath(QStringLiteral("library/") + name)) {
    // When loading fails, every pointer stays null, ok() is false and errorString() gives the
    // loader's reason.
    if (!m_library.load()) return;
    initialSetting = reinterpret_cast<drv::InitialSettingFn>(m_library.resolve("Initial_Setting"));
    onReaddata = reinterpret_cast<drv::OnReaddataFn>(m_library.resolve("OnReaddata"));
    onWritedata = reinterpret_cast<drv::OnWritedataFn>(m_library.resolve("OnWritedata"));
    cOnWritedata = reinterpret_cast<drv::COnWritedataFn>(m_library.resolve("cOnWritedata"));
    communicationString =
        reinterpret_cast<drv::CommunicationStringFn>(m_library.resolve("Communication_String"));
}

bool DriverLib::ok() const {
    return initialSetting && onReaddata && onWritedata && cOnWritedata && communicationString;
}

namespace {
void copyName(char (&to)[4], const char *name) {
    // Copies at most four characters into the field. A shorter name is padded with zero bytes.
    std::strncpy(to, name, sizeof to);
}
} // namespace

drv::ReadRequest readRequest(int connection, const char *device, int address, int station, int kind,
                             int count) {
    drv::ReadRequest r{};
    // Each value is cast to its field's width, so a connection of 257 is stored as 1.
    r.connection = static_cast<std::uint8_t>(connection);
    copyName(r.device, device);
    r.address = address;
    r.station = static_cast<std::uint8_t>(station);
    r.kind = static_cast<std::uint8_t>(kind);
    r.count = static_cast<std::uint16_t>(count);
    return r;
}

drv::WriteRequest writeRequest(int connection, const char *device, int address, int station, int kind,
                               int writeMode, int width) {
    drv::WriteRequest w{};
    w.writeMode = static_cast<std::uint8_t>(writeMode);
    w.tag.connection = static_cast<std::uint8_t>(connection);
    copyName(w.tag.device, device);
    w.tag.address = address;
    w.tag.station = static_cast<std::uint8_t>(station);
    w.tag.kind = static_cast<std::uint8_t>(kind);
    // Width goes in bits 4–5 and write mode in bits 10–11. For example, width 2 with mode 1 gives
    // 0x20 | 0x400 = 0x420.
    w.tag.flags = static_cast<std::uint16_t>((width & 3) << 4 | (writeMode & 3) << 10);
    return w;
}
