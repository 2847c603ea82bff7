#pragma once
// The operation-history entry points that device writes, text entries and the page tick call.
// The history lives above the runtime core, which reaches it only through the functions it
// installs here. Installing and calling are safe from any thread: a device write may come from
// the macro thread while the panel screen is being rebuilt on the GUI thread, so the entries are
// plain functions, never a widget looked up at call time.
#include "core/devicetypes.h"

#include <QAnyStringView>
#include <cstdint>

namespace opshistory {

// A device write that passed the station check, before its value is merged and sent.
using DeviceWriteHook = void (*)(const WriteRequest &request, uint32_t value, QAnyStringView dataText,
                                 QAnyStringView writer);
// A text entry, after packing and before its multi-word write.
using TextWriteHook = void (*)(const DeviceTag &tag, const char *text, uint16_t wordCount,
                               const char *parentName, const char *partName);
// The last step of a page tick that ran to its end.
using RefreshHook = void (*)();

struct Hooks {
    DeviceWriteHook deviceWrite = nullptr;
    TextWriteHook textWrite = nullptr;
    RefreshHook refresh = nullptr;
};

// Replaces all three (null members uninstall theirs).
void install(const Hooks &hooks);
Hooks installed();

void recordDeviceWrite(const WriteRequest &request, uint32_t value, QAnyStringView dataText,
                       QAnyStringView writer);
void recordTextWrite(const DeviceTag &tag, const char *text, uint16_t wordCount, const char *parentName,
                     const char *partName);
void refresh();

} // namespace opshistory
