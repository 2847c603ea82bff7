// Extraction of a packed archive against `tar -xzf` of the same file, in the same run.
// The archive (about 40 MB in about 1500 files over 30 folders) is made at start-up.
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

QTemporaryDir *workDir = nullptr;
QString archivePath;

// Half of each file is text-like (compresses well), half is noise, as picture and macro
// files mix; sizes vary around 27 KB.
QByteArray fileContent(QRandomGenerator &gen, int size) {
    QByteArray out;
    out.reserve(size);
    static const char words[] = "page window macro device station alarm recipe trend logging ";
    while (out.size() < size / 2)
        out.append(words + gen.bounded(50), 10);
    while (out.size() < size)
        out.append(static_cast<char>(gen.bounded(256)));
    out.truncate(size);
    return out;
}

bool makeArchive() {
    workDir = new QTemporaryDir;
    const QString src = workDir->filePath("src");
    QRandomGenerator gen(2024);
    qint64 total = 0;
    for (int folder = 0; folder < 30; ++folder) {
        const QString dir = QStringLiteral("%1/folder%2").arg(src).arg(folder);
        QDir().mkpath(dir);
        for (int i = 0; i < 50; ++i) {
            QFile f(QStringLiteral("%1/file%2.bin").arg(dir).arg(i));
            const QByteArray data = fileContent(gen, 1000 + gen.bounded(52000));
            total += data.size();
            if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return false;
        }
    }
    archivePath = workDir->filePath("bench.zvc");
    QProcess tar;
    tar.start("tar", {"--format=gnu", "-czf", archivePath, "-C", src, "."});
    if (!tar.waitForFinished(120000) || tar.exitCode() != 0) return false;
    std::printf("archive: 1500 files, %.1f MB unpacked, %.1f MB packed\n", total / 1e6,
                QFile(archivePath).size() / 1e6);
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
        const QString out = freshOutput(n++ % 2);
        state.ResumeTiming();
        if (extractArchive(archivePath, out) != ExtractDone) state.SkipWithError("extraction failed");
    }
}

void BM_tarXzf(benchmark::State &state) {
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = freshOutput(n++ % 2);
        state.ResumeTiming();
        QProcess tar;
        tar.start("tar", {"-xzf", archivePath, "-C", out});
        if (!tar.waitForFinished(120000) || tar.exitCode() != 0) state.SkipWithError("tar failed");
    }
}

BENCHMARK(BM_extractArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_tarXzf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Prints the console table and then the ratio of our time to tar's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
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
    if (!makeArchive()) {
        std::fprintf(stderr, "could not make the archive\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times["BM_extractArchive/min_time:3.000/real_time"];
    const double tar = reporter.times["BM_tarXzf/min_time:3.000/real_time"];
    if (ours > 0 && tar > 0) std::printf("extractArchive / tar -xzf = %.2f\n", ours / tar);
    benchmark::Shutdown();
    delete workDir;
    return 0;
}
