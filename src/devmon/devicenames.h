#pragma once
// The texts of the Object and Device Kind columns of the device lists, kept as untranslated
// source texts (context "DevListBaseInf"); the lists translate them when they show them.
#include <cstdint>

namespace devnames {

inline constexpr int kObjectNameCount = 46;
inline constexpr int kDeviceKindNameCount = 88;

// Source text of object name number index (0..45), or null outside the table.
const char *objectName(int index);
// Source text of device kind code (1..88), or null outside the table.
const char *deviceKindName(int code);
// The object name number an entry's objectType selects: the type code less 17, except the
// three part types that come after the common objects. May lie outside the table.
int objectNameIndex(uint16_t objectType);

// The translation context the texts belong to.
inline constexpr const char *kContext = "DevListBaseInf";

} // namespace devnames
