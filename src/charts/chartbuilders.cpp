/*
 * Builds chart widgets from part records and registers the builders with the part factory by type
 * code. Each builder makes its chart through newChart at the record's position, returns null when
 * that fails, and otherwise feeds the chart blocks read at fixed payload offsets. It then copies
 * the entries of the record's arrays, bounded by what the record holds, adds the record's picture,
 * and ends with drawbuild::finishForLayer. The chart kinds differ only in their offsets and in
 * which blocks they take. A namespace-scope initializer calls installPartBuilders when this file's
 * object is part of the program.
 */
#include "charts/chartbuilders.h"

#include "charts/builderkit.h"
#include "charts/historytrendbuilder.h"
#include "charts/hmi_barchart.h"
#include "charts/hmi_levelchart.h"
#include "charts/hmi_linechart.h"
#include "charts/hmi_panelmeter.h"
#include "charts/hmi_statisticsbarchart.h"
#include "charts/hmi_statisticspiechart.h"
#include "charts/hmi_trendchart.h"
#include "charts/hmi_xyplanechart.h"
#include "parts/drawpartbuilder.h"
#include "screen/partfactory.h"

#include <QPixmap>
#include <algorithm>
#include <cstring>

namespace charts {

namespace {

// Bit 27 of the 32-bit word at 'at' says whether the block there is present: word 0x08000000 gives
// true, 0x07FFFFFF gives false.
bool blockPresent(const PartRecord &r, qsizetype at) {
    return (r.u32(at) >> 27) & 1u;
}

// The head the trend, line and XY-plane charts lay out alike: colours, frame line,
// options and scale block. Returns the options.
template <typename Chart> uint16_t setPlotHead(Chart &chart, const PartRecord &r) {
    chart.setColors(r.u32(35), r.u32(39), r.u32(59), r.u32(63));
    chart.setFrameLine(r.u8(67), r.u8(68));
    // The options are returned so the caller can test bit 0x20, which decides whether a trigger
    // device is set.
    const uint16_t options = r.u16(70);
    chart.setOptions(options);
    chart.setScaleBlock(r.payload.data + 72);
    return options;
}

// The sampling block at 'at': mode byte, interval word, then the condition device.
template <typename Chart> void setSampling(Chart &chart, const PartRecord &r, qsizetype at) {
    // A zero mode byte sets nothing here, so the chart gets no interval, mode or condition device
    // from this block.
    if (r.u8(at) == 0) return;
    chart.setSampleInterval(r.u16(at + 1));
    chart.setSampleMode(r.u8(at));
    chart.setSampleConditionDevice(r.payload.data + at + 3);
}

} // namespace

QWidget *buildTrendChart(const PartRecord &r, const FactoryLayer &layer) {
    auto *chart = newChart<HMI_TrendChart>(r, layer);
    if (!chart) return nullptr;
    const char *p = r.payload.data;
    const uint16_t options = setPlotHead(*chart, r);
    chart->setRangeBlock(p + 118);
    // The plot corner is made relative to the part by subtracting the record position at 43/45. A
    // plot at x 120 on a part at x 100 gives 20.
    chart->setPlotArea(int16_t(r.i16(51) - r.i16(43)), int16_t(r.i16(53) - r.i16(45)), r.u16(55), r.u16(57));
    // The byte at 563 is also the announced pen count that bounds the pens copied below.
    chart->setPenCounts(r.u8(563), r.u8(562));
    if (options & 0x20) chart->setTriggerDevice(p + 177);
    // The pens are bounded by the first array: 8 announced with 5 TrendPenRecord entries gives 5.
    // A first array of another entry size gives 0.
    const uint32_t pens = entriesPresent(r, r.u8(563), sizeof(TrendPenRecord));
    // The allocation uses the bounded count, and the loop below fills each of those slots.
    chart->allocatePens(uint8_t(pens), sizeof(TrendPenRecord));
    for (uint32_t i = 0; i < pens; ++i)
        chart->setPen(uint8_t(i), r.arrays.front().entry(i).data);
    setSampling(*chart, r, 198);
    // Value operations are passed only when bit 27 of the word at 222 is set, so the block is
    // otherwise left unread.
    if (blockPresent(r, 222)) chart->setValueOperations(p + 222);
    copyPicture(*chart, r);
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

QWidget *buildBarChart(const PartRecord &r, const FactoryLayer &layer) {
    auto *chart = newChart<HMI_BarChart>(r, layer);
    if (!chart) return nullptr;
    const char *p = r.payload.data;
    const uint16_t options = r.u16(70);
    chart->setOptions(options);
    // Beside the relative plot rectangle, the bar chart takes the signed word at 157 and the words
    // at 159 and 161.
    chart->setPlotArea(int16_t(r.i16(51) - r.i16(43)), int16_t(r.i16(53) - r.i16(45)), r.u16(55), r.u16(57),
                       r.i16(157), r.u16(159), r.u16(161));
    // The base is a double read at payload offset 163, beside the frame line bytes.
    chart->setFrameLineAndBase(r.u8(67), r.u8(68), r.field<double>(163));
    chart->setScaleBlock(p + 72);
    chart->setRangeBlock(p + 98);
    chart->setColors(r.u32(59), r.u32(63));
    // Bit 0x1000 of the options adds a base device at 171. The constant base at 163 is given in
    // either case.
    if (options & 0x1000) chart->setBaseDevice(p + 171);
    chart->setConditionBlock(p + 192);
    if (blockPresent(r, 457)) chart->setValueOperations(p + 457);
    // The channel count comes from the byte at 797, bounded by the first array's 34-byte
    // ChartChannel entries, so the uint16_t cast below cannot cut it.
    const uint32_t channels = entriesPresent(r, r.u8(797), sizeof(ChartChannel));
    chart->allocateChannels(uint16_t(channels), sizeof(ChartChannel));
    for (uint32_t i = 0; i < channels; ++i)
        chart->setChannel(uint16_t(i), r.arrays.front().entry(i).data);
    copyPicture(*chart, r);
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

QWidget *buildLineChart(const PartRecord &r, const FactoryLayer &layer) {
    auto *chart = newChart<HMI_LineChart>(r, layer);
    if (!chart) return nullptr;
    const char *p = r.payload.data;
    const uint16_t options = setPlotHead(*chart, r);
    chart->setRangeBlock(p + 118);
    chart->setPlotArea(int16_t(r.i16(51) - r.i16(43)), int16_t(r.i16(53) - r.i16(45)), r.u16(55), r.u16(57));
    if (options & 0x20) chart->setTriggerDevice(p + 177);
    // Each line is a 9-byte record followed by its point tags: two arrays per line, bounded by
    // what the record holds.
    const uint32_t lines = std::min<uint32_t>(r.u8(804), uint32_t(r.arrays.size() / 2));
    // Each line takes two arrays: a byte of 4 at 804 with 6 arrays gives 3 lines.
    chart->allocateLines(lines, sizeof(LineChartLine));
    for (uint32_t i = 0; i < lines; ++i) {
        const RecordArray &line = r.arrays[2 * i];
        const RecordArray &tags = r.arrays[2 * i + 1];
        // A line whose style array is not exactly one LineChartLine entry, or whose tag array is
        // not DeviceTag-sized, ends the loop. That line and the ones after it get no style or
        // points here.
        if (line.entrySize != sizeof(LineChartLine) || line.count != 1 || tags.entrySize != sizeof(DeviceTag))
            break;
        chart->setLineStyle(i, line.entry(0).data);
        // Each line's point slots follow its own tag array, so a line may have zero points.
        chart->allocateLinePoints(i, tags.count);
        for (uint32_t j = 0; j < tags.count; ++j)
            chart->setPointDevice(i, j, tags.entry(j).data);
    }
    // The point tables get the byte at 803 and the bounded line count, not the number of lines the
    // loop filled.
    chart->allocatePointTables(r.u8(803), lines);
    chart->preparePointDevices();
    chart->setConditionBlock(p + 198);
    if (blockPresent(r, 463)) chart->setValueOperations(p + 463);
    // Unlike the other charts, the picture is decoded as an image into a pixmap. Data that does
    // not decode leaves the chart without one.
    if (!r.pictures.empty() && r.pictures.front().size > 0) {
        QPixmap picture;
        if (picture.loadFromData(reinterpret_cast<const uchar *>(r.pictures.front().data),
                                 uint(r.pictures.front().size)))
            chart->setPixmap(picture);
    }
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

QWidget *buildXYPlaneChart(const PartRecord &r, const FactoryLayer &layer) {
    auto *chart = newChart<HMI_XYPlaneChart>(r, layer);
    if (!chart) return nullptr;
    const char *p = r.payload.data;
    const uint16_t options = setPlotHead(*chart, r);
    chart->setXYRangeBlock(p + 118);
    chart->setPlotArea(int16_t(r.i16(51) - r.i16(43)), int16_t(r.i16(53) - r.i16(45)), r.u16(55), r.u16(57));
    // The counts are the bytes at 621 and 620, in that order, and 621 also bounds the lines copied
    // below.
    chart->setLineCounts(r.u8(621), r.u8(620));
    // The XY plane chart keeps its trigger device at 235, not at 177 as the trend and line charts
    // do.
    if (options & 0x20) chart->setTriggerDevice(p + 235);
    const uint32_t lines = entriesPresent(r, r.u8(621), sizeof(XYLineRecord));
    chart->allocateLines(uint8_t(lines), sizeof(XYLineRecord));
    for (uint32_t i = 0; i < lines; ++i)
        chart->setLine(uint8_t(i), r.arrays.front().entry(i).data);
    // The XY sampling block sits at 256, so its condition device starts at 259.
    setSampling(*chart, r, 256);
    if (blockPresent(r, 280)) chart->setValueOperations(p + 280);
    copyPicture(*chart, r);
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

QWidget *buildStatisticsBarChart(const PartRecord &r, const FactoryLayer &layer) {
    auto *chart = newChart<HMI_StatisticsBarChart>(r, layer);
    if (!chart) return nullptr;
    const char *p = r.payload.data;
    chart->setPlotArea(int16_t(r.i16(51) - r.i16(43)), int16_t(r.i16(53) - r.i16(45)), r.u16(55), r.u16(57));
    // This chart uses its own layout: options at 66, scale at 68, frame line bytes at 63/64 with
    // the word at 59, condition at 78, and no range block.
    chart->setOptions(r.u16(66));
    chart->setScaleBlock(p + 68);
    chart->setFrameLine(r.u8(63), r.u8(64), r.u32(59));
    const uint32_t channels = entriesPresent(r, r.u8(683), sizeof(ChartChannel));
    chart->allocateChannels(channels, sizeof(ChartChannel));
    for (uint32_t i = 0; i < channels; ++i)
        chart->setChannel(i, r.arrays.front().entry(i).data);
    chart->setConditionBlock(p + 78);
    if (blockPresent(r, 343)) chart->setValueOperations(p + 343);
    copyPicture(*chart, r);
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

QWidget *buildStatisticsPieChart(const PartRecord &r, const FactoryLayer &layer) {
    auto *chart = newChart<HMI_StatisticsPieChart>(r, layer);
    if (!chart) return nullptr;
    const char *p = r.payload.data;
    const int16_t x = r.i16(43), y = r.i16(45);
    // The first rectangle comes from 57..63, then the point at 51/53 and the word at 55. Both
    // points are made relative to the part origin at 43/45.
    chart->setPlotArea(int16_t(r.i16(57) - x), int16_t(r.i16(59) - y), r.u16(61), r.u16(63),
                       int16_t(r.i16(51) - x), int16_t(r.i16(53) - y), r.u16(55));
    chart->setOptions(r.u16(76));
    chart->setScaleBlock(p + 78);
    // The frame line takes the bytes at 73/74 and two colour words, at 65 and 69.
    chart->setFrameLine(r.u8(73), r.u8(74), r.u32(65), r.u32(69));
    const uint32_t channels = entriesPresent(r, r.u8(693), sizeof(ChartChannel));
    chart->allocateChannels(channels, sizeof(ChartChannel));
    for (uint32_t i = 0; i < channels; ++i)
        chart->setChannel(i, r.arrays.front().entry(i).data);
    chart->setConditionBlock(p + 88);
    if (blockPresent(r, 353)) chart->setValueOperations(p + 353);
    copyPicture(*chart, r);
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

QWidget *buildPanelMeter(const PartRecord &r, const FactoryLayer &layer) {
    auto *meter = newChart<HMI_PanelMeter>(r, layer);
    if (!meter) return nullptr;
    const char *p = r.payload.data;
    const int16_t x = r.i16(43), y = r.i16(45);
    // The meter's style block at 178 is set before the plot area and the other blocks.
    meter->setMeterStyleBlock(p + 178);
    meter->setPlotArea(int16_t(r.i16(51) - x), int16_t(r.i16(53) - y), r.u16(55), r.u16(57));
    meter->setMeterType(r.u16(70));
    meter->setColorsAndFrameLine(r.u32(59), r.u32(63), r.u8(67), r.u8(68));
    meter->setScaleBlock(p + 93);
    meter->setRangeBlock(p + 119);
    meter->setValueDevice(p + 72);
    meter->setAppearance(p + 214);
    // Five text boxes lie at 1256 in 8-byte steps, so k = 3 reads at 1272. Each box corner is made
    // relative to the part.
    for (int k = 1; k <= 5; ++k) {
        const int at = 1256 + 8 * (k - 1);
        meter->setTextBoxRect(k, int16_t(r.i16(at) - x), int16_t(r.i16(at + 2) - y), r.u16(at + 4),
                              r.u16(at + 6));
    }
    // The colour range count is the 16-bit word at 1296, right after the fifth text box (1256 + 5
    // × 8).
    const uint32_t ranges = entriesPresent(r, r.u16(1296), sizeof(ColorRangeEntry));
    meter->allocateColorRanges(ranges, sizeof(ColorRangeEntry));
    for (uint32_t i = 0; i < ranges; ++i)
        meter->setColorRange(i, r.arrays.front().entry(i).data);
    meter->setConditionBlock(p + 651);
    if (blockPresent(r, 916)) meter->setValueOperations(p + 916);
    copyPicture(*meter, r);
    drawbuild::finishForLayer(*meter, layer);
    return meter;
}

QWidget *buildLevelChart(const PartRecord &r, const FactoryLayer &layer) {
    auto *chart = newChart<HMI_LevelChart>(r, layer);
    if (!chart) return nullptr;
    const char *p = r.payload.data;
    // The level chart has no plot rectangle, only a picture origin made relative to the part.
    chart->setPictureOrigin(int16_t(r.i16(51) - r.i16(43)), int16_t(r.i16(53) - r.i16(45)));
    chart->setColors(r.u32(56), r.u32(60), r.u32(65), r.u32(69), r.u32(73));
    // The options come from five separate bytes, with the one at 80 passed first.
    chart->setOptions(r.u8(80), r.u8(55), r.u8(64), r.u8(77), r.u8(78));
    chart->setRangeBlock(p + 102);
    chart->setValueDevice(p + 81);
    // The count is the 16-bit word at 774, bounded by the first array's LevelColorRangeEntry
    // entries.
    const uint32_t ranges = entriesPresent(r, r.u16(774), sizeof(LevelColorRangeEntry));
    chart->allocateColorRanges(ranges, sizeof(LevelColorRangeEntry));
    for (uint32_t i = 0; i < ranges; ++i)
        chart->setColorRange(i, r.arrays.front().entry(i).data);
    chart->setConditionBlock(p + 161);
    if (blockPresent(r, 426)) chart->setValueOperations(p + 426);
    copyPicture(*chart, r);
    drawbuild::finishForLayer(*chart, layer);
    return chart;
}

void installPartBuilders() {
    PartFactory::setTypeBuilder(28, &buildLineChart);
    PartFactory::setTypeBuilder(29, &buildTrendChart);
    PartFactory::setTypeBuilder(30, &buildBarChart);
    PartFactory::setTypeBuilder(31, &buildXYPlaneChart);
    PartFactory::setTypeBuilder(32, &buildStatisticsPieChart);
    PartFactory::setTypeBuilder(33, &buildStatisticsBarChart);
    PartFactory::setTypeBuilder(34, &buildPanelMeter);
    PartFactory::setTypeBuilder(35, &buildLevelChart);
    // Type 49 maps to the history trend builder declared in its own header.
    PartFactory::setTypeBuilder(49, &buildHistoryTrendChart);
}

namespace {
// Installed at start-up wherever this room is part of the program.
[[maybe_unused]] const bool buildersInstalled = [] {
    // Dynamic initialization order across files is unspecified, so this may run before or after
    // other files' initializers.
    installPartBuilders();
    return true;
}();
} // namespace

} // namespace charts
