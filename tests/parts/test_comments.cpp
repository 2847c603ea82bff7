// Bit comment and word comment: which bit and which item choose the text, where the text comes
// from (comment list, fixed or device-chosen group, own text), interlock, blinking and font sizes.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/projectinfo.h"
#include "parts/display/hmi_bitcomment.h"
#include "parts/display/hmi_wordcomment.h"
#include "screen/pagetick.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/commentrecords.h"
#include "support/partdevices.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QtTest>

// Checks HMI_BitComment and HMI_WordComment against a comment project that writeComments writes
// and loads: a list of eight comments, two groups, and two text sets for some group rows. Each
// test fills a commentrec record, and build wraps it into a one-record screen file, walks it back
// with RecordWalk and creates the part through PartFactory. The test then sets devices with put
// and sends PartRefreshEvent and PartTickEvent directly to the part. The bit comment takes its on
// or off state block from one bit. The word comment takes the first item whose range holds the
// word value, falling back to a default source when none does. init and cleanup reset the project
// state and the textSetChanged flag, and each test creates a TempCwd before writing.
Q_DECLARE_METATYPE(devrec::Tag)
Q_DECLARE_METATYPE(commentrec::WordItem)

using commentrec::StateBlock;
using partdev::put;

namespace {

// Each kind of text has its own colour: list entries kListColour, group rows kGroupColour,
// own-text blocks kOwnColour. currentTextColor therefore shows which source a text came from.
constexpr uint32_t kListColour = 0x00112233;
constexpr uint32_t kGroupColour = 0x00445566;
constexpr uint32_t kOwnColour = 0x000000FF;

// A 15-byte entry holding the colour as u32 at byte 2 and the blink code at byte 10, with every
// other byte zero.
QByteArray entryBytes(uint32_t colour, uint8_t blink = 0) {
    BinWriter w(15);
    w.u32(2, colour).u8(10, blink);
    return w.data();
}

// The comment list: 1 "Stopped", 2 "Running", 3 "Large" (own size 30), 4 "Blink9" (blink 9),
// 7 "Seven". Group 1: row 1 "G1 one"/"G1 eins", row 7 "G1 seven"; group 2: row 1 "G2 one".
bool writeComments() {
    ProjectWriter w(projectFolder);
    w.commentGroups(2);
    QList<QByteArray> list;
    // Eight list entries, all in kListColour; only entry 4 gets blink code 9, which
    // entryBlinkAboveThreeDoesNotBlink relies on.
    for (int i = 1; i <= 8; ++i)
        list << entryBytes(kListColour, i == 4 ? 9 : 0);
    bool ok = w.writeCommentList(list);
    ok = ok && w.writeListTexts({{1, "Stopped"},
                                 {2, "Running"},
                                 {3, "Large", 30},
                                 {4, "Blink9"},
                                 {5, "Five"},
                                 {6, "Six"},
                                 {7, "Seven"},
                                 {8, "Eight"}});
    QList<QByteArray> rows;
    // Both groups get the same seven rows in kGroupColour. Texts exist only for rows 1 and 7 of
    // group 1 and row 1 of group 2.
    for (int i = 1; i <= 7; ++i)
        rows << entryBytes(kGroupColour);
    ok = ok && w.writeCommentGroup(1, rows) && w.writeCommentGroup(2, rows);
    ok = ok && w.writeGroupTexts(1, {{1, {{1, "G1 one"}, {2, "G1 eins"}}}, {7, {{1, "G1 seven"}}}});
    ok = ok && w.writeGroupTexts(2, {{1, {{1, "G2 one"}, {2, "G2 eins"}}}});
    // The && chain stops at the first failed write, so the function is true only if every file was
    // written and loadProjectInfo returned 1.
    return ok && w.writeProjectInfo() && loadProjectInfo(projectFolder + "di200.ifo") == 1;
}

// Serializes the record as a one-record screen file and reads it back. It returns nullptr if the
// walk yields anything but a record or the factory does not create a part. Otherwise it returns
// the parent's last child cast to Part, which is nullptr if that child is another type.
template <typename Part> Part *build(QWidget &parent, const QByteArray &record) {
    const QByteArray file = screenfile::ScreenFileWriter().add(record).bytes();
    RecordWalk walk(file.constData(), file.size());
    PartRecord r;
    if (walk.next(r) != RecordWalk::Status::Record) return nullptr;
    FactoryLayer layer;
    layer.parent = &parent;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    return dynamic_cast<Part *>(parent.children().last());
}

void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

// Source 2 takes its text from the comment list, or from a group row in group mode, chosen by
// number.
StateBlock listComment(uint16_t number) {
    StateBlock b;
    b.source = 2;
    b.number = number;
    return b;
}

// Source 3 shows the block's own text in kOwnColour with the given blink code.
StateBlock ownText(const QString &text, uint8_t blink = 0) {
    StateBlock b;
    b.source = 3;
    b.ownText = text;
    b.color = kOwnColour;
    b.blink = blink;
    return b;
}

// A bit tag built by hand so that any device name and address can be tried. It reads the word at
// offset, and the data rows give it the offset of hd(20).
devrec::Tag bitDevice(const QByteArray &name, int address, int offset, int width = 2) {
    devrec::Tag t;
    t.name = name;
    t.address = address;
    t.kind = 1;
    t.offset = offset;
    t.flags = devrec::flags(width, 1, 1);
    return t;
}

// Blocked while the bit is ON (interlock mode 2).
devrec::Condition blockedWhileOn(const devrec::Tag &bit) {
    devrec::Condition c;
    c.mode = 2;
    c.limit.tag = bit;
    return c;
}

// Word-comment item whose range includes both ends: item(5, 5) matches exactly 5.
commentrec::WordItem item(double lower, double upper, const StateBlock &state) {
    commentrec::WordItem i;
    i.range.lower = lower;
    i.range.upper = upper;
    i.state = state;
    return i;
}

} // namespace

class CommentsPartTest : public QObject {
    Q_OBJECT
    QWidget *page = nullptr;

private slots:
    // A fresh page per test keeps parts from earlier tests out of children(), which build's
    // last-child lookup depends on.
    void init() {
        resetProjectState();
        textSetChanged = 0;
        page = new QWidget;
        page->setObjectName("userpage");
    }
    void cleanup() {
        delete page;
        page = nullptr;
        resetProjectState();
    }

    void bitCommentTakesTheBitOfItsDevice_data() {
        QTest::addColumn<devrec::Tag>("device");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // Every row reads the storage of hd(20), so the single put of value into hd(20) drives
        // each row's bit.
        const int word = partdev::hd(20).offset;
        QTest::newRow("word flags bit 5, bit 5 set") << partdev::hd(20, 0, 2, 0, 5) << 0x20 << "Running";
        // 0xFFDF has every bit set except bit 5, so the off text shows.
        QTest::newRow("word flags bit 5, other bits set")
            << partdev::hd(20, 0, 2, 0, 5) << 0xFFDF << "Stopped";
        QTest::newRow("ISR 0x13 takes bit 3") << bitDevice("ISR", 0x13, word) << 0x08 << "Running";
        QTest::newRow("ISR 0x13 not bit 5") << bitDevice("ISR", 0x13, word) << 0x20 << "Stopped";
        QTest::newRow("other bit device 13 takes bit 5") << bitDevice("HM", 13, word) << 0x20 << "Running";
        QTest::newRow("other bit device 13 not bit 3") << bitDevice("HM", 13, word) << 0x08 << "Stopped";
    }
    void bitCommentTakesTheBitOfItsDevice() {
        QFETCH(devrec::Tag, device);
        QFETCH(int, value);
        QFETCH(QString, text);
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::BitComment c;
        c.bit = device;
        c.on = listComment(2);
        c.off = listComment(1);
        auto *part = build<HMI_BitComment>(*page, c.record());
        QVERIFY(part);
        QCOMPARE(part->objectName(), QStringLiteral("bitcomment"));
        devrec::Tag word = partdev::hd(20);
        put(word, value);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), text);
        // The on and off blocks are both list comments, so the colour is kListColour whichever bit
        // state was chosen.
        QCOMPARE(part->currentTextColor(), kListColour);
    }

    void bitCommentSourcesAndSizes_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fontSize");
        // For the bit comment, sources 0 and 1 give empty text, and so does number 99, past the
        // eight list entries. Entry 3 uses its own size 30, while the others keep the design size
        // 16.
        QTest::newRow("source 0 is empty") << 0 << 2 << "" << 16;
        QTest::newRow("source 1 is empty") << 1 << 2 << "" << 16;
        QTest::newRow("list comment at the design size") << 2 << 2 << "Running" << 16;
        QTest::newRow("list comment with its own size") << 2 << 3 << "Large" << 30;
        QTest::newRow("number beyond the list") << 2 << 99 << "" << 16;
    }
    void bitCommentSourcesAndSizes() {
        QFETCH(int, source);
        QFETCH(int, number);
        QFETCH(QString, text);
        QFETCH(int, fontSize);
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::BitComment c;
        c.bit = partdev::hm(5);
        c.on = listComment(uint16_t(number));
        c.on.source = uint8_t(source);
        auto *part = build<HMI_BitComment>(*page, c.record());
        QVERIFY(part);
        // Setting bit 5 selects the on block (state 1), whose source and number come from the row.
        put(c.bit, 1 << 5);
        send(part, PartRefreshEvent);
        QCOMPARE(part->state(), uint8_t(1));
        QCOMPARE(part->text(), text);
        QCOMPARE(int(part->currentFontSize()), fontSize);
    }

    void bitCommentGroupFromDeviceFollowsTheDevice() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::BitComment c;
        c.options = 0x03; // group mode, group read from the device
        c.groupTag = partdev::hd(30);
        c.bit = partdev::hm(5);
        // In group mode, number 1 picks row 1 of the group, not list comment 1.
        c.on = listComment(1);
        c.off = listComment(1);
        auto *part = build<HMI_BitComment>(*page, c.record());
        QVERIFY(part);
        put(c.groupTag, 1);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G1 one"));
        QCOMPARE(part->currentTextColor(), kGroupColour);
        put(c.groupTag, 0x10002); // the low 16 bits name the group
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G2 one"));
        // The bit stayed 0 throughout, so the text change came from the group device alone.
        QCOMPARE(partdev::bit(c.bit), 0);
    }

    void bitCommentFixedGroupAndTextSet() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::BitComment c;
        // Group mode with the group fixed in the record (fixedGroup 1) rather than read from a
        // device.
        c.options = 0x01;
        c.fixedGroup = 1;
        c.bit = partdev::hm(5);
        c.off = listComment(1);
        auto *part = build<HMI_BitComment>(*page, c.record());
        QVERIFY(part);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G1 one"));
        // defaultCommentSet 2 selects the set holding "G1 eins". The part keeps its old text until
        // textSetChanged is raised.
        defaultCommentSet = 2;
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G1 one")); // nothing tells it to look again
        textSetChanged = 1;
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G1 eins"));
    }

    void bitCommentInterlockFreezesUntilItEnds() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::BitComment c;
        c.options = 0x01;
        c.fixedGroup = 1;
        c.bit = partdev::hm(5);
        // Interlock mode 2 on hm(16) freezes the text while that bit is on.
        c.interlock = blockedWhileOn(partdev::hm(16));
        c.on = listComment(7);
        c.off = listComment(1);
        auto *part = build<HMI_BitComment>(*page, c.record());
        QVERIFY(part);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G1 one"));

        // While hm(16) is on, neither the bit change nor the set change with textSetChanged raised
        // alters the text.
        put(partdev::hm(16), 1);
        put(c.bit, 1 << 5);
        defaultCommentSet = 2;
        textSetChanged = 1;
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G1 one"));
        // The flag is cleared before the interlock ends, and the rebuild in the new set still
        // happens on the first free refresh.
        textSetChanged = 0;
        put(c.bit, 0);
        put(partdev::hm(16), 0);
        // The bit is back where it was, yet the first free refresh rebuilds in the new set.
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G1 eins"));
    }

    void bitCommentOwnTextAndBlinking_data() {
        QTest::addColumn<int>("blink");
        QTest::addColumn<QList<bool>>("shown"); // after each of eight ticks and a refresh
        // Blink code 0 never blanks, code 3 blanks every second tick, and code 2 every fourth
        // tick.
        const QList<bool> steady(8, true);
        QTest::newRow("no blink") << 0 << steady;
        QTest::newRow("every 2 ticks")
            << 3 << QList<bool>{true, false, true, false, true, false, true, false};
        QTest::newRow("every 4 ticks") << 2 << QList<bool>{true, true, true, false, true, true, true, false};
    }
    void bitCommentOwnTextAndBlinking() {
        QFETCH(int, blink);
        QFETCH(QList<bool>, shown);
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::BitComment c;
        c.bit = partdev::hm(5);
        c.off = ownText(QStringLiteral("Eigen"), uint8_t(blink));
        c.off.ownLook = 1;
        auto *part = build<HMI_BitComment>(*page, c.record());
        QVERIFY(part);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("Eigen"));
        QCOMPARE(part->currentTextColor(), kOwnColour);
        for (int i = 0; i < shown.size(); ++i) {
            // A tick may blank the text, and the refresh after it always restores "Eigen", so the
            // pattern is checked one tick at a time.
            send(part, PartTickEvent);
            QCOMPARE(part->text().isEmpty(), !shown[i]);
            send(part, PartRefreshEvent); // the force flag rebuilds the text
            QCOMPARE(part->text(), QStringLiteral("Eigen"));
        }
    }

    void entryBlinkAboveThreeDoesNotBlink() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::BitComment c;
        c.bit = partdev::hm(5);
        c.off = listComment(4);
        auto *part = build<HMI_BitComment>(*page, c.record());
        QVERIFY(part);
        send(part, PartRefreshEvent);
        // The entry's code 9 is reported unchanged, yet none of the 20 ticks blanks the text.
        QCOMPARE(part->blinkMode(), uint8_t(9));
        for (int i = 0; i < 20; ++i) {
            send(part, PartTickEvent);
            QCOMPARE(part->text(), QStringLiteral("Blink9"));
        }
    }

    void ownTextWithoutNulIsCutAtTheBlockEnd() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::BitComment c;
        c.bit = partdev::hm(5);
        c.off = ownText({});
        // 512 pairs of 'A' and a zero byte make 1024 bytes with no terminating zero character.
        // Read as 16-bit characters, the whole block becomes 512 'A's, and the text stops at the
        // block's end.
        QByteArray full;
        for (int i = 0; i < 512; ++i)
            full += QByteArray("A\0", 2);
        c.off.ownTextBytes = full;
        auto *part = build<HMI_BitComment>(*page, c.record());
        QVERIFY(part);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QString(512, QLatin1Char('A')));
    }

    // --- word comment

    void wordCommentChoosesItsText_data() {
        QTest::addColumn<devrec::Tag>("device");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<commentrec::WordItem>>("items");
        QTest::addColumn<int>("defaultSource");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("matched");
        const StateBlock first = ownText("first");
        const StateBlock second = ownText("second");
        StateBlock byValue;
        byValue.source = 0;
        // Rows choose the default source through options; source 3 shows defaultText "fallback".
        // matched is the 1-based number of the chosen item, or 0 when the default was used.
        QTest::newRow("source 0 shows the value's comment")
            << partdev::hd(40) << 7 << QList<commentrec::WordItem>{item(0, 100, byValue)} << 3 << "Seven"
            << 1;
        QTest::newRow("default source 0 without items")
            << partdev::hd(40) << 7 << QList<commentrec::WordItem>{} << 0 << "Seven" << 0;
        QTest::newRow("first of two matches wins")
            << partdev::hd(40) << 5 << QList<commentrec::WordItem>{item(0, 10, first), item(5, 5, second)}
            << 3 << "first" << 1;
        QTest::newRow("second when the first misses")
            << partdev::hd(40) << 11 << QList<commentrec::WordItem>{item(0, 10, first), item(5, 20, second)}
            << 3 << "second" << 2;
        // Read signed, 0xFFFF is -1 and matches item(-1, -1). Read unsigned in the next row, it is
        // 65535, inside 0..70000.
        QTest::newRow("signed 0xFFFF is -1")
            << partdev::hd(40, 0) << 0xFFFF
            << QList<commentrec::WordItem>{item(-1, -1, first), item(0, 70000, second)} << 3 << "first" << 1;
        QTest::newRow("unsigned 0xFFFF is 65535")
            << partdev::hd(40, 1) << 0xFFFF
            << QList<commentrec::WordItem>{item(-1, -1, first), item(0, 70000, second)} << 3 << "second" << 2;
        QTest::newRow("signed 32-bit -1")
            << partdev::hd(40, 0, 2, 2) << -1
            << QList<commentrec::WordItem>{item(-1, -1, first), item(0, 5e9, second)} << 3 << "first" << 1;
        // The BCD word 0x12 is compared as raw 18, so it matches item(18, 18) and not item(12,
        // 12).
        QTest::newRow("BCD matched on its raw value")
            << partdev::hd(40, 2) << 0x12
            << QList<commentrec::WordItem>{item(12, 12, first), item(18, 18, second)} << 3 << "second" << 2;
        QTest::newRow("no match: default own text")
            << partdev::hd(40) << 500 << QList<commentrec::WordItem>{item(0, 10, first)} << 3 << "fallback"
            << 0;
    }
    void wordCommentChoosesItsText() {
        QFETCH(devrec::Tag, device);
        QFETCH(int, value);
        QFETCH(QList<commentrec::WordItem>, items);
        QFETCH(int, defaultSource);
        QFETCH(QString, text);
        QFETCH(int, matched);
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::WordComment c;
        c.word = device;
        c.items = items;
        // The default source sits from bit 4 up: defaultSource 3 gives options 0x30.
        c.options = uint16_t(defaultSource << 4);
        c.defaultText = QStringLiteral("fallback");
        auto *part = build<HMI_WordComment>(*page, c.record());
        QVERIFY(part);
        QCOMPARE(part->objectName(), QStringLiteral("wordcomment"));
        put(device, value);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), text);
        QCOMPARE(int(part->matchedItem()), matched);
    }

    // Bound devices in BCD are decoded, while the word itself is compared raw, so 0x20 counts as
    // 20 when it is a bound but 32 when it is the value.
    void wordCommentBcdBoundsAreReadAsBcd() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::WordComment c;
        c.word = partdev::hd(40, 2);
        commentrec::WordItem i = item(0, 0, ownText("inside"));
        i.range.modes = 0x05; // both bounds from devices
        i.range.lowerTag = partdev::hd(41, 2);
        i.range.upperTag = partdev::hd(42, 2);
        c.items = {i};
        c.defaultText = QStringLiteral("outside");
        c.options = 3 << 4;
        auto *part = build<HMI_WordComment>(*page, c.record());
        QVERIFY(part);
        put(i.range.lowerTag, 0x18); // 18
        put(i.range.upperTag, 0x20); // 20
        put(c.word, 0x13);           // 19 raw, inside 18..20
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("inside"));
        put(c.word, 0x20); // 32 raw, above 20 although its BCD reading is 20
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("outside"));
    }

    void wordCommentSourceOneKeepsTheLastText() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::WordComment c;
        c.word = partdev::hd(40);
        StateBlock keep;
        keep.source = 1;
        // Item 2 (1..100) has source 1, which keeps whatever text was last shown. matchedItem
        // still reports 2 while "zero" from item 1 stays.
        c.items = {item(0, 0, ownText("zero")), item(1, 100, keep)};
        auto *part = build<HMI_WordComment>(*page, c.record());
        QVERIFY(part);
        put(c.word, 0);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("zero"));
        for (int v : {5, 6, 99}) {
            put(c.word, v);
            send(part, PartRefreshEvent);
            QCOMPARE(part->text(), QStringLiteral("zero"));
            QCOMPARE(int(part->matchedItem()), 2);
        }
    }

    void wordCommentGroupDeviceAndInterlock() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::WordComment c;
        c.word = partdev::hd(40);
        // 0x03 | 2 << 4 is 0x23: group read from the device, and default source 2 with
        // defaultNumber 1 picks row 1 of that group.
        c.options = 0x03 | 2 << 4; // group mode from the device, default source 2
        c.groupTag = partdev::hd(30);
        c.defaultNumber = 1;
        c.interlock = blockedWhileOn(partdev::hm(16));
        auto *part = build<HMI_WordComment>(*page, c.record());
        QVERIFY(part);
        put(c.groupTag, 1);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G1 one"));
        QCOMPARE(part->currentTextColor(), kGroupColour);
        put(c.groupTag, 2);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G2 one"));
        QCOMPARE(part->currentGroup(), uint16_t(2));

        // While hm(16) is on, the group change to 1 is ignored. The first refresh after the
        // interlock ends picks it up.
        put(partdev::hm(16), 1);
        put(c.groupTag, 1);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G2 one"));
        put(partdev::hm(16), 0);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("G1 one"));
    }

    void wordCommentBlinksOneTickInPeriod() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::WordComment c;
        c.word = partdev::hd(40);
        // Both items blink with code 3, which blanks every second tick, as the four-tick pattern
        // below shows.
        c.items = {item(0, 100, ownText("blinks", 3)), item(101, 300, ownText("other", 3))};
        auto *part = build<HMI_WordComment>(*page, c.record());
        QVERIFY(part);
        send(part, PartRefreshEvent);
        QCOMPARE(part->blinkMode(), uint8_t(3));
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            send(part, PartTickEvent);
            send(part, PartRefreshEvent);
            seen << part->text();
        }
        QCOMPARE(seen, (QStringList{"blinks", "", "blinks", ""}));
        // A new text during the blank phase is what comes back, not the one before it.
        put(c.word, 200);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("other"));
        // The tick right after the new text shows "other" instead of blanking it at once.
        send(part, PartTickEvent);
        QCOMPARE(part->text(), QStringLiteral("other"));
    }

    void wordCommentValueOperationsAndFontSize() {
        TempCwd cwd;
        QVERIFY(writeComments());
        commentrec::WordComment c;
        c.word = partdev::hd(40);
        BinWriter ops(316);
        ops.u32(0, 1u | 1u << 27).u32(4, 0x0F); // AND 0x0F
        c.operations = ops.data();
        c.options = 0 << 4; // default source 0: the value's comment
        auto *part = build<HMI_WordComment>(*page, c.record());
        QVERIFY(part);
        // The AND keeps the low four bits: 0x33 & 0x0F = 3 selects "Large" with its own size 30,
        // and 0x37 & 0x0F = 7 selects "Seven" at the design size 16.
        put(c.word, 0x33);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("Large"));
        QCOMPARE(int(part->currentFontSize()), 30);
        put(c.word, 0x37);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("Seven"));
        QCOMPARE(int(part->currentFontSize()), 16);
    }
};

QTEST_MAIN(CommentsPartTest)
#include "test_comments.moc"
