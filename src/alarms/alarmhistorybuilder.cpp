/*
 * Builds the alarm history part from a part record. It checks the parent and the payload size,
 * copies the group record out of the payload, and places the part at the record's offset from the
 * layer origin. It then sets an optional background picture from the first picture.
 */
#include "alarms/alarmhistorybuilder.h"

#include "alarms/hmi_alarmhistory.h"
#include "parts/drawpartbuilder.h"
#include "screen/partfactory.h"

#include <cstring>

namespace alarmbuild {

QWidget *buildAlarmHistory(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || !r.payload.data || r.payload.size < HMI_AlarmHistory::kPayloadSize) return nullptr;
    AlarmHistoryGroupRecord record;
    std::memcpy(record.bytes.data(), r.payload.data, AlarmHistoryGroupRecord::kSize);
    auto *part = new HMI_AlarmHistory(layer.parent, record);
    part->move(r.u16(3926) + layer.originX, r.u16(3928) + layer.originY);
    if (!r.pictures.empty() && r.pictures.front().size > 0)
        part->setBackground(QByteArray(r.pictures.front().data, r.pictures.front().size));
    drawbuild::finishForLayer(*part, layer);
    return part;
}

} // namespace alarmbuild
