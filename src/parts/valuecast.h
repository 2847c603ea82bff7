#pragma once
// Doubles to integers the way a touch or a display needs them: truncated toward zero through
// 64 bits and kept to the low 32 bits (two's complement), never an out-of-range cast.
#include <cmath>
#include <cstdint>

namespace valuecast {

inline int64_t truncTo64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// The low 32 bits of the truncated value.
inline int32_t truncToInt32(double v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(truncTo64(v))));
}

} // namespace valuecast
