// The page tick on pages of 100, 300 and 1000 parts, against the bare loop that sends the same
// events to the same parts: the difference is what the tick's own steps cost. The clock moves
// 50 ms per tick, as the page timer does, so every third tick runs the refresh-period block and
// sends the periodic step too. One part in ten is a static shape, which gets neither event.
// The screen buffer is sized to each page, and a page that loads fewer parts than asked for,
// or a tick that sends other events than the bare loop, stops the program with an error.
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
#include <cstdio>
#include <memory>

namespace {
constexpr int kTimerMs = 50;
constexpr int kTicksPerStep = 3; // refresh period over the timer period

bool failed = false;

void fail(benchmark::State &state, const char *what, int parts) {
    std::fprintf(stderr, "bench_tick: %s (page of %d parts)\n", what, parts);
    failed = true;
    state.SkipWithError(what);
}

struct Panel {
    explicit Panel(int parts) : parts(parts) {
        resetScreenControl();
        f.project.page({1, 1, 0, 0, 1, 0});
        screenfile::ScreenFileWriter file;
        file.size(800, 600);
        for (int i = 0; i < parts; ++i)
            file.add(
                ScreenFixture::testPart(int16_t(i % 40 * 20), int16_t(i / 40 % 30 * 20),
                                        QByteArray(i % 10 == 0 ? "draw" : "lamp") + QByteArray::number(i)));
        f.writePage(1, file);
        if (!f.load()) return;
        // The whole page must fit, or the loader stops at the buffer's end without a word.
        screenLoader.allocateScreenBuffer(file.bytes().size());
        if (!screenLoader.changeScreen(1, 0)) return;
        ScreenLoader::stopPageTimer();
        page = currentPage;
        for (QWidget *w = page; w; w = w->parentWidget())
            w->show();
        setRunState(RunRunning);
        for (QObject *child : page->children())
            if (auto *part = qobject_cast<TestPart *>(child)) {
                (part->objectName().startsWith(QLatin1String("draw")) ? shapes : receivers) << part;
            }
    }

    // True when the page holds every part and a tick sends what the bare loop sends.
    bool checked() {
        if (!page || receivers.size() + shapes.size() != parts) return false;
        QTimerEvent timer(1);
        for (int i = 0; i < 10 * kTicksPerStep; ++i) {
            clock.advance(kTimerMs);
            QCoreApplication::sendEvent(page, &timer);
        }
        for (TestPart *part : receivers)
            if (part->refreshes != 10 * kTicksPerStep || part->ticks != 10) return false;
        for (TestPart *part : shapes)
            if (part->refreshes != 0 || part->ticks != 0) return false;
        return true;
    }

    int parts;
    ScreenFixture f;
    clk::ManualClock clock{QDateTime(QDate(2024, 3, 4), QTime(10, 0, 0))};
    HMI_UserPage *page = nullptr;
    QList<TestPart *> receivers;
    QList<TestPart *> shapes;
};

std::unique_ptr<Panel> panel;

// The panel of a page of `parts` parts, built once per size.
Panel *panelOf(benchmark::State &state, int parts) {
    if (!panel || panel->parts != parts) {
        panel.reset();
        panel = std::make_unique<Panel>(parts);
        if (!panel->checked()) {
            fail(state, "the page did not load all its parts, or its tick sent other events", parts);
            return nullptr;
        }
    }
    return panel.get();
}

void BM_PageTick(benchmark::State &state) {
    Panel *p = panelOf(state, int(state.range(0)));
    if (!p) return;
    QTimerEvent timer(1);
    for (auto _ : state) {
        p->clock.advance(kTimerMs);
        QCoreApplication::sendEvent(p->page, &timer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same parts sent the same events, and nothing else.
void BM_BareLoop(benchmark::State &state) {
    Panel *p = panelOf(state, int(state.range(0)));
    if (!p) return;
    const QList<TestPart *> parts = p->receivers;
    int n = 0;
    for (auto _ : state) {
        QEvent refresh(PartRefreshEvent);
        for (QObject *part : parts)
            QCoreApplication::sendEvent(part, &refresh);
        if (++n % kTicksPerStep == 0) {
            QEvent tick(PartTickEvent);
            for (QObject *part : parts)
                QCoreApplication::sendEvent(part, &tick);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same events through sendToParts, the walk that copies each part's name and guards each
// part on its own (pop-up windows still send through it), for comparison with the tick's roster.
void BM_NameWalk(benchmark::State &state) {
    Panel *p = panelOf(state, int(state.range(0)));
    if (!p) return;
    const QStringList noShapes{QStringLiteral("draw")};
    const QStringList noShapesNorPopup{QStringLiteral("draw"), QStringLiteral("advalarmpopup")};
    int n = 0;
    for (auto _ : state) {
        QEvent refresh(PartRefreshEvent);
        sendToParts(p->page, &refresh, QString(), noShapes);
        if (++n % kTicksPerStep == 0) {
            QEvent tick(PartTickEvent);
            sendToParts(p->page, &tick, QString(), noShapesNorPopup);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Side by side for each size, so the ratio is taken in one process under one load.
BENCHMARK(BM_PageTick)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLoop)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameWalk)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageTick)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLoop)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameWalk)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageTick)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLoop)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameWalk)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    panel.reset();
    return failed ? 1 : 0;
}
