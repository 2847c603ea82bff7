/*
 * Keeps every segment as a zeroed, 8-byte-aligned heap buffer in one map, keyed by name plus the
 * instance suffix and guarded by a mutex. Fixed segments also publish their data pointer in an
 * atomic array, so other threads reach them through segmentData without locking.
 * createSharedSegments builds the start-up set. detachSegment clears the cached pointer before it
 * erases the buffer.
 */
#include "core/segments.h"

#include "core/globals.h"
#include "core/params.h"

#include <QMutex>
#include <cstring>
#include <map>
#include <memory>

std::atomic<uint8_t *> segmentdetail::fixedData[static_cast<std::size_t>(SegmentId::Count)];

namespace {
using segmentdetail::fixedData;

// The order must match SegmentId, because segmentSpec indexes this table by the enum value; the
// static_assert below checks only the count.
constexpr SegmentSpec kSpecs[] = {
    {"sharedAppProcessId", 40, true},      {"key_sharedM2005", 98878, true},
    {"sharedPlc_Write4003", 312, false},   {"sharedProjectIfo4010", 359, true},
    {"sharedFa_stations", 513, true},      {"sharedBaseTable4005", 3072, true},
    {"sharedZvPage2015", 108, false},      {"sharedModuleSetting", 8, true},
    {"sharedWinTable4006", 2050, true},    {"sharedErrMsg2100", 577, true},
    {"sharedControlSignal4000", 12, true},
};
static_assert(std::size(kSpecs) == static_cast<std::size_t>(SegmentId::Count));

struct Buffer {
    // 8-byte aligned storage so whole 16/32/64-bit fields can be accessed atomically.
    std::unique_ptr<uint64_t[]> words;
    // The requested byte count, not the size of the allocation.
    std::size_t size = 0;
    uint8_t *data() { return reinterpret_cast<uint8_t *>(words.get()); }
};

QMutex registryMutex;
std::map<QString, Buffer> &registry() {
    static std::map<QString, Buffer> buffers;
    return buffers;
}

uint8_t *createKeyed(const QString &key, std::size_t size, bool clear) {
    QMutexLocker lock(&registryMutex);
    auto &reg = registry();
    auto it = reg.find(key);
    // A key seen with another size gets a fresh buffer that replaces the old one, so earlier
    // pointers to it must not be used afterwards.
    if (it == reg.end() || it->second.size != size) {
        Buffer buf;
        // Rounds up to whole 8-byte words and adds one spare word, all zeroed: 359 bytes gives 45
        // + 1 = 46 words (368 bytes).
        buf.words.reset(new uint64_t[(size + 7) / 8 + 1]());
        buf.size = size;
        it = reg.insert_or_assign(key, std::move(buf)).first;
    } else if (clear) {
        // A reused buffer of the same size keeps its bytes unless clear is set.
        std::memset(it->second.data(), 0, size);
    }
    return it->second.data();
}
} // namespace

const SegmentSpec &segmentSpec(SegmentId id) {
    return kSpecs[static_cast<std::size_t>(id)];
}

QString segmentKey(const char *name) {
    return QString::fromLatin1(name) + instanceSuffix();
}
QString segmentKey(SegmentId id) {
    return segmentKey(segmentSpec(id).name);
}

uint8_t *createSegment(SegmentId id) {
    const SegmentSpec &spec = segmentSpec(id);
    uint8_t *data = createKeyed(segmentKey(id), spec.size, spec.clearAtCreation);
    // Published only after the buffer exists, so segmentData returns either null or usable
    // storage.
    fixedData[static_cast<std::size_t>(id)].store(data);
    return data;
}

uint8_t *createNamedSegment(const QString &name, std::size_t size, bool clear) {
    return createKeyed(name + instanceSuffix(), size, clear);
}

uint8_t *namedSegmentData(const QString &name, std::size_t *size) {
    QMutexLocker lock(&registryMutex);
    auto it = registry().find(name + instanceSuffix());
    if (it == registry().end()) return nullptr;
    if (size) *size = it->second.size;
    return it->second.data();
}

void detachSegment(SegmentId id) {
    fixedData[static_cast<std::size_t>(id)].store(nullptr);
    QMutexLocker lock(&registryMutex);
    registry().erase(segmentKey(id));
}

void detachNamedSegment(const QString &name) {
    QMutexLocker lock(&registryMutex);
    registry().erase(name + instanceSuffix());
}

void detachAllSegments() {
    for (auto &p : fixedData)
        p.store(nullptr);
    QMutexLocker lock(&registryMutex);
    registry().clear();
}

// Only the cached pointers of the three project-load segments are cleared; their buffers stay in
// the registry.
void resetProjectGlobals() {
    fixedData[static_cast<std::size_t>(SegmentId::WinTable)].store(nullptr);
    fixedData[static_cast<std::size_t>(SegmentId::ErrMsg)].store(nullptr);
    fixedData[static_cast<std::size_t>(SegmentId::ControlSignal)].store(nullptr);
}

void createSharedSegments() {
    resetProjectGlobals();
    uint8_t *pid = createSegment(SegmentId::AppProcessId);
    // The process id fills the first 8 bytes of the 40-byte segment.
    storeField<int64_t>(pid, 0, processId);
    createSegment(SegmentId::InternalImage);
    uint8_t *plcWrite = createSegment(SegmentId::PlcWrite);
    // PlcWrite is created without clearing, so a reused buffer keeps all its bytes except these
    // two words, which are set to 0.
    storeField<uint16_t>(plcWrite, 152, 0);
    storeField<uint16_t>(plcWrite, 154, 0);
    createSegment(SegmentId::ProjectInfo);
    createSegment(SegmentId::FaStations);
    createSegment(SegmentId::BaseTable);
    createSegment(SegmentId::ZvPage);
    createSegment(SegmentId::ModuleSetting);
    comPortRecords = {};
}

int32_t runState() {
    const uint8_t *d = segmentData(SegmentId::ModuleSetting);
    // The state is the first 4 bytes of the 8-byte segment and the monitor word is the next 4;
    // with no segment the state reads as RunNoProject.
    return d ? loadField<int32_t>(d, 0) : RunNoProject;
}

void setRunState(int32_t state) {
    // The write is dropped silently when the segment does not exist.
    if (uint8_t *d = segmentData(SegmentId::ModuleSetting)) storeField<int32_t>(d, 0, state);
}

int32_t deviceMonitorWord() {
    const uint8_t *d = segmentData(SegmentId::ModuleSetting);
    return d ? loadField<int32_t>(d, 4) : 0;
}

void setDeviceMonitorWord(int32_t value) {
    if (uint8_t *d = segmentData(SegmentId::ModuleSetting)) storeField<int32_t>(d, 4, value);
}
