#pragma once
// The factory entries of the lamps, the numeric display, the button, the bit and word
// comments and the moving message (types 19, 22, 55, 17, 54, 25 and 50), from a walked record
// to a placed part.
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
QWidget *buildBitComment(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildWordComment(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildLocalFloating(const PartRecord &record, const FactoryLayer &layer);

} // namespace displaybuild
