// Line chart at its largest: 255 lines of 255 points, one refresh that reads every point and a
// paint of every segment, beside the floor of QPainter::drawPolyline on the same points.
#include "charts/chartbuilders.h"
#include "charts/hmi_linechart.h"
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

// Times a line chart part built from a one-record screen file, with 255 lines of 255 internal
// words each. Each iteration writes new values, sends a refresh event and renders the page. A bare
// polyline paint of the same geometry runs beside it. Both report points per second, so the two
// rates compare directly.
constexpr int kLines = 255;
constexpr int kPoints = 255;
constexpr int kWords = 32000; // points share the internal words beyond this
const QRect kPlot(20, 20, 760, 440);

int wordOf(int line, int point) {
    return (line * kPoints + point) % kWords;
}

QByteArray pageFile() {
    chartrecords::Line l;
    l.part = QRect(0, 0, 800, 480);
    l.plot = kPlot;
    l.options = 0x100 | 0x200;
    l.range.maximum = 1000;
    l.pointsPerLine = kPoints;
    for (int i = 0; i < kLines; ++i) {
        chartrecords::ChartLine line;
        line.colour = uint32_t(0xFF000000u | uint32_t(i) << 8 | uint32_t(255 - i));
        for (int p = 0; p < kPoints; ++p)
            line.points.append(partdev::hd(wordOf(i, p)));
        l.lines.append(line);
    }
    return screenfile::ScreenFileWriter().size(800, 480).add(chartrecords::lineChartRecord(l)).bytes();
}

int valueAt(int step, int line, int point) {
    // Results stay in 0..999, inside the range maximum of 1000; step shifts every value, so each
    // refresh sees new data.
    return (step * 37 + line * 101 + point * 13) % 1000;
}

void putValues(int step) {
    // Word w gets the value of the first point that maps to it, so wrapped points show an earlier
    // line's values.
    for (int w = 0; w < kWords; ++w)
        partdev::put(partdev::hd(w), valueAt(step, w / kPoints, w % kPoints));
}

void LineChart255x255(benchmark::State &state) {
    // Segments and images exist before putValues writes the words the chart reads.
    setInstanceIdentity(1);
    createSharedSegments();
    plcAccess.createImages({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
    charts::installPartBuilders();
    QWidget page;
    page.resize(800, 480);
    const QByteArray file = pageFile();
    RecordWalk walk(file.constData(), file.size());
    PartRecord record;
    FactoryLayer layer;
    layer.parent = &page;
    // Only a record that builds into a created part goes on; otherwise the run is marked failed.
    if (walk.next(record) != RecordWalk::Status::Record ||
        PartFactory::build(record, layer) != PartFactory::Outcome::Created) {
        state.SkipWithError("the line chart was not built");
        return;
    }
    // The chart was built as a child of page through layer.parent.
    auto *chart = page.findChild<HMI_LineChart *>();
    QImage image(800, 480, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        putValues(++step);
        QEvent refresh(partevents::PartRefreshEvent);
        QCoreApplication::sendEvent(chart, &refresh);
        page.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Items are points, 65025 per iteration, as in the floor benchmark.
    state.SetItemsProcessed(state.iterations() * kLines * kPoints);
}
BENCHMARK(LineChart255x255)->Unit(benchmark::kMillisecond);

// Floor: the same 255 polylines of 255 points drawn straight into the same image.
void DrawPolyline255x255(benchmark::State &state) {
    QImage image(800, 480, QImage::Format_ARGB32_Premultiplied);
    std::vector<std::vector<QPoint>> lines(kLines, std::vector<QPoint>(kPoints));
    // 760 / 254 truncates to 2, so x runs from 20 to 528; min keeps it inside the plot anyway.
    const int step = kPlot.width() / (kPoints - 1);
    for (int l = 0; l < kLines; ++l)
        for (int p = 0; p < kPoints; ++p)
            lines[std::size_t(l)][std::size_t(p)] = QPoint(
                std::min(kPlot.x() + p * step, kPlot.right()),
                kPlot.y() + (1000 - valueAt(1, l, p)) * kPlot.height() / 1000 - (valueAt(1, l, p) == 0));
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int l = 0; l < kLines; ++l) {
            painter.setPen(QPen(QColor(255 - l, l, 0), 1));
            painter.drawPolyline(lines[std::size_t(l)].data(), kPoints);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kLines * kPoints);
}
BENCHMARK(DrawPolyline255x255)->Unit(benchmark::kMillisecond);

} // namespace
