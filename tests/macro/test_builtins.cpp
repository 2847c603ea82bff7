// The macro built-ins on the scheduler's interpreter: bits and the shared "IIW" mask, fill and
// copy, the delay and its stop, mathematics and the value-stack limit, screen and window
// requests through a recording door, and the serial text buffer with its refusals.
#include "core/coretables.h"
#include "core/globals.h"
#include "core/iiwmask.h"
#include "core/segments.h"
#include "macro/hmi_script.h"
#include "macro/macroscreendoor.h"
#include "support/macrowriter.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cstring>
#include <memory>
#include <thread>

using namespace macrowriter;

namespace {
// Builds an HD operand. The third field is the data type, the fourth the access, and 255 in the
// fifth is the bit field that every word operand in these tests carries. Type and access both
// default to 1.
Device hd(int address, uint8_t access = 1, uint8_t type = 1) {
    return Device{"HD", address, type, access, 255, 0, 0};
}

// Keeps each door request as one text line in calls, in arrival order, so a test can compare the
// whole sequence. The two control flags answer alike for every slot, and openMode returns whatever
// setOpenMode stored last.
class RecordingDoor : public MacroScreenDoor {
public:
    // Window requests read "kind slot window now|deferred" and screens read "screen page
    // now|deferred"; mode and mark calls are recorded here too.
    QStringList calls;
    bool popupControl = false;
    bool supWinControl = false;
    // Starts at 0; the windows rows expect the open built-ins to set it to 1 and the close
    // built-ins to 0.
    uint8_t mode = 0;

    void requestScreen(uint16_t page, bool deferred) override {
        calls << QStringLiteral("screen %1 %2").arg(page).arg(deferred ? "deferred" : "now");
    }
    void requestOverlapWin(int slot, uint16_t window, bool deferred) override {
        calls << QStringLiteral("popup %1 %2 %3").arg(slot).arg(window).arg(deferred ? "deferred" : "now");
    }
    void requestSupWin(int slot, uint16_t window, bool deferred) override {
        calls << QStringLiteral("inpage %1 %2 %3").arg(slot).arg(window).arg(deferred ? "deferred" : "now");
    }
    void setOpenMode(uint8_t m) override {
        mode = m;
        calls << QStringLiteral("mode %1").arg(m);
    }
    uint8_t openMode() const override { return mode; }
    bool popupControlled(int) const override { return popupControl; }
    bool supWinControlled(int) const override { return supWinControl; }
    void markPopupRequest() override { calls << QStringLiteral("mark popup"); }
    void markSupWinRequest() override { calls << QStringLiteral("mark inpage"); }
};

// Pushes the arguments (numbers as constants) and calls built-in n.
QByteArray call(int n, const QList<double> &constants) {
    // Each constant becomes one ArgConst in list order before the Call. So call(6, {2, 7}) hands
    // the built-in slot 2 first and window 7 second, matching "popup 2 7" in the windows rows.
    Assembler m;
    for (double c : constants)
        m.constant(ArgConst, c);
    m.op(Call, n);
    m.end();
    return m.bytes();
}

// Reads and writes whole HD words through partdev, outside the interpreter, to seed inputs and
// check results.
int32_t word(int address) {
    return partdev::get(partdev::hd(address));
}
void setWord(int address, int32_t v) {
    partdev::put(partdev::hd(address), v);
}
} // namespace

// Every slot gets a fresh script, fresh globals, shared segments and a working directory from
// init. Programs run as macro 1 on the script's background interpreter.
class TestBuiltins : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    std::unique_ptr<HMI_Script> script;
    // Installed as the macro screen door in init, so every screen and window built-in reports its
    // requests here.
    RecordingDoor door;

    // Loads the program as macro 1 and returns runMacro's status: 0 in the passing cases here, and
    // 2 in the full-stack case. The failing macro and index it reports are dropped.
    int run(const QByteArray &program) {
        MacroVm &vm = script->backgroundVm();
        vm.setProgram(1, false, program);
        int failMacro = -1;
        int failIndex = 0;
        return vm.runMacro(1, failMacro, failIndex);
    }
    QByteArray text() const { return script->textBuffer(); }

private slots:
    // Globals are reset and shared segments created before the script is built. The door is
    // replaced by a fresh object so that calls recorded by an earlier slot are gone, and only then
    // installed.
    void init() {
        resetCoreGlobals();
        createSharedSegments();
        cwd = std::make_unique<TempCwd>();
        script = std::make_unique<HMI_Script>(nullptr, nullptr);
        door = RecordingDoor();
        macroscreen::install(&door);
    }
    // Uninstalls the door before the script is destroyed, the reverse of init, and resets globals
    // so the next slot starts from defaults.
    void cleanup() {
        macroscreen::install(nullptr);
        script.reset();
        cwd.reset();
        resetCoreGlobals();
    }

    // Set, reset and toggle a bit of a word and a bit device; "IIW" changes its mask bit.
    void bits() {
        // Built-ins 1, 2 and 3 set, reset and toggle the named bit. For HD the fifth Device field
        // picks the bit inside the word, while HM operands name single bit devices.
        Assembler m;
        m.device(ArgDevice, Device{"HD", 5, 1, 0, 3, 0, 0}); // HD5 bit 3
        m.op(Call, 1);
        m.device(ArgDevice, Device{"HD", 6, 1, 0, 0, 0, 0}); // HD6 bit 0
        m.op(Call, 3);
        m.device(ArgDevice, Device{"HM", 13, 1, 0, 255, 0, 0});
        m.op(Call, 1);
        m.device(ArgDevice, Device{"HM", 22, 1, 0, 255, 0, 0});
        m.op(Call, 3);
        m.device(ArgDevice, Device{"HM", 31, 1, 0, 255, 0, 0});
        m.op(Call, 2);
        m.end();
        // 0x0100 with bit 3 (0x0008) set gives 0x0108, and 0x0003 with bit 0 toggled gives 0x0002,
        // so only the chosen bit changes.
        setWord(5, 0x0100);
        setWord(6, 0x0003);
        // HM31 starts at 1 and is reset to 0, while HM30 in the same byte stays 1. HM22 lies
        // outside this byte, starts at 0, and the toggle makes it 1.
        partdev::put(partdev::hm(24), 0xFF); // the whole byte of HM24..HM31
        QCOMPARE(run(m.bytes()), 0);
        QCOMPARE(word(5), 0x0108);
        QCOMPARE(word(6), 0x0002);
        QCOMPARE(partdev::bit(partdev::hm(13)), 1);
        QCOMPARE(partdev::bit(partdev::hm(22)), 1);
        QCOMPARE(partdev::bit(partdev::hm(31)), 0);
        QCOMPARE(partdev::bit(partdev::hm(12)), 0); // the neighbours keep their bits
        QCOMPARE(partdev::bit(partdev::hm(30)), 1);

        // "IIW" 17 toggles mask bit 1, judged by the value read (0: the name has no place),
        // not by the mask; set and reset change their own bit only.
        iiw::setBit(1);
        Assembler w;
        w.device(ArgDevice, Device{"IIW", 17, 1, 0, 255, 0, 0});
        w.op(Call, 3);
        w.device(ArgDevice, Device{"IIW", 36, 1, 0, 255, 0, 0});
        w.op(Call, 1);
        w.end();
        QCOMPARE(run(w.bytes()), 0);
        // The toggle of 17 leaves mask bit 1 (0x0002) set because the value it reads is 0. The set
        // of 36 adds 0x0010, so the mask is 0x0002 | 0x0010 = 0x0012.
        QCOMPARE(iiw::value(), 0x0012u);
        Assembler r;
        r.device(ArgDevice, Device{"IIW", 17, 1, 0, 255, 0, 0});
        r.op(Call, 2);
        r.end();
        QCOMPARE(run(r.bytes()), 0);
        // The reset of 17 clears 0x0002 alone; the 0x0010 set through IIW 36 stays.
        QCOMPARE(iiw::value(), 0x0010u);
    }

    // Fill writes the sign-extended value; copy moves word by word.
    void fillAndCopy() {
        // Fill (10) takes a value, a first device and a count: 65535 lands in HD20..HD22, and HD23
        // keeps 0. Copy (11) takes source, destination and count: HD30..HD31 go to HD40..HD41, and
        // HD42 stays 0.
        Assembler f;
        f.constant(ArgConst, 65535);
        f.device(ArgDevice, hd(20));
        f.constant(ArgConst, 3);
        f.op(Call, 10);
        f.device(ArgDevice, hd(30));
        f.device(ArgDevice, hd(40));
        f.constant(ArgConst, 2);
        f.op(Call, 11);
        f.end();
        setWord(30, 111);
        setWord(31, 222);
        QCOMPARE(run(f.bytes()), 0);
        QCOMPARE(word(20), 0xFFFF);
        QCOMPARE(word(22), 0xFFFF);
        QCOMPARE(word(23), 0);
        QCOMPARE(word(40), 111);
        QCOMPARE(word(41), 222);
        QCOMPARE(word(42), 0);
    }

    // A negated device argument of 1 asks for 65535 ms; the scheduler's own delay ends as soon
    // as the stop is asked for.
    void delay() {
        // The sleeper hook records each requested delay instead of waiting. The second call asks
        // for 0 ms, yet the list holds only 65535, so that zero delay did not reach the sleeper.
        QList<uint32_t> slept;
        script->sleeper = [&slept](uint32_t ms) { slept << ms; };
        setWord(3, 1);
        Assembler m;
        m.device(ArgNegDevice, hd(3));
        m.op(Call, 12);
        m.constant(ArgConst, 0);
        m.op(Call, 12);
        m.end();
        QCOMPARE(run(m.bytes()), 0);
        QCOMPARE(slept, QList<uint32_t>{65535});

        // With the hook cleared the script waits by itself. A 60000 ms delay on a worker thread
        // must return soon after requestStop; the 5000 ms bound is far below the full delay.
        script->sleeper = {};
        QElapsedTimer timer;
        timer.start();
        std::thread worker([this] { run(call(12, {60000})); });
        QTest::qWait(50);
        script->requestStop();
        worker.join();
        QVERIFY(timer.elapsed() < 5000);
    }

    // Each row gives a built-in number, its arguments in push order and the single value expected
    // on the stack. Row 25 scales by a power of two (3 × 2^-1 = 1.5), and rounding 2.5 gives 3, so
    // halves are not rounded to even.
    void mathematics_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<double>>("args");
        QTest::addColumn<double>("expected");
        QTest::newRow("sin 0") << 14 << QList<double>{0} << 0.0;
        QTest::newRow("cos 0") << 15 << QList<double>{0} << 1.0;
        QTest::newRow("exp 0") << 18 << QList<double>{0} << 1.0;
        QTest::newRow("2 ^ 10") << 19 << QList<double>{2, 10} << 1024.0;
        QTest::newRow("abs -2.5") << 20 << QList<double>{-2.5} << 2.5;
        QTest::newRow("log10 1000") << 24 << QList<double>{1000} << 3.0;
        QTest::newRow("3 x 2^-1") << 25 << QList<double>{3, -1} << 1.5;
        QTest::newRow("sqrt 9") << 26 << QList<double>{9} << 3.0;
        QTest::newRow("round 2.5") << 27 << QList<double>{2.5} << 3.0;
        QTest::newRow("floor -1.5") << 28 << QList<double>{-1.5} << -2.0;
        QTest::newRow("ceil 1.2") << 29 << QList<double>{1.2} << 2.0;
    }
    // The built-in pops its arguments and pushes one result, so exactly one value is left at index
    // 0.
    void mathematics() {
        QFETCH(int, n);
        QFETCH(QList<double>, args);
        QFETCH(double, expected);
        QCOMPARE(run(call(n, args)), 0);
        MacroVm &vm = script->backgroundVm();
        QCOMPARE(vm.stackDepth(), 1);
        QCOMPARE(vm.stackValue(0), expected);
    }

    // A full value stack: the mathematical built-in returns 2 and pushes nothing.
    void mathematicsOnFullStack() {
        // kStackSize pushes fill the value stack before the constant for built-in 14. The run
        // returns 2 and the depth stays kStackSize, so no result went on top.
        Assembler m;
        for (int i = 0; i < MacroVm::kStackSize; ++i)
            m.push(i);
        m.constant(ArgConst, 0);
        m.op(Call, 14);
        m.end();
        QCOMPARE(run(m.bytes()), 2);
        QCOMPARE(script->backgroundVm().stackDepth(), MacroVm::kStackSize);
    }

    // Pages above 1024 and windows outside 1..1024 or slots other than 1 and 2 ask nothing;
    // built-in 99 leaves its arguments.
    void screenRequestBounds() {
        // Page 1025, slot 3, window 0 and window 1025 are each refused without any door call. Page
        // 0 passes the bound check and is requested deferred.
        QCOMPARE(run(call(5, {1025})), 0);
        QCOMPARE(run(call(6, {3, 5})), 0);
        QCOMPARE(run(call(6, {1, 0})), 0);
        QCOMPARE(run(call(7, {2, 1025})), 0);
        QCOMPARE(door.calls, QStringList{});
        QCOMPARE(run(call(5, {0})), 0);
        QCOMPARE(door.calls, QStringList{"screen 0 deferred"});

        // Built-in 99 returns 0 while argumentCount stays 2, so both constants are still held
        // after it.
        QCOMPARE(run(call(99, {1, 2})), 0);
        QCOMPARE(script->backgroundVm().argumentCount(), 2);
    }

    // Built-ins 6 and 7 open a popup or in-page window deferred, and 8 and 9 close one at once.
    // Across the rows, a mark call comes only outside a close macro, the open mode is set only
    // when the slot is not controlled, and a controlled close asks for window 0 instead of 7.
    void windows_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<bool>("controlled");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("6 open popup")
            << 6 << false << false << QStringList{"mark popup", "mode 1", "popup 2 7 deferred"};
        QTest::newRow("6 controlled")
            << 6 << false << true << QStringList{"mark popup", "popup 2 7 deferred"};
        QTest::newRow("6 in a close macro")
            << 6 << true << false << QStringList{"mode 1", "popup 2 7 deferred"};
        QTest::newRow("7 open in-page")
            << 7 << false << false << QStringList{"mark inpage", "mode 1", "inpage 2 7 deferred"};
        QTest::newRow("8 close popup")
            << 8 << false << false << QStringList{"mark popup", "mode 0", "popup 2 7 now"};
        QTest::newRow("8 controlled") << 8 << false << true << QStringList{"mark popup", "popup 2 0 now"};
        QTest::newRow("8 in a close macro") << 8 << true << false << QStringList{"mode 0", "popup 2 7 now"};
        QTest::newRow("9 close in-page")
            << 9 << false << false << QStringList{"mark inpage", "mode 0", "inpage 2 7 now"};
        QTest::newRow("9 controlled, close macro") << 9 << true << true << QStringList{"inpage 2 0 now"};
    }
    void windows() {
        QFETCH(int, n);
        QFETCH(bool, closing);
        QFETCH(bool, controlled);
        QFETCH(QStringList, calls);
        door.popupControl = controlled;
        door.supWinControl = controlled;
        MacroVm &vm = script->backgroundVm();
        // A pageClosing of 1 makes the run act as inside a page's close macro; it is set back to 0
        // right after the run.
        vm.pageClosing = closing ? 1 : 0;
        QCOMPARE(run(call(n, {2, 7})), 0);
        vm.pageClosing = 0;
        QCOMPARE(door.calls, calls);
    }

    // Device text: refusals of length and order, byte order, the NUL cut.
    void deviceText() {
        // Built-in 33 takes a device, a length and a byte order. Length 33 and order 2 are each
        // refused with status 0 and an empty buffer. Order 0 puts each word's high byte first, so
        // 0x4142 0x4344 cut to 3 gives "ABC"; order 1 swaps each pair, giving "BADC". Built-in 36
        // empties the buffer between checks.
        setWord(50, 0x4142);
        setWord(51, 0x4344);
        auto append = [this](double length, double order) {
            Assembler m;
            m.device(ArgDevice, hd(50));
            m.constant(ArgConst, length);
            m.constant(ArgConst, order);
            m.op(Call, 33);
            m.end();
            return run(m.bytes());
        };
        QCOMPARE(append(33, 0), 0);
        QCOMPARE(append(3, 2), 0);
        QCOMPARE(text(), QByteArray());
        QCOMPARE(append(3, 0), 0);
        QCOMPARE(text(), QByteArray("ABC"));
        QCOMPARE(run(call(36, {})), 0);
        QCOMPARE(append(4, 1), 0);
        QCOMPARE(text(), QByteArray("BADC"));
        QCOMPARE(run(call(36, {})), 0);
        // With 0x4100 the second byte is NUL. Every byte after it also comes out NUL, while the
        // length stays 4.
        setWord(50, 0x4100);
        QCOMPARE(append(4, 0), 0);
        QCOMPARE(text(), QByteArray("A\0\0\0", 4));
    }

    // Numbers: fixed notation up to 5 decimals, integers, negated device values, presets.
    void numbersAndPresets() {
        // Built-in 35 formats a value with the given number of decimals. Two decimals give "3.14";
        // six decimals append nothing, leaving the text unchanged.
        QCOMPARE(run(call(35, {3.14159, 2})), 0);
        QCOMPARE(text(), QByteArray("3.14"));
        QCOMPARE(run(call(35, {3.14159, 6})), 0);
        QCOMPARE(text(), QByteArray("3.14"));
        QCOMPARE(run(call(36, {})), 0);

        // HD60 holds 5. Built-in 34 on the negated device appends "-5", and built-in 37 with 2
        // decimals appends "5.00", together "-55.00".
        setWord(60, 5);
        Assembler neg;
        neg.device(ArgNegDevice, hd(60));
        neg.op(Call, 34);
        neg.device(ArgDevice, hd(60));
        neg.constant(ArgConst, 2);
        neg.op(Call, 37);
        neg.end();
        QCOMPARE(run(neg.bytes()), 0);
        QCOMPARE(text(), QByteArray("-55.00"));
        QCOMPARE(run(call(36, {})), 0);

        // A number too wide for 15 characters appends nothing.
        QCOMPARE(run(call(35, {1e15, 1})), 0);
        // Written out, 1e15 with one decimal is 1000000000000000.0, eighteen characters, which is
        // over the 15-character limit.
        QCOMPARE(text(), QByteArray());

        // Two preset records of "OK" are set up with asciiCommandCount 2. Index 2 appends nothing,
        // and index 1 appends the record's two bytes.
        AsciiCommandRecord a{};
        a.length = 2;
        std::memcpy(a.text, "OK", 2);
        asciiCommands = {a, a};
        asciiCommandCount = 2;
        QCOMPARE(run(call(32, {2})), 0);
        QCOMPARE(text(), QByteArray());
        QCOMPARE(run(call(32, {1})), 0);
        QCOMPARE(text(), QByteArray("OK"));
    }

    // The buffer holds 256 bytes: an append that would pass its end appends nothing; a send
    // to a connection without a driver keeps the buffer (30) or empties it (31).
    void bufferLimitAndSends() {
        // Appending a 200-byte preset twice would need 400 bytes, past 256, so the second append
        // adds nothing and the size stays 200. The six digits of 123456 still fit, giving 206.
        // Connection 1 has no driver here: built-in 30 keeps all 206 bytes and 31 empties them.
        AsciiCommandRecord full{};
        full.length = 200;
        std::memset(full.text, 'x', 200);
        asciiCommands = {full};
        asciiCommandCount = 1;
        QCOMPARE(run(call(32, {0})), 0);
        QCOMPARE(run(call(32, {0})), 0);
        QCOMPARE(text().size(), 200);
        QCOMPARE(run(call(34, {123456})), 0);
        QCOMPARE(text().size(), 206);
        QCOMPARE(run(call(30, {1})), 0);
        QCOMPARE(text().size(), 206);
        QCOMPARE(run(call(31, {1})), 0);
        QCOMPARE(text(), QByteArray());
    }
};

QTEST_MAIN(TestBuiltins)
#include "test_builtins.moc"
