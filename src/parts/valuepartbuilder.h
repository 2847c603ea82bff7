#pragma once
// The factory entries of the ASCII input and display, the slider switch and the combo box
// (types 21, 23, 62 and 65), from a walked record to a placed part.
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace valuebuild {

// Each returns the new part, a child of layer.parent; null without a parent or with a
// payload shorter than the type's.
QWidget *buildAsciiInput(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildAsciiDisplay(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildSliderSwitch(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildComboBox(const PartRecord &record, const FactoryLayer &layer);

} // namespace valuebuild
