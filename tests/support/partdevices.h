#pragma once
// Devices of the internal memory for part tests: tags built from the file layout, values put
// into and read back from the internal image through the device service.
#include "core/devicetypes.h"
#include "core/plcaccess.h"
#include "support/binwriter.h"
#include "support/devicerecords.h"

#include <cstring>

namespace partdev {

inline DeviceTag tag(const devrec::Tag &t) {
    return devrec::as<DeviceTag>(devrec::tagBytes(t));
}

// HD<address>, a 16-bit word (32-bit with words = 2) of the given format and write mode.
inline devrec::Tag hd(int address, int format = 0, int writeMode = 2, int words = 0, int bit = 0) {
    return devrec::internal("HD", address, devrec::flags(words == 2 ? 3 : 2, format, writeMode, words, bit));
}

// HM<address>, one bit of the image.
inline devrec::Tag hm(int address, int writeMode = 1) {
    return devrec::internal("HM", address, devrec::flags(1, 0, writeMode));
}

inline void put(const devrec::Tag &t, int32_t value) {
    DeviceTag d = tag(t);
    d.value = value;
    plcAccess.storeDevice(d);
}

inline int32_t get(const devrec::Tag &t) {
    DeviceTag d = tag(t);
    plcAccess.readDevice(d);
    return d.value;
}

// The bit of a bit device.
inline int bit(const devrec::Tag &t) {
    return (get(t) >> (t.address & 7)) & 1;
}

inline void f64(BinWriter &w, qsizetype at, double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.i64(at, bits);
}

} // namespace partdev
