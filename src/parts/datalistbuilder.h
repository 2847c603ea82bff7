#pragma once
// The factory entry of the data list (type 24).
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace datalistbuild {

// The new part, a child of layer.parent; null without a parent or a whole payload.
QWidget *buildDataList(const PartRecord &record, const FactoryLayer &layer);

} // namespace datalistbuild
