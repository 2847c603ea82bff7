// History trend chart: a paint of 8 pens x 1000 points with lines and markers beside the floor
// of QPainter::drawPolyline on the same points, and the load of a whole day's log file (86400
// rows of 8 channels) into the hold snapshot beside a plain sequential read of that file.
#include "charts/chartbuilders.h"
#include "charts/hmi_historytrendchart.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/chartrecords.h"
#include "support/loggingrig.h"
#include "support/screenwriter.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kPens = 8;
constexpr int kPoints = 1000;
constexpr int kDayRows = 86400;
const QRect kPart(0, 0, 800, 480);
// The plot area inside the part: 740 by 440, starting at (40, 10).
const QRect kPlot(40, 10, 740, 440);
// The path is relative to the working directory. The date in its name matches the rig's start date
// and the year, month and day written to the words at hd 400 to 402 in HistoryTrendLoadDay86400.
const QString kDayPath = QStringLiteral("project/4242/Logging/blk/base_20240503");

loggingrec::Block block() {
    // One channel per pen, each holding kPoints samples.
    loggingrec::Block b;
    b.capacity = kPoints;
    for (int p = 0; p < kPens; ++p)
        b.channels.append({1 << 2, partdev::hd(100 + p, 0, 2, 1)});
    return b;
}

chartrecords::HistoryTrend record() {
    chartrecords::HistoryTrend h;
    h.part = kPart;
    h.plot = kPlot;
    h.points = kPoints;
    h.options = 0x800 | 0x20 | (1u << 19); // lines and markers, time left to right, file loading
    h.range.maximum = 1000;
    h.fileSelect = partdev::hd(400, 0, 2, 1);
    for (int p = 0; p < kPens; ++p) {
        chartrecords::HistoryPen pen;
        pen.channel = int16_t(p);
        // Opaque colours running from blue towards green: green is p * 30 and blue is 255 - p *
        // 30. Pen 0 is 0xFF0000FF, and pen 7 has green 210 and blue 45.
        pen.lineColour = 0xFF000000u | uint32_t(p * 30) << 8 | uint32_t(255 - p * 30);
        pen.markerColour = pen.lineColour;
        pen.markerShape = uint8_t(p % 4);
        pen.markerSize = 3;
        h.pens.append(pen);
    }
    return h;
}

struct Chart {
    LoggingRig rig{QDateTime(QDate(2024, 5, 3), QTime(0, 0))};
    QWidget page;
    HMI_HistoryTrendChart *chart = nullptr;

    Chart() {
        // The logging block is loaded and the builders are installed before the part is built; the
        // chart is then found by type among the page's children.
        rig.load({block()});
        page.resize(kPart.size());
        charts::installPartBuilders();
        const QByteArray file = screenfile::ScreenFileWriter()
                                    .size(800, 480)
                                    .add(chartrecords::historyTrendChartRecord(record()))
                                    .bytes();
        RecordWalk walk(file.constData(), file.size());
        PartRecord r;
        FactoryLayer layer;
        layer.parent = &page;
        if (walk.next(r) == RecordWalk::Status::Record) PartFactory::build(r, layer);
        chart = page.findChild<HMI_HistoryTrendChart *>();
        page.show();
    }
    void send(int type) {
        QEvent e{QEvent::Type(type)};
        QCoreApplication::sendEvent(chart, &e);
    }
    // The whole ring sampled: every pen a zigzag of its own.
    void fill() {
        // Each of the kPoints steps writes every pen's word, then advances the rig one sample; pen
        // 1 at step 1 gets (37 + 101) % 1000 = 138.
        for (int s = 0; s < kPoints; ++s) {
            for (int p = 0; p < kPens; ++p)
                partdev::put(partdev::hd(100 + p, 0, 2, 1), (s * 37 + p * 101) % 1000);
            rig.steps(1);
        }
        send(partevents::PartTickEvent);
        send(partevents::PartTickEvent);
    }
};

void HistoryTrendPaint8x1000Markers(benchmark::State &state) {
    Chart c;
    c.fill();
    QImage image(kPart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        c.page.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Reports how many points pen 0's trace holds after the last render.
    state.counters["points"] = double(c.chart->tracePoints(0).size());
    // Items are the pens times the points drawn in each iteration.
    state.SetItemsProcessed(state.iterations() * kPens * kPoints);
}
BENCHMARK(HistoryTrendPaint8x1000Markers)->Unit(benchmark::kMillisecond);

// Floor: the same 8 polylines of 1000 points drawn straight into an image of the same size.
void DrawPolyline8x1000(benchmark::State &state) {
    QImage image(kPart.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<std::vector<QPoint>> lines(kPens, std::vector<QPoint>(kPoints));
    // x spreads the points over the plot width, with j = 999 landing on 780. y maps the same
    // zigzag values as fill, 0 to 999, onto 10 to 449.
    for (int p = 0; p < kPens; ++p)
        for (int j = 0; j < kPoints; ++j)
            lines[std::size_t(p)][std::size_t(j)] =
                QPoint(kPlot.x() + j * kPlot.width() / (kPoints - 1),
                       kPlot.y() + (j * 37 + p * 101) % 1000 * 440 / 1000);
    for (auto _ : state) {
        // The image is cleared each iteration, so every pass draws onto the same background.
        image.fill(Qt::white);
        QPainter painter(&image);
        for (const auto &line : lines) {
            painter.setPen(QPen(Qt::blue, 1));
            painter.drawPolyline(line.data(), int(line.size()));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kPens * kPoints);
}
BENCHMARK(DrawPolyline8x1000)->Unit(benchmark::kMillisecond);

QByteArray dayFile() {
    // The header is 6 + 11 bytes per pen, 94 bytes for 8 pens: the row count as a u32 at 0 and the
    // pen count as a u16 at 4.
    BinWriter head(6 + 11 * kPens);
    head.u32(0, kDayRows).u16(4, kPens);
    QByteArray bytes = head.data();
    // Each row is one 32-bit value per pen and a 64-bit time, 40 bytes for 8 pens, so the rows
    // take 3,456,000 bytes in all.
    const int rowSize = 4 * kPens + 8;
    bytes.resize(bytes.size() + qsizetype(kDayRows) * rowSize);
    char *row = bytes.data() + 6 + 11 * kPens;
    for (int r = 0; r < kDayRows; ++r, row += rowSize) {
        for (int p = 0; p < kPens; ++p) {
            const int32_t v = (r * 7 + p) % 1000;
            std::memcpy(row + 4 * p, &v, 4);
        }
        // Row times rise by one second per row.
        const int64_t t = 1714687200 + r;
        std::memcpy(row + 4 * kPens, &t, 8);
    }
    return bytes;
}

void HistoryTrendLoadDay86400(benchmark::State &state) {
    Chart c;
    c.fill();
    c.rig.cwd.write(kDayPath, dayFile());
    partdev::put(partdev::hd(400, 0, 2, 1), 2024);
    partdev::put(partdev::hd(401, 0, 2, 1), 5);
    partdev::put(partdev::hd(402, 0, 2, 1), 3);
    // Hold is sent once before timing; each iteration then times only the file load.
    c.send(HMI_HistoryTrendChart::Hold);
    for (auto _ : state) {
        c.send(HMI_HistoryTrendChart::LoadLogFile);
        benchmark::DoNotOptimize(c.chart->view().total);
    }
    // After timing, the loaded total must equal the file's 86400 rows.
    if (c.chart->view().total != kDayRows) state.SkipWithError("the day file did not load");
    state.SetItemsProcessed(state.iterations() * kDayRows);
}
BENCHMARK(HistoryTrendLoadDay86400)->Unit(benchmark::kMillisecond);

// Floor: the same file read start to end in 64 KiB blocks.
void SequentialReadDay86400(benchmark::State &state) {
    LoggingRig rig;
    rig.cwd.write(kDayPath, dayFile());
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        QFile file(kDayPath);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("no day file");
            break;
        }
        qint64 total = 0, got;
        // Reads until read returns 0 at the end or -1 on failure.
        while ((got = file.read(buffer.data(), qint64(buffer.size()))) > 0)
            total += got;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kDayRows);
}
BENCHMARK(SequentialReadDay86400)->Unit(benchmark::kMillisecond);

} // namespace
