// Advance alarm manager: one scan of a group of 1000 value items in which 100 items go into
// alarm, so that the tick records and retains 100 new alarms, beside the floor for the same
// work: the same 1000 device reads and the same retained bytes in one positioned write.
#include "alarms/advancealarmmanager.h"
#include "core/coretables.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/sramfile.h"
#include "core/valuehelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int kItems = 1000;
constexpr int kAlarms = 100;

DeviceTag wordTag(int address) {
    DeviceTag tag{};
    std::memcpy(tag.name, "HD", 2);
    tag.address = address;
    tag.kind = kKindWord;
    tag.offset = static_cast<int32_t>(imem::kHD + 2 * address);
    tag.flags = deviceFlags(kWidthWord, kFormatSigned, 2, 1);
    return tag;
}

// One history group of 1000 items, each in alarm while its word is at least 10.
QByteArray advanceAlarmDat() {
    QByteArray bytes(3 + 65 + 2, '\0');
    bytes[0] = 0x05;
    const uint16_t count = 1;
    std::memcpy(bytes.data() + 68, &count, 2);
    AdvanceAlarmGroupRecord group{};
    group.historySize = kItems;
    group.condition = 1 << 2; // 16-bit values, signed
    group.itemCount = kItems;
    bytes.append(reinterpret_cast<const char *>(&group), sizeof group);
    for (int i = 0; i < kItems; ++i) {
        AdvanceAlarmItem item{};
        item.observed = wordTag(1000 + i);
        item.lowerCompare = 2;
        item.lowerConstant = 10;
        bytes.append(reinterpret_cast<const char *>(&item), sizeof item);
    }
    return bytes;
}

void putWord(int address, int16_t value) {
    DeviceTag tag = wordTag(address);
    tag.value = value;
    plcAccess.storeDevice(tag);
}

class Project {
public:
    Project() {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        setInstanceIdentity(1);
        createSharedSegments();
        plcAccess.createImages({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
        QDir().mkpath(projectFolder);
        sram::open(projectFolder + QStringLiteral("sram"));
        QFile file(projectFolder + QStringLiteral("AdvanceAlarm.dat"));
        file.open(QIODevice::WriteOnly);
        file.write(advanceAlarmDat());
        file.close();
        loadAdvanceAlarms();
        advanceAlarmManager.loadFromCoreTables();
        for (int i = 0; i < kAlarms; ++i)
            putWord(1000 + i * (kItems / kAlarms), 20);
    }
    ~Project() {
        advanceAlarmManager.clear();
        resetCoreTables();
        sram::close();
        QDir::setCurrent(m_previous);
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

void AdvanceAlarmScan1000Items100New(benchmark::State &state) {
    Project project;
    for (auto _ : state) {
        state.PauseTiming();
        advanceAlarmManager.resetGroup(1);
        state.ResumeTiming();
        advanceAlarmManager.scan();
    }
    if (advanceAlarmManager.storedCount(0) != kAlarms)
        state.SkipWithError("the scan did not record 100 alarms");
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(AdvanceAlarmScan1000Items100New);

// Reference: the same 1000 reads and the count and 100 slots in one positioned write.
void AdvanceAlarmScan1000Items100NewFloor(benchmark::State &state) {
    Project project;
    std::vector<DeviceTag> tags;
    for (int i = 0; i < kItems; ++i)
        tags.push_back(wordTag(1000 + i));
    const std::size_t bytes = 2 + kAlarms * AdvanceAlarmManager::kRetainedSlot;
    std::vector<char> buffer(bytes, 1);
    for (auto _ : state) {
        double sum = 0;
        for (DeviceTag &tag : tags)
            sum += ValueHelpers::readValue(kFormatSigned, 0, tag);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(sram::writeAt(AdvanceAlarmManager::kRetainedRegion, buffer.data(), bytes));
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(AdvanceAlarmScan1000Items100NewFloor);

} // namespace

BENCHMARK_MAIN();
