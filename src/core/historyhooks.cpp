/*
 * Keeps the three history callbacks as atomic function pointers. install stores each one with
 * release ordering; each record call loads its pointer with acquire ordering and calls it only
 * when it is non-null. Calls made before install, or after a null install, do nothing.
 */
#include "core/historyhooks.h"

#include <atomic>

namespace opshistory {
namespace {
std::atomic<DeviceWriteHook> deviceWriteHook{nullptr};
std::atomic<TextWriteHook> textWriteHook{nullptr};
std::atomic<RefreshHook> refreshHook{nullptr};
} // namespace

void install(const Hooks &hooks) {
    deviceWriteHook.store(hooks.deviceWrite, std::memory_order_release);
    textWriteHook.store(hooks.textWrite, std::memory_order_release);
    refreshHook.store(hooks.refresh, std::memory_order_release);
}

// The three pointers are loaded separately, so an install running at the same moment can yield a
// mix of old and new hooks.
Hooks installed() {
    return {deviceWriteHook.load(std::memory_order_acquire), textWriteHook.load(std::memory_order_acquire),
            refreshHook.load(std::memory_order_acquire)};
}

void recordDeviceWrite(const WriteRequest &request, uint32_t value, QAnyStringView dataText,
                       QAnyStringView writer) {
    // The loaded copy is what gets called, so a concurrent install cannot swap the function
    // partway through this call.
    if (const DeviceWriteHook hook = deviceWriteHook.load(std::memory_order_acquire))
        hook(request, value, dataText, writer);
}

void recordTextWrite(const DeviceTag &tag, const char *text, uint16_t wordCount, const char *parentName,
                     const char *partName) {
    if (const TextWriteHook hook = textWriteHook.load(std::memory_order_acquire))
        hook(tag, text, wordCount, parentName, partName);
}

void refresh() {
    if (const RefreshHook hook = refreshHook.load(std::memory_order_acquire)) hook();
}

} // namespace opshistory
