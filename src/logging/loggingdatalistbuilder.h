#pragma once
// The part factory's entry for the logging data list (type 67).
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace loggingbuild {

// The new list, a child of layer.parent; null without a parent or with a short payload.
QWidget *buildLoggingDataList(const PartRecord &record, const FactoryLayer &layer);

} // namespace loggingbuild
