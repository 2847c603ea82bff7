#pragma once
// The recipe CSV harness's input: which file (a recipe-table record's or an advance recipe
// group's), the shape of the record or group the project gives it, then the file's bytes.
#include "fuzzinput.h"

#include <cstdint>

namespace fuzzrecipe {

enum Target : std::uint8_t { Table = 0, Advance = 1, kTargetCount };

#pragma pack(push, 1)
struct Header {
    std::uint8_t target = Table;
    std::uint8_t mode = 1;    // item mode: bits 0-1 width (1, 2, 3), bits 2-3 data format
    std::uint8_t items = 2;   // recipe-table items, or advance items (of `rows` rows each)
    std::uint8_t rows = 1;    // rows per advance item
    std::uint8_t columns = 2; // advance recipe columns
    std::uint8_t column = 1;  // the advance column a transfer moves (taken modulo the columns)
};
#pragma pack(pop)
static_assert(sizeof(Header) == 6);

} // namespace fuzzrecipe
