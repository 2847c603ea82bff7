// The page tick on a page of 300 parts, against the bare loop that sends the same refresh
// event to the same parts: the difference is what the tick's own steps cost. The clock moves
// 50 ms per tick, as the page timer does, so every third tick runs the refresh-period block.
#include "core/clock.h"
#include "core/segments.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/screenfixture.h"

#include <QApplication>
#include <QTimerEvent>
#include <benchmark/benchmark.h>

namespace {
constexpr int kParts = 300;
constexpr int kTimerMs = 50;

struct Panel {
    ScreenFixture f;
    clk::ManualClock clock{QDateTime(QDate(2024, 3, 4), QTime(10, 0, 0))};
    HMI_UserPage *page = nullptr;

    Panel() {
        resetScreenControl();
        f.project.page({1, 1, 0, 0, 1, 0});
        screenfile::ScreenFileWriter file;
        file.size(800, 600);
        for (int i = 0; i < kParts; ++i)
            file.add(
                ScreenFixture::testPart(int16_t(i % 40 * 20), int16_t(i / 40 * 20),
                                        QByteArray(i % 10 == 0 ? "draw" : "lamp") + QByteArray::number(i)));
        f.writePage(1, file);
        if (!f.load() || !screenLoader.changeScreen(1, 0)) return;
        ScreenLoader::stopPageTimer();
        page = currentPage;
        for (QWidget *w = page; w; w = w->parentWidget())
            w->show();
        setRunState(RunRunning);
    }
};

Panel *panel = nullptr;

void BM_PageTick(benchmark::State &state) {
    if (!panel->page) {
        state.SkipWithError("the page did not load");
        return;
    }
    QTimerEvent timer(1);
    for (auto _ : state) {
        panel->clock.advance(kTimerMs);
        QCoreApplication::sendEvent(panel->page, &timer);
    }
    state.SetItemsProcessed(state.iterations() * kParts);
}

// The same parts, each sent the refresh event, and nothing else.
void BM_RefreshLoopOnly(benchmark::State &state) {
    if (!panel->page) {
        state.SkipWithError("the page did not load");
        return;
    }
    const QObjectList parts = panel->page->children();
    for (auto _ : state) {
        QEvent refresh(PartRefreshEvent);
        for (QObject *part : parts)
            QCoreApplication::sendEvent(part, &refresh);
    }
    state.SetItemsProcessed(state.iterations() * kParts);
}

BENCHMARK(BM_PageTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshLoopOnly)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Panel bench;
    panel = &bench;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
