#pragma once
// The factory entries of the numeric input, the keypad keys and the keypad's value and range
// labels (types 20, 39, 40 and 41), from a walked record to a placed part.
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace operatingbuild {

// Each returns the new part, a child of layer.parent; null without a parent or with a
// payload shorter than the type's.
QWidget *buildNumInput(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildKeypadButton(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildValueDisplay(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildRangeDisplay(const PartRecord &record, const FactoryLayer &layer);

} // namespace operatingbuild
