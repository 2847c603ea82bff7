/*
 * Walks the binary system-alarm, logging, advance-alarm and recipe data and lists the devices each
 * record refers to, as DeviceListEntry items tagged with the owning object and a kind code. Each
 * parser steps through a Reader, so a truncated file ends the walk after the entries already
 * appended and never reads past the end. Device tags are copied out of records at fixed byte
 * offsets, and many are listed only when a flag bit, enable byte or count in the record says they
 * are used. Recipe records come from recipeRecordSource, which reads the loaded recipe table
 * unless another source is bound.
 */
#include "devmon/commondevices.h"

#include "logging/recipeobjects.h"
#include "logging/recipetable.h"

#include <algorithm>
#include <cstring>

namespace commondev {
namespace {

// Steps through a file's bytes; a read past the end fails and leaves nothing half read.
class Reader {
public:
    // Holds a reference to the data, which must outlive the Reader.
    explicit Reader(const QByteArray &data) : m_data(data) {}

    // Returns the next n bytes and advances, or null without moving when fewer remain. The check
    // is written as size - pos < n so it cannot overflow.
    const uint8_t *take(qsizetype n) {
        if (n < 0 || m_data.size() - m_pos < n) return nullptr;
        const auto *p = reinterpret_cast<const uint8_t *>(m_data.constData()) + m_pos;
        m_pos += n;
        return p;
    }
    bool skip(qsizetype n) { return take(n) != nullptr; }
    bool u8(uint8_t &v) {
        const uint8_t *p = take(1);
        if (!p) return false;
        v = *p;
        return true;
    }
    bool u16(uint16_t &v) {
        const uint8_t *p = take(2);
        if (!p) return false;
        // Little-endian.
        v = uint16_t(p[0] | (p[1] << 8));
        return true;
    }

private:
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// No bounds check: the offset plus the read width must lie inside a record already taken whole.
uint16_t u16At(const uint8_t *record, int offset) {
    return uint16_t(record[offset] | (record[offset + 1] << 8));
}

uint32_t u32At(const uint8_t *record, int offset) {
    return uint32_t(record[offset]) | uint32_t(record[offset + 1]) << 8 | uint32_t(record[offset + 2]) << 16 |
           uint32_t(record[offset + 3]) << 24;
}

DeviceTag tagAt(const uint8_t *record, int offset) {
    DeviceTag tag;
    // memcpy, because the tag sits at an arbitrary offset inside the byte record.
    std::memcpy(&tag, record + offset, sizeof tag);
    return tag;
}

void add(ScreenDevList &out, const DeviceTag &tag, uint16_t object, uint8_t kind) {
    out.push_back(DeviceListEntry::make(tag, object, 0, 0, kind));
}

void add(ScreenDevList &out, const uint8_t *record, int offset, uint16_t object, uint8_t kind) {
    add(out, tagAt(record, offset), object, kind);
}

// A section's two unread bytes and its present flag; false at the end of the data.
bool sectionPresent(Reader &in, bool &present) {
    uint8_t flag = 0;
    if (!in.skip(2) || !in.u8(flag)) return false;
    present = flag != 0;
    return true;
}

// The macro kind is bits 8 to 11 of the word at 266. Kinds 0 and 7 list nothing, and kind 4 lists
// one 21-byte-stride tag from byte 354 per count in the low byte. Other kinds list the tag at 271,
// and kind 3 adds range devices chosen by two 2-bit source fields.
void listMacro(const uint8_t *r, ScreenDevList &out) {
    const uint16_t head = u16At(r, 266);
    const int kind = (head >> 8) & 0x0F;
    if (kind == 0 || kind == 7) return;
    if (kind == 4) {
        const int n = head & 0xFF;
        for (int i = 0; i < n; ++i)
            add(out, r, 354 + 21 * i, kSimpleMacro, 11);
        return;
    }
    add(out, r, 271, kSimpleMacro, 8);
    if (kind == 3) {
        const uint16_t range = u16At(r, 292);
        if (((range >> 2) & 3) == 1) add(out, r, 315, kSimpleMacro, 13);
        if ((range & 3) == 1) add(out, r, 294, kSimpleMacro, 13);
    }
}

void listMacroStep(const uint8_t *s, ScreenDevList &out) {
    // Write mode 2 or 3 (bits 10 and 11 of the word at 35) lists the step's device as kind 2,
    // otherwise kind 1.
    const int writeMode = (u16At(s, 35) >> 10) & 3;
    add(out, s, 16, kSimpleMacro, writeMode >= 2 ? 2 : 1);
    if (s[13] & 0x80) add(out, s, 37, kSimpleMacro, 7);
    // Bit 27 of the word at 67 adds five tags at a 30-byte stride from byte 80.
    if (u32At(s, 67) & (1u << 27))
        for (int k = 0; k < 5; ++k)
            add(out, s, 80 + 30 * k, kSimpleMacro, 10);
}

} // namespace

// Three sections in order: the floating-alarm header with its 95-byte items, the alarm groups
// (walked only to reach the next section), and the switching block with its macros. Each section
// flag costs three bytes even when the section is absent, and missing flag bytes end the walk.
void listSystemAlarm(const QByteArray &data, ScreenDevList &out) {
    Reader in(data);
    bool present = false;
    if (!sectionPresent(in, present)) return;
    if (present) {
        const uint8_t *h = in.take(87);
        if (!h) return;
        add(out, h, 4, kFloatingAlarm, 30);
        add(out, h, 25, kFloatingAlarm, 28);
        add(out, h, 46, kFloatingAlarm, 32);
        const uint16_t items = u16At(h, 85);
        for (int i = 0; i < items; ++i) {
            const uint8_t *item = in.take(95);
            if (!item) return;
            add(out, item, 0, kFloatingAlarm, 5);
        }
    }
    if (!sectionPresent(in, present)) return;
    if (present) {
        uint8_t groups = 0;
        if (!in.skip(1) || !in.u8(groups)) return;
        for (int g = 0; g < groups; ++g) {
            const uint8_t *group = in.take(288);
            // Each 288-byte group is followed by group[287] entries of 67 bytes, so a count of 3
            // skips 201 more bytes.
            if (!group || !in.skip(qsizetype(group[287]) * 67)) return;
        }
    }
    if (!sectionPresent(in, present) || !present) return;
    const uint8_t *c = in.take(135);
    if (!c) return;
    // Kind codes for the six switching tags at offsets 7, 28, ... 112. Each is listed only where
    // its enable byte c[k] is nonzero.
    static constexpr uint8_t kinds[6] = {82, 84, 85, 86, 87, 83};
    for (int k = 0; k < 6; ++k)
        if (c[k] != 0) add(out, c, 7 + 21 * k, kSwitching, kinds[k]);
    // The macros exist when the record counts any, whatever its enable byte says.
    const uint16_t macros = u16At(c, 133);
    // Two bytes lie between the switching block and the first macro record.
    if (macros == 0 || !in.skip(2)) return;
    for (int m = 0; m < macros; ++m) {
        const uint8_t *r = in.take(524);
        if (!r) return;
        listMacro(r, out);
        // Each macro record's last byte counts the 383-byte step records that follow it.
        for (int s = 0; s < r[523]; ++s) {
            const uint8_t *step = in.take(383);
            if (!step) return;
            listMacroStep(step, out);
        }
    }
}

// A 3-byte header whose third byte must be nonzero, then a block count. Each 628-byte block lists
// its flag-gated devices and two fixed ones, then one device per 88-byte channel record that
// follows it.
void listLogging(const QByteArray &data, ScreenDevList &out) {
    Reader in(data);
    uint8_t present = 0;
    uint16_t blocks = 0;
    if (!in.skip(2) || !in.u8(present) || present == 0 || !in.u16(blocks)) return;
    struct Flagged {
        int word, bit, offset;
        uint8_t kind;
    };
    // Each entry is the flag word offset, the bit, the tag offset and the kind. For example, bit 6
    // of the word at 66 lists the tag at 74 as kind 68.
    static constexpr Flagged before[] = {{66, 6, 74, 68},  {66, 7, 95, 20},   {66, 8, 137, 70},
                                         {66, 9, 179, 71}, {66, 10, 200, 72}, {66, 11, 158, 73}};
    static constexpr Flagged after[] = {{513, 9, 557, 76}, {513, 10, 578, 77}, {513, 11, 599, 78}};
    for (int b = 0; b < blocks; ++b) {
        const uint8_t *block = in.take(628);
        if (!block) return;
        for (const Flagged &f : before)
            if (u16At(block, f.word) & (1u << f.bit)) add(out, block, f.offset, kLoggingItem, f.kind);
        add(out, block, 515, kLoggingItem, 74);
        add(out, block, 536, kLoggingItem, 75);
        for (const Flagged &f : after)
            if (u16At(block, f.word) & (1u << f.bit)) add(out, block, f.offset, kLoggingItem, f.kind);
        // Channel records sit between blocks, so this count must be consumed before the next block
        // can be found.
        const uint16_t channels = u16At(block, 626);
        for (int c = 0; c < channels; ++c) {
            const uint8_t *channel = in.take(88);
            if (!channel) return;
            add(out, channel, 2, kLoggingItem, 39);
        }
    }
}

// Lays out consecutive devices for each field bit from 1 to 15 set in the mask. With base kind 1
// the address advances 16 per word, otherwise 1, while offset always advances 2 bytes per word.
// For example, with fields 1 and 5 set, field 5's tag starts one word after the base.
void listPopupStorage(const DeviceTag &base, uint16_t fieldMask, ScreenDevList &out) {
    // Words per field of the touch write block; field 0 writes nothing and takes no word.
    static constexpr int words[16] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 2};
    const int32_t step = base.kind == 1 ? 16 : 1;
    int32_t address = base.address;
    int32_t offset = base.offset;
    for (int i = 1; i < 16; ++i) {
        if (!(fieldMask & (1u << i))) continue;
        DeviceTag tag = base;
        tag.address = address;
        tag.offset = offset;
        const uint16_t code = words[i] == 1 ? 2 : 3;
        // Bits 4-5 and 12-13 of the flags get code 2 for one-word fields and 3 for two-word
        // fields, and all other flag bits are kept.
        tag.flags = uint16_t((tag.flags & ~0x3030u) | (code << 4) | (code << 12));
        add(out, tag, kAdvanceAlarmPopup, uint8_t(52 + i));
        address += step * words[i];
        offset += 2 * words[i];
    }
}

// The first byte selects sections: bit 0 a 65-byte observation header, bit 1 a 1332-byte popup
// block, and bit 2 observation groups. Two bytes follow the flag byte, and a zero flag byte lists
// nothing.
void listAdvanceAlarm(const QByteArray &data, ScreenDevList &out) {
    Reader in(data);
    uint8_t flags = 0;
    if (!in.u8(flags) || !in.skip(2) || flags == 0) return;
    if (flags & 1) {
        const uint8_t *a = in.take(65);
        if (!a) return;
        add(out, a, 2, kAdvanceAlarmObservation, 80);
        add(out, a, 23, kAdvanceAlarmObservation, 53);
    }
    if (flags & 2) {
        const uint8_t *p = in.take(1332);
        if (!p) return;
        const uint8_t enabled = p[1051];
        for (int k = 0; k < 8; ++k)
            if (k != 3 && (enabled & (1u << k))) // device 3 has no use
                add(out, p, 1052 + 21 * k, kAdvanceAlarmPopup, uint8_t(44 + k));
        add(out, p, 1245, kAdvanceAlarmPopup, 52);
        // The base tag for the storage layout is at 1223, and the field mask word at 1221.
        listPopupStorage(tagAt(p, 1223), u16At(p, 1221), out);
    }
    if (!(flags & 4)) return;
    uint16_t groups = 0;
    if (!in.u16(groups)) return;
    struct Flagged {
        int bit, offset;
        uint8_t kind;
    };
    // Each entry is the bit of the options word at 66, the tag offset and the kind.
    static constexpr Flagged groupFlags[] = {
        {7, 114, 68}, {8, 135, 20}, {9, 156, 70}, {5, 72, 32}, {6, 93, 79}};
    for (int g = 0; g < groups; ++g) {
        const uint8_t *group = in.take(514);
        if (!group) return;
        const uint16_t options = u16At(group, 66);
        for (const Flagged &f : groupFlags)
            if (options & (1u << f.bit)) add(out, group, f.offset, kAdvanceAlarmObservation, f.kind);
        const uint16_t items = u16At(group, 512);
        for (int i = 0; i < items; ++i) {
            const uint8_t *item = in.take(105);
            if (!item) return;
            add(out, item, 2, kAdvanceAlarmObservation, 5);
            // Bound devices exist where the item takes its bounds from devices: upper first.
            const uint16_t sources = u16At(item, 23);
            if (((sources >> 2) & 3) == 1) add(out, item, 46, kAdvanceAlarmObservation, 6);
            if ((sources & 3) == 1) add(out, item, 25, kAdvanceAlarmObservation, 6);
        }
        add(out, group, 437, kAdvanceAlarmObservation, 75);
        // Bits 1 and 2 of the word at 177 enable the two save devices.
        const uint16_t save = u16At(group, 177);
        if (save & 2) add(out, group, 458, kAdvanceAlarmObservation, 77);
        if (save & 4) add(out, group, 479, kAdvanceAlarmObservation, 78);
    }
}

// Records shorter than kRecipeRecordSize are skipped. Two triggers are always listed, and two more
// when bits 12 and 13 of the head word are set. The data devices follow from the base tag at 194,
// stepped per entry according to a width code in bits 4 and 5.
RecipeDevices listRecipes(const std::vector<QByteArray> &records) {
    RecipeDevices result;
    for (const QByteArray &bytes : records) {
        if (bytes.size() < kRecipeRecordSize) continue;
        const auto *r = reinterpret_cast<const uint8_t *>(bytes.constData());
        const uint16_t head = u16At(r, 0);
        const int w = (head >> 4) & 3;
        add(result.triggers, r, 215, kRecipe, 15);
        if (head & (1u << 12)) add(result.triggers, r, 236, kRecipe, 15);
        add(result.triggers, r, 257, kRecipe, 16);
        if (head & (1u << 13)) add(result.triggers, r, 278, kRecipe, 16);
        const DeviceTag base = tagAt(r, 194);
        // Per-entry step: kind 1 with widths 0, 1 and 2 advances 1, 16 and 32 addresses and 1, 2
        // and 4 offset bytes. Kind 2 with widths 1 and 2 advances 1 and 2 addresses and 2 and 4
        // bytes. Any other combination leaves a = o = 0, so every entry repeats the base.
        int32_t a = 0, o = 0;
        if (base.kind == 1) {
            if (w == 0)
                a = 1, o = 1;
            else if (w == 1)
                a = 16, o = 2;
            else if (w == 2)
                a = 32, o = 4;
        } else if (base.kind == 2) {
            if (w == 1)
                a = 1, o = 2;
            else if (w == 2)
                a = 2, o = 4;
        }
        // At least one entry even when the count at 299 is 0. For example, count 3 with kind 2 and
        // width 2 gives addresses base, +2 and +4.
        const int n = std::max<int>(1, u16At(r, 299));
        for (int j = 0; j < n; ++j) {
            DeviceTag tag = base;
            tag.address += a * j;
            tag.offset += o * j;
            add(result.devices, tag, kRecipe, 17);
        }
    }
    return result;
}

// Returns a reference to a function-local static, so assigning to it replaces the source for every
// later call.
std::function<std::vector<QByteArray>()> &recipeRecordSource() {
    // The loaded recipe table's records, as the project file holds them; tests may bind others.
    static std::function<std::vector<QByteArray>()> source = [] {
        std::vector<QByteArray> records;
        if (const RecipeTable *table = recipeobjects::table()) {
            // Copies each record's raw bytes, giving the layout listRecipes parses.
            for (const RecipeRecord &record : table->records())
                records.emplace_back(reinterpret_cast<const char *>(&record), qsizetype(sizeof record));
        }
        return records;
    };
    return source;
}

} // namespace commondev
