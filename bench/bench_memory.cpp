// Resident memory of the program with the demo project open: the demo package the build
// writes, opened through the real project road until its first page shows and has run for a
// second, then the process's resident set as the kernel counts it.
#include "core/parseeditorthread.h"
#include "screen/hmi_userpage.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/shellfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// VmRSS of /proc/self/status, in KiB; 0 when it cannot be read.
double residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble();
    return 0;
}

void BM_DemoOpenResident(benchmark::State &state) {
    ShellFixture shell;
    const QString package = QStringLiteral(PANELSIM_BENCH_RUN_DIR "/demo.emu0");
    if (!QFile::exists(package)) {
        state.SkipWithError("demo.emu0 not found in the run folder");
        return;
    }
    for (auto _ : state) {
        QSignalSpy finished(&unpackingThread(), &QThread::finished);
        shell.window()->openPackage(package);
        finished.wait(30000);
        QElapsedTimer waited;
        waited.start();
        while ((!shell.window()->projectLoaded() || !currentPage) && waited.elapsed() < 30000)
            QCoreApplication::processEvents();
    }
    if (!currentPage) {
        state.SkipWithError("the demo project did not open");
        return;
    }
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    state.counters["rss_MB"] = residentKiB() / 1024.0;
}
BENCHMARK(BM_DemoOpenResident)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
