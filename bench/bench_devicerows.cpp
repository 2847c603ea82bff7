// Refilling a device list of 5000 rows (rows removed, 5000 devices added, their texts filled)
// beside a plain reset of a model to 5000 rows of eight cells, in the same run; both against
// the 50 ms refresh tick the lists run on.
#include "devmon/devlistbaseinf.h"

#include <QApplication>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Both benchmarks build this many rows, and the refill check expects the model to end with exactly
// this count.
constexpr int kRows = 5000;
std::map<std::string, double> msPerRun;

// The using declarations let the benchmark call these three DevListBaseInf members directly.
class BenchList : public DevListBaseInf {
public:
    using DevListBaseInf::addDeviceRow;
    using DevListBaseInf::clearRows;
    using DevListBaseInf::fillRowTexts;
};

std::vector<DeviceListEntry> entries() {
    std::vector<DeviceListEntry> out;
    for (int i = 0; i < kRows; ++i) {
        DeviceTag t{};
        t.connection = uint8_t(i % 4);
        // Every third entry, where i is divisible by 3, is an M device of kind 1 and width 1; the
        // rest are D words of kind 2. For example, i = 3 gives M and i = 4 gives D. The copy takes
        // two bytes, the letter and its terminator.
        std::memcpy(t.name, i % 3 ? "D" : "M", 2);
        t.address = i;
        t.kind = i % 3 ? 2 : 1;
        t.offset = 2 * i;
        // Every fifth entry, where i is divisible by 5, gets 2 as the last argument; the rest get
        // 0.
        t.flags = deviceFlags(i % 3 ? kWidthWord : 1, kFormatSigned, i % 3 ? 2 : 1, i % 5 == 0 ? 2 : 0);
        out.push_back(DeviceListEntry::make(t, uint16_t(17 + i % 40), uint16_t(i), uint16_t(2 * i),
                                            uint8_t(1 + i % 88)));
    }
    return out;
}

void BM_RefillList(benchmark::State &state) {
    BenchList list;
    const std::vector<DeviceListEntry> devices = entries();
    // Each iteration clears the list, adds all 5000 rows and fills their texts, so it measures a
    // full refill from empty.
    for (auto _ : state) {
        list.clearRows();
        for (const DeviceListEntry &e : devices)
            list.addDeviceRow(e);
        list.fillRowTexts(0);
    }
    // Checked after timing, on the state left by the last iteration.
    if (list.model()->rowCount() != kRows) state.SkipWithError("rows missing");
}

void BM_PlainModelReset(benchmark::State &state) {
    QStandardItemModel model(0, 8);
    for (auto _ : state) {
        // Rows are removed first so every iteration builds 5000 rows from empty; the model owns
        // the appended items and deletes them when their rows are removed.
        model.removeRows(0, model.rowCount());
        for (int r = 0; r < kRows; ++r) {
            QList<QStandardItem *> row;
            for (int c = 0; c < 8; ++c)
                row << new QStandardItem(QString::number(r + c));
            model.appendRow(row);
        }
    }
}

BENCHMARK(BM_RefillList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainModelReset)->Unit(benchmark::kMillisecond);

class Reporter : public benchmark::ConsoleReporter {
public:
    // The times are in milliseconds because both benchmarks are registered with kMillisecond.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                msPerRun[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A missing name reads as 0, which suppresses the printout.
    const double refill = msPerRun["BM_RefillList"], plain = msPerRun["BM_PlainModelReset"];
    if (refill > 0 && plain > 0)
        std::printf("refill / plain reset: %.2f; refill %.1f ms against the 50 ms tick\n", refill / plain,
                    refill);
    return 0;
}
