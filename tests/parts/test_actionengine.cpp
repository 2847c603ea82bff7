// The touch-action engine: bit writes on word bits, the IIW word and bit devices for every
// action code; word writes (constants, BCD, float, steps and source plus step); the
// confirmation, macro order, command events and a list run without any button.
#include "core/iiwmask.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "parts/operating/presscontext.h"
#include "parts/operating/touchactions.h"
#include "screen/hmi_messageboxdialog.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QtTest>

using partdev::get;
using partdev::put;

namespace {

// A 67-byte ButtonActionRecord written at its documented offsets.
struct Action {
    // group and subcode go to offsets 1 and 3. setFunction in the engine tests uses the same pair.
    uint16_t group = 0, subcode = 0;
    uint32_t slotMode = 0, target = 0;
    uint8_t wordFlags = 0;
    devrec::Tag device;
    devrec::Tag source;
    double constant = 0;
    uint8_t code = 0;

    // Writes 0xEE at offset 0 and then every field at fixed offsets into 67 bytes; the chained
    // calls rely on each BinWriter setter returning the writer.
    QByteArray bytes() const {
        BinWriter w(67);
        w.u8(0, 0xEE).u16(1, group).u16(3, subcode).u32(5, slotMode).u32(9, target);
        w.u8(13, wordFlags).bytes(16, devrec::tagBytes(device)).bytes(37, devrec::tagBytes(source));
        partdev::f64(w, 58, constant);
        w.u8(66, code);
        return w.data();
    }
    // Turns the bytes into the engine's record type, so each test drives loadAction through the
    // same byte layout.
    ButtonActionRecord record() const { return devrec::as<ButtonActionRecord>(bytes()); }
};

// The three bit targets bitMatrix covers: a bit of a word, the IIW mask word and a bit device.
enum TargetKind { WordBit, BitWord, BitDevice };

devrec::Tag targetOf(TargetKind kind) {
    switch (kind) {
    case WordBit:
        return partdev::hd(100, 0, 1, 0, 5); // bit 5 of HD100
    case BitWord: {
        // "IIW" address 20: bit 4 of the mask, stored whole in HD200's place.
        devrec::Tag t = partdev::hd(200, 0, 1);
        t.name = "IIW";
        t.address = 20;
        t.kind = 0;
        return t;
    }
    case BitDevice:
        return partdev::hm(10);
    }
    // Only reached for a value outside the enum.
    return {};
}

// What the test reads back: the whole word, or the device's own bit.
int32_t readBack(TargetKind kind, const devrec::Tag &t) {
    return kind == BitDevice ? partdev::bit(t) : get(t);
}

// One recorded write: the value, the text (the screen object name in bitMatrix) and the writer
// name.
struct Written {
    int32_t value;
    QString text;
    QString source;
};

} // namespace

class ActionEngineTest : public QObject {
    Q_OBJECT

    std::vector<Written> writes;

private slots:
    void init() {
        // init and cleanup pass the same argument, so every test starts and ends from the same
        // globals.
        resetCoreGlobals(4242);
        createSharedSegments();
        // Called in both init and cleanup, since tests assign pressContext hooks that must not
        // carry over.
        resetPressContext();
        iiw::reset();
        writes.clear();
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &, int32_t value, QAnyStringView text, QAnyStringView source) {
                writes.push_back({value, text.toString(), source.toString()});
            });
    }
    void cleanup() {
        resetPressContext();
        // Deletes the dialog a confirmation test created, so the next test starts without one.
        delete globalMessageBoxDialog.data();
        resetCoreGlobals(4242);
    }

    void bitMatrix_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("constant");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("afterPress");
        QTest::addColumn<int>("afterRelease");
        QTest::addColumn<int>("modeByte");
        QTest::addColumn<int>("writeCount");
        // word bit: bit 5 of a word holding other bits that must stay
        QTest::newRow("word set") << int(WordBit) << 0 << 1.0 << 0x0001 << 0x0021 << 0x0021 << 0 << 1;
        QTest::newRow("word set 0.0") << int(WordBit) << 0 << 0.0 << 0x0021 << 0x0001 << 0x0001 << 0 << 1;
        QTest::newRow("word reset") << int(WordBit) << 1 << 1.0 << 0x0021 << 0x0001 << 0x0001 << 1 << 1;
        // Momentary sets the bit on press and restores it on release, which takes two writes.
        // modeByte is the code after the press and 0 after the release.
        QTest::newRow("word momentary") << int(WordBit) << 2 << 1.0 << 0x0001 << 0x0021 << 0x0001 << 2 << 2;
        QTest::newRow("word momentary 0.0")
            << int(WordBit) << 2 << 0.0 << 0x0021 << 0x0001 << 0x0021 << 2 << 2;
        QTest::newRow("word alternate") << int(WordBit) << 3 << 1.0 << 0x0021 << 0x0001 << 0x0001 << 3 << 1;
        // Code 4 leaves the value unchanged. A word bit still records one write, and a bit device
        // records none.
        QTest::newRow("word code 4") << int(WordBit) << 4 << 1.0 << 0x0021 << 0x0021 << 0x0021 << 4 << 1;
        // IIW: the mask starts with bit 0 set, so the whole mask is seen to be written
        QTest::newRow("IIW set") << int(BitWord) << 0 << 0.0 << 0x0001 << 0x0011 << 0x0011 << 0 << 1;
        QTest::newRow("IIW reset") << int(BitWord) << 1 << 0.0 << 0x0011 << 0x0001 << 0x0001 << 1 << 1;
        QTest::newRow("IIW momentary") << int(BitWord) << 2 << 0.0 << 0x0001 << 0x0011 << 0x0001 << 2 << 2;
        QTest::newRow("IIW alternate") << int(BitWord) << 3 << 0.0 << 0x0011 << 0x0001 << 0x0001 << 3 << 1;
        // bit device: the constant is written, truncated
        QTest::newRow("bit set") << int(BitDevice) << 0 << 1.0 << 0 << 1 << 1 << 0 << 1;
        QTest::newRow("bit reset") << int(BitDevice) << 1 << 1.0 << 1 << 0 << 0 << 1 << 1;
        QTest::newRow("bit momentary") << int(BitDevice) << 2 << 1.0 << 0 << 1 << 0 << 2 << 2;
        QTest::newRow("bit momentary 0.0") << int(BitDevice) << 2 << 0.0 << 1 << 0 << 1 << 2 << 2;
        QTest::newRow("bit alternate 0") << int(BitDevice) << 3 << 1.0 << 0 << 1 << 1 << 3 << 1;
        QTest::newRow("bit alternate 1") << int(BitDevice) << 3 << 1.0 << 1 << 0 << 0 << 3 << 1;
        QTest::newRow("bit code 4") << int(BitDevice) << 4 << 1.0 << 1 << 1 << 1 << 4 << 0;
    }
    void bitMatrix() {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(double, constant);
        QFETCH(int, before);
        QFETCH(int, afterPress);
        QFETCH(int, afterRelease);
        QFETCH(int, modeByte);
        QFETCH(int, writeCount);
        const TargetKind k = TargetKind(kind);
        const devrec::Tag target = targetOf(k);
        if (k == BitDevice) {
            devrec::Tag byte = target;
            // A bit device sits as one bit of its byte. HM10 is bit 10 & 7 = 2, so a before value
            // of 1 is put as 4.
            put(byte, before << (target.address & 7));
        } else {
            put(target, before);
        }
        // The IIW row's word and the global mask start equal, so the press must write the whole
        // mask.
        if (k == BitWord) iiwMask = uint32_t(before);

        QWidget screen;
        screen.setObjectName("page3");
        TouchActionEngine engine;
        engine.screenContext = &screen;
        Action a;
        a.device = target;
        a.constant = constant;
        a.code = uint8_t(code);
        engine.loadAction(a.record());
        // loadAction copies the action code into modeByte before anything is pressed.
        QCOMPARE(int(engine.modeByte), code);

        QVERIFY(engine.pressAction());
        QCOMPARE(readBack(k, target), afterPress);
        QCOMPARE(int(engine.modeByte), modeByte);
        if (k == BitWord) QCOMPARE(int(iiwMask.load()), afterPress);
        QVERIFY(engine.releaseAction());
        QCOMPARE(readBack(k, target), afterRelease);
        QCOMPARE(int(engine.modeByte), 0);
        QCOMPARE(int(writes.size()), writeCount);
        // Every write carries the writer name button and the screen's object name.
        for (const Written &w : writes) {
            QCOMPARE(w.source, QStringLiteral("button"));
            QCOMPARE(w.text, QStringLiteral("page3"));
        }
    }

    void bitWordSharedWithMacros() {
        // A macro's change of the mask is seen by the next touch, and the press marks the tag.
        const devrec::Tag target = targetOf(BitWord);
        TouchActionEngine engine;
        Action a;
        a.device = target;
        a.code = 0;
        engine.loadAction(a.record());
        iiw::setBit(9); // as a macro built-in would
        QVERIFY(engine.pressAction());
        // setBit(9) makes the mask 0x200. The press adds bit 4 (0x010), and the whole mask 0x0210
        // lands in HD200's place. The tag is then marked with bit 4.
        QCOMPARE(get(target), 0x0210);
        QCOMPARE(int(engine.deviceBlock().target.bitNumber()), 4);
    }

    void wordWrites_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("wordFlags");
        QTest::addColumn<double>("constant");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("written");
        QTest::addColumn<qint64>("passed"); // the value handed to the write service
        QTest::addColumn<int>("stored");    // what the image holds afterwards
        // Flag values as used below: add is 0x60, sub is 0x20 and plus (source plus constant) is
        // 0x80.
        const int add = 0x20 | 0x40, sub = 0x20, plus = 0x80;
        QTest::newRow("signed 1234") << 0 << 0 << 0 << 1234.0 << 0 << 0 << true << qint64(1234) << 1234;
        // -2 on a 16-bit target is stored as 0xFFFE. The 32-bit row keeps -2.
        QTest::newRow("signed -2") << 0 << 0 << 0 << -2.0 << 0 << 0 << true << qint64(-2) << 0xFFFE;
        QTest::newRow("signed 32 -2") << 0 << 2 << 0 << -2.0 << 0 << 0 << true << qint64(-2) << -2;
        QTest::newRow("BCD 12") << 2 << 0 << 0 << 12.0 << 0 << 0 << true << qint64(0x12) << 0x12;
        QTest::newRow("BCD 9999") << 2 << 0 << 0 << 9999.0 << 0 << 0 << true << qint64(0x9999) << 0x9999;
        // 10000 has no four-digit BCD form, so nothing is written and the preset 7 stays. The
        // 32-bit row takes it as 0x10000.
        QTest::newRow("BCD 10000 refused") << 2 << 0 << 0 << 10000.0 << 7 << 0 << false << qint64(0) << 7;
        QTest::newRow("BCD 32 10000")
            << 2 << 2 << 0 << 10000.0 << 0 << 0 << true << qint64(0x10000) << 0x10000;
        QTest::newRow("BCD -1 refused") << 2 << 0 << 0 << -1.0 << 7 << 0 << false << qint64(0) << 7;
        // A constant is the integer "%.0f" prints: ties go to the even neighbour.
        QTest::newRow("%.0f 0.5") << 0 << 2 << 0 << 0.5 << 7 << 0 << true << qint64(0) << 0;
        QTest::newRow("%.0f 1.5") << 0 << 2 << 0 << 1.5 << 7 << 0 << true << qint64(2) << 2;
        QTest::newRow("%.0f 2.5") << 0 << 2 << 0 << 2.5 << 7 << 0 << true << qint64(2) << 2;
        QTest::newRow("%.0f -2.5") << 0 << 2 << 0 << -2.5 << 7 << 0 << true << qint64(-2) << -2;
        QTest::newRow("%.0f 1e10")
            << 1 << 2 << 0 << 1e10 << 7 << 0 << true << qint64(0x540BE400) << int(0x540BE400);
        QTest::newRow("%.0f BCD 2.5") << 2 << 0 << 0 << 2.5 << 7 << 0 << true << qint64(0x2) << 0x2;
        QTest::newRow("%.0f BCD 9999.5 prints 10000: refused")
            << 2 << 0 << 0 << 9999.5 << 7 << 0 << false << qint64(0) << 7;
        QTest::newRow("float 1.5") << 3 << 2 << 0 << 1.5 << 0 << 0 << true << qint64(0x3FC00000)
                                   << 0x3FC00000;
        // The write service is handed the full sum 65536, while the 16-bit image keeps 0.
        // Decrementing 0 hands over 65535 unsigned, or -1 for a signed 32-bit target.
        QTest::newRow("inc 65535") << 1 << 0 << add << 1.0 << 65535 << 0 << true << qint64(65536) << 0;
        QTest::newRow("dec 0") << 1 << 0 << sub << 1.0 << 0 << 0 << true << qint64(65535) << 65535;
        QTest::newRow("dec 32 0") << 0 << 2 << sub << 1.0 << 0 << 0 << true << qint64(-1) << -1;
        QTest::newRow("inc BCD 0x19") << 2 << 0 << add << 1.0 << 0x19 << 0 << true << qint64(0x20) << 0x20;
        // 0x3FC00000 is 1.5f. Adding 0.5 gives 2.0f, which is 0x40000000.
        QTest::newRow("inc float") << 3 << 2 << add << 0.5 << 0x3FC00000 << 0 << true << qint64(0x40000000)
                                   << 0x40000000;
        QTest::newRow("source 100 + 5") << 0 << 0 << plus << 5.0 << 0 << 100 << true << qint64(105) << 105;
        // Source BCD 0x99 reads as 99. Plus 1 is 100, which is written as 0x100.
        QTest::newRow("source BCD 0x99 + 1")
            << 2 << 0 << plus << 1.0 << 0 << 0x99 << true << qint64(0x100) << 0x100;
        // Unlike the increment row, the source sum is cut before it is handed over: 65535 + 1
        // hands over 0.
        QTest::newRow("source 65535 + 1 cut")
            << 1 << 0 << plus << 1.0 << 0 << 65535 << true << qint64(0) << 0;
    }
    void wordWrites() {
        QFETCH(int, format);
        QFETCH(int, words);
        QFETCH(int, wordFlags);
        QFETCH(double, constant);
        QFETCH(int, current);
        QFETCH(int, source);
        QFETCH(bool, written);
        QFETCH(qint64, passed);
        QFETCH(int, stored);
        const devrec::Tag target = partdev::hd(300, format, 2, words);
        const devrec::Tag from = partdev::hd(310, format, 2, words);
        put(target, current);
        put(from, source);
        TouchActionEngine engine;
        // Press-side functions are enabled, so the counter shows whether the press went past the
        // write check.
        engine.functionsOnPress = true;
        int functions = 0;
        pressContext.screenFunction = [&functions](TouchActionEngine &, ActionSide) { ++functions; };
        Action a;
        a.device = target;
        a.source = from;
        a.wordFlags = uint8_t(wordFlags);
        a.constant = constant;
        engine.loadAction(a.record());
        QVERIFY(engine.pressAction());
        QCOMPARE(int(writes.size()), written ? 1 : 0);
        if (written) QCOMPARE(qint64(writes.front().value), passed);
        QCOMPARE(get(target), stored);
        // A BCD constant that does not fit skips the press-side functions too.
        QCOMPARE(functions, written ? 1 : 0);
    }

    void writeModesWithoutWrite_data() {
        QTest::addColumn<int>("writeMode");
        QTest::newRow("0") << 0;
        QTest::newRow("3") << 3;
    }
    void writeModesWithoutWrite() {
        QFETCH(int, writeMode);
        TouchActionEngine engine;
        std::vector<bool> looks;
        engine.setLook = [&looks](bool on) { looks.push_back(on); };
        int functions = 0;
        pressContext.screenFunction = [&functions](TouchActionEngine &, ActionSide side) {
            functions += side == ActionSide::Release;
        };
        Action a;
        a.device = partdev::hd(400, 0, writeMode);
        a.constant = 77;
        engine.loadAction(a.record());
        // Write modes 0 and 3 write nothing. The look still goes on at the press and off at the
        // release, and the release-side function runs once.
        engine.pressAction();
        engine.releaseAction();
        QVERIFY(writes.empty());
        QCOMPARE(looks, (std::vector<bool>{true, false}));
        QCOMPARE(functions, 1);
    }

    void confirmationRejectedDoesNothing() {
        globalMessageBoxDialog = new HMI_MessageBoxDialog(nullptr);
        TouchActionEngine engine;
        engine.confirmation.enabled = true;
        engine.confirmation.autoRejectSeconds = 7;
        engine.pressMacro = {true, 12};
        int macros = 0;
        pressContext.runMacro = [&macros](uint16_t) { ++macros; };
        bool looked = false;
        engine.setLook = [&looked](bool) { looked = true; };
        Action a;
        a.device = partdev::hd(500);
        a.constant = 9;
        engine.loadAction(a.record());
        // A zero-delay timer rejects the dialog once its event loop runs inside pressAction.
        QTimer::singleShot(0, globalMessageBoxDialog.data(), [] { globalMessageBoxDialog->reject(); });
        QVERIFY(engine.pressAction());
        QCOMPARE(globalMessageBoxDialog->text(), QStringLiteral("continue?"));
        QCOMPARE(int(globalMessageBoxDialog->autoRejectSeconds()), 7);
        // After a rejection, pressAction still returns true. The answer is 0, and no macro, look
        // change or write follows.
        QCOMPARE(engine.confirmation.answer, 0);
        QCOMPARE(macros, 0);
        QVERIFY(!looked);
        QVERIFY(writes.empty());
        QCOMPARE(get(a.device), 0);
    }

    void confirmationAcceptedRunsMacroBeforeRead() {
        globalMessageBoxDialog = new HMI_MessageBoxDialog(nullptr);
        TouchActionEngine engine;
        engine.confirmation.enabled = true;
        engine.pressMacro = {true, 12};
        const devrec::Tag target = partdev::hd(510, 0, 2);
        // The macro changes the target; the increment sees the macro's value.
        pressContext.runMacro = [&target](uint16_t number) {
            QCOMPARE(int(number), 12);
            put(target, 40);
        };
        Action a;
        a.device = target;
        a.wordFlags = 0x60;
        a.constant = 2;
        engine.loadAction(a.record());
        QTimer::singleShot(0, globalMessageBoxDialog.data(),
                           [] { globalMessageBoxDialog->okButton()->click(); });
        QVERIFY(engine.pressAction());
        QCOMPARE(engine.confirmation.answer, 1);
        QCOMPARE(get(target), 42);
    }

    void noDialogMeansNotConfirmed() {
        TouchActionEngine engine;
        // Confirmation is enabled but no dialog was created in this test. The press returns true
        // and writes nothing.
        engine.confirmation.enabled = true;
        Action a;
        a.device = partdev::hd(520);
        a.constant = 5;
        engine.loadAction(a.record());
        QVERIFY(engine.pressAction());
        QVERIFY(writes.empty());
    }

    void ownerDeletedDuringConfirmation() {
        globalMessageBoxDialog = new HMI_MessageBoxDialog(nullptr);
        auto *owner = new QObject;
        auto *engine = new TouchActionEngine(owner);
        Action a;
        a.device = partdev::hd(530);
        a.constant = 5;
        engine->loadAction(a.record());
        engine->confirmation.enabled = true;
        // Inside the dialog's loop, the engine and its owner are deleted before OK is clicked.
        // pressAction returns false and writes nothing.
        QTimer::singleShot(0, globalMessageBoxDialog.data(), [&] {
            delete engine;
            delete owner;
            globalMessageBoxDialog->okButton()->click();
        });
        QVERIFY(!engine->pressAction());
        QVERIFY(writes.empty());
    }

    void commandEvents_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("subcode");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("type");
        // Each row pairs a setFunction group and subcode with the object tag and event type the
        // engine sends. Alarm history 14 and alarm list 9 share type 11600.
        QTest::newRow("alarm history 13") << 1 << 13 << "alarmhistory" << 11613;
        QTest::newRow("alarm history 14") << 1 << 14 << "alarmhistory" << 11600;
        QTest::newRow("alarm list 6") << 2 << 6 << "alarmlist" << 11609;
        QTest::newRow("alarm list 7") << 2 << 7 << "alarmlist" << 11611;
        QTest::newRow("alarm list 9") << 2 << 9 << "alarmlist" << 11600;
        QTest::newRow("data list 5") << 3 << 5 << "datalist" << 11605;
        QTest::newRow("advance alarm 11") << 5 << 11 << "advancealarmtable" << 11711;
        QTest::newRow("history trend 10") << 6 << 10 << "historytrendchart" << 11810;
        QTest::newRow("logging 0") << 7 << 0 << "LoggingDataList" << 11900;
        QTest::newRow("logging 1") << 7 << 1 << "LoggingDataList" << 11901;
    }
    void commandEvents() {
        QFETCH(int, group);
        QFETCH(int, subcode);
        QFETCH(QString, tag);
        QFETCH(int, type);
        QWidget screen;
        screen.setObjectName("overlay1");
        TouchActionEngine engine;
        engine.screenContext = &screen;
        engine.setFunction(uint16_t(group), uint16_t(subcode), 0, 0);
        QList<std::pair<QString, int>> sent;
        QObject *seenScreen = nullptr;
        pressContext.sendCommand = [&](QObject *context, const QString &t, QEvent &e) {
            seenScreen = context;
            sent << std::pair(t, int(e.type()));
        };
        // functionsOnPress is left unset here, so nothing is sent until the release. The context
        // passed along is the screen.
        engine.pressAction(); // functions act on the release
        QVERIFY(sent.isEmpty());
        engine.releaseAction();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.front().first, tag);
        QCOMPARE(sent.front().second, type);
        QCOMPARE(seenScreen, &screen);
    }

    void defaultForwarderReachesTaggedChildren() {
        QWidget screen;
        QObject list1(&screen), list2(&screen), other(&screen);
        list1.setObjectName("datalist");
        list2.setObjectName("sp1_3_datalist");
        other.setObjectName("alarmlist");
        // The filter counts events of type 11602 and returns false so the events go on. The two
        // objects whose names are datalist and sp1_3_datalist receive them, and alarmlist does
        // not, giving a count of 2.
        struct Counter : QObject {
            int seen = 0;
            bool eventFilter(QObject *, QEvent *e) override {
                seen += e->type() == QEvent::Type(11602);
                return false;
            }
        } counter;
        for (QObject *o : {&list1, &list2, &other})
            o->installEventFilter(&counter);
        TouchActionEngine engine;
        engine.screenContext = &screen;
        // No sendCommand hook is assigned in this test, so the release goes through the engine's
        // default forwarding to the screen's children.
        engine.setFunction(3, 2, 0, 0);
        engine.releaseAction();
        QCOMPARE(counter.seen, 2);
    }

    void repeatingTrendCommand() {
        TouchActionEngine engine;
        engine.functionsOnPress = true;
        engine.setFunction(6, 2, 0, 0);
        int armed = 0;
        engine.armRepeat = [&armed] { ++armed; };
        int sent = 0;
        pressContext.sendCommand = [&sent](QObject *, const QString &, QEvent &) { ++sent; };
        Action a;
        a.group = 6;
        a.subcode = 2;
        a.device = partdev::hd(600);
        a.constant = 3;
        engine.loadAction(a.record());
        engine.functionsOnPress = true;
        // The first press writes HD600 once, sends the command, sets repeat and arms once.
        QVERIFY(engine.pressAction());
        QVERIFY(engine.repeat);
        QCOMPARE(armed, 1);
        QCOMPARE(int(writes.size()), 1);
        // A repeated press skips its device action and sends the command again.
        QVERIFY(engine.pressAction());
        QCOMPARE(int(writes.size()), 1);
        QCOMPARE(sent, 2);
        QCOMPARE(armed, 2);
    }

    void listRunsWithoutButton() {
        // A function-key style list: a momentary bit and a word constant, press then release.
        const devrec::Tag bit = partdev::hm(20);
        const devrec::Tag word = partdev::hd(700);
        Action first;
        first.device = bit;
        first.constant = 1;
        first.code = 2;
        Action second;
        second.device = word;
        second.constant = 321;
        const ButtonActionRecord list[] = {first.record(), second.record()};
        TouchActionEngine engine;
        bool looked = false;
        engine.setLook = [&looked](bool) { looked = true; };
        // runList works from the records alone. The press sets HM20 and writes 321 to HD700, and
        // executorMode is clear again when it returns. The release clears the momentary bit, and
        // setLook is never called.
        QVERIFY(engine.runList(list, 2, ActionSide::Press));
        QCOMPARE(partdev::bit(bit), 1);
        QCOMPARE(get(word), 321);
        QVERIFY(!engine.executorMode);
        QVERIFY(engine.runList(list, 2, ActionSide::Release));
        QCOMPARE(partdev::bit(bit), 0);
        QVERIFY(!looked); // executor mode leaves the look alone
    }
};

QTEST_MAIN(ActionEngineTest)
#include "test_actionengine.moc"
