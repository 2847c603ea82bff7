#include "parts/displaypartbuilder.h"

#include "parts/display/hmi_lamp.h"
#include "parts/display/hmi_numdisplay.h"
#include "parts/display/hmi_statelamp.h"
#include "parts/drawpartbuilder.h"
#include "parts/operating/hmi_button.h"
#include "screen/partfactory.h"
#include "screen/recordsizes.h"

#include <QPixmap>

namespace displaybuild {

namespace {

void place(QWidget &part, const PartRecord &r, int at, const FactoryLayer &layer) {
    part.move(r.i16(at) + layer.originX, r.i16(at + 2) + layer.originY);
}

ByteView pictureAt(const PartRecord &r, size_t index) {
    return index < r.pictures.size() ? r.pictures[index] : ByteView{};
}

bool usable(const PartRecord &r, const FactoryLayer &layer, int payloadSize) {
    return layer.parent && r.payload.data && r.payload.size >= payloadSize;
}

// The ON picture comes first, then the OFF picture.
template <typename Part> void statePictures(Part &part, const PartRecord &r) {
    for (size_t i = 0; i < 2; ++i) {
        const ByteView bytes = pictureAt(r, i);
        part.setStatePicture(i == 0 ? 1 : 0, bytes.bytes(), uint32_t(bytes.size));
    }
}

} // namespace

QWidget *buildButton(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_Button::kPayloadSize)) return nullptr;
    auto *button = new HMI_Button(layer.parent, r.payload.data);
    place(*button, r, 960, layer);
    statePictures(*button, r);
    drawbuild::finishForLayer(*button, layer);
    return button;
}

QWidget *buildLamp(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_Lamp::kPayloadSize)) return nullptr;
    auto *lamp = new HMI_Lamp(layer.parent, r.payload.data);
    place(*lamp, r, 960, layer);
    statePictures(*lamp, r);
    drawbuild::finishForLayer(*lamp, layer);
    return lamp;
}

QWidget *buildNumDisplay(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_NumDisplay::kPayloadSize)) return nullptr;
    const char *p = r.payload.data;
    auto *display = new HMI_NumDisplay(layer.parent, p);
    place(*display, r, 765, layer);
    // The limits are scaled by the number format, so they come after it.
    display->setNumberFormat(r.u8(70), r.u8(58), r.u8(71), r.u8(72));
    display->setLimits(p + 74);
    display->setColors(r.u32(59), r.u32(63));
    display->setFontAndAlignment(r.u8(55), r.u8(57));
    display->setBorder(r.u8(67), r.u8(68));
    display->setFrameStyle(0);
    display->setLineWidth(0);
    display->setConditionBlock(p + 160);
    if (r.u32(425) & (1u << 27)) display->setValueOperations(p + 425);
    const uint16_t count = r.u16(773);
    display->allocateColorRanges(count);
    if (!r.arrays.empty()) {
        const RecordArray &ranges = r.arrays.front();
        if (ranges.entrySize == recsize::kColorRangeEntry)
            for (uint32_t i = 0; i < ranges.count && i < count; ++i)
                display->setColorRange(uint16_t(i), ranges.entry(i).data);
    }
    const ByteView picture = pictureAt(r, 0);
    if (!picture.empty()) {
        QPixmap pixmap;
        pixmap.loadFromData(picture.bytes(), uint(picture.size));
        display->setBackground(pixmap);
    }
    drawbuild::finishForLayer(*display, layer);
    return display;
}

QWidget *buildStateLamp(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_StateLamp::kPayloadSize)) return nullptr;
    auto *lamp = new HMI_StateLamp(layer.parent, r.payload.data);
    place(*lamp, r, 0, layer);
    const uint16_t count = r.u16(48);
    lamp->allocateStates(count);
    if (!r.arrays.empty() && r.arrays.front().entrySize == recsize::kStateEntry) {
        const RecordArray &states = r.arrays.front();
        for (uint32_t i = 0; i < states.count && i < count; ++i) {
            const ByteView entry = states.entry(i);
            lamp->setState(uint16_t(i), entry.data);
            lamp->setStateBlock(uint16_t(i), entry.data + recsize::kStateRecord);
        }
    }
    for (uint32_t i = 0; i < count && i < r.pictures.size(); ++i)
        lamp->setStatePicture(uint16_t(i), uint32_t(r.pictures[i].size), r.pictures[i].data);
    drawbuild::finishForLayer(*lamp, layer);
    return lamp;
}

} // namespace displaybuild
