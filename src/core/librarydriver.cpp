/*
 * Loads one PLC driver shared library and forwards the DriverApi calls to its exported functions.
 * The constructor finds the file from the name and folder, loads it, and resolves the five entries
 * by their exported names. Each forwarding method calls its entry only when it was resolved, and
 * otherwise returns null or 0. The static_asserts tie the core's packed records to the driver
 * ABI's records field by field, which is what allows request pointers to be reinterpreted instead
 * of converted.
 */
#include "core/librarydriver.h"

#include "drivers/common/driverabi.h"
#include "platform/libpath.h"

#include <QCoreApplication>
#include <cstddef>

// The core's records and the drivers' records are one layout: a pointer to one is handed
// over as a pointer to the other.
static_assert(sizeof(DeviceTag) == sizeof(drv::DeviceTag));
// A changed field order, size or packing on either side fails the build here instead of making a
// driver read the wrong bytes at run time.
static_assert(offsetof(DeviceTag, name) == offsetof(drv::DeviceTag, device) &&
              offsetof(DeviceTag, address) == offsetof(drv::DeviceTag, address) &&
              offsetof(DeviceTag, station) == offsetof(drv::DeviceTag, station) &&
              offsetof(DeviceTag, kind) == offsetof(drv::DeviceTag, kind) &&
              offsetof(DeviceTag, value) == offsetof(drv::DeviceTag, value) &&
              offsetof(DeviceTag, offset) == offsetof(drv::DeviceTag, offset) &&
              offsetof(DeviceTag, flags) == offsetof(drv::DeviceTag, flags));
static_assert(sizeof(WriteRequest) == sizeof(drv::WriteRequest) &&
              offsetof(WriteRequest, tag) == offsetof(drv::WriteRequest, tag));
static_assert(sizeof(ReadRequest) == sizeof(drv::ReadRequest));
static_assert(offsetof(ReadRequest, name) == offsetof(drv::ReadRequest, device) &&
              offsetof(ReadRequest, address) == offsetof(drv::ReadRequest, address) &&
              offsetof(ReadRequest, station) == offsetof(drv::ReadRequest, station) &&
              offsetof(ReadRequest, kind) == offsetof(drv::ReadRequest, kind) &&
              offsetof(ReadRequest, count) == offsetof(drv::ReadRequest, count) &&
              offsetof(ReadRequest, offset) == offsetof(drv::ReadRequest, offset));

namespace {

// Casts the stored symbol back to its function-pointer type; a null symbol stays null, which each
// caller checks before calling.
template <typename Fn> Fn entry(void *symbol) {
    return reinterpret_cast<Fn>(symbol);
}

const drv::ReadRequest *asDriver(const ReadRequest *r) {
    return reinterpret_cast<const drv::ReadRequest *>(r);
}

const drv::WriteRequest *asDriver(const WriteRequest *r) {
    return reinterpret_cast<const drv::WriteRequest *>(r);
}

} // namespace

LibraryDriver::LibraryDriver(const QString &name, const QString &runFolder) {
    // An empty run folder means the application's own folder.
    const QString folder = runFolder.isEmpty() ? QCoreApplication::applicationDirPath() : runFolder;
    const QString path = platform::libraryPath(name, folder);
    // Returning here leaves m_loaded unset, so the destructor does not unload a library that was
    // never loaded.
    if (path.isEmpty()) return;
    m_library.setFileName(path);
    if (!m_library.load()) return;
    m_loaded = true;
    // QLibrary::resolve gives null for a symbol the library does not export; the pointer is stored
    // untyped and cast back at call time by entry.
    m_initialSetting = reinterpret_cast<void *>(m_library.resolve("Initial_Setting"));
    m_onReaddata = reinterpret_cast<void *>(m_library.resolve("OnReaddata"));
    m_onWritedata = reinterpret_cast<void *>(m_library.resolve("OnWritedata"));
    m_cOnWritedata = reinterpret_cast<void *>(m_library.resolve("cOnWritedata"));
    m_communicationString = reinterpret_cast<void *>(m_library.resolve("Communication_String"));
}

LibraryDriver::~LibraryDriver() {
    if (m_loaded) m_library.unload();
}

void LibraryDriver::Initial_Setting(int32_t baudRate, uint32_t receiveTime, const char *selectText) {
    if (auto fn = entry<drv::InitialSettingFn>(m_initialSetting))
        fn(baudRate, static_cast<int32_t>(receiveTime), selectText);
}

void LibraryDriver::Initial_Setting(const char *, int32_t) {
    // Every driver exports the serial form only; calling it with a text where it expects a
    // baud rate would be undefined, and the Ethernet channel is never served anyway.
}

const char *LibraryDriver::OnReaddata(drv::DriverPort *port, ReadRequest *request, const char *settings) {
    auto fn = entry<drv::OnReaddataFn>(m_onReaddata);
    // A missing entry yields null, which DriverApi defines as a failed read.
    return fn ? fn(port, asDriver(request), settings) : nullptr;
}

int32_t LibraryDriver::OnWritedata(drv::DriverPort *port, WriteRequest *request, int32_t value, int32_t count,
                                   uint8_t writeMode, const char *settings) {
    auto fn = entry<drv::OnWritedataFn>(m_onWritedata);
    // The driver's entry takes a 16-bit count, so only the low 16 bits of `count` reach it.
    return fn ? fn(port, asDriver(request), value, static_cast<uint16_t>(count), writeMode, settings) : 0;
}

int32_t LibraryDriver::cOnWritedata(drv::DriverPort *port, WriteRequest *request, const char *text,
                                    uint16_t count, const char *settings) {
    auto fn = entry<drv::COnWritedataFn>(m_cOnWritedata);
    return fn ? fn(port, asDriver(request), text, count, settings) : 0;
}

const char *LibraryDriver::Communication_String() {
    auto fn = entry<drv::CommunicationStringFn>(m_communicationString);
    // Null when the library exports no Communication_String.
    return fn ? fn() : nullptr;
}
