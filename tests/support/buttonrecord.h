#pragma once
// Button records (part type 17) for tests, built field by field from the record layout: the
// payload a test hands to the constructor, or a whole record for a screen file.
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"
#include "support/screenwriter.h"

#include <QByteArray>
#include <QRect>
#include <cstdint>

namespace buttonrec {

// One label of a look: a comment-list text (source 1) in a box given in screen coordinates.
struct Label {
    uint16_t comment = 0;  // 0: no label
    uint8_t alignment = 0; // 0 left, 1 centred, 2 right
    uint8_t lines = 1;
    QRect box;
};

struct Button {
    int16_t x = 0, y = 0;
    uint16_t width = 80, height = 40;
    // Touch rectangle in screen coordinates; empty: the whole part.
    QRect touch;
    uint8_t displayLevel = 0, operateLevel = 0;
    uint16_t options = 0; // bit 9 runs pressMacro on press, bit 10 releaseMacro on release
    uint16_t pressMacro = 0, releaseMacro = 0;
    uint8_t alpha = 255;
    // Device action: target tag, action code (0 set, 1 reset, 2 momentary, 3 alternate), constant.
    devrec::Tag device = partdev::hm(0, 0); // write mode 0: no device action
    uint8_t code = 0;
    double constant = 1;
    // TouchFunction.
    uint16_t group = 0xFFFF, subcode = 0;
    uint32_t slotMode = 0, target = 0;
    // Look watch: kind 1 bit, 2 word; enabled when watchKind is not 0.
    uint8_t watchKind = 0;
    uint8_t watchState = 1;
    devrec::Tag watched;
    double lower = 0, upper = 0;
    devrec::Tag visibility;
    // The ON look's text colour and fill (flag), and the labels of each look.
    uint32_t textColour = 0xFF000000;
    uint32_t fillColour = 0;
    bool fill = false;
    uint16_t fontSize = 16;
    Label onLabel, offLabel;

    QByteArray payload() const {
        BinWriter w(1538);
        w.i16(960, x).i16(962, y).u16(964, width).u16(966, height);
        const QRect t = touch.isEmpty() ? QRect(x, y, width, height) : touch;
        w.i16(968, int16_t(t.x())).i16(970, int16_t(t.y())).u16(972, uint16_t(t.width()));
        w.u16(974, uint16_t(t.height()));
        w.u8(976, displayLevel).u8(977, operateLevel).u16(982, options).u8(993, alpha);
        w.u16(986, pressMacro).u16(988, releaseMacro);
        w.bytes(996 + 3, devrec::tagBytes(device));
        partdev::f64(w, 996 + 45, constant);
        w.u8(996 + 53, code);
        if (watchKind != 0) {
            devrec::Limit l;
            l.tag = watched;
            l.firstCode = 2;
            l.secondCode = 2;
            l.lowerConstant = lower;
            l.upperConstant = upper;
            QByteArray block = devrec::limitBytes(l);
            block[0] = char(watchKind);
            block[1] = char(watchState);
            block[2] = 1;
            w.bytes(1050, block);
        }
        w.u16(1136, group).u16(1138, subcode).u32(1140, slotMode).u32(1144, target);
        w.bytes(1148, devrec::tagBytes(visibility));
        look(w, 43, 1458, onLabel);
        look(w, 523, 1498, offLabel);
        return w.data();
    }

    // The whole record with both picture blocks.
    QByteArray record(const QByteArray &onPicture = {}, const QByteArray &offPicture = {}) const {
        screenfile::PartRecordWriter r(17, 1538, "button");
        r.payload().bytes(0, payload());
        r.trail(screenfile::pictureBlock(onPicture)).trail(screenfile::pictureBlock(offPicture));
        return r.bytes();
    }

private:
    void look(BinWriter &w, int at, int boxes, const Label &label) const {
        w.u16(at + 66, fontSize).u32(at + 69, textColour).u32(at + 73, fillColour).u8(at + 76, fill ? 1 : 0);
        for (int i = 0; i < 5; ++i)
            w.u8(at + 141 + 72 * i, 0);
        if (label.comment == 0) return;
        w.u8(at + 141, uint8_t(1 | (label.alignment << 4))).u8(at + 141 + 3, label.lines);
        w.u16(at + 141 + 4, 0).u16(at + 141 + 6, label.comment);
        w.i16(boxes, int16_t(label.box.x())).i16(boxes + 2, int16_t(label.box.y()));
        w.u16(boxes + 4, uint16_t(label.box.width())).u16(boxes + 6, uint16_t(label.box.height()));
    }
};

} // namespace buttonrec
