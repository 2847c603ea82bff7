// The five entry points of an S7 driver library. The library's one source file defines, in its
// unnamed namespace, g_state (with its error text), readDevices, writeValue and writeBlock, and
// includes this once after them: the S7 drivers differ only in those.
#pragma once
#include "drivers/common/driverabi.h"
#include "drivers/common/framing.h"

#include <cstdint>

extern "C" {

std::int32_t Initial_Setting(std::int32_t /*baudRate*/, std::int32_t /*receiveTime*/,
                             const char * /*select*/) {
    return 1;
}

const char *OnReaddata(DriverPort *port, const ReadRequest *request, const char * /*settings*/) {
    return guardEntry<const char *>(
        nullptr, [&]() -> const char * { return request ? readDevices(port, *request) : nullptr; });
}

std::int32_t OnWritedata(DriverPort *port, const WriteRequest *request, std::int32_t value,
                         std::uint16_t count, std::uint8_t writeMode, const char * /*settings*/) {
    return guardEntry<std::int32_t>(0, [&]() -> std::int32_t {
        return request ? writeValue(port, request->tag, value, count, writeMode) : 0;
    });
}

std::int32_t cOnWritedata(DriverPort *port, const WriteRequest *request, const char *hexText,
                          std::uint16_t wordCount, const char * /*settings*/) {
    return guardEntry<std::int32_t>(0, [&]() -> std::int32_t {
        return request ? writeBlock(port, request->tag, hexText, wordCount) : 0;
    });
}

const char *Communication_String() {
    return g_state.error;
}

} // extern "C"
