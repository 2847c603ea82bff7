// Alarm history manager: one monitor pass over 32 groups of 255 word devices beside the same
// device reads without the limit comparisons, and one record update in a full 1024-record
// history file beside a single positioned write of one record.
#include "alarms/alarmhistorymanager.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/segments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int kGroups = 32;
constexpr int kDevices = 255;
constexpr int kFileRecords = 1024;

DeviceTag wordTag(int address) {
    DeviceTag tag{};
    std::memcpy(tag.name, "HD", 2);
    tag.address = address;
    tag.kind = kKindWord;
    tag.offset = static_cast<int32_t>(imem::kHD + 2 * address);
    tag.flags = deviceFlags(kWidthWord, kFormatSigned, 2, 1);
    return tag;
}

// Groups of word alarms "greater than 30000" that never trigger on the zeroed image.
QByteArray bgMonitorDat(int groups, int devices) {
    QByteArray bytes(4, '\0');
    const int32_t count = groups;
    std::memcpy(bytes.data(), &count, 4);
    for (int g = 0; g < groups; ++g) {
        bytes.append(QByteArray(10, '\0'));
        AlarmHistoryGroupRecord record;
        const uint16_t number = uint16_t(g);
        const uint16_t n = uint16_t(devices);
        std::memcpy(record.bytes.data() + 3948, &number, 2);
        std::memcpy(record.bytes.data() + 4042, &n, 2);
        bytes.append(reinterpret_cast<const char *>(record.bytes.data()), AlarmHistoryGroupRecord::kSize);
        for (int d = 0; d < devices; ++d) {
            AlarmHistoryDeviceRecord device{};
            device.tag = wordTag((g * devices + d) % 4000);
            device.firstRelation = 1;
            device.firstLimit = 30000;
            bytes.append(reinterpret_cast<const char *>(&device), sizeof device);
        }
    }
    return bytes;
}

// A private folder holding the project folder with "BgMonitor.dat" and the history folder.
class Project {
public:
    Project(int groups, int devices) {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        setInstanceIdentity(1);
        createSharedSegments();
        plcAccess.createImages({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
        QDir().mkpath(projectFolder + QStringLiteral("AlarmHistory"));
        QFile file(projectFolder + QStringLiteral("BgMonitor.dat"));
        file.open(QIODevice::WriteOnly);
        file.write(bgMonitorDat(groups, devices));
        file.close();
        alarmHistoryManager.loadGroups();
        alarmHistoryManager.loadHistoryFiles();
    }
    ~Project() {
        alarmHistoryManager.clear();
        QDir::setCurrent(m_previous);
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

void AlarmHistoryMonitor32x255(benchmark::State &state) {
    Project project(kGroups, kDevices);
    for (auto _ : state)
        alarmHistoryManager.monitor();
    state.SetItemsProcessed(state.iterations() * kGroups * kDevices);
}
BENCHMARK(AlarmHistoryMonitor32x255);

// Reference: the same device reads, nothing compared.
void AlarmHistoryMonitor32x255ReadsOnly(benchmark::State &state) {
    Project project(kGroups, kDevices);
    std::vector<DeviceTag> tags;
    for (int g = 0; g < kGroups; ++g)
        for (int d = 0; d < kDevices; ++d)
            tags.push_back(alarmHistoryManager.device(uint8_t(g), uint8_t(d))->tag);
    for (auto _ : state) {
        for (DeviceTag &tag : tags)
            plcAccess.readDevice(tag);
        benchmark::DoNotOptimize(tags.data());
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kDevices);
}
BENCHMARK(AlarmHistoryMonitor32x255ReadsOnly);

// A full history file of one group and its list loaded from it.
void fillHistory() {
    QByteArray bytes;
    for (int i = 1; i <= kFileRecords; ++i) {
        AlarmHistoryFileRecord r{};
        r.sequence = i;
        r.occurTime = 1700000000 + i;
        std::memcpy(r.accumulated, "00:00:00", 8);
        bytes.append(reinterpret_cast<const char *>(&r), sizeof r);
    }
    QFile file(AlarmHistoryManager::historyFilePath(0));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    alarmHistoryManager.clear();
    alarmHistoryManager.loadGroups();
    alarmHistoryManager.loadHistoryFiles();
}

void AlarmHistoryUpdateIn1024(benchmark::State &state) {
    Project project(1, 1);
    fillHistory();
    AlarmHistoryRecord *last = alarmHistoryManager.records(0).back();
    for (auto _ : state) {
        last->checkTime += 1;
        alarmHistoryManager.updateRecordInFile(0, last);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AlarmHistoryUpdateIn1024);

// Reference: the record written once at its place, the file opened for it as the update does.
void AlarmHistoryUpdateIn1024OneWrite(benchmark::State &state) {
    Project project(1, 1);
    fillHistory();
    const AlarmHistoryFileRecord record = alarmHistoryManager.records(0).back()->fileRecord();
    const QString path = AlarmHistoryManager::historyFilePath(0);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.seek(qint64(kFileRecords - 1) * qint64(sizeof record));
        benchmark::DoNotOptimize(file.write(reinterpret_cast<const char *>(&record), sizeof record));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AlarmHistoryUpdateIn1024OneWrite);

} // namespace

BENCHMARK_MAIN();
