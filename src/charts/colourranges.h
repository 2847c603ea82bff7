#pragma once
// Colour ranges of the panel meter and the level chart: a value tested against two limits, each
// a constant or a device, all rounded to five decimal places; and the two-pass fill of their
// indicator and bar shapes.
#include "charts/chartcommon.h"

#include <QBrush>

namespace charts {

#pragma pack(push, 1)
// The limit part that both entry kinds begin with.
struct RangeLimits {
    uint16_t sources; // bits 0-1 = 1: lower limit from its device; bits 2-3 = 1: upper likewise
    DeviceTag lowerTag;
    DeviceTag upperTag;
    uint8_t lowerCode;
    uint8_t upperCode;
    double lowerConstant;
    double upperConstant;
};

struct ColorRangeEntry {
    RangeLimits limits;
    uint8_t pattern;
    uint32_t colour1;
    uint32_t colour2;
    uint32_t textColour;
    uint8_t unused;
};

struct LevelColorRangeEntry {
    RangeLimits limits;
    uint8_t barPattern;
    uint32_t barColour1;
    uint32_t barColour2;
    uint8_t backgroundPattern;
    uint32_t backgroundColour1;
    uint32_t backgroundColour2;
};
#pragma pack(pop)
static_assert(sizeof(RangeLimits) == 62);
static_assert(sizeof(ColorRangeEntry) == 76);
static_assert(sizeof(LevelColorRangeEntry) == 80);

// True when the value lies in the range; format and size serve the limit devices.
bool rangeMatches(const RangeLimits &limits, double value, uint8_t format, uint8_t size);

// The data format and size a value device's flags give: format in bits 6-7, words per value
// in bits 12-13 (2 or more: a 32-bit value).
inline uint8_t tagFormat(const DeviceTag &tag) {
    return (tag.flags >> 6) & 0x3;
}
inline uint8_t tagSize(const DeviceTag &tag) {
    return ((tag.flags >> 12) & 0x3) > 1 ? 1 : 0;
}

// Two-pass fill: code 0 nothing; 1-7 solid colour 1, then the code's pattern in colour 2; 8-12
// solid colour 2, then the pattern in colour 1. Codes above 12 name no pattern: the shape stays
// solid in colour 1. fill draws the shape with the brush it is given.
template <typename Fill>
void twoPassFill(uint8_t code, uint32_t colour1, uint32_t colour2, int alpha, Fill fill) {
    if (code == 0) return;
    if (code > 12) {
        fill(QBrush(rgbWithAlpha(colour1, alpha)));
        return;
    }
    const bool secondFirst = code >= 8;
    fill(QBrush(rgbWithAlpha(secondFirst ? colour2 : colour1, alpha)));
    if (code == 1) return;
    QBrush pattern(rgbWithAlpha(secondFirst ? colour1 : colour2, alpha));
    applyFillPattern(pattern, code);
    fill(pattern);
}

} // namespace charts
