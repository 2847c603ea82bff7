// A bit part in colour mode with a trail of ten entries, painted as the part does it (each
// paint reads the picture file and tints it once per entry), beside the same ten entries
// drawn from a picture decoded and tinted once (checked to give identical pixels), and beside
// a plain QImage::load of the file. Pictures of 64 x 64 and 256 x 256.
#include "core/globals.h"
#include "core/screengeometry.h"
#include "core/segments.h"
#include "parts/display/hmi_bitpart.h"
#include "parts/display/partpicture.h"
#include "parts/displaypartbuilder.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Tags placed in the part's payload; kMotion and hd(101) are rewritten before each refresh while
// the trail is built.
const devrec::Tag kBit = partdev::hm(12);
const devrec::Tag kMotion = partdev::hd(100);
constexpr uint32_t kColour = 0x0000C000; // green

// Builds one bit part in a temporary working folder with its picture saved as Parts/1.png, fills
// its trail, and sets ok only when drawing the once-tinted picture at the trail's entries matches
// the part's own paint.
struct Rig {
    std::unique_ptr<TempCwd> cwd;
    QWidget page;
    HMI_BitPart *part = nullptr;
    QImage rendered;
    QImage tintedOnce;
    bool ok = false;

    explicit Rig(int side) {
        cwd = std::make_unique<TempCwd>();
        resetCoreGlobals(4242);
        createSharedSegments();
        screenWidth = 800;
        screenHeight = 480;
        // White with a black row on every fourth line, e.g. 16 black rows at side 64, so the
        // picture has pixels of both colours.
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        for (int y = 0; y < side; y += 4)
            for (int x = 0; x < side; ++x)
                picture.setPixelColor(x, y, Qt::black);
        QDir().mkpath(cwd->file(projectFolder + "Parts"));
        picture.save(cwd->file(projectFolder + "Parts/1.png"));

        BinWriter p(HMI_BitPart::kPayloadSize);
        p.u8(0, 1).u32(9, 1).u16(141, 1).bytes(143, devrec::tagBytes(kBit));
        p.u32(168, kColour).u32(176, kColour).u8(181, 1).bytes(182, devrec::tagBytes(kMotion)).u8(490, 255);
        const QByteArray payload = p.data();
        PartRecord record;
        record.type = 37;
        record.payload = {payload.constData(), payload.size()};
        FactoryLayer layer;
        layer.parent = &page;
        part = static_cast<HMI_BitPart *>(displaybuild::buildBitPart(record, layer));
        rendered = QImage(800, 480, QImage::Format_ARGB32_Premultiplied);
        // Each pass moves the tags by 30 and 15 per step (i = 3 gives 90 and 45), refreshes and
        // paints, one pass per trail entry; ok later requires the trail to hold kTrailSize
        // entries.
        for (int i = 0; i < partpicture::kTrailSize; ++i) {
            partdev::put(kMotion, 30 * i);
            partdev::put(partdev::hd(101), 15 * i);
            QEvent refresh(PartRefreshEvent);
            QCoreApplication::sendEvent(part, &refresh);
            paintPart();
        }
        // The reference: the saved file decoded once and tinted once with kColour.
        tintedOnce = partpicture::tinted(QPixmap(cwd->file(projectFolder + "Parts/1.png")), kColour);
        // Repaints so rendered holds the part's drawing of the finished trail, the image
        // paintCached must equal.
        paintPart();
        ok = !tintedOnce.isNull() && part->trail().count == partpicture::kTrailSize &&
             paintCached() == rendered;
        // The warning gives the trail count, the part's size and whether the images differ; every
        // benchmark needing ok then skips.
        if (!ok)
            qWarning("trail %d, size %dx%d, differing %d", part->trail().count, part->width(), part->height(),
                     int(paintCached() != rendered));
    }

    // Clears first because render draws over what is already there; passing only DrawChildren
    // leaves the widget background unpainted, so rendered holds the part's drawing on transparent
    // pixels.
    void paintPart() {
        rendered.fill(Qt::transparent);
        part->render(&rendered, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    // Draws the tinted pixmap at each entry's position in order, 0 to count - 1, converting the
    // image to a pixmap once per call.
    QImage paintCached() const {
        QImage image(800, 480, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QPixmap pixmap = QPixmap::fromImage(tintedOnce);
        const partpicture::Trail &trail = part->trail();
        for (int i = 0; i < trail.count; ++i)
            painter.drawPixmap(trail.entries[std::size_t(i)].x, trail.entries[std::size_t(i)].y, pixmap);
        return image;
    }
};

void BM_PaintAsSpecified(benchmark::State &state) {
    Rig rig(int(state.range(0)));
    if (!rig.ok) {
        state.SkipWithError("the rig's pictures differ");
        return;
    }
    for (auto _ : state)
        rig.paintPart();
    // Items are trail entries, so per-item figures are per drawn picture.
    state.SetItemsProcessed(state.iterations() * partpicture::kTrailSize);
}

void BM_PaintCachedPicture(benchmark::State &state) {
    Rig rig(int(state.range(0)));
    if (!rig.ok) {
        state.SkipWithError("the rig's pictures differ");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.paintCached());
    state.SetItemsProcessed(state.iterations() * partpicture::kTrailSize);
}

// Needs only the saved file, so it runs without checking rig.ok.
void BM_PlainLoad(benchmark::State &state) {
    Rig rig(int(state.range(0)));
    const QString path = rig.cwd->file(projectFolder + "Parts/1.png");
    for (auto _ : state) {
        QImage image;
        benchmark::DoNotOptimize(image.load(path));
    }
}

// Each runs with pictures 64 and 256 pixels a side, passed to Rig as side.
BENCHMARK(BM_PaintAsSpecified)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintCachedPicture)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoad)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    // Must run before QApplication is made; defaults to offscreen so widgets render without a
    // display, and keeps any platform already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
