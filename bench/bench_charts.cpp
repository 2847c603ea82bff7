// Trend charts: one page tick's worth of work for 20 charts of 8 pens x 50 samples (a refresh
// that reads every pen, then a paint that shifts and draws every pen), beside the floor of
// QPainter::drawPolyline on the same points. The page tick leaves 50 ms for all of it.
#include "charts/chartbuilders.h"
#include "charts/hmi_trendchart.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/chartrecords.h"
#include "support/partdevices.h"
#include "support/screenwriter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kCharts = 20;
constexpr int kPens = 8;
constexpr int kSamples = 50;
// Reported only as a counter beside the measured time; nothing here checks the tick against it.
constexpr int kTickBudgetMs = 50;
constexpr int kChartWidth = 190, kChartHeight = 110;

// 20 charts in a 5 x 4 grid on an 800 x 480 page, each pen on its own word.
QByteArray pageFile() {
    screenfile::ScreenFileWriter page;
    page.size(800, 480);
    for (int c = 0; c < kCharts; ++c) {
        chartrecords::Trend t;
        // Column is c % 4 at 200-pixel steps and row is c / 4 at 95-pixel steps, so chart 6 sits
        // at (400, 95).
        const int x = (c % 4) * 200, y = (c / 4) * 95;
        t.part = QRect(x, y, kChartWidth, kChartHeight);
        // The plot is inset 10 pixels on the left and 5 on top and is 170 pixels wide and 80 tall,
        // the same box the floor draws its lines in.
        t.plot = QRect(x + 10, y + 5, kChartWidth - 20, 80);
        t.options = 0x200;
        t.range.maximum = 1000;
        t.samples = kSamples;
        for (int p = 0; p < kPens; ++p)
            t.pens.append({uint32_t(0xFF000000u | (p * 30) << 8 | (255 - p * 30)), 0, 1,
                           partdev::hd(100 + c * kPens + p)});
        page.add(chartrecords::trendChartRecord(t));
    }
    return page.bytes();
}

struct Page {
    QWidget widget;
    std::vector<QWidget *> charts;
    // Members start in declaration order, so the file is built before the constructor body walks
    // it.
    QByteArray file = pageFile();

    Page() {
        widget.resize(800, 480);
        charts::installPartBuilders();
        RecordWalk walk(file.constData(), file.size());
        PartRecord record;
        FactoryLayer layer;
        layer.parent = &widget;
        // The walk stops at the first status other than Record, and each record becomes a child of
        // the page widget.
        while (walk.next(record) == RecordWalk::Status::Record)
            PartFactory::build(record, layer);
        // Only trend-chart children are kept; the "charts" counter reports how many there are, so
        // a short page shows up in the results.
        for (QObject *child : widget.children())
            if (auto *chart = qobject_cast<HMI_TrendChart *>(child)) charts.push_back(chart);
    }
};

// Word i gets (step * 37 + i * 101) % 1000 at each step, so step 1 gives word 2 the value 239,
// always below the charts' range maximum of 1000.
void putValues(int step) {
    for (int i = 0; i < kCharts * kPens; ++i)
        partdev::put(partdev::hd(100 + i), (step * 37 + i * 101) % 1000);
}

void refreshAll(Page &page) {
    for (QWidget *chart : page.charts) {
        // A fresh event for each chart, delivered synchronously, so every pen is read before the
        // page renders.
        QEvent e(partevents::PartRefreshEvent);
        QCoreApplication::sendEvent(chart, &e);
    }
}

void TrendCharts20x8x50(benchmark::State &state) {
    // The shared segments and images must exist before the page is built, because the pens read
    // their words from them.
    setInstanceIdentity(1);
    createSharedSegments();
    plcAccess.createImages({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
    // This clock moves only when it is advanced, so each step's 1000 is the whole interval the
    // charts see between two samples.
    clk::ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 10, 0)));
    Page page;
    QImage image(800, 480, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    // Fill every chart's 50 samples first: the measured ticks draw full rows.
    for (; step < kSamples; ++step) {
        putValues(step);
        clock.advance(1000);
        refreshAll(page);
        page.widget.render(&image);
    }
    for (auto _ : state) {
        // The step keeps counting past the warm-up, so every measured tick writes values the
        // charts have not seen yet.
        putValues(++step);
        clock.advance(1000);
        refreshAll(page);
        page.widget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["tick_budget_ms"] = kTickBudgetMs;
    state.counters["charts"] = double(page.charts.size());
    // One iteration counts 20 × 8 × 50 = 8000 drawn samples.
    state.SetItemsProcessed(state.iterations() * kCharts * kPens * kSamples);
}
BENCHMARK(TrendCharts20x8x50)->Unit(benchmark::kMillisecond);

// Floor: the same 160 polylines of 50 points drawn straight into the same image.
void DrawPolyline20x8x50(benchmark::State &state) {
    QImage image(800, 480, QImage::Format_ARGB32_Premultiplied);
    std::vector<std::vector<QPoint>> lines(kCharts * kPens, std::vector<QPoint>(kSamples));
    for (int c = 0; c < kCharts; ++c)
        for (int p = 0; p < kPens; ++p)
            for (int j = 0; j < kSamples; ++j) {
                const int x = (c % 4) * 200 + 10, y = (c / 4) * 95 + 5;
                // Points run right to left across the 170-pixel plot: j = 0 is at x + 170, j = 1
                // at x + 167 (170 / 49 truncates to 3), and j = 49 at x. Heights wrap within the
                // 80-pixel plot.
                lines[std::size_t(c * kPens + p)][std::size_t(j)] =
                    QPoint(x + (kChartWidth - 20) - j * (kChartWidth - 20) / (kSamples - 1),
                           y + (j * 7 + p * 13) % 80);
            }
    for (auto _ : state) {
        // Clearing each iteration makes every pass draw on the same white image, as a render does.
        image.fill(Qt::white);
        QPainter painter(&image);
        for (const auto &line : lines) {
            // One 1-pixel blue pen for every line, whereas the charts set a colour per pen.
            painter.setPen(QPen(Qt::blue, 1));
            painter.drawPolyline(line.data(), int(line.size()));
        }
        // Ending the painter finishes the drawing before the image bits are handed to
        // DoNotOptimize.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["tick_budget_ms"] = kTickBudgetMs;
    state.SetItemsProcessed(state.iterations() * kCharts * kPens * kSamples);
}
BENCHMARK(DrawPolyline20x8x50)->Unit(benchmark::kMillisecond);

} // namespace
