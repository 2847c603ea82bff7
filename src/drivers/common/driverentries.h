// The five entry points of a driver library. The library's one source file defines, in its
// unnamed namespace, g_state (with its error text) and
//   const char *readDevices(DriverPort *, const ReadRequest &)
//   std::int32_t writeValue(DriverPort *, const DeviceTag &, std::int32_t value, count, writeMode)
//   std::int32_t writeBlock(DriverPort *, const DeviceTag &, const char *hexText, int wordCount)
// and includes this once after them: the libraries differ only in those.
#pragma once
#include "drivers/common/driverabi.h"
#include "drivers/common/framing.h"

#include <cstdint>

namespace {

// Kept for the record; the port's own read time-out is what bounds a reply.
std::int32_t g_replyTimeout = 0;

} // namespace

extern "C" {

std::int32_t Initial_Setting(std::int32_t /*baudRate*/, std::int32_t receiveTime, const char * /*select*/) {
    g_replyTimeout = static_cast<std::int32_t>(static_cast<std::uint16_t>(receiveTime)) * 10000;
    return 1;
}

const char *OnReaddata(drv::DriverPort *port, const drv::ReadRequest *request, const char * /*settings*/) {
    return drv::guardEntry<const char *>(
        nullptr, [&]() -> const char * { return request ? readDevices(port, *request) : nullptr; });
}

std::int32_t OnWritedata(drv::DriverPort *port, const drv::WriteRequest *request, std::int32_t value,
                         std::uint16_t count, std::uint8_t writeMode, const char * /*settings*/) {
    return drv::guardEntry<std::int32_t>(0, [&]() -> std::int32_t {
        return request ? writeValue(port, request->tag, value, count, writeMode) : 0;
    });
}

std::int32_t cOnWritedata(drv::DriverPort *port, const drv::WriteRequest *request, const char *hexText,
                          std::uint16_t wordCount, const char * /*settings*/) {
    return drv::guardEntry<std::int32_t>(0, [&]() -> std::int32_t {
        return request ? writeBlock(port, request->tag, hexText, wordCount) : 0;
    });
}

const char *Communication_String() {
    return g_state.error;
}

} // extern "C"
