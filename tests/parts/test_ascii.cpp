// The ASCII display and input: strings read from consecutive words in either byte order, the
// block text Enter writes (padding, byte order, limits), the history hook before the write, and
// what the input refuses or keeps while it is being edited.
#include "core/globals.h"
#include "core/historyhooks.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/operating/hmi_asciidisplay.h"
#include "parts/operating/hmi_asciiinput.h"
#include "parts/operating/hmi_keypad.h"
#include "parts/operating/keypadglobals.h"
#include "parts/operating/presscontext.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/partdevices.h"
#include "support/testenv.h"
#include "support/valuerecords.h"

#include <QtTest>

namespace {

// Builds one part from a record of the given type and payload, parented to page. Returns nullptr
// when the factory does not report Created or no child of type Part is found; otherwise it takes
// the last Part child found under page.
template <typename Part> Part *build(QWidget &page, uint16_t type, const QByteArray &payload) {
    PartRecord r;
    r.type = type;
    r.payload = {payload.constData(), payload.size()};
    FactoryLayer layer;
    layer.parent = &page;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    const auto parts = page.findChildren<Part *>();
    return parts.isEmpty() ? nullptr : parts.last();
}

// sendEvent delivers the refresh synchronously, so the part has re-read its device before the
// caller checks its text.
void refresh(QWidget *part) {
    QEvent e(partevents::PartRefreshEvent);
    QCoreApplication::sendEvent(part, &e);
}

// Fills consecutive hd words from address onward. For example, address 200 with three words writes
// 200, 201 and 202.
void putWords(int address, const QList<int> &words) {
    for (int i = 0; i < words.size(); ++i)
        partdev::put(partdev::hd(address + i), words[i]);
}

// The 0xFFFF mask keeps only the low 16 bits of each read. A get that yields -1 therefore comes
// back as 0xFFFF, which matches the word literals the tests compare against.
QList<int> getWords(int address, int count) {
    QList<int> words;
    for (int i = 0; i < count; ++i)
        words << (partdev::get(partdev::hd(address + i)) & 0xFFFF);
    return words;
}

// Snapshot of the last text-write hook call. The -1 defaults in offset and words tell a record
// that was never filled apart from a real call.
struct TextWrite {
    int32_t offset = -1;
    QByteArray text;
    int words = -1;
    QByteArray parent;
    QByteArray part;
    // Device words 200 and 201 as read inside the hook, not after the commit returns.
    QList<int> deviceAtHook;
};
// Shared with the hook function, and cleared by init before each test so counts never carry over.
TextWrite lastTextWrite;
int textWrites = 0;

// Installed as the text-write hook. It counts each call and copies the arguments. It also reads
// words 200 and 201 at that moment, which is what lets a test prove the hook ran before the write.
void recordText(const DeviceTag &tag, const char *text, uint16_t words, const char *parent,
                const char *part) {
    ++textWrites;
    lastTextWrite = {tag.offset, text, words, parent, part, getWords(200, 2)};
}

// Stands in for the login prompt. buttonOption records each option it is sent, so a test can check
// what a touch asked for.
class FakePrompt : public QObject {
    Q_OBJECT
public:
    QList<int> options;
public slots:
    void buttonOption(int option) { options << option; }
};

} // namespace

class AsciiTest : public QObject {
    Q_OBJECT
private slots:
    // Installs recordText in the middle slot only, so this suite observes only the text-write
    // hook.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        textWrites = 0;
        lastTextWrite = {};
        opshistory::install({nullptr, recordText, nullptr});
    }
    // An empty install removes the hook. Resetting the press context and keypad keeps a prompt or
    // keypad from one test out of the next.
    void cleanup() {
        opshistory::install({});
        resetPressContext();
        keypad::reset();
        resetCoreGlobals(4242);
    }

    // Option 4 selects low byte first, and count is in characters. Low byte first, 0x4142 gives
    // "BA" and 0x4344 gives "DC", and the 0x00 low byte of 0x4500 stops the text at "BADC" before
    // count 5 is reached.
    void displayReadsTheString_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("options");
        QTest::addColumn<QList<int>>("words");
        QTest::addColumn<QString>("shown");
        QTest::newRow("high byte first") << 5 << 0 << QList<int>{0x4142, 0x4344, 0x4500} << "ABCDE";
        QTest::newRow("low byte first, a 0 byte ends it")
            << 5 << 4 << QList<int>{0x4142, 0x4344, 0x4500} << "BADC";
        // The zero high byte of 0x0041 ends the text even though its low byte is 'A' and count 6
        // would allow more.
        QTest::newRow("0x0041 ends the text at its first byte")
            << 6 << 0 << QList<int>{0x4142, 0x0041, 0x4344} << "AB";
        // Count 3 reads 'A' and 'B' from 0x4142, then 'C' from the high byte of 0x4344. 'D' is
        // dropped.
        QTest::newRow("an odd count takes the first byte of the last word")
            << 3 << 0 << QList<int>{0x4142, 0x4344} << "ABC";
    }
    void displayReadsTheString() {
        QFETCH(int, count);
        QFETCH(int, options);
        QFETCH(QList<int>, words);
        QFETCH(QString, shown);
        QWidget page;
        valuerec::AsciiDisplay d;
        d.count = uint8_t(count);
        d.options = uint8_t(options);
        // The words are put at hd 200, which the default record's device reads.
        auto *display = build<HMI_AsciiDisplay>(page, 23, d.payload());
        QVERIFY(display);
        QCOMPARE(display->objectName(), QString("asciidisplay"));
        QCOMPARE(display->pos(), QPoint(d.x, d.y));
        putWords(200, words);
        refresh(display);
        QCOMPARE(display->text(), shown);
    }

    // A count of 200 is held to 63 characters for the display and 34 for the input. The input's
    // format block also reports those 34 characters.
    void countsAreHeldToTheBuffers() {
        QWidget page;
        valuerec::AsciiDisplay d;
        d.count = 200;
        auto *display = build<HMI_AsciiDisplay>(page, 23, d.payload());
        QVERIFY(display);
        QCOMPARE(display->characterCount(), 63);
        valuerec::AsciiInput in;
        in.count = 200;
        auto *input = build<HMI_AsciiInput>(page, 21, in.payload());
        QVERIFY(input);
        QCOMPARE(input->characterCount(), 34);
        QCOMPARE(input->formatBlock().displayFormat, uint8_t(5));
        QCOMPARE(input->formatBlock().maxChars, uint8_t(34));
        // 40 typed characters: 34 land, the word after them is untouched.
        partdev::put(partdev::hd(217), 0x7777);
        input->commitEdit(QByteArray(40, 'Z').constData());
        QCOMPARE(getWords(216, 2), (QList<int>{0x5A5A, 0x7777}));
    }

    // Option 0x40 pads with spaces and 0x08 puts the low byte first. With count 4 (two words),
    // "ABC" low first with spaces packs 'A','B' into 0x4241 and 'C',' ' into 0x2043. The readBack
    // column shows the padding, while the hook records only the typed text.
    void enterWritesTheBlock_data() {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("options");
        QTest::addColumn<QList<int>>("words");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QByteArray>("recorded");
        QTest::newRow("AB, high first, spaces")
            << QByteArray("AB") << 0x40 << QList<int>{0x4142, 0x2020} << "AB  " << QByteArray("AB");
        QTest::newRow("AB, high first, zeros")
            << QByteArray("AB") << 0 << QList<int>{0x4142, 0x0000} << "AB" << QByteArray("AB");
        QTest::newRow("ABC, low first, spaces")
            << QByteArray("ABC") << 0x48 << QList<int>{0x4241, 0x2043} << "ABC " << QByteArray("ABC");
        QTest::newRow("ABC, low first, zeros")
            << QByteArray("ABC") << 0x08 << QList<int>{0x4241, 0x0043} << "ABC" << QByteArray("ABC");
        // 0x01 and 0x7F are dropped before both the write and the hook, so only "AB" lands.
        QTest::newRow("only printable characters") << QByteArray("A\x01\x7F"
                                                                 "B")
                                                   << 0 << QList<int>{0x4142, 0} << "AB" << QByteArray("AB");
    }
    void enterWritesTheBlock() {
        QFETCH(QByteArray, typed);
        QFETCH(int, options);
        QFETCH(QList<int>, words);
        QFETCH(QString, readBack);
        QFETCH(QByteArray, recorded);
        QWidget page;
        // The hook's parent argument carries this object name.
        page.setObjectName("page1");
        valuerec::AsciiInput in;
        in.count = 4;
        in.options = uint8_t(options);
        auto *input = build<HMI_AsciiInput>(page, 21, in.payload());
        QVERIFY(input);
        // These values differ from every expected result, so finding them in deviceAtHook shows
        // the device was unchanged when the hook ran.
        putWords(200, {0x1111, 0x2222});
        input->commitEdit(typed.constData());
        QCOMPARE(getWords(200, 2), words);
        // The history hears of the text before the write changes the device.
        QCOMPARE(textWrites, 1);
        QCOMPARE(lastTextWrite.text, recorded);
        // The hook's word argument carries 4, equal to the input's count rather than to its two
        // words.
        QCOMPARE(lastTextWrite.words, 4);
        QCOMPARE(lastTextWrite.parent, QByteArray("page1"));
        QCOMPARE(lastTextWrite.part, QByteArray("asciiinput"));
        QCOMPARE(lastTextWrite.deviceAtHook, (QList<int>{0x1111, 0x2222}));
        refresh(input);
        QCOMPARE(input->text(), readBack);
    }

    // Cancel clears the editing mark. An empty Enter afterwards writes no word and never reaches
    // the hook. The text reads "ABC" because the zero low byte of 0x4300 ends it.
    void cancelAndEmptyEnterWriteNothing() {
        QWidget page;
        auto *input = build<HMI_AsciiInput>(page, 21, valuerec::AsciiInput().payload());
        QVERIFY(input);
        putWords(200, {0x4142, 0x4300, 0x5555, 0x6666});
        refresh(input);
        QCOMPARE(input->text(), QString("ABC"));
        input->setEditingMark(true);
        input->cancelEdit();
        QVERIFY(!input->editing());
        input->commitEdit("");
        QCOMPARE(getWords(200, 4), (QList<int>{0x4142, 0x4300, 0x5555, 0x6666}));
        QCOMPARE(textWrites, 0);
        refresh(input);
        QCOMPARE(input->text(), QString("ABC"));
    }

    // While the editing mark is set, a refresh keeps the typed "XY" over the device's "CD". After
    // Enter ends editing, refreshes follow the device again, so 0x4546 shows as "EF".
    void typedTextSurvivesADeviceChangeUntilEnter() {
        QWidget page;
        auto *input = build<HMI_AsciiInput>(page, 21, valuerec::AsciiInput().payload());
        QVERIFY(input);
        putWords(200, {0x4142});
        refresh(input);
        input->setEditingMark(true);
        input->setInputText("XY");
        putWords(200, {0x4344});
        refresh(input);
        QCOMPARE(input->text(), QString("XY"));
        input->commitEdit("XY");
        QVERIFY(!input->editing());
        putWords(200, {0x4546});
        refresh(input);
        QCOMPARE(input->text(), QString("EF"));
    }

    // Option 0x10 turns the visibility bit on, and 0x20 makes ON the visible state. Without 0x10
    // the bit is ignored.
    void visibilityBit_data() {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible while ON, OFF hides") << 0x30 << 0 << false;
        QTest::newRow("visible while ON, ON shows") << 0x30 << 1 << true;
        QTest::newRow("visible while OFF, ON hides") << 0x10 << 1 << false;
        QTest::newRow("no visibility bit") << 0x00 << 1 << true;
    }
    void visibilityBit() {
        QFETCH(int, options);
        QFETCH(int, bit);
        QFETCH(bool, visible);
        QWidget page;
        valuerec::AsciiInput in;
        in.options = uint8_t(options);
        auto *input = build<HMI_AsciiInput>(page, 21, in.payload());
        QVERIFY(input);
        // The page must be shown, or isVisible stays false whatever the bit says.
        page.show();
        // The bit is shifted to the position the visibility address selects with its low three
        // bits.
        partdev::put(in.visibility, bit << (in.visibility.address & 7));
        putWords(200, {0x4142});
        refresh(input);
        QCOMPARE(input->isVisible(), visible);
        // A hidden input takes no refresh.
        QCOMPARE(input->text(), visible ? QString("AB") : QString());
    }

    // Only option 0x04 lets the record's id 7 through. Otherwise the input reports 0, both from
    // inputId and from its Qt property.
    void inputIdOnlyWithActivationById_data() {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("id");
        QTest::newRow("activation by id") << 0x04 << 7;
        QTest::newRow("no activation by id") << 0x00 << 0;
    }
    void inputIdOnlyWithActivationById() {
        QFETCH(int, options);
        QFETCH(int, id);
        QWidget page;
        valuerec::AsciiInput in;
        in.options = uint8_t(options);
        in.inputId = 7;
        auto *input = build<HMI_AsciiInput>(page, 21, in.payload());
        QVERIFY(input);
        QCOMPARE(input->inputId(), id);
        QCOMPARE(input->property("inputId").toInt(), id);
    }

    // Level 3 is not met under the reset globals. The touch sends option 2 to the prompt and
    // passes 3 as the required level. It neither starts editing nor opens a keypad.
    void touchBelowTheLevelOpensTheLoginPrompt() {
        QWidget page;
        valuerec::AsciiInput in;
        in.operateLevel = 3;
        auto *input = build<HMI_AsciiInput>(page, 21, in.payload());
        QVERIFY(input);
        FakePrompt prompt;
        int asked = -1;
        pressContext.loginPrompt = [&prompt] { return &prompt; };
        pressContext.setRequiredLevel = [&asked](int level) { asked = level; };
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(prompt.options, QList<int>{2});
        QCOMPARE(asked, 3);
        QVERIFY(!input->editing());
        QVERIFY(!keypadWindow);
    }

    // Assigning keypadWindow is checked to raise keypadOpenFlag. A touch then leaves the input
    // idle and keeps the same pad. The test deletes the pad itself because it has no parent.
    void touchWhileAKeypadIsOpenDoesNothing() {
        QWidget page;
        auto *input = build<HMI_AsciiInput>(page, 21, valuerec::AsciiInput().payload());
        QVERIFY(input);
        auto *pad = new HMI_Keypad(nullptr, "page");
        keypadWindow = pad;
        QVERIFY(keypadOpenFlag);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!input->editing());
        QCOMPARE(keypadWindow.data(), pad);
        delete pad;
    }
};

QTEST_MAIN(AsciiTest)
#include "test_ascii.moc"
