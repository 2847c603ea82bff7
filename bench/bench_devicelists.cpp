// Listing the devices of a project of 1000 windows of 50 parts each, against reading the same
// files' bytes from disk in the same run: the difference is what the walk and the listing cost.
#include "core/globals.h"
#include "core/projectinfo.h"
#include "devmon/screendevices.h"
#include "screen/screenloader.h"
#include "support/devmonrecords.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

// The project holds this many window files, image1.win to image1000.win, and the listing check
// expects exactly one list per window.
constexpr int kWindows = 1000;
constexpr int kPartsPerWindow = 50;

// Both totals are filled while main writes the windows: totalBytes sums the file sizes and
// totalEntries the expected entries of the device parts. Both are complete before any benchmark
// runs, and the checks rely on them.
qint64 totalBytes = 0;
size_t totalEntries = 0;
// Real time per benchmark name, in milliseconds as registered, written by RatioReporter and read
// back in main.
std::map<std::string, double> secondsPerRun;

// Every device type in turn, with a no-device record now and then, as screens mix them.
QByteArray windowFile(int window) {
    const QList<uint16_t> deviceTypes = devmonrec::deviceTypes();
    // known collects the record types that are not device types; the no-device parts draw from
    // them.
    QList<uint16_t> known;
    for (uint16_t type : screenfile::knownTypes())
        if (!deviceTypes.contains(type)) known << type;
    screenfile::ScreenFileWriter writer;
    for (int i = 0; i < kPartsPerWindow; ++i) {
        // A running part number across the whole project, so the type cycle carries on from one
        // window to the next; window 2, part 3 gives 103.
        const int n = window * kPartsPerWindow + i;
        // Parts 4, 9, ..., 49 are no-device records, 10 of every 50; the other 40 are device
        // parts.
        if (i % 5 == 4)
            writer.add(screenfile::sampleRecord(known[n % known.size()], true).bytes);
        else {
            const devmonrec::DevicePart part = devmonrec::deviceSample(deviceTypes[n % deviceTypes.size()]);
            writer.add(part.bytes());
            // Only device parts add to the expected entry count.
            totalEntries += size_t(part.expected().size());
        }
    }
    return writer.bytes();
}

void BM_ReadScreenDevInf(benchmark::State &state) {
    std::vector<ScreenDevList> lists;
    for (auto _ : state) {
        readScreenDevInf(kScreenKindWindows, lists);
        benchmark::DoNotOptimize(lists.data());
    }
    size_t entries = 0;
    for (const ScreenDevList &l : lists)
        entries += l.size();
    // Checked once after timing, on the lists left by the last iteration.
    if (lists.size() != size_t(kWindows) || entries != totalEntries)
        state.SkipWithError("not every window was listed");
    // Each iteration covers the whole project's bytes, so both benchmarks report throughput over
    // the same amount.
    state.SetBytesProcessed(state.iterations() * totalBytes);
    state.counters["entries"] = double(entries);
}

void BM_RawRead(benchmark::State &state) {
    std::vector<char> buffer;
    for (auto _ : state) {
        for (int w = 1; w <= kWindows; ++w) {
            QFile file(ScreenLoader::projectFilePath(QStringLiteral("/image%1.win").arg(w)));
            if (!file.open(QIODevice::ReadOnly)) {
                state.SkipWithError("a window file is missing");
                return;
            }
            const qint64 size = file.size();
            // The buffer only grows, and it is reused across files and iterations.
            if (buffer.size() < size_t(size)) buffer.resize(size_t(size));
            benchmark::DoNotOptimize(file.read(buffer.data(), size));
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes);
}

BENCHMARK(BM_ReadScreenDevInf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

// Keeps the per-run times so the ratio can be printed after both ran.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        // Aggregate rows and runs with no iterations are left out, so only measured times reach
        // the map.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                secondsPerRun[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The relative projectFolder and window paths now resolve inside the temporary directory,
    // which is removed when main returns.
    QDir::setCurrent(dir.path());
    setInstanceIdentity(QCoreApplication::applicationPid());
    QDir().mkpath(projectFolder);
    ProjectWriter project(projectFolder);
    project.announceCounts(1, kWindows, 0);
    // Stops with status 1 unless the project info is written and loadProjectInfo returns 1.
    if (!project.writeProjectInfo() || loadProjectInfo(projectFolder + "di200.ifo") != 1) return 1;
    for (int w = 1; w <= kWindows; ++w) {
        const QByteArray bytes = windowFile(w);
        QFile out(ScreenLoader::projectFilePath(QStringLiteral("/image%1.win").arg(w)));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 1;
        totalBytes += bytes.size();
    }
    std::printf("%d windows x %d parts: %.1f MB, %zu entries\n", kWindows, kPartsPerWindow,
                double(totalBytes) / 1e6, totalEntries);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // operator[] yields 0 for a benchmark that did not run, so the ratio is printed only when both
    // have times.
    const double listing = secondsPerRun["BM_ReadScreenDevInf"], raw = secondsPerRun["BM_RawRead"];
    if (listing > 0 && raw > 0) std::printf("listing / raw read: %.2f (goal: within 3)\n", listing / raw);
    return 0;
}
