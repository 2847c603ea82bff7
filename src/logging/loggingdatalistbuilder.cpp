/*
 * Turns a part record into a logging data list. A record without a parent, or with a payload
 * shorter than kPayloadSize, gives no widget. Otherwise the widget is placed at the record's
 * position plus the layer origin and given the block id, the options and the column records. Its
 * table is then built and the first picture is copied in.
 */
#include "logging/loggingdatalistbuilder.h"

#include "logging/hmi_loggingdatalist.h"
#include "parts/drawpartbuilder.h"
#include "screen/partfactory.h"

#include <cstring>

namespace loggingbuild {

QWidget *buildLoggingDataList(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || !r.payload.data || r.payload.size < HMI_LoggingDataList::kPayloadSize)
        return nullptr;
    auto *list = new HMI_LoggingDataList(layer.parent, r.payload.data);
    list->move(r.i16(43) + layer.originX, r.i16(45) + layer.originY);
    list->setLoggingBlock(r.u16(108));
    list->setOptions(r.u32(78), layer.originX, layer.originY);
    const uint8_t announced = r.u8(84);
    const RecordArray columns = r.arrays.empty() ? RecordArray{} : r.arrays.front();
    // The walk hands exactly the announced columns; anything else is taken as no columns.
    const uint16_t count = columns.count == announced && columns.entrySize == sizeof(LoggingListColumn)
                               ? uint16_t(announced)
                               : 0;
    // This runs even for a count of 0, so buildTable below builds a table with no columns set.
    list->allocateColumns(count, sizeof(LoggingListColumn));
    for (uint16_t i = 0; i < count; ++i)
        list->setColumn(i, columns.entry(i).data);
    list->buildTable();
    // Only a first picture that has bytes is copied, and the buffer is sized to it before the
    // copy.
    if (!r.pictures.empty() && r.pictures.front().size > 0) {
        list->allocatePictureData(uint32_t(r.pictures.front().size));
        std::memcpy(list->pictureData(), r.pictures.front().data, std::size_t(r.pictures.front().size));
    }
    drawbuild::finishForLayer(*list, layer);
    return list;
}

} // namespace loggingbuild
