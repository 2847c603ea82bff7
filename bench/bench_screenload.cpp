// Loading a page of 500 mixed part records, against reading the same file's bytes from disk:
// the difference is what the record walk and the header setters cost.
#include "core/globals.h"
#include "screen/recordwalk.h"
#include "screen/screenloader.h"
#include "screen/screentarget.h"
#include "support/screenwriter.h"
#include "support/silentpage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QByteArray mixedPage(int records) {
    const QList<uint16_t> types = screenfile::knownTypes();
    screenfile::ScreenFileWriter writer;
    writer.size(800, 480).colour(10, 20, 30);
    for (int i = 0; i < records; ++i)
        writer.add(screenfile::sampleRecord(types[i % types.size()], i % 3 != 0).bytes);
    return writer.bytes();
}

QByteArray pageBytes;
QString pagePath;

// Each load goes into a fresh page, made and dropped outside the timing, so every run makes
// the page's 500 parts and nothing piles up from the runs before.
void BM_LoadScreen(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<SilentPage>();
        state.ResumeTiming();
        const bool ok = screenLoader.loadScreen(page.get(), 1, "user");
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    if (screenLoader.lastLoadReport().recordsRead != 500)
        state.SkipWithError("the page did not load all its records");
    state.SetBytesProcessed(state.iterations() * pageBytes.size());
}

void BM_ReadFileOnly(benchmark::State &state) {
    std::vector<char> buffer(size_t(pageBytes.size()));
    for (auto _ : state) {
        QFile file(pagePath);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.read(buffer.data(), file.size()));
    }
    state.SetBytesProcessed(state.iterations() * pageBytes.size());
}

void BM_WalkInMemory(benchmark::State &state) {
    PartRecord record;
    for (auto _ : state) {
        RecordWalk walk(pageBytes.constData(), pageBytes.size());
        while (walk.next(record) == RecordWalk::Status::Record)
            benchmark::DoNotOptimize(record.type);
    }
    state.SetBytesProcessed(state.iterations() * pageBytes.size());
}

BENCHMARK(BM_LoadScreen);
BENCHMARK(BM_ReadFileOnly);
BENCHMARK(BM_WalkInMemory);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    setInstanceIdentity(QCoreApplication::applicationPid());
    pageBytes = mixedPage(500);
    QDir().mkpath(projectFolder);
    pagePath = ScreenLoader::projectFilePath("/image1.pag");
    QFile out(pagePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(pageBytes) != pageBytes.size()) return 1;
    out.close();
    screenLoader.allocateScreenBuffer(pageBytes.size());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
