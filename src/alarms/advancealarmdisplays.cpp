/*
 * Builds the advance alarm table (type 52) and alarm list (type 26) widgets from part records.
 * Static initialisers register each builder with PartFactory as soon as this file is linked in.
 * Each builder first checks the record and creates the part as a child of the layer's parent. It
 * then moves the part to the record's coordinates plus the layer origin and loads column or alarm
 * entries from the first array. It adds the first picture when one loads, then lets drawbuild
 * finish the part for the layer.
 */
#include "alarms/advancealarmdisplays.h"

#include "alarms/hmi_advancealarmtable.h"
#include "parts/drawpartbuilder.h"
#include "screen/partfactory.h"

#include <QPixmap>

// Named by the rooms library's link options (see src/CMakeLists.txt).
extern "C" const bool panelsim_advance_alarm_displays_linked = true;

namespace {
// This runs at static initialisation, so the table builder is registered before any page is built.
[[maybe_unused]] const bool tableBuilderInstalled = [] {
    PartFactory::setTypeBuilder(52, &alarmbuild::buildAdvanceAlarmTable);
    return true;
}();
} // namespace

namespace alarmbuild {

QWidget *buildAdvanceAlarmTable(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || !r.payload.data || r.payload.size < HMI_AdvanceAlarmTable::kRecordSize)
        return nullptr;
    auto *part = new HMI_AdvanceAlarmTable(layer.parent, r.payload.bytes());
    part->move(r.i16(1396) + layer.originX, r.i16(1398) + layer.originY);
    const uint8_t n = r.u8(1406);
    const RecordArray columns = r.arrays.empty() ? RecordArray{} : r.arrays.front();
    // Columns of the wrong entry size are all ignored. The count used is the smaller of the column
    // number at 1406 and the entries present, so n=8 with 5 entries gives 5.
    const uint32_t present = columns.entrySize == HMI_AdvanceAlarmTable::kColumnSize ? columns.count : 0;
    part->allocateColumns(int(std::min<uint32_t>(n, present)));
    for (uint32_t i = 0; i < std::min<uint32_t>(n, present); ++i)
        part->setColumn(int(i), columns.entry(i).bytes());
    // A picture that fails to load leaves the part without one, and the build goes on.
    if (!r.pictures.empty() && r.pictures.front().size > 0) {
        QPixmap picture;
        if (picture.loadFromData(r.pictures.front().bytes(), uint(r.pictures.front().size)))
            part->setPixmap(picture);
    }
    part->buildTable();
    drawbuild::finishForLayer(*part, layer);
    return part;
}

} // namespace alarmbuild

#include "alarms/hmi_alarmlist.h"

namespace {
[[maybe_unused]] const bool listBuilderInstalled = [] {
    PartFactory::setTypeBuilder(26, &alarmbuild::buildAlarmList);
    return true;
}();
} // namespace

namespace alarmbuild {

QWidget *buildAlarmList(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || !r.payload.data || r.payload.size < HMI_AlarmList::kPayloadSize) return nullptr;
    auto *part = new HMI_AlarmList(layer.parent, r.payload.bytes());
    part->move(r.i16(357) + layer.originX, r.i16(359) + layer.originY);
    const RecordArray entries = r.arrays.empty() ? RecordArray{} : r.arrays.front();
    // Entries of the wrong size give an empty list rather than misread entries.
    const uint16_t n = entries.entrySize == HMI_AlarmList::kEntrySize ? uint16_t(entries.count) : 0;
    part->allocateAlarms(n);
    for (uint16_t i = 0; i < n; ++i)
        part->setAlarm(i, entries.entry(i).bytes());
    if (!r.pictures.empty() && r.pictures.front().size > 0) {
        QPixmap picture;
        if (picture.loadFromData(r.pictures.front().bytes(), uint(r.pictures.front().size)))
            part->setBackground(picture);
    }
    drawbuild::finishForLayer(*part, layer);
    return part;
}

} // namespace alarmbuild
