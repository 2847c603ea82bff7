/*
 * Builds operating parts from walked records. Each builder checks the record, constructs the part
 * over its payload, and places it from type-specific payload offsets plus the layer origin. It
 * then fills any arrays and pictures and calls drawbuild::finishForLayer last. An array is only
 * read when its first entry size matches the expected record size. Loops stop at the smaller of
 * the array's count and the count the part allocated.
 */
#include "parts/operatingpartbuilder.h"

#include "parts/drawpartbuilder.h"
#include "parts/operating/hmi_keypadbutton.h"
#include "parts/operating/hmi_multibutton.h"
#include "parts/operating/hmi_numinput.h"
#include "parts/operating/hmi_rangedisplay.h"
#include "parts/operating/hmi_statebutton.h"
#include "parts/operating/hmi_valuedisplay.h"
#include "screen/partfactory.h"
#include "screen/recordsizes.h"

#include <QPixmap>
#include <cstring>

namespace operatingbuild {

namespace {

// A missing parent, a missing payload or a payload shorter than the type needs means no part is
// built.
bool usable(const PartRecord &r, const FactoryLayer &layer, int payloadSize) {
    return layer.parent && r.payload.data && r.payload.size >= payloadSize;
}

// An index past the record's pictures gives an empty view, which callers skip.
ByteView pictureAt(const PartRecord &r, size_t index) {
    return index < r.pictures.size() ? r.pictures[index] : ByteView{};
}

} // namespace

QWidget *buildNumInput(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_NumInput::kPayloadSize)) return nullptr;
    auto *input = new HMI_NumInput(layer.parent, r.payload.data);
    input->move(r.i16(793) + layer.originX, r.i16(795) + layer.originY);
    const uint16_t count = r.u16(801);
    // The payload's count sets the allocation. The array may hold fewer or more entries, and extra
    // entries are ignored.
    input->allocateColorRanges(count);
    if (!r.arrays.empty() && r.arrays.front().entrySize == recsize::kColorRangeEntry) {
        const RecordArray &ranges = r.arrays.front();
        for (uint32_t i = 0; i < ranges.count && i < count; ++i)
            input->setColorRange(uint16_t(i), ranges.entry(i).data);
    }
    const ByteView picture = pictureAt(r, 0);
    if (!picture.empty()) {
        // The bytes are copied undecoded into the part's own buffer, so the part does not depend
        // on the record outliving it.
        input->allocatePictureData(uint32_t(picture.size));
        std::memcpy(input->pictureData(), picture.data, size_t(picture.size));
    }
    drawbuild::finishForLayer(*input, layer);
    return input;
}

QWidget *buildKeypadButton(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_KeypadButton::kPayloadSize)) return nullptr;
    auto *key = new HMI_KeypadButton(layer.parent, r.payload.data);
    key->move(r.i16(960) + layer.originX, r.i16(962) + layer.originY);
    // The pressed look's picture comes first.
    for (size_t i = 0; i < 2; ++i) {
        const ByteView bytes = pictureAt(r, i);
        // Picture 0 becomes state 1 and picture 1 becomes state 0. A missing picture leaves that
        // state without one.
        if (!bytes.empty()) key->setStatePicture(i == 0 ? 1 : 0, bytes.bytes(), uint32_t(bytes.size));
    }
    drawbuild::finishForLayer(*key, layer);
    return key;
}

QWidget *buildValueDisplay(const PartRecord &r, const FactoryLayer &layer) {
    // Both label builders check against KeypadLabel's payload size. Unlike the moved parts, they
    // also take their width and height from the payload.
    if (!usable(r, layer, KeypadLabel::kPayloadSize)) return nullptr;
    auto *label = new HMI_ValueDisplay(layer.parent, r.payload.data);
    label->setGeometry(r.i16(95) + layer.originX, r.i16(97) + layer.originY, r.u16(99), r.u16(101));
    const ByteView picture = pictureAt(r, 0);
    if (!picture.empty()) {
        QPixmap pixmap;
        // This builder decodes the picture into a pixmap here. The range label instead keeps the
        // raw bytes.
        pixmap.loadFromData(picture.bytes(), uint(picture.size));
        label->setPicture(pixmap);
    }
    drawbuild::finishForLayer(*label, layer);
    return label;
}

QWidget *buildRangeDisplay(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, KeypadLabel::kPayloadSize)) return nullptr;
    auto *label = new HMI_RangeDisplay(layer.parent, r.payload.data);
    label->setGeometry(r.i16(95) + layer.originX, r.i16(97) + layer.originY, r.u16(99), r.u16(101));
    const ByteView picture = pictureAt(r, 0);
    if (!picture.empty()) {
        label->allocatePictureData(uint32_t(picture.size));
        std::memcpy(label->pictureData(), picture.data, size_t(picture.size));
    }
    drawbuild::finishForLayer(*label, layer);
    return label;
}

QWidget *buildMultiButton(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_MultiButton::kPayloadSize)) return nullptr;
    auto *button = new HMI_MultiButton(layer.parent, r.payload.data);
    button->move(r.i16(960) + layer.originX, r.i16(962) + layer.originY);
    if (!r.arrays.empty() && r.arrays.front().entrySize == recsize::kButtonActionRecord) {
        const RecordArray &actions = r.arrays.front();
        // Bounded by the button's own actionCount rather than by a count in the payload.
        for (uint32_t i = 0; i < actions.count && i < button->actionCount(); ++i)
            button->setAction(uint16_t(i), actions.entry(i).data);
    }
    // The ON look's picture comes first.
    for (size_t i = 0; i < 2; ++i) {
        const ByteView bytes = pictureAt(r, i);
        if (!bytes.empty()) button->setStatePicture(i == 0 ? 1 : 0, bytes.bytes(), int(bytes.size));
    }
    drawbuild::finishForLayer(*button, layer);
    return button;
}

QWidget *buildStateButton(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_StateButton::kPayloadSize)) return nullptr;
    auto *button = new HMI_StateButton(layer.parent, r.payload.data);
    button->move(r.i16(0) + layer.originX, r.i16(2) + layer.originY);
    const uint16_t count = r.u16(493);
    button->allocateStates(count);
    if (!r.arrays.empty() && r.arrays.front().entrySize == recsize::kStateEntry) {
        const RecordArray &states = r.arrays.front();
        for (uint32_t i = 0; i < states.count && i < count; ++i) {
            const ByteView entry = states.entry(i);
            button->setStateRecord(uint16_t(i), entry.data);
            // Each state entry holds the state record followed by its text boxes, which start
            // kStateRecord bytes in.
            button->setStateTextBoxes(uint16_t(i), entry.data + recsize::kStateRecord);
        }
    }
    // Pictures pair with states by index. Pictures beyond the state count are ignored, and states
    // beyond the pictures get none.
    for (uint32_t i = 0; i < count && i < r.pictures.size(); ++i)
        button->setStatePicture(uint16_t(i), int(r.pictures[i].size), r.pictures[i].data);
    drawbuild::finishForLayer(*button, layer);
    return button;
}

} // namespace operatingbuild
