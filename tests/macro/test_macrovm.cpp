// The macro interpreter: arithmetic and logic by the opcode table, its errors and their slots,
// the bounds of programs, stacks and nesting, sub-macros, and device reads and writes that land
// in the memory images.
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "macro/macrovm.h"
#include "screen/screenloader.h"
#include "support/macrowriter.h"
#include "support/testenv.h"

#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

using namespace macrowriter;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Outcome {
    int result;
    int failMacro;
    int failIndex;
};

Outcome runOn(MacroVm &vm, const QByteArray &program, int id = 1) {
    vm.setProgram(id, false, program);
    Outcome o{0, -1, -7};
    o.result = vm.runMacro(id, o.failMacro, o.failIndex);
    return o;
}

// push a, push b, op, end.
QByteArray binary(double a, double b, Op op) {
    Assembler m;
    m.push(a);
    m.push(b);
    m.op(op);
    m.end();
    return m.bytes();
}

uint8_t *internal() {
    return segmentData(SegmentId::InternalImage);
}
uint16_t word16(int offset) {
    uint16_t v;
    std::memcpy(&v, internal() + offset, 2);
    return v;
}
uint32_t word32(int offset) {
    uint32_t v;
    std::memcpy(&v, internal() + offset, 4);
    return v;
}
void setWord16(int offset, uint16_t v) {
    std::memcpy(internal() + offset, &v, 2);
}
void setWord32(int offset, uint32_t v) {
    std::memcpy(internal() + offset, &v, 4);
}

Device hd(int address, uint8_t access = 1, uint8_t type = 2) {
    return Device{"HD", address, type, access, 255, 0, 0};
}
} // namespace

class TestMacroVm : public QObject {
    Q_OBJECT

    MacroDeviceTable table;
    MacroVm vm;

private slots:
    void init() {
        resetCoreGlobals();
        createSharedSegments();
        vm = MacroVm();
        vm.setDeviceTable(&table);
    }
    void cleanup() { resetCoreGlobals(); }

    void arithmetic_data() {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<int>("op");
        QTest::addColumn<double>("expected");
        QTest::newRow("7 % 2") << 7.0 << 2.0 << int(Mod) << 1.0;
        QTest::newRow("-7 % 2") << -7.0 << 2.0 << int(Mod) << -1.0;
        QTest::newRow("7.4 % 2.6") << 7.4 << 2.6 << int(Mod) << 1.0;
        QTest::newRow("INT_MIN % -1") << -2147483648.0 << -1.0 << int(Mod) << 0.0;
        QTest::newRow("round(2.5) AND trunc(1.9)") << 2.5 << 1.9 << int(BitAnd) << 1.0;
        QTest::newRow("round(-2.5) OR 0") << -2.5 << 0.0 << int(BitOr) << -3.0;
        QTest::newRow("6 XOR 3") << 6.0 << 3.0 << int(BitXor) << 5.0;
        QTest::newRow("-8 >> 1") << -8.0 << 1.0 << int(Shr) << -4.0;
        QTest::newRow("1 << 33") << 1.0 << 33.0 << int(Shl) << 2.0;
        QTest::newRow("1 << 31") << 1.0 << 31.0 << int(Shl) << -2147483648.0;
        QTest::newRow("-8 >> 33") << -8.0 << 33.0 << int(Shr) << -4.0;
        QTest::newRow("7 - 9") << 7.0 << 9.0 << int(Sub) << -2.0;
        QTest::newRow("1.5 * 4") << 1.5 << 4.0 << int(Mul) << 6.0;
        QTest::newRow("7 / 2") << 7.0 << 2.0 << int(Div) << 3.5;
        QTest::newRow("1 / NaN divides") << 1.0 << kNaN << int(Div) << kNaN;
        QTest::newRow("NaN > 1") << kNaN << 1.0 << int(Gt) << 0.0;
        QTest::newRow("NaN >= NaN") << kNaN << kNaN << int(Ge) << 0.0;
        QTest::newRow("NaN < 1") << kNaN << 1.0 << int(Lt) << 0.0;
        QTest::newRow("1 <= NaN") << 1.0 << kNaN << int(Le) << 0.0;
        QTest::newRow("NaN == NaN") << kNaN << kNaN << int(Eq) << 0.0;
        QTest::newRow("NaN != NaN") << kNaN << kNaN << int(Ne) << 1.0;
        QTest::newRow("NaN and 1") << kNaN << 1.0 << int(LogicAnd) << 1.0;
        QTest::newRow("0 or NaN") << 0.0 << kNaN << int(LogicOr) << 1.0;
        QTest::newRow("0 and 1") << 0.0 << 1.0 << int(LogicAnd) << 0.0;
        QTest::newRow("2 > 1") << 2.0 << 1.0 << int(Gt) << 1.0;
        QTest::newRow("NaN AND 7: round(NaN) is 0") << kNaN << 7.0 << int(BitAnd) << 0.0;
        QTest::newRow("1e12 OR 0 saturates") << 1e12 << 0.0 << int(BitOr) << 2147483647.0;
        QTest::newRow("-1e12 AND -1 saturates") << -1e12 << -1.0 << int(BitAnd) << -2147483648.0;
        QTest::newRow("5 AND trunc(1e12)") << 5.0 << 1e12 << int(BitAnd) << 5.0;
    }
    void arithmetic() {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(int, op);
        QFETCH(double, expected);
        const Outcome o = runOn(vm, binary(a, b, Op(op)));
        QCOMPARE(o.result, 0);
        QCOMPARE(vm.stackDepth(), 1);
        if (std::isnan(expected))
            QVERIFY(std::isnan(vm.stackValue(0)));
        else
            QCOMPARE(vm.stackValue(0), expected);
    }

    void unary_data() {
        QTest::addColumn<double>("a");
        QTest::addColumn<int>("op");
        QTest::addColumn<double>("expected");
        QTest::newRow("neg") << 2.5 << int(Neg) << -2.5;
        QTest::newRow("not 0") << 0.0 << int(LogicNot) << 1.0;
        QTest::newRow("not 3") << 3.0 << int(LogicNot) << 0.0;
        QTest::newRow("bitnot round(1.5)") << 1.5 << int(BitNot) << -3.0;
    }
    void unary() {
        QFETCH(double, a);
        QFETCH(int, op);
        Assembler m;
        m.push(a);
        m.op(Op(op));
        m.end();
        QCOMPARE(runOn(vm, m.bytes()).result, 0);
        QCOMPARE(vm.stackDepth(), 1);
        QTEST(vm.stackValue(0), "expected");
    }

    void rounding() {
        QCOMPARE(MacroVm::roundToInt(2.5), 3);
        QCOMPARE(MacroVm::roundToInt(-2.5), -3);
        QCOMPARE(MacroVm::roundToInt(2147483647.5), std::numeric_limits<int32_t>::max());
        QCOMPARE(MacroVm::roundToInt(-2147483648.5), std::numeric_limits<int32_t>::min());
        QCOMPARE(MacroVm::roundToInt(kNaN), 0);
        QCOMPARE(MacroVm::roundToInt(1e300), std::numeric_limits<int32_t>::max());
        QCOMPARE(MacroVm::truncToInt(-1.9), -1);
        QCOMPARE(MacroVm::truncToInt(kNaN), 0);
        QCOMPARE(MacroVm::truncToInt(-1e300), std::numeric_limits<int32_t>::min());
    }

    // Opcode 27 against the selector that opcode 30 set: continue on equal truncations, else jump.
    void selectorBranch_data() {
        QTest::addColumn<double>("selector");
        QTest::addColumn<double>("label");
        QTest::addColumn<bool>("continues");
        QTest::newRow("2.9 vs 2.2") << 2.9 << 2.2 << true;
        QTest::newRow("-2.1 vs -2.9") << -2.1 << -2.9 << true;
        QTest::newRow("2.9 vs 3.0") << 2.9 << 3.0 << false;
        QTest::newRow("0.5 vs -0.5") << 0.5 << -0.5 << true;
    }
    void selectorBranch() {
        QFETCH(double, selector);
        QFETCH(double, label);
        Assembler m;
        m.push(selector);
        m.op(SetSelector);
        m.push(label);
        const int test = m.op(Case);
        m.push(1); // the label's code
        m.end();
        m.patch(test, m.here());
        m.push(2); // the next test
        m.end();
        QCOMPARE(runOn(vm, m.bytes()).result, 0);
        QTEST(vm.stackValue(0) == 1.0, "continues");
        QCOMPARE(vm.selector, selector);
    }

    // Conditional jumps and a counted loop.
    void loop() {
        Assembler m;
        const Device counter = hd(1);
        const int top = m.here();
        m.device(Inc, counter);
        m.device(PushDevice, counter);
        m.push(10);
        m.op(Lt);
        m.op(JumpIfTrue, top);
        m.device(PushDevice, counter);
        m.push(10);
        m.op(Eq);
        const int skip = m.op(JumpIfFalse);
        m.push(42);
        m.patch(skip, m.here());
        m.end();
        QCOMPARE(runOn(vm, m.bytes()).result, 0);
        QCOMPARE(word16(8256 + 2), 10);
        QCOMPARE(vm.stackDepth(), 1);
        QCOMPARE(vm.stackValue(0), 42.0);
    }

    // Errors: the result, the slot it names, and what the macro had done before.
    void errors_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("failIndex");
        {
            QTest::newRow("division by 0 at its slot") << binary(1, 0, Div) << 3 << 4;
            QTest::newRow("remainder by round(0.4)") << binary(1, 0.4, Mod) << 3 << 4;
            Assembler m;
            m.op(Add);
            m.end();
            QTest::newRow("add on an empty stack") << m.bytes() << 1 << 0;
        }
        {
            Assembler m;
            m.push(1);
            m.op(Drop);
            m.op(Drop);
            m.end();
            QTest::newRow("drop on an empty stack") << m.bytes() << 1 << 3;
        }
        {
            Assembler m;
            for (int i = 0; i < 1025; ++i)
                m.push(i);
            m.end();
            QTest::newRow("1025th push") << m.bytes() << 2 << 1024 * 2 + 1;
        }
        {
            Assembler m;
            for (int i = 0; i < 1024; ++i)
                m.push(i);
            m.device(PushDevice, hd(0));
            m.end();
            QTest::newRow("device push on a full stack") << m.bytes() << 2 << 2048;
        }
        {
            Assembler m;
            for (int i = 0; i < 32767; ++i)
                m.raw(0);
            QTest::newRow("32767 opcode-0 slots") << m.bytes() << 4 << -7;
        }
        {
            // The counter limit is not tested on a jump's target, only as the counter runs on.
            Assembler m;
            m.op(Jump, 32768);
            while (m.here() < 32766)
                m.raw(0);
            m.raw(0);
            m.end(); // 32767: the counter never gets here by running on
            m.end(); // 32768
            QTest::newRow("a jump beyond slot 32767 is taken") << m.bytes() << 0 << -7;
            QByteArray runOn = m.bytes();
            std::memcpy(runOn.data() + 4, "\xFE\x7F\x00\x00", 4); // jump to 32766 instead
            QTest::newRow("running on to slot 32767 stops") << runOn << 4 << -7;
        }
        {
            Assembler m;
            m.push(1);
            QTest::newRow("runs off the end") << m.bytes() << 4 << -7;
        }
        {
            Assembler m;
            m.op(Jump, 5);
            m.end();
            QTest::newRow("jump past the end") << m.bytes() << 4 << -7;
        }
        {
            Assembler m;
            m.op(Jump, -1);
            m.end();
            QTest::newRow("jump to -1") << m.bytes() << 4 << -7;
        }
        {
            Assembler m;
            m.raw(Push);
            QTest::newRow("constant slot missing") << m.bytes() << 4 << -7;
        }
        {
            Assembler m;
            m.push(1);
            m.op(Store, 1000);
            m.end();
            QTest::newRow("device operand outside the program") << m.bytes() << 4 << -7;
        }
        {
            Assembler m;
            for (int i = 0; i < 9; ++i)
                m.constant(ArgConst, i);
            m.end();
            QTest::newRow("ninth argument") << m.bytes() << 2 << 16;
        }
        {
            Assembler m;
            for (int i = 0; i < 8; ++i)
                m.device(ArgDevice, hd(i));
            m.device(ArgNegDevice, hd(0));
            m.end();
            QTest::newRow("ninth device argument") << m.bytes() << 2 << 8;
        }
    }
    void errors() {
        QFETCH(QByteArray, program);
        const Outcome o = runOn(vm, program, 7);
        QTEST(o.result, "result");
        QTEST(o.failIndex, "failIndex");
        // A macro that ends normally names no failing macro.
        QCOMPARE(o.failMacro, o.result == 0 ? -1 : 7);
    }

    // A device divided by 0 stops at its slot and writes nothing.
    void deviceDivisionByZero() {
        Assembler m;
        setWord16(8256, 9);
        m.push(0);
        m.device(DivBy, hd(0));
        m.end();
        const Outcome o = runOn(vm, m.bytes(), 3);
        QCOMPARE(o.result, 3);
        QCOMPARE(o.failIndex, 2);
        QCOMPARE(o.failMacro, 3);
        QCOMPARE(word16(8256), 9);
    }

    // A backward jump loops until its condition ends it: no step limit.
    void longLoopEnds() {
        // 100000 rounds through a backward jump: far more steps than the slot limit.
        Assembler loop;
        const Device i = hd(2, 2, 8); // a 32-bit counter
        const int head = loop.here();
        loop.device(Inc, i);
        loop.device(PushDevice, i);
        loop.push(100000);
        loop.op(Lt);
        loop.op(JumpIfTrue, head);
        loop.end();
        QCOMPARE(runOn(vm, loop.bytes()).result, 0);
        QCOMPARE(word32(8256 + 4), 100000u);
    }

    void missingAndOutOfRange() {
        int failMacro = -1, failIndex = -7;
        QCOMPARE(vm.runMacro(9, failMacro, failIndex), 5);
        QCOMPARE(failMacro, -1);
        QCOMPARE(failIndex, -7);
        QCOMPARE(vm.runMacro(256, failMacro, failIndex), 5);
        QCOMPARE(vm.runMacro(-1, failMacro, failIndex), 5);
        QCOMPARE(vm.runSubMacro(300, failMacro, failIndex), 5);
        QCOMPARE(failMacro, -1);
        vm.setProgram(300, false, binary(1, 2, Add)); // refused: no slot 300
        QCOMPARE(vm.runMacro(300, failMacro, failIndex), 5);
    }

    void fileLoading() {
        resetCoreGlobals();
        createSharedSegments();
        TempCwd cwd;
        auto write = [](int id, const QByteArray &bytes) {
            const QString path = ScreenLoader::projectFilePath(QStringLiteral("macro/byte_%1.mco").arg(id));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // 20 bytes: two whole slots (push 1 is two slots: the opcode and its constant).
        Assembler m;
        m.push(4);
        write(1, m.bytes() + QByteArray(4, '\x2B'));
        write(2, binary(2, 3, Mul));
        MacroVm fresh;
        fresh.loadMacro(0, 1, 0);
        fresh.loadMacro(1, 2, 1);
        fresh.loadMacro(2, 3, 0); // no file
        QVERIFY(fresh.macroAt(1));
        QCOMPARE(fresh.macroAt(1)->size(), 16);
        QVERIFY(!fresh.macroAt(2)); // went to the sub-macro table
        QVERIFY(!fresh.macroAt(3));
        int failMacro = -1, failIndex = 0;
        QCOMPARE(fresh.runMacro(1, failMacro, failIndex), 4); // no end: runs off its 2 slots
        QCOMPARE(fresh.runSubMacro(2, failMacro, failIndex), 0);
        QCOMPARE(fresh.stackValue(0), 6.0);
        // A later load of a missing file keeps what the slot held.
        QVERIFY(QFile::remove(ScreenLoader::projectFilePath("macro/byte_1.mco")));
        fresh.loadMacro(0, 1, 0);
        QVERIFY(fresh.macroAt(1));
    }

    // Built-in 4 runs a sub-macro on the same interpreter; its failure ends the caller.
    void subMacros() {
        // Sub-macro 6 fails with a division by zero at its slot 12.
        Assembler sub;
        for (int i = 0; i < 4; ++i)
            sub.push(i); // slots 0-7
        sub.op(Drop);    // 8
        sub.op(Drop);    // 9
        sub.push(0);     // 10-11: stack 0 1 0
        sub.op(Div);     // 12
        sub.end();
        vm.setProgram(6, true, sub.bytes());

        Assembler caller;
        caller.constant(ArgConst, 6);
        caller.op(Call, 4);
        caller.end();
        const Outcome o = runOn(vm, caller.bytes(), 2);
        QCOMPARE(o.result, 3);
        QCOMPARE(o.failMacro, 6);
        QCOMPARE(o.failIndex, 12);

        // An empty sub-macro slot ends the caller with 5; a number above 9999 does nothing.
        Assembler empty;
        empty.constant(ArgConst, 7);
        empty.op(Call, 4);
        empty.end();
        QCOMPARE(runOn(vm, empty.bytes(), 2).result, 5);
        Assembler big;
        big.constant(ArgConst, 10000);
        big.op(Call, 4);
        big.push(1);
        big.end();
        QCOMPARE(runOn(vm, big.bytes(), 2).result, 0);
        QCOMPARE(vm.stackValue(0), 1.0);
        Assembler above;
        above.constant(ArgConst, 300); // accepted by the built-in, beyond the table
        above.op(Call, 4);
        above.end();
        QCOMPARE(runOn(vm, above.bytes(), 2).result, 5);

        // The sub-macro's stacks replace the caller's; the selector is shared.
        Assembler pushes;
        pushes.push(9);
        pushes.op(SetSelector);
        pushes.push(5);
        pushes.end();
        vm.setProgram(8, true, pushes.bytes());
        Assembler host;
        host.push(100);
        host.device(ArgDevice, hd(3)); // the number from a device word
        host.op(Call, 4);
        host.push(1);
        host.op(Add);
        host.end();
        setWord16(8256 + 6, 8);
        QCOMPARE(runOn(vm, host.bytes(), 2).result, 0);
        QCOMPARE(vm.stackDepth(), 1);
        QCOMPARE(vm.stackValue(0), 6.0);
        QCOMPARE(vm.selector, 9.0);

        // A negated device argument: -(-8) = 8.
        setWord16(8256 + 6, uint16_t(-8));
        Assembler negated;
        negated.device(ArgNegDevice, hd(3));
        negated.op(Call, 4);
        negated.end();
        QCOMPARE(runOn(vm, negated.bytes(), 2).result, 0);
        QCOMPARE(vm.stackValue(0), 5.0);
    }

    // A sub-macro that calls itself ends with 2 past 64 levels; the calls made before stay.
    void nestingLimit() {
        Assembler self;
        self.device(Inc, hd(10));
        self.constant(ArgConst, 1);
        self.op(Call, 4);
        self.end();
        vm.setProgram(1, true, self.bytes());
        Assembler caller;
        caller.constant(ArgConst, 1);
        caller.op(Call, 4);
        caller.end();
        const Outcome o = runOn(vm, caller.bytes(), 0);
        QCOMPARE(o.result, 2);
        QCOMPARE(o.failMacro, 1);
        QCOMPARE(o.failIndex, 3); // the innermost call's slot
        QCOMPARE(word16(8256 + 20), 64);
        // The interpreter is usable again afterwards.
        QCOMPARE(runOn(vm, binary(1, 1, Add)).result, 0);
    }

    // A built-in takes its arguments off the stack; numbers outside 1..37 take none.
    void otherBuiltins() {
        Assembler m;
        m.constant(ArgConst, 1);
        m.constant(ArgConst, 2);
        m.op(Call, 6); // two arguments
        m.constant(ArgConst, 3);
        m.op(Call, 99);
        m.end();
        QCOMPARE(runOn(vm, m.bytes()).result, 0);
        QCOMPARE(vm.argumentCount(), 1);
    }

    // Reads and writes by format: float bits, bit insert, two-word values, unplaced devices.
    void deviceValues() {
        // Float: the single's bits, widened on read.
        Assembler f;
        const Device real{"HD", 20, 1, 3, 255, 0, 0};
        f.push(1.5);
        f.device(Store, real);
        f.device(PushDevice, real);
        f.push(0.25);
        f.op(Add);
        f.device(Store, real);
        f.end();
        QCOMPARE(runOn(vm, f.bytes()).result, 0);
        float stored;
        const uint32_t bits = word32(8256 + 40);
        std::memcpy(&stored, &bits, 4);
        QCOMPARE(stored, 1.75f);

        // Bit insert into a bit device: only HM 13's bit (byte 65, bit 5) changes.
        internal()[65] = char(0x81);
        internal()[66] = char(0x7E);
        Assembler b;
        const Device m13{"HM", 13, 1, 0, 255, 0, 0};
        b.push(1);
        b.device(Store, m13);
        b.device(PushDevice, m13);
        b.end();
        QCOMPARE(runOn(vm, b.bytes()).result, 0);
        QCOMPARE(uint8_t(internal()[65]), uint8_t(0xA1));
        QCOMPARE(uint8_t(internal()[66]), uint8_t(0x7E));
        QCOMPARE(vm.stackValue(0), 1.0);

        // A word bit read gives bit 3 of the word.
        setWord16(8256 + 60, 0x0008);
        Assembler wb;
        wb.device(PushDevice, Device{"HD", 30, 1, 0, 3, 0, 0});
        wb.device(PushDevice, Device{"HD", 30, 1, 0, 2, 0, 0});
        wb.end();
        QCOMPARE(runOn(vm, wb.bytes()).result, 0);
        QCOMPARE(vm.stackValue(0), 1.0);
        QCOMPARE(vm.stackValue(1), 0.0);
        // Written as that bit too: the other bits of the word stay.
        setWord16(8256 + 60, 0xF0F8);
        Assembler wbw;
        wbw.push(0);
        wbw.device(Store, Device{"HD", 30, 1, 0, 3, 0, 0});
        wbw.push(1);
        wbw.device(Store, Device{"HD", 30, 1, 0, 2, 0, 0});
        wbw.push(3); // odd: the bit becomes 1
        wbw.device(Store, Device{"HD", 30, 1, 0, 15, 0, 0});
        wbw.end();
        QCOMPARE(runOn(vm, wbw.bytes()).result, 0);
        QCOMPARE(word16(8256 + 60), 0xF0F4);

        // Two words signed: -70000 written whole and read back; truncation toward zero.
        Assembler dw;
        const Device d32{"HD", 40, 8, 2, 255, 0, 0};
        dw.push(-70000.9);
        dw.device(Store, d32);
        dw.device(PushDevice, d32);
        dw.end();
        QCOMPARE(runOn(vm, dw.bytes()).result, 0);
        QCOMPARE(int32_t(word32(8256 + 80)), -70000);
        QCOMPARE(vm.stackValue(0), -70000.0);

        // A 16-bit signed word: 70000 keeps its low 16 bits; reads back signed.
        Assembler w16;
        const Device s16 = hd(50, 1, 2);
        w16.push(-2);
        w16.device(Store, s16);
        w16.device(PushDevice, s16);
        w16.end();
        QCOMPARE(runOn(vm, w16.bytes()).result, 0);
        QCOMPARE(word16(8256 + 100), 0xFFFE);
        QCOMPARE(vm.stackValue(0), -2.0);

        // Compound assignments and the remainder.
        setWord16(8256 + 120, 10);
        Assembler c;
        const Device v = hd(60);
        c.push(5);
        c.device(AddTo, v); // 15
        c.push(3);
        c.device(SubFrom, v); // 12
        c.push(2);
        c.device(MulBy, v); // 24
        c.push(5);
        c.device(DivBy, v); // 4.8 → 4
        c.push(3);
        c.device(ModBy, v); // 1
        c.device(Dec, v);   // 0
        c.device(Dec, v);   // -1
        c.end();
        QCOMPARE(runOn(vm, c.bytes()).result, 0);
        QCOMPARE(word16(8256 + 120), 0xFFFF);

        // NaN written to a word is 0.
        Assembler n;
        n.push(kNaN);
        n.device(Store, v);
        n.end();
        QCOMPARE(runOn(vm, n.bytes()).result, 0);
        QCOMPARE(word16(8256 + 120), 0);
    }

    // A device with no place reads 0 and is never written: byte 0 of the image stays.
    void unplacedDevices() {
        plcAccess.createImages({0, 1000, 1000, 0, 1000}, {0, 1, 1, 0, 1});
        table.loadBytes(macrowriter::deviceAddressSection({{2, "D", 5000 - 4980}}) +
                            macrowriter::deviceAddressSection({{2, "D", 100}}),
                        {true, true, false, false});
        internal()[0] = char(0x55);
        uint8_t *com3 = images::view(ConnCom3).data;
        QVERIFY(com3);
        com3[0] = 0x66;
        Assembler m;
        const Device noSection{"D", 10, 1, 1, 255, 4, 0};
        const Device noName{"W", 3, 1, 1, 255, 2, 0};
        m.push(7);
        m.device(Store, noSection);
        m.push(8);
        m.device(Store, noName);
        m.device(Inc, noSection);
        m.device(PushDevice, noSection);
        m.device(PushDevice, noName);
        m.push(9);
        m.device(Store, Device{"D", 10, 1, 1, 255, 2, 0});
        m.end();
        QCOMPARE(runOn(vm, m.bytes()).result, 0);
        QCOMPARE(vm.stackValue(0), 0.0);
        QCOMPARE(vm.stackValue(1), 0.0);
        QCOMPARE(uint8_t(internal()[0]), uint8_t(0x55));
        QCOMPARE(com3[0], uint8_t(0x66));
        uint16_t d10;
        std::memcpy(&d10, images::view(ConnCom2).data + 120, 2);
        QCOMPARE(d10, 9);
    }

    // A taken jump sees the stop flag: the endless loop ends with 4.
    void stopFlag() {
        std::atomic_bool stop{true};
        vm.setStopFlag(&stop);
        Assembler m;
        m.op(Jump, 0);
        QCOMPARE(runOn(vm, m.bytes()).result, 4);
        vm.setStopFlag(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestMacroVm)
#include "test_macrovm.moc"
