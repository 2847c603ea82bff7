#pragma once
// The part factory's entry for the advance alarm table (type 52).
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace alarmbuild {

// The new table, a child of layer.parent; null without a parent or with a short record.
QWidget *buildAdvanceAlarmTable(const PartRecord &record, const FactoryLayer &layer);

} // namespace alarmbuild
