#pragma once
// Records of the parts and tables that run lists of touch actions, built field by field from
// the record layouts: action records, bit-trigger entries of "system.alm", multi-action
// buttons (part type 18) and state buttons (part type 56). Shared by the tests and the demo.
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"
#include "support/screenwriter.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <cstdint>

namespace actionrec {

// A 67-byte touch action: a device action (write mode 0 on the tag: none) and a function.
struct Action {
    uint16_t group = 0xFFFF, subcode = 0;
    uint32_t slotMode = 0, target = 0;
    devrec::Tag device = partdev::hm(0, 0);
    double constant = 1;
    uint8_t code = 0;      // 0 set, 1 reset, 2 momentary, 3 alternate
    uint8_t wordFlags = 0; // word action: bit 5 step, bit 6 add, bit 7 source plus step

    QByteArray bytes() const {
        BinWriter w(67);
        w.u16(1, group).u16(3, subcode).u32(5, slotMode).u32(9, target).u8(13, wordFlags);
        w.bytes(16, devrec::tagBytes(device));
        partdev::f64(w, 58, constant);
        w.u8(66, code);
        return w.data();
    }
};

inline Action bitAction(const devrec::Tag &bit, uint8_t code, double constant = 1) {
    Action a;
    a.device = bit;
    a.code = code;
    a.constant = constant;
    return a;
}

inline Action functionAction(uint16_t group, uint16_t subcode, uint32_t target = 0, uint32_t slotMode = 0) {
    Action a;
    a.group = group;
    a.subcode = subcode;
    a.target = target;
    a.slotMode = slotMode;
    return a;
}

// A ConditionBlock whose mode (bits 8-11 of the mode word) tests one bit (modes 1, 2).
inline QByteArray bitCondition(uint8_t mode, const devrec::Tag &bit) {
    devrec::Condition c;
    c.mode = mode;
    c.limit.tag = bit;
    return devrec::conditionBytes(c);
}

// A 288-byte bit-trigger entry followed by its actions, as "system.alm" holds them.
struct TriggerEntry {
    devrec::Tag trigger;
    uint8_t level = 0;
    QByteArray interlock = QByteArray(265, '\0');
    QList<Action> actions;

    QByteArray entry() const {
        BinWriter w(288);
        w.bytes(0, devrec::tagBytes(trigger)).u8(21, level).bytes(22, interlock);
        w.u8(287, uint8_t(actions.size()));
        return w.data();
    }
    QByteArray bytes() const {
        QByteArray all = entry();
        for (const Action &a : actions)
            all += a.bytes();
        return all;
    }
};

// A whole "system.alm" whose only section in use is the bit-trigger lists: no banner, no
// screen control, a zero stand-by record.
inline QByteArray systemAlmWithTriggers(const QList<TriggerEntry> &entries) {
    QByteArray file;
    file += QByteArray(3, '\0'); // banner section off
    file += QByteArray(2, '\0');
    file += char(1); // lists present
    file += char(0);
    file += char(uint8_t(entries.size()));
    for (const TriggerEntry &e : entries)
        file += e.bytes();
    file += QByteArray(3, '\0');  // screen control section off
    file += QByteArray(26, '\0'); // stand-by record
    return file;
}

// Five label boxes of a look, all empty.
inline QByteArray emptyBoxes() {
    return QByteArray(40, '\0');
}

// A multi-action button (type 18): its payload, or the whole record with the list and pictures.
struct MultiButton {
    int16_t x = 0, y = 0;
    uint16_t width = 80, height = 40;
    QRect touch; // screen coordinates; empty: the whole part
    uint8_t displayLevel = 0, operateLevel = 0;
    uint16_t delay = 0, hold = 0;
    uint16_t options = 0;
    uint16_t autoReject = 0;
    uint16_t pressMacro = 0, releaseMacro = 0;
    uint8_t alpha = 255;
    uint8_t watchKind = 0; // look watch enabled when not 0 (1 bit, 2 word limits)
    uint8_t watchState = 1;
    bool watchEnabled = false;
    devrec::Tag watched;
    devrec::Tag visibility;
    QByteArray interlock = QByteArray(265, '\0');
    QList<Action> actions;

    QByteArray payload() const {
        BinWriter w(1474);
        w.i16(960, x).i16(962, y).u16(964, width).u16(966, height);
        const QRect t = touch.isEmpty() ? QRect(x, y, width, height) : touch;
        w.u16(968, uint16_t(t.x())).u16(970, uint16_t(t.y())).u16(972, uint16_t(t.width()));
        w.u16(974, uint16_t(t.height()));
        w.u8(976, displayLevel).u8(977, operateLevel).u16(978, delay).u16(980, hold).u16(982, options);
        w.u16(984, autoReject).u16(986, pressMacro).u16(988, releaseMacro).u8(993, alpha);
        devrec::Limit l;
        l.tag = watched;
        QByteArray block = devrec::limitBytes(l);
        block[0] = char(watchKind);
        block[1] = char(watchState);
        block[2] = char(watchEnabled ? 1 : 0);
        w.bytes(996, block);
        w.bytes(1082, devrec::tagBytes(visibility)).bytes(1103, interlock);
        w.u16(1472, uint16_t(actions.size()));
        return w.data();
    }

    QByteArray record(const QByteArray &onPicture = {}, const QByteArray &offPicture = {}) const {
        screenfile::PartRecordWriter r(18, 1474, "multibutton");
        r.payload().bytes(0, payload());
        for (const Action &a : actions)
            r.trail(a.bytes());
        r.trail(screenfile::pictureBlock(onPicture)).trail(screenfile::pictureBlock(offPicture));
        return r.bytes();
    }
};

// One state of a state button: the watch that selects it and its picture.
struct ButtonState {
    uint8_t watchKind = 1; // 2 word limits, else a bit test
    uint8_t watchState = 1;
    devrec::Tag watched;
    double lower = 0, upper = 0; // word limits: lower <= value <= upper
    QByteArray picture;

    QByteArray record() const {
        BinWriter w(566);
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
        w.bytes(43, block);
        return w.data();
    }
};

// A state button (type 56).
struct StateButton {
    int16_t x = 0, y = 0;
    uint16_t width = 80, height = 40;
    QRect touch;
    uint8_t displayLevel = 0, operateLevel = 0;
    uint16_t delay = 0, hold = 0;
    uint16_t options = 0;
    uint16_t autoReject = 0;
    uint8_t alpha = 255;
    // Switch: word mode writes values[p] into word; bit mode writes onValue to bits[p] and the
    // opposite to the others.
    bool wordMode = false;
    bool onValue = true;
    uint8_t positions = 0;
    devrec::Tag bits[4];
    devrec::Tag word;
    double values[4] = {0, 0, 0, 0};
    uint16_t group = 0xFFFF, subcode = 0;
    uint32_t slotMode = 0, target = 0;
    devrec::Tag visibility;
    QByteArray interlock = QByteArray(265, '\0');
    QList<ButtonState> states;

    QByteArray payload() const {
        BinWriter w(495);
        w.i16(0, x).i16(2, y).u16(4, width).u16(6, height);
        const QRect t = touch.isEmpty() ? QRect(x, y, width, height) : touch;
        w.u16(8, uint16_t(t.x())).u16(10, uint16_t(t.y())).u16(12, uint16_t(t.width()));
        w.u16(14, uint16_t(t.height()));
        w.u8(16, displayLevel).u8(17, operateLevel).u16(18, delay).u16(20, hold).u16(22, options);
        w.u16(24, autoReject).u8(29, alpha);
        w.u8(32, uint8_t((wordMode ? 0x10 : 0) | (onValue ? 0x20 : 0))).u8(33, positions);
        for (int i = 0; i < 4; ++i)
            w.bytes(34 + 21 * i, devrec::tagBytes(bits[i]));
        w.bytes(118, devrec::tagBytes(word));
        for (int i = 0; i < 4; ++i)
            partdev::f64(w, 139 + 8 * i, values[i]);
        w.u16(171, group).u16(173, subcode).u32(175, slotMode).u32(179, target);
        w.bytes(183, devrec::tagBytes(visibility)).bytes(204, interlock);
        w.u16(493, uint16_t(states.size()));
        return w.data();
    }

    QByteArray record() const {
        screenfile::PartRecordWriter r(56, 495, "statebutton");
        r.payload().bytes(0, payload());
        for (const ButtonState &s : states)
            r.trail(s.record()).trail(emptyBoxes());
        for (const ButtonState &s : states)
            r.trail(screenfile::pictureBlock(s.picture));
        r.trail(QByteArray(4, '\0'));
        return r.bytes();
    }
};

} // namespace actionrec
