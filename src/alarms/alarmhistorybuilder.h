#pragma once
// The part factory's entry for the alarm history part (type 27).
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace alarmbuild {

// The new part, a child of layer.parent; null without a parent or with a short payload. The
// device records after the part record are not the part's: it takes its devices from the manager.
QWidget *buildAlarmHistory(const PartRecord &record, const FactoryLayer &layer);

} // namespace alarmbuild
