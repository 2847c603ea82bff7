// Extraction of a packed archive against `tar -xzf` of the same file, in the same run.
// Two archives are made at start-up, both about 40 MB over 30 folders: 1500 files of about
// 27 KB ("1x"), and ten times as many files of a tenth the size ("10x").
#include "core/archiveextractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

// Created by the first makeArchive and deleted at the end of main; it holds the sources, both
// archives and the output folders.
QTemporaryDir *workDir = nullptr;
std::map<int, QString> archivePaths; // by file-count factor

// Half of each file is text-like (compresses well), half is noise, as picture and macro
// files mix; sizes vary around 27 KB.
QByteArray fileContent(QRandomGenerator &gen, int size) {
    QByteArray out;
    out.reserve(size);
    static const char words[] = "page window macro device station alarm recipe trend logging ";
    // Text fills the first half in 10-character slices of the 60-character word string; starting
    // offsets of 0 to 49 keep every slice inside it.
    while (out.size() < size / 2)
        out.append(words + gen.bounded(50), 10);
    while (out.size() < size)
        out.append(static_cast<char>(gen.bounded(256)));
    out.truncate(size);
    return out;
}

bool makeArchive(int factor) {
    if (!workDir) workDir = new QTemporaryDir;
    const QString src = workDir->filePath(QStringLiteral("src%1").arg(factor));
    // A fixed seed gives the same contents for each factor on every run.
    QRandomGenerator gen(2024);
    qint64 total = 0;
    // 1x has 50 files per folder, 1500 in all; 10x has 500 per folder, 15000 in all.
    const int perFolder = 50 * factor;
    for (int folder = 0; folder < 30; ++folder) {
        const QString dir = QStringLiteral("%1/folder%2").arg(src).arg(folder);
        QDir().mkpath(dir);
        for (int i = 0; i < perFolder; ++i) {
            QFile f(QStringLiteral("%1/file%2.bin").arg(dir).arg(i));
            // Sizes run from 1000 to 52999 bytes, about 27 KB on average, divided by the factor.
            // For 10x that is 100 to 5299 bytes, so both archives unpack to roughly the same
            // total.
            const QByteArray data = fileContent(gen, (1000 + int(gen.bounded(52000))) / factor);
            total += data.size();
            if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return false;
        }
    }
    const QString path = workDir->filePath(QStringLiteral("bench%1.zvc").arg(factor));
    QProcess tar;
    // -C src with . stores paths relative to the source folder, so extraction recreates folder0 to
    // folder29 directly under the output.
    tar.start("tar", {"--format=gnu", "-czf", path, "-C", src, "."});
    if (!tar.waitForFinished(120000) || tar.exitCode() != 0) return false;
    // The sources are removed once packed; only the archive is kept.
    QDir(src).removeRecursively();
    archivePaths[factor] = path;
    std::printf("archive %dx: %d files, %.1f MB unpacked, %.1f MB packed\n", factor, 30 * perFolder,
                total / 1e6, QFile(path).size() / 1e6);
    return true;
}

QString freshOutput(int n) {
    const QString out = workDir->filePath(QStringLiteral("out%1").arg(n));
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    return out;
}

void BM_extractArchive(benchmark::State &state) {
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Output alternates between out0 and out1, and each is wiped before use; the wiping lies
        // outside the timed part.
        const QString out = freshOutput(n++ % 2);
        state.ResumeTiming();
        if (extractArchive(archivePaths[int(state.range(0))], out) != ExtractDone)
            state.SkipWithError("extraction failed");
    }
}

void BM_tarXzf(benchmark::State &state) {
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = freshOutput(n++ % 2);
        state.ResumeTiming();
        QProcess tar;
        tar.start("tar", {"-xzf", archivePaths[int(state.range(0))], "-C", out});
        if (!tar.waitForFinished(120000) || tar.exitCode() != 0) state.SkipWithError("tar failed");
    }
}

// Real time is used because tar runs in a child process, whose work the parent's CPU time would
// not show.
BENCHMARK(BM_extractArchive)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_tarXzf)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_extractArchive)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_tarXzf)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Prints the console table and then the ratio of our time to tar's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        // Keyed by the full run name, which includes the argument and the min_time and real_time
        // parts.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!makeArchive(1) || !makeArchive(10)) {
        std::fprintf(stderr, "could not make the archive\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *factor : {"1", "10"}) {
        // Rebuilds the run names the library gives these registrations. Changing Arg, MinTime or
        // UseRealTime above changes those names; the lookups then give 0 and no ratio is printed.
        const std::string suffix = std::string("/") + factor + "/min_time:3.000/real_time";
        const double ours = reporter.times["BM_extractArchive" + suffix];
        const double tar = reporter.times["BM_tarXzf" + suffix];
        if (ours > 0 && tar > 0)
            std::printf("extractArchive / tar -xzf (%sx files) = %.2f\n", factor, ours / tar);
    }
    benchmark::Shutdown();
    // Deleting the temporary directory removes it and everything it holds.
    delete workDir;
    return 0;
}
