#pragma once
// The factory entries of the lamps, the numeric display and the button (types 19, 22, 55
// and 17), from a walked record to a placed part.
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace displaybuild {

// Each returns the new part, a child of layer.parent; null without a parent or with a
// payload shorter than the type's.
QWidget *buildButton(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildLamp(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildNumDisplay(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildStateLamp(const PartRecord &record, const FactoryLayer &layer);

} // namespace displaybuild
