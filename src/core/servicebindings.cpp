/*
 * Wires the security store's device reads and writes to plcAccess, turning the store's raw byte
 * arrays into DeviceTag and WriteRequest by byte copies. It also fills the project-information
 * hooks that size the connection images and load the station flags from the loaded block. It must
 * run before the store's device access or those hooks are used.
 */
#include "core/servicebindings.h"

#include "core/devicetypes.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"

#include <algorithm>
#include <cstring>

// The byte copies below depend on these sizes matching.
static_assert(sizeof(DeviceTag) == kDeviceTagSize);
static_assert(sizeof(WriteRequest) == kWriteRequestSize);

void bindCoreServices() {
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
        // Copies the request back, so any change writeDeviceRecord makes reaches the request the
        // store keeps.
        std::memcpy(raw.data(), &request, sizeof request);
    };
    securityStore.setDeviceAccess(std::move(access));

    // The project information's load makes the connection images and reads the disabled stations.
    projectInfoHooks().createImages = [] {
        const ProjectInfo info = currentProjectInfo();
        // Slot order is 0, COM1, COM2, Ethernet, COM3: Ethernet comes before COM3, unlike the
        // block's field order.
        plcAccess.createImages({0, uint32_t(info.com1AreaSize), uint32_t(info.com2AreaSize),
                                uint32_t(info.ethernetAreaSize), uint32_t(info.com3AreaSize)},
                               {0, info.com1StationCount, info.com2StationCount, info.ethernetStationCount,
                                info.com3StationCount});
    };
    projectInfoHooks().loadStationFlags = [] {
        const ProjectInfo info = currentProjectInfo();
        // Station counts are capped at 255 to fit a byte, and only COM1 and COM2 are passed.
        ValueHelpers::loadStationFlags({uint8_t(std::min<uint16_t>(info.com1StationCount, 255)),
                                        uint8_t(std::min<uint16_t>(info.com2StationCount, 255))});
    };
}
