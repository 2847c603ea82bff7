/*
 * Builds the ASCII input and display, the slider switch and the combo box from walked records.
 * Each checks the record, constructs the part over its payload, and places it at payload offsets
 * plus the layer origin. It then sets the part's fields and picture and finishes with
 * drawbuild::finishForLayer. The ASCII input is built from a modified copy of its payload.
 */
#include "parts/valuepartbuilder.h"

#include "core/devicetypes.h"
#include "parts/drawpartbuilder.h"
#include "parts/operating/hmi_asciidisplay.h"
#include "parts/operating/hmi_asciiinput.h"
#include "parts/operating/hmi_combobox.h"
#include "parts/operating/hmi_sliderswitch.h"
#include "screen/partfactory.h"

#include <QByteArray>
#include <QPixmap>
#include <cstddef>
#include <cstring>

namespace valuebuild {

namespace {

bool usable(const PartRecord &r, const FactoryLayer &layer, int payloadSize) {
    return layer.parent && r.payload.data && r.payload.size >= payloadSize;
}

ByteView pictureAt(const PartRecord &r, size_t index) {
    return index < r.pictures.size() ? r.pictures[index] : ByteView{};
}

// Empty bytes, or bytes that fail to decode, give a null pixmap, which callers test with isNull.
QPixmap decoded(const ByteView &bytes) {
    QPixmap pixmap;
    if (!bytes.empty()) pixmap.loadFromData(bytes.bytes(), uint(bytes.size));
    return pixmap;
}

// Keeps the raw bytes in the part's own buffer; an empty view leaves the part without a picture.
template <typename Part> void keepPicture(Part &part, const ByteView &bytes) {
    if (bytes.empty()) return;
    part.allocatePictureData(uint32_t(bytes.size));
    std::memcpy(part.pictureData(), bytes.data, size_t(bytes.size));
}

constexpr int kAsciiInputTag = 78;
// Added to kAsciiInputTag, this addresses the flags of the DeviceTag inside the ASCII input's
// payload.
constexpr int kTagFlags = offsetof(DeviceTag, flags);

} // namespace

QWidget *buildAsciiInput(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_AsciiInput::kPayloadSize)) return nullptr;
    // Working on a copy leaves the record's bytes unchanged. memcpy is used because the flags may
    // not be aligned.
    QByteArray payload(r.payload.data, HMI_AsciiInput::kPayloadSize);
    // The string is written as a block of words: write mode 3.
    uint16_t flags;
    std::memcpy(&flags, payload.constData() + kAsciiInputTag + kTagFlags, sizeof flags);
    // Bits 10 and 11 are forced on whatever they held; for example, flags 0x0010 become 0x0C10.
    flags = uint16_t((flags & ~0x0C00u) | 0x0C00u);
    std::memcpy(payload.data() + kAsciiInputTag + kTagFlags, &flags, sizeof flags);
    auto *input = new HMI_AsciiInput(layer.parent, payload.constData());
    input->move(r.i16(409) + layer.originX, r.i16(411) + layer.originY);
    keepPicture(*input, pictureAt(r, 0));
    drawbuild::finishForLayer(*input, layer);
    return input;
}

QWidget *buildAsciiDisplay(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_AsciiDisplay::kPayloadSize)) return nullptr;
    const char *p = r.payload.data;
    auto *display = new HMI_AsciiDisplay(layer.parent, p);
    display->move(r.i16(382) + layer.originX, r.i16(384) + layer.originY);
    // The display gets its colours, format, font, device, border and condition from fixed payload
    // offsets after construction.
    display->setColors(r.u32(59), r.u32(63));
    display->setTextFormat(r.u8(70), r.u8(58), r.u8(71));
    display->setFontAndAlignment(r.u8(55), r.u8(57));
    display->setDevice(p + 72);
    display->setBorder(r.u8(67), r.u8(68));
    display->setCondition(p + 93);
    keepPicture(*display, pictureAt(r, 0));
    drawbuild::finishForLayer(*display, layer);
    return display;
}

QWidget *buildSliderSwitch(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_SliderSwitch::kPayloadSize)) return nullptr;
    const char *p = r.payload.data;
    auto *slider = new HMI_SliderSwitch(layer.parent, p);
    slider->move(r.i16(43) + layer.originX, r.i16(45) + layer.originY);
    slider->setDirection(r.u8(77), r.field<double>(162), r.field<double>(170));
    // The range comes before the value device; the first refresh reads device limits again.
    slider->setRange(p + 103);
    slider->setDevice(p + 82);
    slider->setCondition(p + 194);
    // Runs after the direction, range and device are set, so the first position comes from the
    // device's current value.
    slider->readValue();
    const QPixmap picture = decoded(pictureAt(r, 0));
    if (!picture.isNull()) slider->setPicture(picture);
    drawbuild::finishForLayer(*slider, layer);
    return slider;
}

QWidget *buildComboBox(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_ComboBox::kPayloadSize)) return nullptr;
    const char *p = r.payload.data;
    auto *combo = new HMI_ComboBox(layer.parent, p);
    combo->move(r.i16(43) + layer.originX, r.i16(45) + layer.originY);
    // The payload's count sets the allocation. Array entries past it are ignored.
    const uint16_t count = r.u16(429);
    combo->allocateItems(count);
    if (!r.arrays.empty() && r.arrays.front().entrySize == HMI_ComboBox::kItemSize) {
        const RecordArray &items = r.arrays.front();
        for (uint32_t i = 0; i < items.count && i < count; ++i)
            combo->setItem(uint16_t(i), items.entry(i).data);
    }
    combo->setCondition(p + 132);
    // The popup list is built after the items and condition are set. markBuilt follows, just
    // before the layer finish.
    combo->buildPopupList();
    const QPixmap picture = decoded(pictureAt(r, 0));
    if (!picture.isNull()) combo->setPicture(picture);
    combo->markBuilt();
    drawbuild::finishForLayer(*combo, layer);
    return combo;
}

} // namespace valuebuild
