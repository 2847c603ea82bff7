#pragma once
// The factory entries of the numeric input, the keypad keys, the keypad's value and range
// labels and the multi-action and state buttons (types 20, 39, 40, 41, 18 and 56), from a
// walked record to a placed part.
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
QWidget *buildMultiButton(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildStateButton(const PartRecord &record, const FactoryLayer &layer);

} // namespace operatingbuild
