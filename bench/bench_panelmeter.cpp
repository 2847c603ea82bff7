// Panel meter with a background picture: every paint decodes the picture again, as the meter
// is meant to; beside it the same meter keeping its first decoding. Both must paint the same
// pixels.
#include "charts/chartbuilders.h"
#include "charts/hmi_panelmeter.h"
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
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Builds the meter's background as PNG bytes: a 240 x 160 image in 8-pixel bands whose colour
// follows y (y runs 0 to 152, so red goes 40 to 192 and blue 200 to 48, all within 0 to 255).
QByteArray backgroundPng() {
    QImage image(240, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < image.height(); y += 8)
        painter.fillRect(0, y, image.width(), 8, QColor(40 + y, 90, 200 - y));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One meter on its own 240 x 160 widget, built from a one-record screen file through the part
// factory; meter stays null if the walk or the build fails, so callers check it before painting.
struct MeterPage {
    QWidget widget;
    HMI_PanelMeter *meter = nullptr;

    explicit MeterPage(bool keep) {
        widget.resize(240, 160);
        chartrecords::Meter m;
        m.part = QRect(0, 0, 240, 160);
        m.area = QRect(10, 10, 221, 111);
        m.type = 8 | 0x200 | 0x800;
        m.tag = partdev::hd(10);
        m.range.maximum = 100;
        m.ticks = 11;
        m.labels = 6;
        m.styleFlags = 0x4 | 0x10 | 0x20; // face, hub, arrow needle
        m.needleColour = 0xFF0000DC;
        m.needleWidth = 3;
        m.needleLength = 90;
        m.hubRadius = 6;
        m.hubPattern = 1;
        m.picture = backgroundPng();
        const QByteArray file =
            screenfile::ScreenFileWriter().size(240, 160).add(chartrecords::panelMeterRecord(m)).bytes();
        // Only the first record walked is built, and the meter is then found as a child of the
        // widget the layer parents to.
        RecordWalk walk(file.constData(), file.size());
        PartRecord record;
        FactoryLayer layer;
        layer.parent = &widget;
        if (walk.next(record) == RecordWalk::Status::Record &&
            PartFactory::build(record, layer) == PartFactory::Outcome::Created)
            meter = widget.findChild<HMI_PanelMeter *>();
        // keep is applied after the build, so the same record gives either mode.
        if (meter) meter->setKeepDecodedPicture(keep);
    }

    // Stores the value in the meter's tag, sends the refresh event so the meter takes it up, then
    // renders the whole widget into a fresh image.
    QImage paint(int value) {
        partdev::put(partdev::hd(10), value);
        QEvent refresh(partevents::PartRefreshEvent);
        QCoreApplication::sendEvent(meter, &refresh);
        QImage image(240, 160, QImage::Format_ARGB32_Premultiplied);
        widget.render(&image);
        return image;
    }
};

// Sets the instance, shared segments, device images and chart part builders; runMeter calls it
// before building any meter.
void setUp() {
    setInstanceIdentity(1);
    createSharedSegments();
    plcAccess.createImages({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
    charts::installPartBuilders();
}

void runMeter(benchmark::State &state, bool keep) {
    setUp();
    // Both modes are built on every run, so the pixel check below compares them whichever mode is
    // timed.
    MeterPage page(keep), other(!keep);
    if (!page.meter || !other.meter) {
        state.SkipWithError("the meter was not built");
        return;
    }
    // One paint at 37 from each must match pixel for pixel; a difference skips the benchmark
    // rather than timing a wrong picture.
    if (page.paint(37) != other.paint(37)) {
        state.SkipWithError("the kept picture paints other pixels");
        return;
    }
    // Values cycle 0 to 99 so each paint moves the needle; the 101st iteration paints 0 again.
    int value = 0;
    for (auto _ : state) {
        const QImage image = page.paint(value++ % 100);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void PanelMeterDecodedAtEveryPaint(benchmark::State &state) {
    runMeter(state, false);
}
BENCHMARK(PanelMeterDecodedAtEveryPaint)->Unit(benchmark::kMicrosecond);

void PanelMeterPictureKept(benchmark::State &state) {
    runMeter(state, true);
}
BENCHMARK(PanelMeterPictureKept)->Unit(benchmark::kMicrosecond);

} // namespace
