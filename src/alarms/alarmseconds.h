#pragma once
// Arithmetic on the seconds that alarm records carry. A record restored from a damaged file may
// hold any time at all: a difference or a sum that would leave the 64-bit range stops at its
// end instead of overflowing.
#include <cstdint>
#include <limits>

namespace alarmseconds {

inline int64_t between(int64_t from, int64_t to) {
    int64_t difference = 0;
    if (!__builtin_sub_overflow(to, from, &difference)) return difference;
    return to > from ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

inline int64_t plus(int64_t total, int64_t seconds) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(total, seconds, &sum)) return sum;
    return seconds > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

} // namespace alarmseconds
