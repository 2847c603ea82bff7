#include "charts/historytrendbuilder.h"

#include "charts/builderkit.h"
#include "charts/hmi_historytrendchart.h"
#include "parts/drawpartbuilder.h"

namespace charts {

QWidget *buildHistoryTrendChart(const PartRecord &r, const FactoryLayer &layer) {
    auto *chart = newChart<HMI_HistoryTrendChart>(r, layer);
    if (!chart) return nullptr;
    const char *p = r.payload.data;
    chart->setPlotArea(int16_t(r.i16(51) - r.i16(43)), int16_t(r.i16(53) - r.i16(45)), r.u16(55), r.u16(57));
    chart->setLoggingBlock(r.u16(406));
    chart->setOptions(r.u32(76));
    chart->setColors(r.u32(59), r.u32(63), r.u32(69), r.u32(166), r.u32(170));
    chart->setLineStyles(r.u8(67), r.u8(68), r.u8(73), r.u8(74), r.u8(164), r.u8(165), r.u16(408),
                         r.u16(410));
    chart->setTimeOutputDevices(p + 80, p + 101, p + 122);
    // The chart takes the three reference lines of the block; the block's last byte is not its.
    chart->setDisplayCondition(p + 279);
    chart->setScaleBlock(p + 174);
    chart->setRangeBlock(p + 220);
    chart->setFileSelectDevice(p + 143);
    // The pens the walk handed, never more than the record announces.
    const uint32_t pens = entriesPresent(r, r.u16(410), sizeof(HistoryTrendPen));
    chart->allocatePens(uint16_t(pens), sizeof(HistoryTrendPen));
    for (uint32_t i = 0; i < pens; ++i)
        chart->setPen(uint16_t(i), r.arrays.front().entry(i).data);
    copyPicture(*chart, r);
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

} // namespace charts
