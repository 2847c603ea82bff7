#pragma once
// The factory entries of the static parts: the drawings (types 1, 2, 4-13, 15, 16), the
// text (type 14) and the clock (type 36), from a walked record to a placed part.
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace drawbuild {

// Each returns the new part, a child of layer.parent; null without a parent.
QWidget *buildDraw(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildText(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildClock(const PartRecord &record, const FactoryLayer &layer);

// What an in-page window makes of a part: "sp<slot>_<window>_" before its name, and shown,
// since the page it joins is already visible. Parts of the layer itself are left as they are.
void finishForLayer(QWidget &part, const FactoryLayer &layer);

} // namespace drawbuild
