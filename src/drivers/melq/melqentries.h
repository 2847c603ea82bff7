// The five entry points of a QnA or Q series DLE library. A library's one source file defines
// kVariant and includes this once: the four libraries differ only in their variant.
#pragma once
#include "drivers/common/driverabi.h"
#include "drivers/common/framing.h"
#include "drivers/melq/melqdriver.h"

namespace {

// The library's one state block; every call overwrites it.
melq::Driver g_driver(kVariant);

} // namespace

extern "C" {

std::int32_t Initial_Setting(std::int32_t baudRate, std::int32_t receiveTime, const char * /*select*/) {
    return drv::guardEntry<std::int32_t>(0, [&] { return g_driver.initialSetting(baudRate, receiveTime); });
}

const char *OnReaddata(drv::DriverPort *port, const drv::ReadRequest *request, const char * /*settings*/) {
    return drv::guardEntry<const char *>(
        nullptr, [&]() -> const char * { return request ? g_driver.read(port, *request) : nullptr; });
}

std::int32_t OnWritedata(drv::DriverPort *port, const drv::WriteRequest *request, std::int32_t value,
                         std::uint16_t count, std::uint8_t writeMode, const char * /*settings*/) {
    return drv::guardEntry<std::int32_t>(0, [&]() -> std::int32_t {
        return request ? g_driver.write(port, request->tag, value, count, writeMode) : 0;
    });
}

std::int32_t cOnWritedata(drv::DriverPort *port, const drv::WriteRequest *request, const char *hexText,
                          std::uint16_t wordCount, const char * /*settings*/) {
    return drv::guardEntry<std::int32_t>(0, [&]() -> std::int32_t {
        return request ? g_driver.writeBlock(port, request->tag, hexText, wordCount) : 0;
    });
}

const char *Communication_String() {
    return g_driver.errorText();
}

} // extern "C"
