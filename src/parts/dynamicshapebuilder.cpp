/*
 * Builds a dynamic line, rectangle or ellipse from a walked record: type 57 picks the line, 58 the
 * rectangle and any other type the ellipse. The record's payload must be at least the chosen
 * class's size. The layer origin is used twice, once as the shift handed to the constructor and
 * once in the geometry, and the part is then finished for its layer.
 */
#include "parts/dynamicshapebuilder.h"

#include "parts/display/hmi_dynamicshape.h"
#include "parts/drawpartbuilder.h"
#include "screen/partfactory.h"

namespace dynamicbuild {

QWidget *buildDynamicShape(const PartRecord &r, const FactoryLayer &layer) {
    const bool line = r.type == 57;
    const int size = line ? HMI_DynamicLine::kPayloadSize : HMI_DynamicBox::kPayloadSize;
    // A missing payload, or one shorter than the chosen class needs, gives no part, so the
    // constructor never reads past the record.
    if (!layer.parent || !r.payload.data || r.payload.size < size) return nullptr;
    // On a page the shape is placed as designed; in an in-page window, shifted by its slot.
    const auto dx = int16_t(layer.originX), dy = int16_t(layer.originY);
    QWidget *part;
    if (line)
        part = new HMI_DynamicLine(layer.parent, r.payload.data, dx, dy);
    else if (r.type == 58)
        part = new HMI_DynamicRect(layer.parent, r.payload.data, dx, dy);
    else
        part = new HMI_DynamicEllipse(layer.parent, r.payload.data, dx, dy);
    // Geometry is signed x and y at the class's offset, then unsigned width and height, moved by
    // the origin; x 100 in a window at origin 40 lands at 140.
    const int g = line ? HMI_DynamicLine::kGeometryAt : HMI_DynamicBox::kGeometryAt;
    part->setGeometry(r.i16(g) + layer.originX, r.i16(g + 2) + layer.originY, r.u16(g + 4), r.u16(g + 6));
    drawbuild::finishForLayer(*part, layer);
    return part;
}

} // namespace dynamicbuild
