#include "charts/chartbuilders.h"

#include "charts/hmi_barchart.h"
#include "charts/hmi_trendchart.h"
#include "parts/drawpartbuilder.h"
#include "screen/partfactory.h"

#include <algorithm>
#include <cstring>

namespace charts {

namespace {

// Entries of the record's first array of the given size, at most announced and never more than
// the record holds.
uint32_t entriesPresent(const PartRecord &r, uint32_t announced, uint32_t entrySize) {
    if (r.arrays.empty() || r.arrays.front().entrySize != entrySize) return 0;
    return std::min(announced, r.arrays.front().count);
}

template <typename Chart> void copyPicture(Chart &chart, const PartRecord &r) {
    if (r.pictures.empty() || r.pictures.front().size <= 0) return;
    chart.allocatePictureData(uint32_t(r.pictures.front().size));
    std::memcpy(chart.pictureData(), r.pictures.front().data, std::size_t(r.pictures.front().size));
}

bool blockPresent(const PartRecord &r, qsizetype at) {
    return (r.u32(at) >> 27) & 1u;
}

} // namespace

QWidget *buildTrendChart(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || !r.payload.data || r.payload.size < HMI_TrendChart::kPayloadSize) return nullptr;
    const char *p = r.payload.data;
    auto *chart = new HMI_TrendChart(layer.parent, p);
    chart->move(r.i16(43) + layer.originX, r.i16(45) + layer.originY);
    chart->setColors(r.u32(35), r.u32(39), r.u32(59), r.u32(63));
    chart->setFrameLine(r.u8(67), r.u8(68));
    const uint16_t options = r.u16(70);
    chart->setOptions(options);
    chart->setScaleBlock(p + 72);
    chart->setRangeBlock(p + 118);
    chart->setPlotArea(int16_t(r.i16(51) - r.i16(43)), int16_t(r.i16(53) - r.i16(45)), r.u16(55), r.u16(57));
    chart->setPenCounts(r.u8(563), r.u8(562));
    if (options & 0x20) chart->setTriggerDevice(p + 177);
    const uint32_t pens = entriesPresent(r, r.u8(563), sizeof(TrendPenRecord));
    chart->allocatePens(uint8_t(pens), sizeof(TrendPenRecord));
    for (uint32_t i = 0; i < pens; ++i)
        chart->setPen(uint8_t(i), r.arrays.front().entry(i).data);
    if (r.u8(198) != 0) {
        chart->setSampleInterval(r.u16(199));
        chart->setSampleMode(r.u8(198));
        chart->setSampleConditionDevice(p + 201);
    }
    if (blockPresent(r, 222)) chart->setValueOperations(p + 222);
    copyPicture(*chart, r);
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

QWidget *buildBarChart(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || !r.payload.data || r.payload.size < HMI_BarChart::kPayloadSize) return nullptr;
    const char *p = r.payload.data;
    auto *chart = new HMI_BarChart(layer.parent, p);
    chart->move(r.i16(43) + layer.originX, r.i16(45) + layer.originY);
    const uint16_t options = r.u16(70);
    chart->setOptions(options);
    chart->setPlotArea(int16_t(r.i16(51) - r.i16(43)), int16_t(r.i16(53) - r.i16(45)), r.u16(55), r.u16(57),
                       r.i16(157), r.u16(159), r.u16(161));
    chart->setFrameLineAndBase(r.u8(67), r.u8(68), r.field<double>(163));
    chart->setScaleBlock(p + 72);
    chart->setRangeBlock(p + 98);
    chart->setColors(r.u32(59), r.u32(63));
    if (options & 0x1000) chart->setBaseDevice(p + 171);
    chart->setConditionBlock(p + 192);
    if (blockPresent(r, 457)) chart->setValueOperations(p + 457);
    const uint32_t channels = entriesPresent(r, r.u8(797), sizeof(ChartChannel));
    chart->allocateChannels(uint16_t(channels), sizeof(ChartChannel));
    for (uint32_t i = 0; i < channels; ++i)
        chart->setChannel(uint16_t(i), r.arrays.front().entry(i).data);
    copyPicture(*chart, r);
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

void installPartBuilders() {
    PartFactory::setTypeBuilder(29, &buildTrendChart);
    PartFactory::setTypeBuilder(30, &buildBarChart);
}

namespace {
// Installed at start-up wherever this room is part of the program.
[[maybe_unused]] const bool buildersInstalled = [] {
    installPartBuilders();
    return true;
}();
} // namespace

} // namespace charts
