// The entry points of a Modbus master library. A library's one source file defines
// kFraming and kWordsPerRequest and includes this once: the two masters differ only in those.
#pragma once
#include "drivers/common/drivertexts.h"
#include "drivers/common/modbusmaster.h"

namespace {

using namespace drv;

// The library's one state block; every call overwrites it.
DriverState<> g_state;
modbus::Master g_master(kFraming, kWordsPerRequest, g_state);

// The hooks the shared entry points call: the master does the work.
const char *readDevices(DriverPort *port, const ReadRequest &request) {
    return g_master.read(port, request);
}
std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, int /*count*/,
                        int /*writeMode*/) {
    return g_master.writeValue(port, tag, value);
}
std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    return g_master.writeBlock(port, tag, hexText, wordCount);
}

} // namespace

#include "drivers/common/driverentries.h"
