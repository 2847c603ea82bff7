#include "core/servicebindings.h"

#include "core/devicetypes.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"

#include <cstring>

static_assert(sizeof(DeviceTag) == kDeviceTagSize);
static_assert(sizeof(WriteRequest) == kWriteRequestSize);

void bindCoreServices()
{
    SecurityDeviceAccess access;
    access.readValue = [](const RawDeviceTag &raw) {
        DeviceTag tag;
        std::memcpy(&tag, raw.data(), sizeof tag);
        plcAccess.readDevice(tag);
        return tag.value;
    };
    access.writeValue = [](RawWriteRequest &raw, int32_t value, const QString &writer) {
        WriteRequest request;
        std::memcpy(&request, raw.data(), sizeof request);
        plcAccess.writeDeviceRecord(request, value, {}, writer);
        std::memcpy(raw.data(), &request, sizeof request);
    };
    securityStore.setDeviceAccess(std::move(access));
}
