#pragma once
// What the statistics bar and pie charts share: their channels with the change test made before
// the 16-bit cut, the interlock, the total of the absolute values and the sort by size.
#include "charts/chartcommon.h"

#include <QBrush>
#include <vector>

class QPainter;
class QWidget;

namespace charts {

// The first ten bytes of the 26-byte scale: the labels are percentages.
#pragma pack(push, 1)
struct PercentScale {
    uint16_t fontSize;
    uint32_t colour;
    uint16_t ticks;
    uint16_t labels;
};
#pragma pack(pop)
static_assert(sizeof(PercentScale) == 10);

// One segment or slice to draw: absolute value, colours and fill code.
struct ShareEntry {
    double value = 0;
    uint32_t a = 0, b = 0, c = 0;
    uint8_t pattern = 0;
};

struct StatisticsChannels {
    std::vector<ChartChannel> channels;
    std::vector<uint32_t> previous; // before the 16-bit cut
    std::vector<uint32_t> values;   // after it
    bool primed = false;            // false until the first refresh: the previous values are unset
    bool changed = false;
    ConditionBlock interlock{};
    ValueOperationBlock operations{};

    void allocate(uint32_t count);
    void set(uint32_t index, const char *record);
    // Reads every channel; true when the chart must ask for a repaint.
    bool refresh(uint8_t format, uint8_t size);
    // The sum of |v| over the channels.
    double total(uint8_t format, uint8_t size) const;
    // The channels in channel order as entries.
    std::vector<ShareEntry> entries(uint8_t format, uint8_t size) const;
};

// Bubble sort by absolute value, passes from the end down; equal values keep their order.
void sortShares(std::vector<ShareEntry> &entries, bool largestFirst);

// Percentage label text: a negative value prints as 0.
QString percentText(double value);
// Label i of count along the statistics bar's scale: 100 down to 0; a single label reads 100.
QString barLabel(int count, int i);

// Fills a share by its fill code: solid colour A (codes 1-7) or B (8 and above), then the
// code's pattern in the other colour. The pattern brush lives through the whole paint, so a code
// above 12 keeps the pattern of the share before (none for the first). fill draws the share's
// region with the brush it is given; code 0 draws nothing.
template <typename Fill> void fillShare(QBrush &pattern, const ShareEntry &e, int alpha, Fill fill) {
    if (e.pattern == 0) return;
    const bool bFirst = e.pattern >= 8;
    fill(QBrush(rgbWithAlpha(bFirst ? e.b : e.a, alpha)));
    applyFillPattern(pattern, e.pattern);
    pattern.setColor(rgbWithAlpha(bFirst ? e.a : e.b, alpha));
    if (pattern.style() != Qt::NoBrush) fill(pattern);
}

} // namespace charts
