#pragma once
// The per-instance "shared-memory segments": named buffers inside this process,
// keyed by a fixed name plus the process id, so instances side by side share nothing.
// Nothing outside the program opens them, so no operating-system shared memory is made.
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

enum class SegmentId {
    AppProcessId,  // "sharedAppProcessId", 40
    InternalImage, // "key_sharedM2005", 98878
    PlcWrite,      // "sharedPlc_Write4003", 312
    ProjectInfo,   // "sharedProjectIfo4010", 359
    FaStations,    // "sharedFa_stations", 513
    BaseTable,     // "sharedBaseTable4005", 3072
    ZvPage,        // "sharedZvPage2015", 108
    ModuleSetting, // "sharedModuleSetting", 8
    WinTable,      // "sharedWinTable4006", 2050 (project load)
    ErrMsg,        // "sharedErrMsg2100", 577 (project load)
    ControlSignal, // "sharedControlSignal4000", 12 (project load)
    Count
};

struct SegmentSpec {
    const char *name;
    std::size_t size;
    bool clearAtCreation;
};
const SegmentSpec &segmentSpec(SegmentId id);

// The key of a fixed segment, or of any name, for this instance.
QString segmentKey(SegmentId id);
QString segmentKey(const char *name);

// Creates the segment, or reuses one still attached under the same key; clears it when the
// table says so. Returns the data pointer, which stays valid until the segment is detached.
uint8_t *createSegment(SegmentId id);
uint8_t *createNamedSegment(const QString &name, std::size_t size, bool clear = true);
// Cached pointers of the fixed segments, read by other threads without the registry lock.
// Kept here so that the device service's hot path reads them without a call.
namespace segmentdetail {
extern std::atomic<uint8_t *> fixedData[static_cast<std::size_t>(SegmentId::Count)];
}
inline uint8_t *segmentData(SegmentId id) {
    return segmentdetail::fixedData[static_cast<std::size_t>(id)].load();
}
uint8_t *namedSegmentData(const QString &name, std::size_t *size = nullptr);
void detachSegment(SegmentId id);
void detachNamedSegment(const QString &name);
// Drops every segment of this process (tests, shut-down).
void detachAllSegments();

// The start-up set: resetProjectGlobals, the eight fixed segments in order, the serial records.
void createSharedSegments();
// Forgets every per-project object and table pointer (nothing is freed here).
void resetProjectGlobals();

// Run-state word of "sharedModuleSetting".
enum RunState : int32_t {
    RunNoProject = 0,
    RunStopped = 1,
    RunRunning = 2,
    RunPortNoPlcType = 3,
    RunPortOpened = 4,
    RunPortClosed = 5,
    RunPortOpenFailed = 6,
    RunPortStillOpen = 7
};
int32_t runState();
void setRunState(int32_t state);
int32_t deviceMonitorWord();
void setDeviceMonitorWord(int32_t value);

// Whole-field access to buffers that another thread reads or writes without a lock.
// Aligned fields are single relaxed atomics; a field at an odd offset (files may place
// one there) is moved byte by byte, each byte atomic, so there is still no data race.
template <typename T> T loadField(const uint8_t *base, std::size_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint8_t *p = const_cast<uint8_t *>(base) + offset;
    if (reinterpret_cast<std::uintptr_t>(p) % std::atomic_ref<T>::required_alignment == 0) [[likely]]
        return std::atomic_ref<T>(*reinterpret_cast<T *>(p)).load(std::memory_order_relaxed);
    uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = std::atomic_ref<uint8_t>(p[i]).load(std::memory_order_relaxed);
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}
template <typename T> void storeField(uint8_t *base, std::size_t offset, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint8_t *p = base + offset;
    if (reinterpret_cast<std::uintptr_t>(p) % std::atomic_ref<T>::required_alignment == 0) [[likely]] {
        std::atomic_ref<T>(*reinterpret_cast<T *>(p)).store(value, std::memory_order_relaxed);
        return;
    }
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        std::atomic_ref<uint8_t>(p[i]).store(bytes[i], std::memory_order_relaxed);
}
