/*
 * Keeps the statistics channels in three parallel vectors: refresh reads each channel and says
 * whether to repaint, while total and entries turn the cut values into absolute doubles.
 * sortShares orders entries and the label helpers make percentage text.
 */
#include "charts/statisticscommon.h"

#include <cmath>
#include <cstring>

namespace charts {

void StatisticsChannels::allocate(uint32_t count) {
    channels.assign(count, ChartChannel{});
    previous.assign(count, 0);
    values.assign(count, 0);
}

void StatisticsChannels::set(uint32_t index, const char *record) {
    // An index past the allocated count is ignored.
    if (index < channels.size()) std::memcpy(&channels[index], record, sizeof(ChartChannel));
}

bool StatisticsChannels::refresh(uint8_t format, uint8_t size) {
    // With interlock mode 0 the check is skipped; when blocked, nothing is read and false is
    // returned.
    if (interlock.mode() != 0 && ValueHelpers::conditionBlocked(interlock)) return false;
    // The first refresh always reports a change, since previous holds only the zeros from
    // allocate.
    if (!primed) {
        primed = true;
        changed = true;
    }
    for (std::size_t i = 0; i < channels.size(); ++i) {
        DeviceTag tag = channels[i].tag;
        const uint32_t raw = readChartValue(tag, operations, format);
        // Compared before the cut, so a change in the upper 16 bits still repaints.
        if (raw != previous[i]) {
            changed = true;
            previous[i] = raw;
        }
        values[i] = cutToSize(raw, size);
    }
    if (!changed) return false;
    changed = false;
    return true;
}

double StatisticsChannels::total(uint8_t format, uint8_t size) const {
    double sum = 0;
    for (uint32_t raw : values)
        sum += std::fabs(ValueHelpers::toDouble(format, size, int32_t(raw)));
    return sum;
}

std::vector<ShareEntry> StatisticsChannels::entries(uint8_t format, uint8_t size) const {
    std::vector<ShareEntry> out(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const ChartChannel &c = channels[i];
        out[i] = {std::fabs(ValueHelpers::toDouble(format, size, int32_t(values[i]))), c.colourA, c.colourB,
                  c.colourC, c.pattern};
    }
    return out;
}

void sortShares(std::vector<ShareEntry> &entries, bool largestFirst) {
    const std::size_t n = entries.size();
    // Each pass bubbles from the end down to index n - pass + 1: n = 3 runs j = 2, 1, then j = 2.
    for (std::size_t pass = n; pass > 1; --pass)
        for (std::size_t j = n - 1; j >= n - pass + 1; --j) {
            ShareEntry &before = entries[j - 1], &after = entries[j];
            const bool outOfOrder = largestFirst ? after.value > before.value : after.value < before.value;
            if (outOfOrder) std::swap(before, after);
        }
}

QString percentText(double value) {
    return labelText(value < 0 ? 0.0 : value);
}

QString barLabel(int count, int i) {
    // With count 5, label 1 reads 75 and label 4 reads 0.
    return percentText(count <= 1 ? 100.0 : 100.0 - i * 100.0 / (count - 1));
}

} // namespace charts
