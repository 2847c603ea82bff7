// The five entry points of a Modbus master library. A library's one source file defines
// kFraming and kWordsPerRequest and includes this once: the two masters differ only in those.
#pragma once
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/common/modbusmaster.h"

namespace {

using namespace drv;

// The library's one state block; every call overwrites it.
DriverState<> g_state;
modbus::Master g_master(kFraming, kWordsPerRequest, g_state);
// Kept for the record; the port's own read time-out is what bounds a reply.
std::int32_t g_replyTimeout = 0;

} // namespace

extern "C" {

std::int32_t Initial_Setting(std::int32_t /*baudRate*/, std::int32_t receiveTime, const char * /*select*/) {
    g_replyTimeout = static_cast<std::int32_t>(static_cast<std::uint16_t>(receiveTime)) * 10000;
    return 1;
}

const char *OnReaddata(DriverPort *port, const ReadRequest *request, const char * /*settings*/) {
    return guardEntry<const char *>(
        nullptr, [&]() -> const char * { return request ? g_master.read(port, *request) : nullptr; });
}

std::int32_t OnWritedata(DriverPort *port, const WriteRequest *request, std::int32_t value,
                         std::uint16_t /*count*/, std::uint8_t /*writeMode*/, const char * /*settings*/) {
    return guardEntry<std::int32_t>(
        0, [&]() -> std::int32_t { return request ? g_master.writeValue(port, request->tag, value) : 0; });
}

std::int32_t cOnWritedata(DriverPort *port, const WriteRequest *request, const char *hexText,
                          std::uint16_t wordCount, const char * /*settings*/) {
    return guardEntry<std::int32_t>(0, [&]() -> std::int32_t {
        return request ? g_master.writeBlock(port, request->tag, hexText, wordCount) : 0;
    });
}

const char *Communication_String() {
    return g_state.error;
}

} // extern "C"
