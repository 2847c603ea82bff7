#pragma once
// What the chart builders share: the new part placed on its layer, the entries of the record's
// first array and the copy of its picture.
#include "screen/partfactory.h"
#include "screen/partrecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace charts {

// The new chart at its place on the layer; null without a parent or with a short payload.
template <typename Chart> Chart *newChart(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || !r.payload.data || r.payload.size < Chart::kPayloadSize) return nullptr;
    auto *chart = new Chart(layer.parent, r.payload.data);
    chart->move(r.i16(43) + layer.originX, r.i16(45) + layer.originY);
    return chart;
}

// Entries of the record's first array of the given size, at most announced and never more than
// the record holds.
inline uint32_t entriesPresent(const PartRecord &r, uint32_t announced, uint32_t entrySize) {
    if (r.arrays.empty() || r.arrays.front().entrySize != entrySize) return 0;
    return std::min(announced, r.arrays.front().count);
}

template <typename Chart> void copyPicture(Chart &chart, const PartRecord &r) {
    if (r.pictures.empty() || r.pictures.front().size <= 0) return;
    chart.allocatePictureData(uint32_t(r.pictures.front().size));
    std::memcpy(chart.pictureData(), r.pictures.front().data, std::size_t(r.pictures.front().size));
}

} // namespace charts
