// Simple macros: turns that pass when a macro is blocked, the security level, bit actions
// with their pulses and writer names, data actions with steps, masks and BCD, the function
// code that ends a macro, and the screen functions that reach the GUI thread.
#include "core/globals.h"
#include "core/iiwmask.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "macro/macroscreendoor.h"
#include "macro/simplemacro.h"
#include "screen/panelscreen.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QStackedWidget>
#include <QtTest>
#include <memory>
#include <tuple>
#include <thread>

namespace {
// One recorded write: the value handed to the write recorder and the writer name that came with
// it. Equality compares both, so a QCOMPARE of two lists checks the order, the values and the
// names together.
struct Write {
    int32_t value;
    QString source;
    bool operator==(const Write &o) const { return value == o.value && source == o.source; }
};

// Records each page and window request as one text line in calls, in the order made, so a test can
// compare the exact sequence the macro table produced. The open mode is only stored and handed
// back.
class RecordingDoor : public MacroScreenDoor {
public:
    QStringList calls;
    uint8_t mode = 0;
    void requestScreen(uint16_t page, bool deferred) override {
        calls << QStringLiteral("screen %1 %2").arg(page).arg(deferred ? "deferred" : "now");
    }
    // The trailing flag is ignored, so a popup request is logged by slot and window alone;
    // requestSupWin below does the same.
    void requestOverlapWin(int slot, uint16_t window, bool) override {
        calls << QStringLiteral("popup %1 %2").arg(slot).arg(window);
    }
    void requestSupWin(int slot, uint16_t window, bool) override {
        calls << QStringLiteral("inpage %1 %2").arg(slot).arg(window);
    }
    void setOpenMode(uint8_t m) override { mode = m; }
    uint8_t openMode() const override { return mode; }
};

// Builds a 524-byte macro header with the security level at offset 257, the optional condition
// record from 258 and the step count in the last byte, 523. An empty condition leaves the bytes at
// 258 untouched. steps is cast to uint8_t, so a count above 255 wraps.
QByteArray header(int steps, uint8_t level = 0, const QByteArray &condition = {}) {
    BinWriter w(524);
    w.u8(257, level);
    if (!condition.isEmpty()) w.bytes(258, condition);
    w.u8(523, uint8_t(steps));
    return w.data();
}

// A 383-byte function step: a first byte of 0 marks it as a function, where actionStep writes 1.
// It holds the 16-bit code at offset 3, then a 32-bit selector at 5 and a 32-bit target at 9.
QByteArray functionStep(uint16_t code, uint32_t selector = 0, uint32_t target = 0) {
    BinWriter w(383);
    w.u8(0, 0);
    w.u16(3, code);
    w.u32(5, selector);
    w.u32(9, target);
    return w.data();
}

// The fields of one action step, as actionStep lays them out. Everything except mode stays zero or
// empty unless a test sets it.
struct Action {
    devrec::Tag target;
    uint8_t mode = 2; // data action
    double constant = 0;
    uint8_t bitCode = 0;
    uint32_t operations = 0;
    uint32_t mask = 0;
    devrec::Tag source;
    // Formula operators and operands (kind, device, stored value).
    QByteArray operators;
    QList<std::tuple<uint8_t, devrec::Tag, double>> operands;
};
// Serialises an Action into a 383-byte step whose first byte is 1. Operands take 30-byte slots
// from offset 79: operand k has its kind at 79+30k, its tag at 80+30k and its double at 101+30k.
// For example, operand 1 uses offsets 109, 110 and 131.
QByteArray actionStep(const Action &a) {
    BinWriter w(383);
    w.u8(0, 1);
    w.u8(13, a.mode);
    w.bytes(16, devrec::tagBytes(a.target));
    w.bytes(37, devrec::tagBytes(a.source));
    partdev::f64(w, 58, a.constant);
    w.u8(66, a.bitCode);
    w.u32(67, a.operations);
    w.u32(71, a.mask);
    // leftJustified with truncation set makes the operator field exactly four bytes: shorter input
    // is padded with zero bytes, and longer input is cut.
    w.bytes(75, a.operators.leftJustified(4, '\0', true));
    // At most five operands are written. The last slot, k=4, ends at 101+120+8 = 229, inside the
    // 383-byte record; any operands beyond the fifth are dropped.
    for (int k = 0; k < a.operands.size() && k < 5; ++k) {
        const auto &[kind, tag, value] = a.operands[k];
        w.u8(79 + 30 * k, kind);
        w.bytes(80 + 30 * k, devrec::tagBytes(tag));
        partdev::f64(w, 101 + 30 * k, value);
    }
    return w.data();
}

// Adds 1 to HD<address> (a step action on a 16-bit word).
QByteArray countStep(int address) {
    Action a;
    a.target = partdev::hd(address, 1);
    // 0x62 is the mode the dataActions rows show adding the constant, where 0x22 subtracts it.
    a.mode = 0x62;
    a.constant = 1;
    return actionStep(a);
}

// Allocates each level before filling it. First the macro count, then for each macro its header,
// its step count and its steps, each placed by macro index and step index.
void fill(SimpleMacroTable &t, const QList<QPair<QByteArray, QList<QByteArray>>> &macros) {
    t.allocMacros(int(macros.size()));
    for (int i = 0; i < macros.size(); ++i) {
        t.setMacroHeader(i, macros[i].first);
        t.allocSteps(i, int(macros[i].second.size()));
        for (int j = 0; j < macros[i].second.size(); ++j)
            t.setStep(i, j, macros[i].second[j]);
    }
}

// Reads HD<address> through the tag partdev::hd builds from a bare address.
int32_t word(int address) {
    return partdev::get(partdev::hd(address));
}
} // namespace

// For each test, init installs fresh globals, shared segments, a temporary working directory, the
// recording door and a write recorder, and cleanup removes them. Each slot therefore sees only its
// own writes and screen requests.
class TestSimpleMacro : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    RecordingDoor door;
    // Filled by the recorder that init installs; runAction clears it just before its single step.
    QList<Write> writes;

    // One data action on a fresh table; the writes it made.
    QList<Write> runAction(const Action &a) {
        // A header(1) macro has level 0 and no condition, so one step() runs its one action
        // exactly once.
        SimpleMacroTable t;
        fill(t, {{header(1), {actionStep(a)}}});
        writes.clear();
        t.step();
        return writes;
    }

private slots:
    void init() {
        resetCoreGlobals();
        createSharedSegments();
        cwd = std::make_unique<TempCwd>();
        // Assigning a fresh door empties the calls and the mode left by the previous test.
        door = RecordingDoor();
        macroscreen::install(&door);
        writes.clear();
        // Only the value and the writer name are kept; the request and the text argument are
        // ignored.
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &, int32_t value, QAnyStringView, QAnyStringView source) {
                writes << Write{value, source.toString()};
            });
    }
    void cleanup() {
        // The recorder captures this, so it is cleared before the object's state goes away.
        plcAccess.setWriteRecorder({});
        macroscreen::install(nullptr);
        cwd.reset();
        resetCoreGlobals();
    }

    // Turns 0, 1, 2, 0: a blocked macro (condition bit HM0 off) still takes its turn.
    void turns() {
        // A mode 1 condition on HM0. The test shows it blocks the macro while HM0 is 0 and lets it
        // run once HM0 is 1.
        devrec::Condition blocked;
        blocked.mode = 1;
        blocked.limit.tag = partdev::hm(0);
        SimpleMacroTable t;
        fill(t, {{header(1), {countStep(100)}},
                 {header(1, 0, devrec::conditionBytes(blocked)), {countStep(101)}},
                 {header(1), {countStep(102)}}});
        // Four turns run macros 0, 1, 2, 0. HD100 is counted twice, HD101 not at all because macro
        // 1 is blocked, and HD102 once. The blocked turn still advances the index, which then
        // points at 1.
        for (int i = 0; i < 4; ++i)
            t.step();
        QCOMPARE(word(100), 2);
        QCOMPARE(word(101), 0);
        QCOMPARE(word(102), 1);
        QCOMPARE(t.nextIndex(), 1);
        // Turning HM0 on lets the very next turn, which is macro 1, run its step.
        partdev::put(partdev::hm(0), 1);
        t.step();
        QCOMPARE(word(101), 1);
    }

    // A level 3 macro waits until the user reaches level 3.
    void securityLevel() {
        SimpleMacroTable t;
        fill(t, {{header(1, 3), {countStep(100)}}});
        // Each turn at level 2 skips the only macro, so two turns leave HD100 at 0. The single
        // turn after the level is raised to 3 counts once.
        securityStore.setCurrentLevel(2);
        t.step();
        t.step();
        QCOMPARE(word(100), 0);
        securityStore.setCurrentLevel(3);
        t.step();
        QCOMPARE(word(100), 1);
    }

    // Code 7 ends the macro's steps in every turn.
    void unknownFunctionEndsSteps() {
        SimpleMacroTable t;
        fill(t, {{header(3), {countStep(110), functionStep(7), countStep(111)}}});
        // Each of the two turns runs countStep(110) and then stops at code 7 before
        // countStep(111), so HD110 ends at 2 and HD111 stays 0.
        t.step();
        t.step();
        QCOMPARE(word(110), 2);
        QCOMPARE(word(111), 0);
    }

    // Pulses on a word bit, a bit device and "IIW", with their writer names.
    void bitActions() {
        Action pulse;
        // bitCode 2 on bit 5 of HD10 pulses it: 0x0101 with bit 5 set is 0x0121, then it is
        // cleared back to 0x0101. A word bit is written under the name SimpleMacro.
        pulse.target = partdev::hd(10, 1, 2, 0, 5);
        pulse.mode = 0;
        pulse.bitCode = 2;
        partdev::put(partdev::hd(10), 0x0101);
        QCOMPARE(runAction(pulse), (QList<Write>{{0x0121, "SimpleMacro"}, {0x0101, "SimpleMacro"}}));

        Action bit = pulse;
        bit.target = partdev::hm(20);
        // kind 1 makes HM20 a bit device. The same pulse then writes 1 and 0 under the name SIMPLE
        // MACRO.
        bit.target.kind = 1;
        QCOMPARE(runAction(bit), (QList<Write>{{1, "SIMPLE MACRO"}, {0, "SIMPLE MACRO"}}));
        // With bitCode 0, a constant of 1.9 writes 1 once, with no write back.
        bit.bitCode = 0;
        bit.constant = 1.9;
        QCOMPARE(runAction(bit), (QList<Write>{{1, "SIMPLE MACRO"}}));

        Action mask = pulse;
        mask.target = devrec::internal("IIW", 18, devrec::flags(2));
        mask.target.kind = 1;
        mask.bitCode = 3;
        // The mask starts as 0x10. bitCode 3 adds 0x04 on the first run (0x14) and removes it on
        // the second (0x10), each as one whole-mask write.
        iiw::setBit(4);
        QCOMPARE(runAction(mask), (QList<Write>{{0x0014, "SIMPLE MACRO"}}));
        QCOMPARE(runAction(mask), (QList<Write>{{0x0010, "SIMPLE MACRO"}}));
    }

    // formula: 0 none; otherwise the kind of x0 in x0 + 1.0 (1 the start value, 3 the device
    // HD32), worked in the target's format.
    void dataActions_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("constant");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("formula");
        QTest::addColumn<QList<Write>>("expected");
        // The step result is cut to an integer: 10 + 2.6 = 12.6 gives 12, and 10 - 2.6 = 7.4 gives
        // 7. Step rows are written as button, plain constants as SimpleMacro.
        QTest::newRow("10 + 2.6 -> 12") << 1 << 0x62 << 2.6 << 10 << 0 << QList<Write>{{12, "button"}};
        QTest::newRow("10 - 2.6 -> 7") << 1 << 0x22 << 2.6 << 10 << 0 << QList<Write>{{7, "button"}};
        QTest::newRow("3.5 -> 4") << 0 << 2 << 3.5 << 0 << 0 << QList<Write>{{4, "SimpleMacro"}};
        QTest::newRow("BCD 12 -> 0x12") << 2 << 2 << 12.0 << 0 << 0 << QList<Write>{{0x12, "SimpleMacro"}};
        QTest::newRow("BCD 9999 fits") << 2 << 2 << 9999.0 << 0 << 0 << QList<Write>{{0x9999, "SimpleMacro"}};
        QTest::newRow("BCD 10000 refused") << 2 << 2 << 10000.0 << 0 << 0 << QList<Write>{};
        QTest::newRow("BCD -1 refused") << 2 << 2 << -1.0 << 0 << 0 << QList<Write>{};
        // BCD steps work on decimal digits: 0x19 reads as 19, plus 3 is 22, and 22 is written back
        // as 0x22.
        QTest::newRow("BCD 0x19 + 3 -> 0x22") << 2 << 0x62 << 3.0 << 0x19 << 0 << QList<Write>{{0x22, "button"}};
        // The start value is the integer "%.0f" prints: ties go to the even neighbour.
        QTest::newRow("%.0f 0.5 -> 0") << 0 << 2 << 0.5 << 0 << 0 << QList<Write>{{0, "SimpleMacro"}};
        QTest::newRow("%.0f 1.5 -> 2") << 0 << 2 << 1.5 << 0 << 0 << QList<Write>{{2, "SimpleMacro"}};
        QTest::newRow("%.0f 2.5 -> 2") << 0 << 2 << 2.5 << 0 << 0 << QList<Write>{{2, "SimpleMacro"}};
        QTest::newRow("%.0f -2.5 -> -2") << 0 << 2 << -2.5 << 0 << 0 << QList<Write>{{-2, "SimpleMacro"}};
        // 1e10 is 10000000000. Less 2 × 4294967296, that leaves 1410065408, which is 0x540BE400.
        QTest::newRow("%.0f 1e10 -> low 32 bits")
            << 1 << 2 << 1e10 << 0 << 0 << QList<Write>{{int(0x540BE400), "SimpleMacro"}};
        QTest::newRow("%.0f BCD 2.5 -> 0x2") << 2 << 2 << 2.5 << 0 << 0 << QList<Write>{{0x2, "SimpleMacro"}};
        QTest::newRow("%.0f BCD 9999.5 prints 10000: refused") << 2 << 2 << 9999.5 << 0 << 0 << QList<Write>{};
        // A float target's operands are numbers, not bit patterns: 1.5 + 1.0 is 2.5.
        QTest::newRow("float device operand 1.5 + 1")
            << 3 << 2 << 0.0 << 0 << 3 << QList<Write>{{0x40200000, "SimpleMacro"}};
        QTest::newRow("float start value 1.5 + 1")
            << 3 << 2 << 1.5 << 0 << 1 << QList<Write>{{0x40200000, "SimpleMacro"}};
    }
    void dataActions() {
        QFETCH(int, format);
        QFETCH(int, mode);
        QFETCH(double, constant);
        QFETCH(int, current);
        QFETCH(int, formula);
        QFETCH(QList<Write>, expected);
        Action a;
        const bool isFloat = format == 3;
        // Only the float target also takes 2 in the last two tag arguments, matching the float
        // operand HD32.
        a.target = isFloat ? partdev::hd(30, format, 2, 2) : partdev::hd(30, format);
        a.mode = uint8_t(mode);
        a.constant = constant;
        partdev::put(partdev::hd(30), current);
        if (formula != 0) {
            const devrec::Tag single = partdev::hd(32, 3, 2, 2);
            partdev::put(single, 0x3FC00000); // 1.5f
            a.operations = 1u << 16 | uint32_t(format) << 24 | 1u << 26; // x0 + x1
            a.operators = QByteArray(1, '\0');
            // x0 has the row's kind with HD32 as its device. x1 has kind 0 and a stored 1.0. Kind
            // 3 reads HD32's 1.5f, and kind 1 takes the 1.5 constant as the start value. Either
            // way the sum is 2.5f.
            a.operands = {{uint8_t(formula), single, 0.0}, {0, {}, 1.0}};
        }
        QCOMPARE(runAction(a), expected);
    }

    // The source device plus the constant, kept to the 16-bit target.
    void sourcePlusConstant() {
        Action a;
        a.target = partdev::hd(31, 1);
        a.source = partdev::hd(32, 1);
        a.mode = 0x82;
        a.constant = 2;
        // 0xFFFF + 2 is 0x10001; kept to 16 bits, that is 1.
        partdev::put(partdev::hd(32), 0xFFFF);
        QCOMPARE(runAction(a), (QList<Write>{{1, "SimpleMacro"}}));
    }

    // A masked write reads back through the mask as the value: v 0x0F0F, mask 0x00FF,
    // target 0x00A5.
    void maskOperations_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("written");
        // AND gives v & mask = 0x000F, and XOR gives v ^ mask = 0x0FF0. OR gives 0x0FA5, which is
        // v's bits outside the mask (0x0F00) joined with the target's bits inside it (0x00A5).
        QTest::newRow("AND") << 1 << 0x000F;
        QTest::newRow("OR") << 2 << 0x0FA5;
        QTest::newRow("XOR") << 3 << 0x0FF0;
    }
    void maskOperations() {
        QFETCH(int, operation);
        QFETCH(int, written);
        Action a;
        a.target = partdev::hd(40, 1);
        a.constant = 0x0F0F;
        a.operations = uint32_t(operation);
        a.mask = 0x00FF;
        partdev::put(partdev::hd(40), 0x00A5);
        QCOMPARE(runAction(a), (QList<Write>{{written, "SimpleMacro"}}));
    }

    // Page and window requests are stored for the page tick; the previous page changes at
    // once, and only when one is remembered.
    void screenFunctions() {
        SimpleMacroTable t;
        // Code 1 asks for page 12 as a deferred change. The three code 2 steps log as popup 2 3,
        // inpage 1 4 and inpage 2 0. Code 4 logs nothing on the first turn, because page 5 has no
        // previous screen.
        fill(t, {{header(5),
                  {functionStep(1, 0, 12), functionStep(2, 0x01, 3), functionStep(2, 0x02, 4),
                   functionStep(2, 0x23, 4), functionStep(4)}}});
        currentPageNumber = 5;
        t.step();
        // Lets any request posted to the event loop reach the door before the calls are compared.
        QCoreApplication::processEvents();
        QCOMPARE(door.calls, (QStringList{"screen 12 deferred", "popup 2 3", "inpage 1 4", "inpage 2 0"}));
        door.calls.clear();
        // With page 5 remembering screen 3, the next turn's code 4 asks for screen 3 immediately
        // and clears the record to 0.
        screenLoader.setPreviousScreen(5, 3);
        t.step();
        QCoreApplication::processEvents();
        QCOMPARE(door.calls.last(), QStringLiteral("screen 3 now"));
        QCOMPARE(screenLoader.previousScreen(5), uint16_t(0));
        screenLoader.setPreviousScreen(5, 0);
    }

    // Function 3 on the scheduler thread shows the system menu on the GUI thread, later.
    void systemMenuOnGuiThread() {
        QStackedWidget stack;
        stack.addWidget(new QWidget);
        stack.addWidget(new QWidget);
        stack.setCurrentIndex(1);
        // The macro finds the stack through this global. It is cleared at the end because the
        // stack lives only in this slot.
        TopStack = &stack;
        currentPageNumber = 7;
        bool onGui = false;
        // A direct connection runs the lambda in the thread that emits currentChanged, so onGui
        // shows which thread changed the page.
        connect(
            &stack, &QStackedWidget::currentChanged, this,
            [&onGui] { onGui = QThread::currentThread() == qApp->thread(); }, Qt::DirectConnection);
        SimpleMacroTable t;
        fill(t, {{header(1), {functionStep(3)}}});
        // The step runs on its own thread. After join the index is still 1, so the change was not
        // made during the step; QTRY_COMPARE then spins the event loop until it arrives.
        std::thread worker([&t] { t.step(); });
        worker.join();
        QCOMPARE(stack.currentIndex(), 1);
        QTRY_COMPARE(stack.currentIndex(), 0);
        QVERIFY(onGui);
        // The page being shown, 7, is kept as returnPageNumber and the current page becomes 0.
        QCOMPARE(currentPageNumber, uint16_t(0));
        QCOMPARE(returnPageNumber, uint16_t(7));
        QCOMPARE(systemMenuShown, uint8_t(1));
        TopStack = nullptr;
    }
};

QTEST_MAIN(TestSimpleMacro)
#include "test_simplemacro.moc"
