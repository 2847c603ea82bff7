#pragma once
// The factory entry of the dynamic shapes (types 57 line, 58 rectangle, 59 ellipse).
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace dynamicbuild {

// The new part, a child of layer.parent; null without a parent or a whole record.
QWidget *buildDynamicShape(const PartRecord &record, const FactoryLayer &layer);

} // namespace dynamicbuild
