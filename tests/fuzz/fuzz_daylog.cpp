// Any bytes as a day's log file, loaded by a history trend chart in hold mode: the chart whose
// options, points and pens (with any channel) the input chooses takes the file as its snapshot,
// writes its time and statistics outputs, is painted, runs the input's cursor, step, page and
// zoom commands over it and is painted again.
#include "charts/chartbuilders.h"
#include "charts/hmi_historytrendchart.h"
#include "core/sramfile.h"
#include "dayloginput.h"
#include "fuzzworld.h"
#include "logging/loggingengine.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/chartrecords.h"
#include "support/loggingrecords.h"
#include "support/partdevices.h"
#include "support/screenwriter.h"

#include <QApplication>

namespace {

const devrec::Tag kSampled = partdev::hd(100, 0, 2, 1);
const devrec::Tag kFileSelect = partdev::hd(400, 0, 2, 1);

// A logging block "blk"/"base" sampling HD100, and the day its file is named after.
struct DayWorld : FuzzWorld<QApplication> {
    DayWorld() : FuzzWorld("fuzz_daylog") {
        if (!sram::open(projectFolder + QStringLiteral("sram"))) std::abort();
        loggingrec::Block block;
        block.capacity = 30;
        block.channels.append({1 << 2, kSampled});
        writeWhole(projectFolder + QStringLiteral("Logging.dat"), loggingrec::loggingDat({block}));
        loggingEngine.load();
        const LoggingEngine::Block *loaded = loggingEngine.blockById(1);
        if (!loaded) std::abort();
        dayPath = loggingEngine.blockFolder(*loaded) + QStringLiteral("/base_20240503");
        QDir().mkpath(loggingEngine.blockFolder(*loaded));
        partdev::put(kFileSelect, 2024);
        partdev::put(partdev::hd(401, 0, 2, 1), 5);
        partdev::put(partdev::hd(402, 0, 2, 1), 3);
        charts::installPartBuilders();
    }
    QString dayPath;
};

void send(QWidget *part, int type) {
    QEvent e{QEvent::Type(type)};
    QCoreApplication::sendEvent(part, &e);
}

QByteArray chartRecord(const fuzzdaylog::Header &header) {
    chartrecords::HistoryTrend h;
    // Scroll mode (a page-mode chart loads no file), file loading on.
    h.options = (header.options & 0xFFu) | 0x800u | (1u << 19) | (uint32_t(header.outputs & 7) << 16);
    h.points = header.points;
    h.cursorTime = partdev::hd(200, 0, 2, 1);
    h.startTime = partdev::hd(210, 0, 2, 1);
    h.endTime = partdev::hd(220, 0, 2, 1);
    h.fileSelect = kFileSelect;
    h.range.minimum = -100;
    h.range.maximum = 100;
    for (int p = 0; p < 1 + header.pens % fuzzdaylog::kPens; ++p) {
        chartrecords::HistoryPen pen;
        pen.channel = header.channels[p];
        pen.flags = uint16_t(header.statistics & 0xF0);
        pen.statistics = partdev::hd(300 + 10 * p, 0, 2, 1);
        h.pens.append(pen);
    }
    return screenfile::ScreenFileWriter()
        .size(800, 480)
        .add(chartrecords::historyTrendChartRecord(h))
        .bytes();
}

} // namespace

extern "C" void panelsimReplayDone() {
    endWorld<DayWorld>();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    DayWorld &world = theWorld<DayWorld>();
    fuzzdaylog::Header header;
    if (!takeHeader(data, size, header)) return 0;
    writeWhole(world.dayPath, reinterpret_cast<const char *>(data) + sizeof header,
               qint64(size - sizeof header));
    {
        const QByteArray file = chartRecord(header);
        RecordWalk walk(file.constData(), file.size());
        PartRecord record;
        if (walk.next(record) != RecordWalk::Status::Record) std::abort();
        QWidget page;
        page.resize(240, 180);
        FactoryLayer layer;
        layer.parent = &page;
        if (PartFactory::build(record, layer) != PartFactory::Outcome::Created) return 0;
        auto *chart = page.findChild<HMI_HistoryTrendChart *>();
        page.show();
        // A sample to hold, then the day's file in its place.
        partdev::put(kSampled, 7);
        loggingEngine.sample();
        send(chart, partevents::PartTickEvent);
        send(chart, partevents::PartTickEvent);
        send(chart, HMI_HistoryTrendChart::Hold);
        send(chart, HMI_HistoryTrendChart::LoadLogFile);
        paintPage(page);
        for (const std::uint8_t c : header.commands)
            send(chart, HMI_HistoryTrendChart::Hold + c % fuzzdaylog::kCommandKinds);
        paintPage(page);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    world.recorder.clear();
    return 0;
}
