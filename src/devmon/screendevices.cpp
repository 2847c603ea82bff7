/*
 * Lists, for each part record of a screen file, the devices it refers to, each with a role code
 * and the part's position. listPartDevices picks fixed payload offsets and trailing arrays by
 * record type and hands them to a PartLister, whose helpers read device references within bounds
 * and append one DeviceListEntry per device to the output list. Each type's case first calls
 * positionAt, and that position is stamped onto every entry added afterwards. walkScreen runs
 * RecordWalk over one file's bytes; listScreenDevices reports the walk's outcome for one buffer,
 * and readScreenDevInf loads every page or window file in turn and keeps one list per screen.
 */
#include "devmon/screendevices.h"

#include "core/projectinfo.h"
#include "screen/recordsizes.h"
#include "screen/screenloader.h"

#include <QFile>
#include <cstring>

namespace {

// Roles of the devices the parts hold (the codes of the Device Kind column).
enum Kind : uint8_t {
    kWriteBit = 1,
    kWriteWord = 2,
    kWriteBasic = 3,
    kDisplaySwitching = 4,
    kMonitor = 5,
    kRange = 6,
    kIndirect = 7,
    kTrigger = 8,
    kOperationMonitor = 9,
    kOperationWrite = 10,
    kDisplayTriggerBit = 11,
    kDisplayRange = 12,
    kTriggerRange = 13,
    kWrite = 14,
    kUpper = 18,
    kLower = 19,
    kDeletionTrigger = 20,
    kReferenceValue = 21,
    kUpperX = 22,
    kLowerX = 23,
    kUpperY = 24,
    kLowerY = 25,
    kPointX = 26,
    kPointY = 27,
    kCommentOffset = 28,
    kDetailedOffset = 29,
    kGroupNo = 30,
    kDetailedGroupOffset = 31,
    kHistoryStored = 32,
    kStandardLine = 33,
    kUpperLine = 34,
    kLowerLine = 35,
    kCursorDateOutput = 36,
    kLeftEndDateOutput = 37,
    kRightEndDateOutput = 38,
    kLoggingDevice = 39, // then maximum 40, minimum 41, average 42
    kPartSwitching = 43,
    kHierarchySwitching = 44, // the eight switching devices of the advance alarm: 44..51
    kExternalOutputTrigger = 52,
    kAlarmIdStorage = 53, // the fifteen storage devices of the advance alarm: 53..67
    kCommentGroup = 69,
    kXYCoordinate = 88,
};

// Slots that bound the counts a record gives for them.
constexpr uint32_t kConditionPatternSlots = 8;
// A state switch lists at most this many bit devices, however large the count byte in its record
// is.
constexpr uint32_t kStateSwitchBitSlots = 4;
// A data list row lists at most this many cells, even when the record names more columns.
constexpr uint32_t kDataListRowSlots = 5;

// The fields of the embedded blocks this reader looks at.
constexpr qsizetype kConditionMode = 8;
constexpr qsizetype kConditionTag = 13;
constexpr qsizetype kConditionLimitMode = 34;
constexpr qsizetype kConditionLowerTag = 36;
constexpr qsizetype kConditionUpperTag = 57;
constexpr qsizetype kConditionPatterns = 96;
constexpr qsizetype kOperationWriteTags = 13;
constexpr qsizetype kOperationMonitorTags = 167;
// Each of the five operation slots of a value operation block takes this many bytes, so slot i of
// a group starts at group offset plus 30 times i.
constexpr qsizetype kOperationStride = 30;
constexpr int kOperationCount = 5;
// Bit 27 of a value operation block's leading word marks the block as in use; when it is clear,
// nothing of the block is listed.
constexpr uint32_t kOperationInUse = 1u << 27;
constexpr qsizetype kRangeLowerTag = 17;
constexpr qsizetype kRangeUpperTag = 38;

// Reads a T at byte offset at of v, copied with memcpy so that unaligned offsets work. A field
// that does not fit wholly inside the view (or a negative offset) reads as zero, so a short
// payload gives zero flags and counts rather than a read past the end.
template <typename T> T fieldOf(ByteView v, qsizetype at) {
    T value{};
    if (at >= 0 && at <= v.size - qsizetype(sizeof(T))) std::memcpy(&value, v.data + at, sizeof(T));
    return value;
}

// Moves a device reference on by whole words: a bit device counts 16 bits per word.
DeviceTag advancedByWords(DeviceTag tag, uint32_t words) {
    // A bit device moves 16 addresses per word and a word device one; the offset always moves two
    // bytes per word. For example, a bit device at address 100 moved by 2 words lands at 132, with
    // its offset 4 bytes further on.
    const uint32_t step = tag.kind == kKindBit ? 16u : 1u;
    // The sums are done in uint32_t so that a large address wraps around instead of overflowing a
    // signed value.
    tag.address = int32_t(uint32_t(tag.address) + step * words);
    tag.offset = int32_t(uint32_t(tag.offset) + 2u * words);
    return tag;
}

// Appends the devices of one part record to the output list. It keeps references to the record and
// the list, so it must not outlive either; the position it stamps on entries stays 0,0 until
// positionAt is called.
class PartLister {
public:
    PartLister(const PartRecord &record, ScreenDevList &out) : m_record(record), m_out(out) {}

    // Sets the position given to every entry added afterwards from two 16-bit payload fields; a
    // field beyond the payload reads as 0.
    void positionAt(qsizetype x, qsizetype y) {
        m_posX = fieldOf<uint16_t>(payload(), x);
        m_posY = fieldOf<uint16_t>(payload(), y);
    }

    ByteView payload() const { return m_record.payload; }
    // Trailing array number index in file order; empty when the record has none there.
    RecordArray array(size_t index) const {
        return index < m_record.arrays.size() ? m_record.arrays[index] : RecordArray{};
    }
    uint8_t u8(qsizetype at) const { return fieldOf<uint8_t>(payload(), at); }
    uint16_t u16(qsizetype at) const { return fieldOf<uint16_t>(payload(), at); }
    uint32_t u32(qsizetype at) const { return fieldOf<uint32_t>(payload(), at); }

    // Each entry carries the record's type and the current position along with the device and its
    // role.
    void add(const DeviceTag &tag, uint8_t kind) {
        m_out.push_back(DeviceListEntry::make(tag, m_record.type, m_posX, m_posY, kind));
    }
    // Copies the device reference at byte at of v into tag. It returns false, leaving tag
    // untouched, when a device-tag field starting there does not fit in v; every listing helper
    // skips such devices silently.
    bool tagAt(ByteView v, qsizetype at, DeviceTag &tag) const {
        if (at < 0 || at > v.size - recsize::kDeviceTag) return false;
        std::memcpy(&tag, v.data + at, sizeof tag);
        return true;
    }
    void list(ByteView v, qsizetype at, uint8_t kind) {
        DeviceTag tag;
        if (tagAt(v, at, tag)) add(tag, kind);
    }
    void list(qsizetype at, uint8_t kind) { list(payload(), at, kind); }
    // Listed only when the device has a name.
    void listNamed(ByteView v, qsizetype at, uint8_t kind) {
        DeviceTag tag;
        // Only the first character of the name is tested, so a device whose name starts with a
        // zero byte counts as unnamed.
        if (tagAt(v, at, tag) && tag.name[0] != '\0') add(tag, kind);
    }
    void listNamed(qsizetype at, uint8_t kind) { listNamed(payload(), at, kind); }
    bool named(qsizetype at) const {
        DeviceTag tag;
        return tagAt(payload(), at, tag) && tag.name[0] != '\0';
    }

    // The two limit devices that follow the device at t, each present by its limit mode.
    void limits(ByteView v, qsizetype t, uint8_t kind) {
        // The limit mode word sits right after the device reference. Bits 2 and 3 equal to 1 list
        // the device 44 bytes after t, and bits 0 and 1 equal to 1 list the one 23 bytes after t.
        // For example, mode 0x0005 lists both, the t+44 device first.
        const uint16_t mode = fieldOf<uint16_t>(v, t + recsize::kDeviceTag);
        if (((mode >> 2) & 3) == 1) list(v, t + 44, kind);
        if ((mode & 3) == 1) list(v, t + 23, kind);
    }
    void limits(qsizetype t, uint8_t kind) { limits(payload(), t, kind); }

    // Lists the devices of the condition block at c. Its mode is bits 8 to 11 of the word at c+8,
    // and the low byte of that word is the pattern count used by mode 4.
    void condition(qsizetype c) {
        const uint16_t word = u16(c + kConditionMode);
        const uint32_t mode = (word >> 8) & 0x0F;
        switch (mode) {
        // Modes 0 and 7 name no device.
        case 0:
        case 7:
            break;
        // Mode 3 lists the trigger device and then up to two range devices, selected by the limit
        // mode word with the same bit layout as limits uses.
        case 3: {
            list(c + kConditionTag, kTrigger);
            const uint16_t limitMode = u16(c + kConditionLimitMode);
            if (((limitMode >> 2) & 3) == 1) list(c + kConditionUpperTag, kTriggerRange);
            if ((limitMode & 3) == 1) list(c + kConditionLowerTag, kTriggerRange);
            break;
        }
        case 4: {
            // The count is capped at the eight pattern slots. For example, word 0x0405 gives mode
            // 4 and five pattern devices laid out one device tag apart from c+96.
            const uint32_t count = std::min<uint32_t>(word & 0xFF, kConditionPatternSlots);
            for (uint32_t i = 0; i < count; ++i)
                list(c + kConditionPatterns + qsizetype(i) * recsize::kDeviceTag, kDisplayTriggerBit);
            break;
        }
        // Every other mode lists only the trigger device.
        default:
            list(c + kConditionTag, kTrigger);
            break;
        }
    }

    // The data operations of a value operation block in use: the monitor group, and with both
    // the write group after it. Every slot is listed, whatever operand it holds.
    void valueOperation(qsizetype v, bool both) {
        // A block not marked in use contributes nothing, not even its monitor group.
        if ((u32(v) & kOperationInUse) == 0) return;
        for (int i = 0; i < kOperationCount; ++i)
            list(v + kOperationMonitorTags + kOperationStride * i, kOperationMonitor);
        if (!both) return;
        for (int i = 0; i < kOperationCount; ++i)
            list(v + kOperationWriteTags + kOperationStride * i, kOperationWrite);
    }

    void range(qsizetype r) {
        // Bit 0x20 of the flag byte selects the upper device at r+38 and bit 0x10 the lower one at
        // r+17, the upper listed first.
        const uint8_t flags = u8(r);
        if (flags & 0x20) list(r + kRangeUpperTag, kUpper);
        if (flags & 0x10) list(r + kRangeLowerTag, kLower);
    }

    void colourRanges(const RecordArray &ranges) {
        // Each colour range entry starts with a flag word: bit 0x04 lists the device at byte 2 of
        // the entry and bit 0x10 the one at byte 23.
        for (uint32_t i = 0; i < ranges.count; ++i) {
            const ByteView item = ranges.entry(i);
            const uint16_t flags = fieldOf<uint16_t>(item, 0);
            if (flags & 0x04) list(item, 2, kRange);
            if (flags & 0x10) list(item, 23, kRange);
        }
    }

    // m words from the device at t on, one entry per word.
    void consecutiveWords(qsizetype t, uint32_t m, uint8_t kind) {
        // When the starting device cannot be read, no words are listed; with m of zero nothing is
        // listed either.
        DeviceTag tag;
        if (!tagAt(payload(), t, tag)) return;
        for (uint32_t i = 0; i < m; ++i)
            add(advancedByWords(tag, i), kind);
    }

    // A device of every alarm entry, then its limit devices.
    void alarmEntries(const RecordArray &entries, uint8_t limitKind) {
        // The limit devices of every entry follow its monitor device at the fixed spacing that
        // limits uses, counted from the entry's start.
        for (uint32_t i = 0; i < entries.count; ++i) {
            const ByteView entry = entries.entry(i);
            list(entry, 0, kMonitor);
            limits(entry, 0, limitKind);
        }
    }

    // The states of a state lamp or state switch: each state's monitor device, and its limit
    // devices when the state compares against a range.
    void states(const RecordArray &states) {
        for (uint32_t i = 0; i < states.count; ++i) {
            const ByteView state = states.entry(i);
            list(state, 46, kMonitor);
            // A state whose byte 43 holds 2 adds its limit devices, read relative to the monitor
            // device at byte 46.
            if (fieldOf<uint8_t>(state, 43) == 2) limits(state, 46, kDisplayRange);
        }
    }

    // Second X-Y coordinate word of the bit and word parts, only while the coordinate field
    // names one-word coordinates.
    void secondCoordinate(qsizetype modeAt, qsizetype tagAt_) {
        // Bits 2 and 3 of the mode byte must be zero; any other value lists no second word.
        if (((u8(modeAt) >> 2) & 3) != 0) return;
        DeviceTag tag;
        // The second word is the device one word past the first, so a word device at address 10
        // adds address 11, and a bit device at 10 adds 26.
        if (tagAt(payload(), tagAt_, tag)) add(advancedByWords(tag, 1), kXYCoordinate);
    }

    // Lists one storage device for each of the fifteen enabled bits of the mask at 1327, all
    // derived from the single device at 1329. The devices are packed one after another: each
    // enabled item starts where the previous enabled item ended, and disabled items take no space.
    void advanceAlarmStorage() {
        const uint16_t enabled = u16(1327);
        DeviceTag copy;
        if (enabled == 0 || !tagAt(payload(), 1329, copy)) return;
        const uint32_t step = copy.kind == kKindBit ? 16u : 1u;
        uint32_t previousWords = 0;
        for (int item = 0; item < 15; ++item) {
            if ((enabled & (1u << item)) == 0) continue;
            // Items 4 to 9, 13 and 14 take two words and get width code 3 in the device flags; all
            // others take one word and width code 2.
            const bool twoWords = (item >= 4 && item <= 9) || item == 13 || item == 14;
            const uint16_t width = twoWords ? 3 : 2;
            // The width code is written into bits 4 and 5 and into bits 12 and 13 of the flags,
            // clearing the old values there first.
            copy.flags = uint16_t((copy.flags & ~0x3030u) | (width << 4) | (width << 12));
            // The device is moved by the previous enabled item's size. For example, with items 0
            // and 4 enabled on a word device at address 500, item 0 is listed at 500 and item 4 at
            // 501; an item enabled after item 4 would start at 503.
            if (previousWords > 0) {
                copy.address = int32_t(uint32_t(copy.address) + step * previousWords);
                copy.offset = int32_t(uint32_t(copy.offset) + 2u * previousWords);
            }
            // The role code is the first storage code plus the item number, so item 0 is 53 and
            // item 14 is 67.
            add(copy, uint8_t(kAlarmIdStorage + item));
            previousWords = twoWords ? 2 : 1;
        }
    }

private:
    const PartRecord &m_record;
    ScreenDevList &m_out;
    uint16_t m_posX = 0;
    uint16_t m_posY = 0;
};

} // namespace

// Appends the devices of one part record to out, never clearing it. Each case sets the position
// first and then lists its devices in a fixed order; a type without a case lists nothing.
void listPartDevices(const PartRecord &record, ScreenDevList &out) {
    PartLister p(record, out);
    switch (record.type) {
    case 17: // touch switch
        p.positionAt(968, 970);
        p.listNamed(999, kWriteBit);
        p.listNamed(1020, kIndirect);
        p.listNamed(1053, kDisplaySwitching);
        p.limits(1053, kDisplayRange);
        p.condition(1169);
        break;
    case 18: { // multi switch
        p.positionAt(960, 962);
        p.listNamed(999, kDisplaySwitching);
        p.limits(999, kDisplayRange);
        p.condition(1103);
        const RecordArray actions = p.array(0);
        for (uint32_t i = 0; i < actions.count; ++i) {
            const ByteView action = actions.entry(i);
            DeviceTag target;
            // The write device's own kind (1 bit, 2 word) is its role code.
            if (p.tagAt(action, 16, target)) p.add(target, target.kind);
            p.list(action, 37, kIndirect);
        }
        break;
    }
    case 19: // lamp
        p.positionAt(968, 970);
        p.listNamed(987, kMonitor);
        p.limits(987, kDisplayRange);
        break;
    case 20: // numerical input
        p.positionAt(43, 45);
        p.listNamed(84, kWriteBasic);
        p.limits(84, kDisplayRange);
        p.condition(188);
        p.valueOperation(453, true);
        p.colourRanges(p.array(0));
        break;
    case 21: // character input: one word per two characters
        p.positionAt(43, 45);
        // The character count in byte 71 is rounded up to whole words: 5 characters give 3 words,
        // and 0 characters list no word at all.
        if (p.named(78)) p.consecutiveWords(78, (uint32_t(p.u8(71)) + 1) / 2, kWrite);
        p.condition(120);
        break;
    case 22: // numerical display
        p.positionAt(43, 45);
        p.listNamed(77, kMonitor);
        p.limits(77, kDisplayRange);
        p.condition(160);
        p.valueOperation(425, true);
        p.colourRanges(p.array(0));
        break;
    case 23: // character display
        p.positionAt(43, 45);
        // As for character input, the character count in byte 70 is rounded up to whole words, so
        // 4 characters give 2 words.
        if (p.named(72)) p.consecutiveWords(72, (uint32_t(p.u8(70)) + 1) / 2, kMonitor);
        p.condition(93);
        break;
    case 24: { // data list
        p.positionAt(43, 45);
        // The comment group device is listed only when bit 14 of the option word at 73 is set.
        if (p.u32(73) & (1u << 14)) p.list(79, kCommentGroup);
        p.condition(273);
        const RecordArray columns = p.array(0);
        for (uint32_t i = 0; i < columns.count; ++i) {
            const ByteView column = columns.entry(i);
            // Every column lists all five of its operation monitor slots, 30 bytes apart.
            for (qsizetype at : {208, 238, 268, 298, 328})
                p.list(column, at, kOperationMonitor);
        }
        const uint8_t columnCount = p.u8(70);
        // Each row lists one cell fewer than the column count, at most five; for example, 4
        // columns give 3 cells per row, and a count of 0 or 1 lists no cells.
        const uint32_t perRow =
            columnCount < 2 ? 0 : std::min<uint32_t>(uint32_t(columnCount) - 1, kDataListRowSlots);
        const RecordArray rows = p.array(1);
        for (uint32_t i = 0; i < rows.count; ++i) {
            const ByteView row = rows.entry(i);
            for (uint32_t k = 0; k < perRow; ++k)
                p.list(row, 2 + qsizetype(k) * recsize::kDeviceTag, kMonitor);
        }
        p.colourRanges(p.array(2));
        break;
    }
    case 25: { // word comment
        p.positionAt(43, 45);
        // The comment group device is listed only when bits 8 and 9 of the word at 58 are both
        // set.
        if (((p.u16(58) >> 8) & 3) == 3) p.list(68, kCommentGroup);
        p.listNamed(100, kMonitor);
        p.condition(121);
        const RecordArray items = p.array(0);
        for (uint32_t i = 0; i < items.count; ++i) {
            const ByteView item = items.entry(i);
            // Each item lists its byte-23 device before its byte-2 device, and only devices with a
            // name.
            p.listNamed(item, 23, kRange);
            p.listNamed(item, 2, kRange);
        }
        p.valueOperation(386, true);
        break;
    }
    case 26: { // alarm list
        p.positionAt(43, 45);
        p.condition(68);
        // Bits 13, 14, 15 and 22 of the option word each enable one offset or group device; the
        // alarm history reads the same bits from its own option word.
        const uint32_t options = p.u32(365);
        if (options & (1u << 13)) p.list(394, kCommentOffset);
        if (options & (1u << 14)) p.list(415, kDetailedOffset);
        if (options & (1u << 15)) p.list(373, kGroupNo);
        if (options & (1u << 22)) p.list(436, kDetailedGroupOffset);
        p.alarmEntries(p.array(0), kRange);
        break;
    }
    case 27: { // alarm history
        p.positionAt(43, 45);
        p.list(225, kDeletionTrigger);
        p.list(204, kHistoryStored);
        const uint32_t options = p.u32(3950);
        if (options & (1u << 13)) p.list(3979, kCommentOffset);
        if (options & (1u << 14)) p.list(4000, kDetailedOffset);
        if (options & (1u << 15)) p.list(3958, kGroupNo);
        if (options & (1u << 22)) p.list(4021, kDetailedGroupOffset);
        p.alarmEntries(p.array(0), kRange);
        break;
    }
    case 28: { // line chart: its arrays alternate between a line's head and that line's points
        p.positionAt(43, 45);
        p.range(118);
        p.list(177, kDeletionTrigger);
        p.condition(198);
        p.valueOperation(463, false);
        // Line heads sit at even array indices and their point arrays at the odd ones, so byte 804
        // holding 3 visits arrays 1, 3 and 5. A missing array reads as empty.
        for (size_t a = 1; a < 2 * size_t(p.u8(804)); a += 2) {
            const RecordArray points = p.array(a);
            for (uint32_t i = 0; i < points.count; ++i)
                p.list(points.entry(i), 0, kMonitor);
        }
        break;
    }
    case 29: { // trend chart
        p.positionAt(43, 45);
        p.range(118);
        p.list(177, kDeletionTrigger);
        // The trigger device is listed only when byte 198 is nonzero.
        if (p.u8(198) != 0) p.list(201, kTrigger);
        p.valueOperation(222, false);
        const RecordArray pens = p.array(0);
        for (uint32_t i = 0; i < pens.count; ++i)
            p.list(pens.entry(i), 6, kMonitor);
        break;
    }
    case 30:   // bar chart
    case 32:   // statistics pie chart
    case 33: { // statistics bar chart
        p.positionAt(43, 45);
        // The three chart types share the channel array but keep their range, condition and value
        // operation blocks at different offsets; only the bar chart has the range and reference
        // value devices.
        if (record.type == 30) {
            p.range(98);
            p.list(171, kReferenceValue);
            p.condition(192);
            p.valueOperation(457, false);
        } else if (record.type == 32) {
            p.condition(88);
            p.valueOperation(353, false);
        } else {
            p.condition(78);
            p.valueOperation(343, false);
        }
        const RecordArray channels = p.array(0);
        for (uint32_t i = 0; i < channels.count; ++i)
            p.list(channels.entry(i), 13, kMonitor);
        break;
    }
    case 31: { // X-Y plane chart: one flag byte for both axes' limits
        p.positionAt(43, 45);
        // Bits 0x20 and 0x10 select the X upper and lower devices; bits 0x80 and 0x40 select the Y
        // upper and lower devices.
        const uint8_t limits = p.u8(118);
        if (limits & 0x20) p.list(156, kUpperX);
        if (limits & 0x10) p.list(135, kLowerX);
        if (limits & 0x80) p.list(214, kUpperY);
        if (limits & 0x40) p.list(193, kLowerY);
        p.list(235, kDeletionTrigger);
        if (p.u8(256) != 0) p.list(259, kTrigger);
        p.valueOperation(280, false);
        const RecordArray lines = p.array(0);
        for (uint32_t i = 0; i < lines.count; ++i) {
            // Every line lists its X point device at byte 6 and its Y point device at byte 27.
            p.list(lines.entry(i), 6, kPointX);
            p.list(lines.entry(i), 27, kPointY);
        }
        break;
    }
    case 34: // panel meter
        p.positionAt(43, 45);
        p.list(72, kMonitor);
        p.range(119);
        p.condition(651);
        p.valueOperation(916, false);
        p.colourRanges(p.array(0));
        break;
    case 35: { // level chart: every colour range names its two devices
        p.positionAt(43, 45);
        p.list(81, kMonitor);
        p.range(102);
        p.condition(161);
        p.valueOperation(426, false);
        const RecordArray ranges = p.array(0);
        for (uint32_t i = 0; i < ranges.count; ++i) {
            p.list(ranges.entry(i), 23, kRange);
            p.list(ranges.entry(i), 2, kRange);
        }
        break;
    }
    case 37: // bit part
        p.positionAt(1, 3);
        p.list(143, kPartSwitching);
        p.list(182, kXYCoordinate);
        p.condition(225);
        // The coordinate mode byte sits just before the coordinate device; the word part below
        // uses the same layout at 173 and 174.
        p.secondCoordinate(181, 182);
        break;
    case 38: { // word part
        p.positionAt(1, 3);
        p.list(143, kPartSwitching);
        p.list(174, kXYCoordinate);
        p.condition(217);
        p.valueOperation(482, false);
        p.secondCoordinate(173, 174);
        const RecordArray rules = p.array(0);
        for (uint32_t i = 0; i < rules.count; ++i) {
            const ByteView rule = rules.entry(i);
            // Bit 0x40 of a rule's byte 1 switches the rule from one range device at byte 2 to the
            // two limit devices that follow it.
            if (fieldOf<uint8_t>(rule, 1) & 0x40)
                p.limits(rule, 2, kRange);
            else
                p.list(rule, 2, kRange);
        }
        break;
    }
    case 39: // key switch
        p.positionAt(960, 962);
        p.condition(995);
        break;
    case 49: { // history trend chart
        p.positionAt(43, 45);
        p.range(220);
        const uint32_t lines = p.u32(279);
        // Bits 27, 28 and 29 of the word at 279 enable the standard, upper and lower line devices.
        if (lines & (1u << 27)) p.list(295, kStandardLine);
        if (lines & (1u << 28)) p.list(316, kUpperLine);
        if (lines & (1u << 29)) p.list(337, kLowerLine);
        const uint32_t options = p.u32(76);
        // Each enabled date output is four consecutive words from its starting device.
        if (options & (1u << 16)) p.consecutiveWords(80, 4, kCursorDateOutput);
        if (options & (1u << 17)) p.consecutiveWords(101, 4, kLeftEndDateOutput);
        if (options & (1u << 18)) p.consecutiveWords(122, 4, kRightEndDateOutput);
        const RecordArray pens = p.array(0);
        for (uint32_t i = 0; i < pens.count; ++i) {
            const ByteView pen = pens.entry(i);
            for (qsizetype at : {204, 234, 264, 294, 324})
                p.list(pen, at, kOperationMonitor);
            // The pen's statistics device: its role is the first output the pen's flags
            // switch on (bit 4 cursor value, 5 maximum, 6 minimum, 7 average).
            const uint16_t flags = fieldOf<uint16_t>(pen, 0);
            // Without any of the four bits set the statistics device keeps the operation monitor
            // role. For example, flags 0x0060 have bits 5 and 6 set, bit 5 comes first, and the
            // role becomes the logging code plus 1, which is 40.
            uint8_t kind = kOperationMonitor;
            for (int bit = 0; bit < 4; ++bit) {
                if (flags & (1u << (4 + bit))) {
                    kind = uint8_t(kLoggingDevice + bit);
                    break;
                }
            }
            p.list(pen, 2, kind);
        }
        break;
    }
    case 50: // local floating alarm
        p.positionAt(43, 45);
        p.list(62, kGroupNo);
        p.list(83, kCommentOffset);
        p.list(104, kHistoryStored);
        p.condition(140);
        p.alarmEntries(p.array(0), kDisplayRange);
        break;
    case 52: { // advance alarm
        p.positionAt(43, 45);
        // Bit b of byte 1157 enables the switching device stored at 1158 plus b device tags, with
        // role code 44 plus b.
        const uint8_t switching = p.u8(1157);
        for (int b = 0; b < 8; ++b) {
            if (switching & (1u << b))
                p.list(1158 + recsize::kDeviceTag * b, uint8_t(kHierarchySwitching + b));
        }
        p.list(1135, kTrigger);
        p.list(1351, kExternalOutputTrigger);
        p.advanceAlarmStorage();
        break;
    }
    case 54: // bit comment
        p.positionAt(43, 45);
        // The comment group device is listed only when the two low bits of byte 58 are both set.
        if ((p.u8(58) & 3) == 3) p.list(59, kCommentGroup);
        p.listNamed(89, kMonitor);
        p.condition(110);
        break;
    case 55: // state lamp
        p.positionAt(8, 10);
        p.states(p.array(0));
        break;
    case 56: { // state switch: bit devices, or one word device
        p.positionAt(8, 10);
        // With bit 0x10 of byte 32 clear, the part writes up to four bit devices as counted by
        // byte 33; with it set, it writes the single word device at 118.
        if ((p.u8(32) & 0x10) == 0) {
            const uint32_t count = std::min<uint32_t>(p.u8(33), kStateSwitchBitSlots);
            for (uint32_t i = 0; i < count; ++i)
                p.list(34 + qsizetype(i) * recsize::kDeviceTag, kWriteBit);
        } else {
            p.list(118, kWriteWord);
        }
        p.condition(204);
        p.states(p.array(0));
        break;
    }
    case 62: // slide switch
        p.positionAt(43, 45);
        p.list(82, kMonitor);
        p.range(103);
        p.condition(194);
        break;
    case 65: // combo box
        p.positionAt(43, 45);
        p.list(111, kMonitor);
        p.condition(132);
        break;
    case 67: // logging data list
        p.positionAt(43, 45);
        // The group number device is listed only when bit 10 of the word at 78 is set.
        if (p.u32(78) & (1u << 10)) p.list(87, kGroupNo);
        break;
    default: // shapes, texts, pictures, tables, clocks, displays and data records list nothing
        break;
    }
}

namespace {

// Walks one file into out; record's and out's storage are reused from file to file.
RecordWalk walkScreen(const char *data, qsizetype size, PartRecord &record, ScreenDevList &out) {
    // Reads records until next stops returning a record and appends each record's devices to out.
    // The walk is returned so that the caller can read its final status, record count and
    // position.
    RecordWalk walk(data, size);
    while (walk.next(record) == RecordWalk::Status::Record)
        listPartDevices(record, out);
    return walk;
}

} // namespace

// Lists the devices of one screen file held in memory. The result also reports how the walk ended,
// how many records it read and where it stopped, so a caller can tell a complete file from one
// that stopped early.
ScreenDevWalk listScreenDevices(const char *data, qsizetype size) {
    ScreenDevWalk result;
    PartRecord record;
    const RecordWalk walk = walkScreen(data, size, record, result.entries);
    result.status = walk.status();
    result.recordsRead = walk.recordsRead();
    result.endPosition = walk.position();
    return result;
}

// Rebuilds screenDevLists with one list per screen file, screens numbered from 1 up to the count
// in the project info. A screen kind other than pages, 2 or 3 leaves the count at zero, so the
// lists stay empty.
void readScreenDevInf(uint8_t screenKind, std::vector<ScreenDevList> &screenDevLists) {
    screenDevLists.clear();
    uint16_t count = 0;
    const char *pattern = nullptr;
    if (screenKind == kScreenKindPages) {
        count = projectInfoField<uint16_t>(offsetof(ProjectInfo, pageCount));
        pattern = "/image%1.pag";
    } else if (screenKind == 2 || screenKind == 3) {
        count = projectInfoField<uint16_t>(offsetof(ProjectInfo, windowCount));
        pattern = "/image%1.win";
    }
    // One buffer for all files, grown to the largest; entries are gathered in one scratch list
    // and each screen keeps an exactly sized copy.
    std::vector<char> buffer;
    PartRecord record;
    ScreenDevList scratch;
    for (uint32_t screen = 1; screen <= count; ++screen) {
        const QString path = ScreenLoader::projectFilePath(QString::fromLatin1(pattern).arg(screen));
        // Any missing path, failed open, bad size or short read ends the whole load at once. The
        // lists already built are kept, so entry i always belongs to screen i+1 but later screens
        // are absent.
        if (path.isEmpty()) return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return;
        const qint64 size = file.size();
        if (size < 0) return;
        // The buffer only grows, so later smaller files reuse it; an empty file skips the read and
        // walks zero bytes.
        if (buffer.size() < size_t(size)) buffer.resize(size_t(size));
        if (size > 0 && file.read(buffer.data(), size) != size) return;
        file.close();
        scratch.clear();
        walkScreen(buffer.data(), qsizetype(size), record, scratch);
        // The copy is sized to this screen's entries alone, while the scratch list keeps its
        // capacity for the next file.
        screenDevLists.emplace_back(scratch.begin(), scratch.end());
    }
}
