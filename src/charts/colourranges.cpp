/*
 * Tests a value against a range. Each limit is a constant, or is read from its device with the
 * given format and size when its two-bit source field is 1.
 */
#include "charts/colourranges.h"

namespace charts {

bool rangeMatches(const RangeLimits &limits, double value, uint8_t format, uint8_t size) {
    double lower = limits.lowerConstant, upper = limits.upperConstant;
    if ((limits.sources & 0x3) == 1) {
        DeviceTag tag = limits.lowerTag;
        lower = ValueHelpers::readValue(format, size, tag);
    }
    if (((limits.sources >> 2) & 0x3) == 1) {
        DeviceTag tag = limits.upperTag;
        upper = ValueHelpers::readValue(format, size, tag);
    }
    // The comparison answers whether the value lies outside.
    return !ValueHelpers::compareWithLimits(value, upper, lower, limits.upperCode, limits.lowerCode);
}

} // namespace charts
