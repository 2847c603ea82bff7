/*
 * Turns walked part records into display parts. Each builder checks the layer parent and the
 * payload size, creates the part on the payload bytes, places it from a position stored in the
 * record, then feeds it pictures, colours, ranges and items from fixed record offsets. Every
 * builder ends with finishForLayer for in-page window naming. Counts are allocated before the
 * per-index setters run, and array entries are used only when their entry size matches the
 * expected one.
 */
#include "parts/displaypartbuilder.h"

#include "parts/display/hmi_bitcomment.h"
#include "parts/display/hmi_lamp.h"
#include "parts/display/hmi_localfloating.h"
#include "parts/display/hmi_numdisplay.h"
#include "parts/display/hmi_statelamp.h"
#include "parts/drawpartbuilder.h"
#include "parts/display/hmi_wordcomment.h"
#include "parts/operating/hmi_button.h"
#include "screen/partfactory.h"
#include "screen/recordsizes.h"

#include <QPixmap>

namespace displaybuild {

namespace {

void place(QWidget &part, const PartRecord &r, int at, const FactoryLayer &layer) {
    // Reads x at byte at and y two bytes later, both signed, then adds the layer's origin so that
    // parts of an in-page window land on its area.
    part.move(r.i16(at) + layer.originX, r.i16(at + 2) + layer.originY);
}

ByteView pictureAt(const PartRecord &r, size_t index) {
    // A missing picture gives an empty view, which the callers treat as no picture.
    return index < r.pictures.size() ? r.pictures[index] : ByteView{};
}

bool usable(const PartRecord &r, const FactoryLayer &layer, int payloadSize) {
    return layer.parent && r.payload.data && r.payload.size >= payloadSize;
}

// The ON picture comes first, then the OFF picture.
template <typename Part> void statePictures(Part &part, const PartRecord &r) {
    // Picture 0 sets state 1 and picture 1 sets state 0; a missing picture is passed on with size
    // 0.
    for (size_t i = 0; i < 2; ++i) {
        const ByteView bytes = pictureAt(r, i);
        part.setStatePicture(i == 0 ? 1 : 0, bytes.bytes(), uint32_t(bytes.size));
    }
}

QPixmap decodedPicture(const PartRecord &r, size_t index) {
    const ByteView bytes = pictureAt(r, index);
    QPixmap pixmap;
    if (!bytes.empty()) pixmap.loadFromData(bytes.bytes(), uint(bytes.size));
    return pixmap;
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
    // The operation block is handed over only when bit 27 of that 32-bit word is set.
    if (r.u32(425) & (1u << 27)) display->setValueOperations(p + 425);
    const uint16_t count = r.u16(773);
    // The ranges are allocated for the record's count before any of them is set. Only the smaller
    // of the array's count and that count are filled: 5 array entries with count 3 set ranges 0 to
    // 2. An array whose entry size differs is skipped whole.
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
    // This part's position sits at the start of the record.
    place(*lamp, r, 0, layer);
    const uint16_t count = r.u16(48);
    lamp->allocateStates(count);
    if (!r.arrays.empty() && r.arrays.front().entrySize == recsize::kStateEntry) {
        const RecordArray &states = r.arrays.front();
        for (uint32_t i = 0; i < states.count && i < count; ++i) {
            const ByteView entry = states.entry(i);
            // Each state entry starts with the state record, and its block follows kStateRecord
            // bytes later.
            lamp->setState(uint16_t(i), entry.data);
            lamp->setStateBlock(uint16_t(i), entry.data + recsize::kStateRecord);
        }
    }
    // Pictures go to states by index, bounded by both the state count and the number of pictures
    // present.
    for (uint32_t i = 0; i < count && i < r.pictures.size(); ++i)
        lamp->setStatePicture(uint16_t(i), uint32_t(r.pictures[i].size), r.pictures[i].data);
    drawbuild::finishForLayer(*lamp, layer);
    return lamp;
}

QWidget *buildBitComment(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_BitComment::kPayloadSize)) return nullptr;
    auto *comment = new HMI_BitComment(layer.parent, r.payload.data);
    place(*comment, r, 2471, layer);
    const ByteView picture = pictureAt(r, 0);
    // Without a picture, no background is loaded.
    if (!picture.empty()) comment->loadBackgroundPicture(picture.bytes(), uint32_t(picture.size));
    drawbuild::finishForLayer(*comment, layer);
    return comment;
}

QWidget *buildWordComment(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_WordComment::kPayloadSize)) return nullptr;
    const char *p = r.payload.data;
    auto *comment = new HMI_WordComment(layer.parent, p);
    place(*comment, r, 726, layer);
    comment->setExtraDevice(p + 100);
    comment->setFontAndAlignment(r.u16(58), r.u8(57), r.u8(55));
    comment->setValueDevice(p + 68, r.u16(89), r.u16(91));
    comment->setColors(r.u32(35), r.u32(39), r.u32(93), r.u32(60), r.u32(64));
    comment->setFontSize(r.u16(55));
    const uint16_t count = r.u16(734);
    // Items are allocated from the count before the lookup table and the items themselves are set.
    comment->allocateItems(count);
    comment->setLookupTable(p + 736);
    comment->setBorder(r.u8(97), r.u8(98));
    if (!r.arrays.empty() && r.arrays.front().entrySize == recsize::kWordCommentItem) {
        const RecordArray &items = r.arrays.front();
        for (uint32_t i = 0; i < items.count && i < count; ++i)
            comment->setItem(uint16_t(i), items.entry(i).data);
    }
    comment->setConditionBlock(p + 121);
    // A block without its present bit holds whatever the editor left there.
    if (r.u32(386) & (1u << 27)) comment->setValueOperations(p + 386);
    // decodedPicture gives a null pixmap when the picture is missing or undecodable, so a
    // background is set in every case.
    comment->setBackground(decodedPicture(r, 0));
    drawbuild::finishForLayer(*comment, layer);
    return comment;
}

QWidget *buildLocalFloating(const PartRecord &r, const FactoryLayer &layer) {
    if (!usable(r, layer, HMI_LocalFloating::kPayloadSize)) return nullptr;
    auto *banner = new HMI_LocalFloating(layer.parent, r.payload.data);
    place(*banner, r, 429, layer);
    const uint16_t count = r.u16(437);
    // Messages are taken only when the array's entries have the floating message size, up to the
    // count read at byte 437.
    if (!r.arrays.empty() && r.arrays.front().entrySize == recsize::kFloatingMessage) {
        const RecordArray &entries = r.arrays.front();
        for (uint32_t i = 0; i < entries.count && i < count; ++i)
            banner->setEntry(uint16_t(i), entries.entry(i).data);
    }
    banner->setPicture(decodedPicture(r, 0));
    drawbuild::finishForLayer(*banner, layer);
    return banner;
}

} // namespace displaybuild
