#include "parts/datalistbuilder.h"

#include "parts/display/hmi_datalist.h"
#include "parts/drawpartbuilder.h"
#include "screen/partfactory.h"
#include "screen/recordsizes.h"

#include <QPixmap>
#include <algorithm>

namespace datalistbuild {

namespace {

// The trailing array of entrySize bytes at position index among the record's arrays, when the
// walk found one of that size there.
const RecordArray *arrayAt(const PartRecord &r, size_t index, uint32_t entrySize) {
    if (index >= r.arrays.size() || r.arrays[index].entrySize != entrySize) return nullptr;
    return &r.arrays[index];
}

} // namespace

QWidget *buildDataList(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || !r.payload.data || r.payload.size < HMI_DataList::kPayloadSize) return nullptr;
    const char *p = r.payload.data;
    auto *list = new HMI_DataList(layer.parent, p);
    list->move(r.i16(562) + layer.originX, r.i16(564) + layer.originY);
    list->setBorder(r.u8(65), r.u8(66));
    list->setFontSize(r.u16(55));
    list->setCellSizes(r.u16(570), r.u16(572), r.u8(100), p + 574);
    list->setOptions(r.u32(73), r.u8(68));
    list->setColors(r.u32(61), r.u32(57));
    list->setCommentGroup(p + 79, r.u16(77));

    // Six cell columns at most: the label column and five data columns. The walk keeps the
    // arrays in file order: columns, rows, colour ranges.
    const int columnCount = std::min<int>(r.u8(70), HMI_DataList::kMaxColumns);
    const int dataColumns = std::max(columnCount - 1, 0);
    list->createCells(dataColumns);
    list->setLabelTitle(p + 101, r.u32(269));
    size_t next = 0;
    if (const RecordArray *columns = arrayAt(r, next, recsize::kDataListColumn)) {
        for (uint32_t i = 0; i < columns->count && int(i) < dataColumns; ++i)
            list->setColumn(int(i), columns->entry(i).data);
        ++next;
    }
    // Counts never exceed the entries present.
    const RecordArray *rows = arrayAt(r, next, recsize::kDataListRow);
    const uint16_t rowCount = uint16_t(std::min<uint32_t>(r.u16(71), rows ? rows->count : 0));
    if (rows) ++next;
    list->allocateRows(rowCount);
    for (uint16_t i = 0; i < rowCount; ++i)
        list->setRow(i, rows->entry(i).data);
    const RecordArray *ranges = arrayAt(r, next, recsize::kColorRangeEntry);
    const uint16_t rangeCount = uint16_t(std::min<uint32_t>(r.u16(586), ranges ? ranges->count : 0));
    list->allocateColorRanges(rangeCount);
    for (uint16_t i = 0; i < rangeCount; ++i)
        list->setColorRange(i, ranges->entry(i).data);
    list->setConditionBlock(p + 273);
    if (!r.pictures.empty() && !r.pictures.front().empty()) {
        QPixmap picture;
        if (picture.loadFromData(r.pictures.front().bytes(), uint(r.pictures.front().size)))
            list->setPixmap(picture);
    }
    drawbuild::finishForLayer(*list, layer);
    return list;
}

} // namespace datalistbuild
