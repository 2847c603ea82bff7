// The function-key table: the file's key records and action lists, a click's press and release
// sides, the two delays on the clock, the security level, the interlock condition, key 0's
// built-in action, keys over the system menu, and files cut short.
#include "core/clock.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/operating/presscontext.h"
#include "screen/panelscreen.h"
#include "shell/functionkeytable.h"
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QStackedWidget>
#include <QtTest>

namespace {
// Every press code is a key number plus 144, so key 3 presses as 147; the main window's
// function-key clicks send these same codes.
constexpr int kPress = 144;  // key + 144: pressed
constexpr int kRelease = 16; // key + 16: released

// One key's settings as the table file stores them; a default-built Key has no delays, level 0, a
// default condition and no actions, and keyFile uses it for every key the list leaves out.
struct Key {
    uint16_t pressDelay = 0;
    uint16_t furtherDelay = 0;
    uint8_t level = 0;
    devrec::Condition condition;
    QList<QByteArray> actions;
};

// A momentary write of HM<address>: 1 on the press side, 0 on the release side.
QByteArray momentary(int address) {
    // A 67-byte action record: the device tag from offset 16, the value 1.0 as an 8-byte double at
    // 58, and its last byte, at 66, set to 2.
    BinWriter w(67);
    w.bytes(16, devrec::tagBytes(partdev::hm(address)));
    partdev::f64(w, 58, 1.0);
    w.u8(66, 2);
    return w.data();
}

// Builds a key file: a 3-byte header whose byte 2 says whether keys follow, then exactly eight
// 272-byte key records, each followed straight away by its own action records.
QByteArray keyFile(const QList<Key> &keys, bool present = true) {
    QByteArray out = BinWriter(3).u8(2, present ? 1 : 0).data();
    // With the flag at 0 the file is the 3-byte header alone.
    if (!present) return out;
    for (int i = 0; i < 8; ++i) {
        // Keys beyond the given list are written as defaults, so the file always holds eight
        // records.
        const Key key = i < keys.size() ? keys[i] : Key{};
        BinWriter record(272);
        // Record layout: marker 0xAA at 0, press delay at 1, further delay at 3, security level at
        // 5, condition bytes from 6 and the action count in the last byte, 271.
        record.u8(0, 0xAA).u16(1, key.pressDelay).u16(3, key.furtherDelay).u8(5, key.level);
        // The count is cut to one byte, so a key can list at most 255 actions.
        record.bytes(6, devrec::conditionBytes(key.condition)).u8(271, uint8_t(key.actions.size()));
        out += record.data();
        for (const QByteArray &action : key.actions)
            out += action;
    }
    return out;
}

// Receives the login request the hidden button makes.
class LoginPrompt : public QObject {
    Q_OBJECT
public:
    // Each option the hidden button passes, in order.
    QList<int> options;
public slots:
    void buttonOption(int option) { options << option; }
};
} // namespace

// Each test builds its own FunctionKeyTable parented to holder; init installs a write recorder and
// a two-page TopStack, and cleanup removes both.
class FunctionKeysTest : public QObject {
    Q_OBJECT

    QList<QPair<QString, int32_t>> writes;
    // Page 0 stands for the system menu and page 1 for the user page.
    QStackedWidget *stack = nullptr;
    QWidget holder;

    // A whole click with no time between its two halves, e.g. key 3 sends 147 and then 19.
    void click(FunctionKeyTable &table, int key) {
        table.handleKey(key + kPress);
        table.handleKey(key + kRelease);
    }
    // The values written to one device, in the order they were written.
    QList<int32_t> valuesOf(const QString &device) const {
        QList<int32_t> values;
        for (const auto &w : writes)
            if (w.first == device) values << w.second;
        return values;
    }

private slots:
    void init() {
        // Shared state from a previous test must not leak into this one.
        resetCoreGlobals(4242);
        createSharedSegments();
        resetPressContext();
        securityStore.resetAll();
        writes.clear();
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &request, int32_t value, QAnyStringView, QAnyStringView) {
                // The name is read up to 4 characters, so it does not need a terminating zero; the
                // address is appended in decimal, making "HM" and 10 into "HM10".
                writes.append({QString::fromLatin1(request.tag.name, int(qstrnlen(request.tag.name, 4))) +
                                   QString::number(request.tag.address),
                               value});
            });
        stack = new QStackedWidget(&holder);
        stack->addWidget(new QWidget);
        stack->addWidget(new QWidget);
        // Keys only run over the user page, so every test starts on page 1.
        stack->setCurrentIndex(1); // the user page
        TopStack = stack;
    }
    void cleanup() {
        // TopStack is cleared before the stack is deleted so that no global pointer is left
        // pointing at a freed widget.
        TopStack = nullptr;
        delete stack;
        // Drops any table that loadFunctionKeys made.
        deleteFunctionKeys();
        resetPressContext();
        resetCoreGlobals(4242);
    }

    void clickRunsPressThenReleaseWithoutDelays() {
        FunctionKeyTable table(&holder);
        Key key;
        key.actions = {momentary(10), momentary(11)};
        // The actions sit on key 1; key 0 is left at its defaults because key 0 has a built-in
        // action.
        QVERIFY(table.parse(keyFile({Key{}, key})));
        QVERIFY(table.hiddenButton() && table.hiddenButton()->isHidden());
        click(table, 1);
        // All press sides run first, in list order, and only then all release sides.
        QCOMPARE(writes,
                 (QList<QPair<QString, int32_t>>{{"HM10", 1}, {"HM11", 1}, {"HM10", 0}, {"HM11", 0}}));
        // Once a click is over, no key is current, no press waits and the hidden button has left
        // executor mode.
        QCOMPARE(table.currentKey(), -1);
        QVERIFY(!table.pressPending());
        QVERIFY(!table.hiddenButton()->executorMode());
    }

    void delaysOnTheClock_data() {
        QTest::addColumn<int>("pressDelay");
        QTest::addColumn<int>("furtherDelay");
        QTest::addColumn<int>("waitSeconds");   // between the first and the second click
        QTest::addColumn<QList<int>>("first");  // HM10 writes after the first click
        QTest::addColumn<QList<int>>("second"); // after the second click
        // The release comes before the 2-second delay is over, and the second press starts over,
        // so even 5 seconds apart neither click writes anything.
        QTest::newRow("press delay 2: a click does nothing") << 2 << 0 << 5 << QList<int>{} << QList<int>{};
        // The first click only leaves its press pending; a second click 3 seconds later writes 1
        // and then 0.
        QTest::newRow("further delay: the release keeps the press pending")
            << 0 << 3 << 3 << QList<int>{} << QList<int>{1, 0};
        // Only 2 of the 3 seconds have passed, so the second click writes nothing either.
        QTest::newRow("further delay not yet over") << 0 << 3 << 2 << QList<int>{} << QList<int>{};
    }
    void delaysOnTheClock() {
        QFETCH(int, pressDelay);
        QFETCH(int, furtherDelay);
        QFETCH(int, waitSeconds);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        // The table reads this clock, and time only moves when advance is called.
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)));
        FunctionKeyTable table(&holder);
        Key key;
        key.pressDelay = uint16_t(pressDelay);
        key.furtherDelay = uint16_t(furtherDelay);
        key.actions = {momentary(10)};
        QVERIFY(table.parse(keyFile({Key{}, Key{}, Key{}, key})));
        click(table, 3);
        QCOMPARE(valuesOf("HM10"), first);
        // advance takes milliseconds, hence the factor of 1000.
        clock.advance(qint64(waitSeconds) * 1000);
        click(table, 3);
        QCOMPARE(valuesOf("HM10"), second);
    }

    void heldKeyFiresOnceTheDelayHasPassed() {
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)));
        FunctionKeyTable table(&holder);
        Key key;
        key.pressDelay = 2;
        key.actions = {momentary(12)};
        QVERIFY(table.parse(keyFile({Key{}, key})));
        // Repeated press codes stand for a key held down; the delay is counted from the first of
        // them.
        table.handleKey(1 + kPress);
        clock.advance(1000);
        table.handleKey(1 + kPress);
        QVERIFY(writes.isEmpty());
        clock.advance(1000);
        // At exactly 2000 ms the delay counts as over and the press side runs.
        table.handleKey(1 + kPress);
        table.handleKey(1 + kPress); // fired once only
        QCOMPARE(valuesOf("HM12"), QList<int>{1});
        // The release side runs even though the press side ran late.
        table.handleKey(1 + kRelease);
        QCOMPARE(valuesOf("HM12"), (QList<int>{1, 0}));
    }

    void tooHighLevelAsksForThePassword() {
        FunctionKeyTable table(&holder);
        LoginPrompt prompt;
        QList<int> levels;
        // The table asks the press context for the prompt and for the required level, so these
        // hooks capture what the key asks for.
        pressContext.loginPrompt = [&prompt] { return &prompt; };
        pressContext.setRequiredLevel = [&levels](int level) { levels << level; };
        Key key;
        key.level = 3;
        key.actions = {momentary(10)};
        QVERIFY(table.parse(keyFile({Key{}, Key{}, key})));
        securityStore.setCurrentLevel(2);
        // At level 2 the key needing level 3 writes nothing; it reports level 3, sends option 2 to
        // the prompt and leaves no pending press.
        click(table, 2);
        QVERIFY(writes.isEmpty());
        QCOMPARE(levels, QList<int>{3});
        QCOMPARE(prompt.options, QList<int>{2});
        QVERIFY(!table.pressPending());
        // At the level the key runs.
        securityStore.setCurrentLevel(3);
        click(table, 2);
        QCOMPARE(valuesOf("HM10"), (QList<int>{1, 0}));
    }

    void keysAreIgnoredOverTheSystemMenu() {
        FunctionKeyTable table(&holder);
        Key key;
        key.actions = {momentary(10)};
        QVERIFY(table.parse(keyFile({Key{}, key})));
        // On the system menu page the key does nothing, and without any TopStack it also does
        // nothing.
        stack->setCurrentIndex(0);
        click(table, 1);
        QVERIFY(writes.isEmpty());
        QVERIFY(!table.pressPending());
        TopStack = nullptr;
        click(table, 1);
        QVERIFY(writes.isEmpty());
    }

    void conditionModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("runs");
        // The condition looks at HM16: mode 1 lets the key run only when the bit is 1, and mode 2
        // only when it is 0.
        QTest::newRow("mode 1, bit 0 blocks") << 1 << 0 << false;
        QTest::newRow("mode 1, bit 1 runs") << 1 << 1 << true;
        QTest::newRow("mode 2, bit 1 blocks") << 2 << 1 << false;
        QTest::newRow("mode 2, bit 0 runs") << 2 << 0 << true;
        // Modes 5 and 15 run with bit 0, the value that blocks mode 2.
        QTest::newRow("mode 5 never blocks") << 5 << 0 << true;
        QTest::newRow("mode 15 never blocks") << 15 << 0 << true;
    }
    void conditionModes() {
        QFETCH(int, mode);
        QFETCH(int, bit);
        QFETCH(bool, runs);
        FunctionKeyTable table(&holder);
        Key key;
        key.condition.mode = uint8_t(mode);
        key.condition.limit.tag = partdev::hm(16);
        key.actions = {momentary(10)};
        // The keyed record is the last of the eight, key 7.
        QVERIFY(table.parse(keyFile({Key{}, Key{}, Key{}, Key{}, Key{}, Key{}, Key{}, key})));
        QCOMPARE(int(table.key(7).condition.mode()), mode);
        partdev::put(partdev::hm(16), bit);
        // Only writes made by the click itself are counted.
        writes.clear();
        click(table, 7);
        QCOMPARE(valuesOf("HM10"), (runs ? QList<int>{1, 0} : QList<int>{}));
    }

    void keyZeroRunsItsBuiltInAction() {
        FunctionKeyTable table(&holder);
        QList<QPair<int, int>> functions; // subcode, side
        // Key 0's built-in action reaches this hook in place of the key's listed actions; each
        // call checks the function group and the target tag's kind and flags.
        pressContext.screenFunction = [&functions](TouchActionEngine &engine, ActionSide side) {
            const TouchFunction function = engine.function();
            const DeviceTag target = engine.deviceBlock().target;
            QCOMPARE(int(function.group), 0);
            QCOMPARE(int(target.kind), 1);
            QCOMPARE(int(target.flags), 32);
            functions.append({int(function.subcode), int(side)});
        };
        Key key0;
        key0.actions = {momentary(10)}; // not used: key 0 has its built-in action
        QVERIFY(table.parse(keyFile({key0})));
        click(table, 0);
        QVERIFY(writes.isEmpty());
        // Exactly one call, subcode 3, on the release side only, and no PLC writes.
        QCOMPARE(functions, (QList<QPair<int, int>>{{3, int(ActionSide::Release)}}));
    }

    void filesCutShortAndAbsentKeys() {
        FunctionKeyTable table(&holder);
        Key key;
        key.pressDelay = 4;
        key.actions = {momentary(10), momentary(11)};
        // Layout of whole: header 3, key 0's record 272, key 1's record 272, two 67-byte actions,
        // then six more records.
        const QByteArray whole = keyFile({Key{}, key});
        // Cut inside key 1's second action: key 1 keeps its record and its one whole action.
        QVERIFY(!table.parse(whole.left(3 + 272 + 272 + 67 + 20)));
        QCOMPARE(table.key(1).pressDelay, uint16_t(4));
        QCOMPARE(int(table.key(1).actions.size()), 1);
        QCOMPARE(table.key(2).pressDelay, uint16_t(0));
        // A cut at 100 bytes ends inside key 0's record, and key 1 goes back to its defaults, so a
        // new parse starts from an empty table.
        QVERIFY(!table.parse(whole.left(100)));
        QCOMPARE(table.key(1).pressDelay, uint16_t(0));
        // Two bytes are shorter than the 3-byte header, and the parse fails.
        QVERIFY(!table.parse(QByteArray(2, '\0')));
        // "Keys present" 0: eight all-zero keys.
        QVERIFY(table.parse(keyFile({}, false)));
        for (int i = 0; i < 8; ++i)
            QVERIFY(table.key(i).actions.empty());
        // After the failures the whole file still parses, with both of key 1's actions.
        QVERIFY(table.parse(whole));
        QCOMPARE(int(table.key(1).actions.size()), 2);
    }

    void loaderReadsTheProjectFile() {
        // Runs in a temporary working directory, so projectFolder is made fresh and empty.
        TempCwd cwd;
        QVERIFY(QDir().mkpath(projectFolder));
        loadFunctionKeys();
        QVERIFY(!functionKeyTable); // no file, no table
        Key key;
        key.actions = {momentary(13)};
        // Only once FunctionKey.dat exists does the loader make the global table; its key 2 then
        // writes HM13.
        QVERIFY(cwd.write(projectFolder + "FunctionKey.dat", keyFile({Key{}, Key{}, key})));
        loadFunctionKeys();
        QVERIFY(functionKeyTable);
        click(*functionKeyTable, 2);
        QCOMPARE(valuesOf("HM13"), (QList<int>{1, 0}));
        deleteFunctionKeys();
        QVERIFY(!functionKeyTable);
    }
};

QTEST_MAIN(FunctionKeysTest)
#include "test_functionkeys.moc"
