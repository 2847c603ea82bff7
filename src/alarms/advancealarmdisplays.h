#pragma once
// The part factory's entries for the advance alarm table (type 52) and the alarm list (type 26).
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace alarmbuild {

// The new table, a child of layer.parent; null without a parent or with a short record.
QWidget *buildAdvanceAlarmTable(const PartRecord &record, const FactoryLayer &layer);
// The new alarm list (type 26), a child of layer.parent; null without a parent or with a short record.
QWidget *buildAlarmList(const PartRecord &record, const FactoryLayer &layer);

} // namespace alarmbuild
