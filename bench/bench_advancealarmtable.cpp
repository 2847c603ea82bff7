// Advance alarm table: one rebuild of a ten-row table over a history group of 65535 records
// sorted by occur time (collect, sort, re-text the rows), beside std::sort of the same records,
// measured in one run. The table rebuilds at most once a second, so the rebuild's time is also
// given as a share of that second.
#include "alarms/advancealarmmanager.h"
#include "alarms/hmi_advancealarmtable.h"
#include "core/clock.h"
#include "core/coretables.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/sramfile.h"
#include "screen/partevents.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kRecords = 65535;
constexpr int kRows = 10;

DeviceTag bitTag(int address) {
    DeviceTag tag{};
    std::memcpy(tag.name, "HM", 2);
    tag.address = address;
    tag.kind = kKindBit;
    tag.offset = static_cast<int32_t>(imem::kHM + address / 8);
    tag.flags = deviceFlags(kWidthByte, kFormatSigned, 1);
    return tag;
}

// One history group of 65535 items, all in alarm while HM0 is 0 (its bit state 0).
QByteArray advanceAlarmDat() {
    QByteArray bytes(3 + 65 + 2, '\0');
    bytes[0] = 0x05;
    const uint16_t count = 1;
    std::memcpy(bytes.data() + 68, &count, 2);
    AdvanceAlarmGroupRecord group{};
    group.groupId = 1;
    group.historySize = kRecords;
    group.itemCount = kRecords;
    bytes.append(reinterpret_cast<const char *>(&group), sizeof group);
    AdvanceAlarmItem item{};
    item.observed = bitTag(0);
    for (int i = 0; i < kRecords; ++i)
        bytes.append(reinterpret_cast<const char *>(&item), sizeof item);
    return bytes;
}

template <typename T> void put(QByteArray &b, int at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

class Project {
public:
    Project() : m_clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0))) {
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
        advanceAlarmManager.scan();
        // Occur times in no order, so the sort has work to do.
        std::mt19937 random(7);
        AdvanceAlarmRecord *records = advanceAlarmManager.records(0);
        for (int i = 0; i < advanceAlarmManager.storedCount(0); ++i)
            records[i].occurTime = 1700000000 + int64_t(random() % 10000000);

        QByteArray record(HMI_AdvanceAlarmTable::kRecordSize, '\0');
        put<uint16_t>(record, 55, 12);
        put<uint16_t>(record, 77, kRows);
        put<uint16_t>(record, 79, 1);
        put<uint16_t>(record, 1400, 600);
        put<uint16_t>(record, 1402, uint16_t(20 * (kRows + 1)));
        put<uint16_t>(record, 1404, 20);
        m_table = new HMI_AdvanceAlarmTable(&m_page, reinterpret_cast<const uint8_t *>(record.constData()));
        const int types[] = {0, 2, 3, 5};
        m_table->allocateColumns(4);
        for (int c = 0; c < 4; ++c) {
            QByteArray column(HMI_AdvanceAlarmTable::kColumnSize, '\0');
            put<uint16_t>(column, 0, uint16_t(types[c]));
            put<uint16_t>(column, 37, 150);
            std::memcpy(column.data() + 39, "yyyy/MM/dd HH:mm:ss", 19);
            m_table->setColumn(c, reinterpret_cast<const uint8_t *>(column.constData()));
        }
        m_table->buildTable();
    }
    ~Project() {
        delete m_table;
        advanceAlarmManager.clear();
        resetCoreTables();
        sram::close();
        QDir::setCurrent(m_previous);
    }

    bool ok() const { return advanceAlarmManager.storedCount(0) == kRecords; }
    HMI_AdvanceAlarmTable *table() const { return m_table; }
    // The next second, so the table's once-a-second gate lets the rebuild through.
    void nextSecond() { m_clock.advance(1000); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    clk::ManualClock m_clock;
    QWidget m_page;
    HMI_AdvanceAlarmTable *m_table = nullptr;
};

void AdvanceAlarmTableRebuild65535(benchmark::State &state) {
    Project project;
    if (!project.ok()) {
        state.SkipWithError("the group did not fill");
        return;
    }
    QEvent refresh(partevents::PartRefreshEvent);
    for (auto _ : state) {
        state.PauseTiming();
        project.nextSecond();
        state.ResumeTiming();
        QCoreApplication::sendEvent(project.table(), &refresh);
    }
    if (project.table()->cellText(1, 0).isEmpty()) state.SkipWithError("the table stayed empty");
    state.SetItemsProcessed(state.iterations() * kRecords);
    // The rebuild's share of the one second between two rebuilds.
    state.counters["share_of_1s"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(AdvanceAlarmTableRebuild65535)->Unit(benchmark::kMillisecond);

// Reference: copy the same records and std::sort them by occur time, nothing else.
void AdvanceAlarmTableRebuild65535Floor(benchmark::State &state) {
    Project project;
    const AdvanceAlarmRecord *records = advanceAlarmManager.records(0);
    for (auto _ : state) {
        std::vector<AdvanceAlarmRecord> copy(records, records + kRecords);
        std::sort(copy.begin(), copy.end(), [](const AdvanceAlarmRecord &a, const AdvanceAlarmRecord &b) {
            return a.occurTime < b.occurTime;
        });
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(AdvanceAlarmTableRebuild65535Floor)->Unit(benchmark::kMillisecond);

} // namespace
