#pragma once
// One listed device of the device monitor: the device as a part or a common object holds it,
// the role it plays there, the object that holds it and that object's position.
#include "core/devicetypes.h"

#include <cstdint>
#include <vector>

struct DeviceListEntry {
    DeviceTag tag{};         // copied whole (derived devices: the advanced copy)
    uint8_t deviceKind = 0;  // role code 1..88, see deviceKindName
    uint16_t objectType = 0; // part type code, or the code of a common object
    uint16_t posX = 0;       // first position word of the object, unsigned
    uint16_t posY = 0;       // second position word

    static DeviceListEntry make(const DeviceTag &tag, uint16_t objectType, uint16_t posX, uint16_t posY,
                                uint8_t deviceKind) {
        DeviceListEntry e;
        e.tag = tag;
        e.deviceKind = deviceKind;
        e.objectType = objectType;
        e.posX = posX;
        e.posY = posY;
        return e;
    }

    // Whether the device has a name at all; an entry without one shows no row but stays listed.
    bool named() const { return tag.name[0] != '\0'; }
};

// The devices of one screen, in file order of its parts.
using ScreenDevList = std::vector<DeviceListEntry>;
