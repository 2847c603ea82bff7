// The main of every benchmark that needs nothing more than the Qt application its code runs under:
// a widget application on the offscreen platform, a core application, or none at all, as the
// benchmark's build asks. Benchmarks that load libraries from the run folder get the build's one
// unless the caller names another.
#include <benchmark/benchmark.h>

#if defined(PANELSIM_BENCH_MAIN_GUI)
#include <QApplication>
#else
#include <QCoreApplication>
#endif

int main(int argc, char **argv) {
#ifdef PANELSIM_BENCH_RUN_DIR
    if (qEnvironmentVariableIsEmpty("PANELSIM_RUN_DIR")) qputenv("PANELSIM_RUN_DIR", PANELSIM_BENCH_RUN_DIR);
#endif
#if defined(PANELSIM_BENCH_MAIN_GUI)
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#elif defined(PANELSIM_BENCH_MAIN_CORE)
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
