// From an entered instruction to the PLC's program memory: the device ranges of the families,
// the applied instructions each family takes, the size of basic instructions, the operand
// encoder, the completion of SP and GO, and writes, inserts and deletes on a PLC at the far
// end of a cable, read back and decoded.
#include "core/globals.h"
#include "core/params.h"
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/monitorthread.h"
#include "ladder/programlist.h"
#include "programlistrig.h"
#include "screen/screenstate.h"
#include "support/fxprogrampeer.h"
#include "support/testenv.h"
#include "sysmenu/menulinks.h"

#include <QListWidget>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

namespace {
using namespace listrig;

using Words = std::vector<std::uint16_t>;

// One entry of the encoder table: the operand typed, and its characters in the frame.
struct Operand {
    // The seven strings fill the ProgramList fields of the same names, wide sets doubleFlag,
    // family is written to the global plcFamily, and expected is the hex text the encoder must
    // leave in the operand's slot of writeFrame.
    const char *letters, *number, *index, *indexNumber, *group, *groupCount, *codeT;
    bool wide;
    int family;
    const char *expected;
};
} // namespace

// Registers the word vector with Qt's meta-type system, so that writesOnThePeer_data can declare
// it as a column and writesOnThePeer can QFETCH it.
Q_DECLARE_METATYPE(Words)

class ProgramWriteTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test function; per-test state is reset in init.
    void initTestCase() { listrig::startTestCase(); }
    // Runs before every test function, so a global changed by one test, such as plcFamily, is put
    // back by resetGlobals before the next.
    void init() { listrig::resetGlobals(1); }

    // Each row gets a fresh ProgramList and encodes only the second operand. The check reads the
    // slice one operand width past offset 14. For a 32-bit row the width is 16, so the slice is
    // characters 30 to 45. For a 16-bit row it is 8, so the slice is characters 22 to 29.
    void encodeOperand() {
        const Operand table[] = {
            // A 32-bit constant: the four bytes of its two's complement value.
            {"K", "100000", "", "", "", "", "00800080", true, 4, "A080868001800080"},
            {"K", "-100000", "", "", "", "", "00800080", true, 4, "60807980FE80FF80"},
            // K-1 is a 16-bit constant; in a 32-bit instruction its sign fills the high half.
            {"K", "-1", "", "", "", "", "00800080", true, 4, "FF80FF80FF80FF80"},
            {"K", "-1", "", "", "", "", "00800080", false, 4, "FF80FF80"},
            {"K", "100", "", "", "", "", "00800080", false, 4, "64800080"},
            // H10000 keeps its 17th bit; H10001 too.
            {"H", "10000", "", "", "", "", "00820080", true, 4, "0082008001800080"},
            {"H", "10001", "", "", "", "", "00820080", true, 4, "0182008001800080"},
            {"H", "FFFF", "", "", "", "", "00820080", false, 4, "FF82FF80"},
            // FX0N has one Z: D0Z is index 0.
            {"D", "0", "Z", "", "", "", "00860086", false, 0, "00A60086"},
            {"D", "10", "", "", "", "", "00860086", false, 4, "14860086"},
            {"D", "8010", "", "", "", "", "00860086", false, 4, "14860080"},
            {"X", "17", "", "", "", "", "00840480", false, 4, "0F840480"},
            {"C", "210", "", "", "", "", "00860084", false, 4, "28860284"},
            {"T", "5", "", "", "", "", "00860082", false, 4, "0A860082"},
            {"M", "0", "", "", "K", "2", "00840880", false, 4, "00840884"},
            {"R", "10", "", "", "", "", "00860098", false, 4, "14860098"},
            {"V", "0", "", "", "", "", "00860080", false, 4, "3A860080"},
        };
        for (const Operand &o : table) {
            ProgramList list;
            // plcFamily is global state read by the encoder (one row relies on family 0 for how Z
            // is indexed), so it is set per row and restored after the loop.
            plcFamily = std::uint8_t(o.family);
            list.deviceLetters = QString::fromLatin1(o.letters);
            list.deviceNumber = QString::fromLatin1(o.number);
            list.indexLetter = QString::fromLatin1(o.index);
            list.indexNumber = QString::fromLatin1(o.indexNumber);
            list.groupLetter = QString::fromLatin1(o.group);
            list.groupCount = QString::fromLatin1(o.groupCount);
            list.deviceCodeT = QString::fromLatin1(o.codeT);
            list.doubleFlag = o.wide;
            // The count text says the instruction has two operands, and operandCount 1 points the
            // encoder at the second one.
            list.operandCountText = QStringLiteral("2");
            list.operandCount = 1; // the second operand
            // fill keeps the frame's size and zeroes its bytes, so the compared slice can only
            // hold what encodeOperand wrote.
            list.writeFrame.fill('\0');
            list.encodeOperand();
            // Worked example: the first row is wide, so the comparison reads mid(30, 16) against
            // A080868001800080.
            const int width = o.wide ? 16 : 8;
            QCOMPARE(list.writeFrame.mid(14 + width, width), QByteArray(o.expected));
            // After encoding, the count is back at 0, which is checked on every row, 16-bit and
            // 32-bit alike.
            QCOMPARE(list.operandCount, 0);
        }
        // Leaves the global with no PLC selected, so the later table-driven tests start from the
        // same state.
        plcFamily = std::uint8_t(ladder::NoPlc);
    }

    // constantFits depends on the letters, the number text and doubleFlag. H10000 and K32768
    // overflow a 16-bit place but H10000 fits a 32-bit one, K-32768 still fits in 16 bits,
    // K99999999999 fits nowhere, and a device such as D100 counts as fitting.
    void constantWidth() {
        struct Row {
            const char *letters, *number;
            bool wide, fits;
        };
        const Row rows[] = {{"H", "10000", false, false}, {"H", "FFFF", false, true},
                            {"K", "32768", false, false}, {"K", "-32768", false, true},
                            {"K", "100000", true, true},  {"K", "99999999999", true, false},
                            {"H", "10000", true, true},   {"D", "100", false, true}};
        for (const Row &r : rows) {
            ProgramList list;
            list.deviceLetters = QString::fromLatin1(r.letters);
            list.deviceNumber = QString::fromLatin1(r.number);
            list.doubleFlag = r.wide;
            QCOMPARE(list.constantFits(), r.fits);
        }
    }

    void deviceRanges() {
        struct Row {
            int family;
            const char *mnemonic, *letters, *number;
            bool applied, wide, inRange;
        };
        const Row rows[] = {
            {4, "LD", "M", "7700", false, false, false}, {4, "LD", "M", "8511", false, false, true},
            {3, "LD", "M", "3072", false, false, false}, {3, "LD", "M", "3071", false, false, true},
            {1, "LD", "C", "100", false, false, false},  {1, "LD", "C", "240", false, false, true},
            {1, "", "C", "240", true, false, false},     {1, "", "C", "31", true, false, true},
            {0, "LD", "C", "255", false, false, false},  {2, "", "C", "201", true, false, false},
            {2, "", "C", "201", true, true, true},       {1, "LD", "X", "17", false, false, true},
            {1, "LD", "X", "20", false, false, false},   {5, "OUT", "T", "320", false, false, false},
            {0, "", "D", "2500", true, false, false},    {4, "", "R", "32767", true, false, true},
            {5, "", "R", "24000", true, false, false},   {2, "P", "", "127", false, false, true},
            {0, "I", "", "400", false, false, false},    {4, "LD", "S", "4095", false, false, true},
        };
        for (const Row &r : rows) {
            ProgramList list;
            plcFamily = std::uint8_t(r.family);
            list.mnemonic = QString::fromLatin1(r.mnemonic);
            list.deviceLetters = QString::fromLatin1(r.letters);
            list.deviceNumber = QString::fromLatin1(r.number);
            list.appliedFlag = r.applied;
            list.doubleFlag = r.wide;
            // The failure message names the mnemonic, the device and the family, so a failing row
            // can be found in the table.
            QVERIFY2(
                list.isDeviceInRange() == r.inRange,
                qPrintable(
                    QStringLiteral("%1 %2%3 family %4").arg(r.mnemonic, r.letters, r.number).arg(r.family)));
        }
        plcFamily = std::uint8_t(ladder::NoPlc);
    }

    // checkApplicableFnc reports through entryError alone. The rows show that the family, the D
    // prefix and the P suffix all count. On family 4, FNC 110 is refused while DFNC 110 is
    // accepted, and DFNC 5 is refused although FNC 12 and DFNC 12 both pass.
    void applicableFnc() {
        struct Row {
            int family;
            const char *mnemonic, *number;
            bool refused;
        };
        const Row rows[] = {{1, "FNC", "150", true},  {4, "FNC", "85", true},    {4, "FNC", "296", true},
                            {4, "FNC", "12", false},  {3, "FNC", "12", false},   {0, "FNC", "38", true},
                            {4, "DFNC", "12", false}, {4, "DFNC", "5", true},    {0, "FNCP", "12", true},
                            {4, "FNC", "110", true},  {4, "DFNC", "110", false}, {5, "FNC", "17", true}};
        for (const Row &r : rows) {
            ProgramList list;
            plcFamily = std::uint8_t(r.family);
            list.mnemonic = QString::fromLatin1(r.mnemonic);
            list.deviceNumber = QString::fromLatin1(r.number);
            list.checkApplicableFnc();
            // The function number doubles as the failure message.
            QVERIFY2(list.entryError == r.refused, r.number);
        }
        plcFamily = std::uint8_t(ladder::NoPlc);
    }

    // computeBasicSize sets stepCount from the mnemonic, the device and the index. M3583 takes 2
    // steps after LD and M3584 takes 3. S1021 takes 1 after STL and S1022 takes 2. A Z index lifts
    // LD X0 to 3, and an empty mnemonic with M4000 gives 4.
    void basicSizes() {
        struct Row {
            const char *mnemonic, *letters, *number, *index;
            int steps;
        };
        const Row rows[] = {
            {"LD", "M", "3584", "", 3},  {"LD", "M", "3583", "", 2},  {"LD", "M", "100", "", 1},
            {"STL", "S", "1021", "", 1}, {"STL", "S", "1022", "", 2}, {"OUT", "M", "8002", "", 2},
            {"LDP", "X", "0", "", 2},    {"LD", "X", "0", "Z", 3},    {"RST", "D", "10", "", 3},
            {"OUT", "Y", "0", "", 1},    {"", "M", "4000", "", 4},    {"LD", "S", "1024", "", 2}};
        for (const Row &r : rows) {
            ProgramList list;
            list.mnemonic = QString::fromLatin1(r.mnemonic);
            list.deviceLetters = QString::fromLatin1(r.letters);
            list.deviceNumber = QString::fromLatin1(r.number);
            list.indexLetter = QString::fromLatin1(r.index);
            list.computeBasicSize();
            QVERIFY2(list.stepCount == r.steps, r.number);
        }
    }

    // The literals are split after \x02 because a \x escape swallows every hex digit that follows,
    // and E and 1 are hex digits. In the trace, the 12-byte frame loses the E after STX and one of
    // the two 1s, and the remaining 80600200 is kept, which gives 10 bytes.
    void shortFrame() {
        QCOMPARE(ProgramList::toShortFrame(QByteArray("\x02"
                                                      "E1180600200",
                                                      12)),
                 QByteArray("\x02"
                            "1"
                            "80600200",
                            10));
    }

    // Typed on the pad in WRITE mode over step 0, then read back from the PLC.
    void writesOnThePeer_data() {
        // Each row has the pad keys to press, the words expected from step 0 onward, and the
        // decoded rows joined by '|'.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<Words>("words");
        QTest::addColumn<QString>("line");
        // Page 1: LD 1, OUT 3, RST 5, MC 16, STL 21; page 3: X 1, Y 2, T 3, D 4, M 7, S 8, C 9, K 14.
        auto d = [](const char *text) {
            QList<int> keys;
            // Each character is turned into its pad key through kDigitKey by its offset from '0',
            // so the text may hold only the digits 0 to 9.
            for (const char *c = text; *c; ++c)
                keys << kDigitKey[*c - '0'];
            return keys;
        };
        // The key lists follow the page map above: an instruction key, a device key, the digits
        // and then GO. The trailing 0x2400 is the word the peer already held after the new
        // instruction. It is the same word that a refused entry leaves at step 0.
        QTest::newRow("LD X10") << (QList<int>{1, 1} + d("10") + QList<int>{Go}) << Words{0x2408, 0x2400}
                                << QStringLiteral("0 LD X10");
        QTest::newRow("LD M8002") << (QList<int>{1, 7} + d("8002") + QList<int>{Go}) << Words{0x2F02, 0x2400}
                                  << QStringLiteral("0 LD M8002");
        QTest::newRow("OUT M8002") << (QList<int>{3, 7} + d("8002") + QList<int>{Go})
                                   << Words{0x0002, 0x8F02, 0x2400} << QStringLiteral("0 OUT M8002");
        QTest::newRow("LD M3584") << (QList<int>{1, 7} + d("3584") + QList<int>{Go})
                                  << Words{0x0201, 0x8400, 0x8030, 0x2400} << QStringLiteral("0 LD M3584");
        QTest::newRow("STL S1022") << (QList<int>{21, 8} + d("1022") + QList<int>{Go})
                                   << Words{0x000E, 0x83FE, 0x2400} << QStringLiteral("0 STL S1022");
        // SP separates the operands; each operand becomes its own decoded row, which is why the
        // expected line holds a '|'.
        QTest::newRow("MC N0 M4000") << (QList<int>{16} + d("0") + QList<int>{Sp, 7} + d("4000") +
                                         QList<int>{Go})
                                     << Words{0x020A, 0x8000, 0x84A0, 0x8031, 0x2400}
                                     << QStringLiteral("0 MC N0|M4000");
        QTest::newRow("OUT T0 K10") << (QList<int>{3, 3} + d("0") + QList<int>{Sp, 14} + d("10") +
                                        QList<int>{Go})
                                    << Words{0x0600, 0x800A, 0x8000, 0x2400}
                                    << QStringLiteral("0 OUT T0|K10");
        QTest::newRow("OUT C200 K100000")
            << (QList<int>{3, 9} + d("200") + QList<int>{Sp, 14} + d("100000") + QList<int>{Go})
            << Words{0x0EC8, 0x80A0, 0x8086, 0x8001, 0x8000, 0x2400} << QStringLiteral("0 OUT C200|K100000");
        // After FNC (key 19), key 1 adds the D prefix, as dAndPForms shows, so FNC 12 becomes DMOV
        // with two 32-bit operands.
        QTest::newRow("DMOV K100000 D0")
            << (QList<int>{19, 1} + d("12") + QList<int>{Sp, 14} + d("100000") + QList<int>{Sp, 4} + d("0") +
                QList<int>{Go})
            << Words{0x0219, 0x80A0, 0x8086, 0x8001, 0x8000, 0x8600, 0x8600, 0x8000, 0x8000, 0x2400}
            << QStringLiteral("0 DMOV 12|K100000|D0");
        QTest::newRow("RST D10") << (QList<int>{5, 4} + d("10") + QList<int>{Go})
                                 << Words{0x000D, 0x8614, 0x8600, 0x2400} << QStringLiteral("0 RST D10");
    }
    // The keys go straight to show_IL after one press of Mode. The words are then read from the
    // peer, and the decoded rows come from the block read back after the write.
    void writesOnThePeer() {
        QFETCH(QList<int>, keys);
        QFETCH(Words, words);
        QFETCH(QString, line);
        Rig rig;
        rig.press({Mode}); // WRITE
        for (int key : keys)
            rig.list->show_IL(key);
        QCOMPARE(rig.steps(0, int(words.size())), words);
        // The block read after the write decodes to the instruction typed, and the program after
        // it is untouched.
        const int rows = int(line.count(QLatin1Char('|'))) + 1;
        QStringList shown;
        for (int i = 0; i < rows; ++i)
            shown << rig.list->lineTexts.value(i).simplified();
        QCOMPARE(shown.join(QLatin1Char('|')), line);
        // The step number of the row after the instruction comes from lineSteps rather than being
        // fixed, because it depends on the size of the instruction written.
        QCOMPARE(rig.list->lineTexts.value(rows).simplified(),
                 QStringLiteral("%1 LD X0").arg(rig.list->lineSteps.value(rows)));
    }

    // A refused GO sends nothing, so step 0 still holds the peer's starting word. OUT T0 without a
    // set value is refused at GO. SP is accepted, which makes the entry 3 steps long and moves the
    // cursor to row 1 for the set value.
    void goAndSpRefusals() {
        Rig rig;
        rig.press({Mode}); // WRITE
        // LD D10 is refused by GO: nothing goes to the PLC.
        rig.press({1, 4});
        rig.digits("10");
        rig.press({Go});
        QCOMPARE(rig.peer->step(0), std::uint16_t(0x2400));
        // Two CLR presses are used to leave the refused LD D10 before the next entry starts.
        rig.press({Clr, Clr});
        // OUT T0 needs its set value first.
        rig.press({3, 3});
        rig.digits("0");
        rig.press({Go});
        QCOMPARE(rig.peer->step(0), std::uint16_t(0x2400));
        rig.press({Sp});
        QCOMPARE(rig.list->stepCount, 3);
        QCOMPARE(rig.list->lineList->currentRow(), 1);
    }

    // A constant its place cannot hold is refused: a 16-bit set value above K32767 at GO, and
    // on an operand row rewritten in the PLC; nothing goes to the PLC.
    void oversizedConstantsAreRefused() {
        {
            Rig rig;
            rig.press({Mode, 3, 3}); // WRITE, OUT, T
            rig.digits("0");
            rig.press({Sp, 14});
            rig.digits("40000");
            rig.press({Go});
            QCOMPARE(rig.steps(0, 2), (Words{0x2400, 0x2400}));
            // The entry stays open after the refusal, so the constant can be corrected without
            // retyping the instruction.
            QVERIFY(rig.list->entryActive);
        }
        // Both programs are preloaded into the peer. The mov words are the same ones
        // appliedInstruction writes for MOV K100 D10.
        const Words mov{0x0218, 0x8064, 0x8000, 0x8614, 0x8600};
        const Words dmov{0x0219, 0x8001, 0x8000, 0x8000, 0x8000, 0x8600, 0x8600, 0x8000, 0x8000};
        struct Row {
            Words program;
            const char *constant;
            Words after;
        };
        // MOV keeps its words when given K40000, but K32767 replaces its first operand. DMOV takes
        // K40000 because its place is 32 bits wide. In every row, only the words of the first
        // operand may differ.
        const Row rows[] = {
            {mov, "40000", mov},
            {mov, "32767", {0x0218, 0x80FF, 0x807F, 0x8614, 0x8600}},
            {dmov, "40000", {0x0219, 0x8040, 0x809C, 0x8000, 0x8000, 0x8600, 0x8600, 0x8000, 0x8000}},
        };
        for (const Row &r : rows) {
            Rig rig(FxProgramPeer::FX3U, r.program);
            rig.press({Mode});
            // Row 0 is the instruction and row 1 its first operand, so SP here rewrites the source
            // constant.
            rig.list->lineList->setCurrentRow(1); // the first operand row
            rig.press({Sp, 14});
            rig.digits(r.constant);
            rig.press({Go});
            QCOMPARE(rig.steps(0, int(r.after.size())), r.after);
        }
    }

    void counterSetValueSizes() {
        // After SP, the entry for OUT C200 is 5 steps long and the entry for C199 is 3. This
        // matches the five words written for OUT C200 K100000 before the trailing word.
        for (const auto &[number, steps] : {std::pair{"200", 5}, std::pair{"199", 3}}) {
            Rig rig;
            rig.press({Mode, 3, 9});
            rig.digits(number);
            rig.press({Sp});
            QCOMPARE(rig.list->stepCount, steps);
        }
    }

    // FNC 12 is renamed MOV at SP. The pad moves to page 3, the cursor moves to the first operand
    // row, and row 0 shows the step, the name and the number before any operand is typed.
    void appliedInstruction() {
        Rig rig;
        rig.press({Mode}); // WRITE
        rig.press({19});   // FNC
        rig.digits("12");
        rig.press({Sp});
        QVERIFY(!rig.list->entryError);
        QCOMPARE(rig.list->mnemonic, QStringLiteral("MOV"));
        QCOMPARE(rig.list->keyPage, 3);
        QCOMPARE(rig.list->lineList->currentRow(), 1);
        QCOMPARE(rig.list->rowText(0).left(16), QStringLiteral("0     MOV     12"));
        // MOV K100 D10.
        rig.press({14});
        rig.digits("100");
        rig.press({Sp, 4});
        rig.digits("10");
        rig.press({Go});
        // Six words are read, so the check also covers the untouched word after the instruction.
        QCOMPARE(rig.steps(0, 6), (Words{0x0218, 0x8064, 0x8000, 0x8614, 0x8600, 0x2400}));
        QVERIFY2(rig.list->lineTexts.value(0).contains(QLatin1String("MOV")),
                 qPrintable(rig.list->lineTexts.value(0)));
    }

    // Each refused number is tried on a rig of its own family, and the refusal surfaces as
    // entryError at SP.
    void refusedFunctionNumbers() {
        for (const auto &[family, number] :
             {std::pair{FxProgramPeer::FX1S, "150"}, std::pair{FxProgramPeer::FX3U, "85"},
              std::pair{FxProgramPeer::FX3U, "296"}}) {
            Rig rig(family);
            rig.press({Mode, 19});
            rig.digits(number);
            rig.press({Sp});
            QVERIFY(rig.list->entryError);
        }
        Rig rig;
        rig.press({Mode, 19});
        rig.digits("6");
        // The refusal leaves the pad on page 6 and the name unrenamed, so the entry can still be
        // edited.
        rig.press({Sp}); // FNC 6 has no operands: SP is refused
        QCOMPARE(rig.list->keyPage, 6);
        QVERIFY(rig.list->mnemonic.contains(QLatin1String("FNC")));
    }

    // Step 1 is set to a distinct word so the shift can be seen. A second Mode selects INSERT,
    // which pushes the old steps back by one word. A third Mode selects DELETE, and GO on row 0
    // removes the inserted word and pulls the rest forward.
    void insertAndDelete() {
        Rig rig;
        rig.peer->setStep(1, 0x2401);
        rig.press({Mode, Mode}); // INSERT
        rig.press({1, 1});
        rig.digits("10");
        rig.press({Go});
        QCOMPARE(rig.steps(0, 3), (Words{0x2408, 0x2400, 0x2401}));
        rig.press({Mode}); // DELETE
        rig.list->lineList->setCurrentRow(0);
        rig.press({Go});
        QCOMPARE(rig.steps(0, 2), (Words{0x2400, 0x2401}));
    }

    // Page 3 after a basic instruction, per family: the devices each key may name.
    void deviceKeysOfBasicInstructions() {
        struct Row {
            int family;
            const char *previous, *mnemonic;
            QList<int> allowed;
        };
        // X 1, Y 2, T 3, D 4, M 7, S 8, C 9, R 10, V 13, K 14, Z 19.
        const QList<int> keys = {1, 2, 3, 4, 7, 8, 9, 10, 13, 14, 19};
        const Row rows[] = {{4, "", "LD", {1, 2, 3, 4, 7, 8, 9}},
                            {3, "", "LD", {1, 2, 3, 7, 8, 9}},
                            {4, "0     OUT      T0", "", {4, 10, 14}},
                            {5, "0     OUT      T0", "", {4, 10, 14}},
                            {2, "0     OUT      T0", "", {4, 14}},
                            {4, "", "STL", {8}},
                            {4, "", "RST", {2, 3, 4, 7, 8, 9, 10, 13, 19}},
                            {3, "", "SET", {2, 7, 8}},
                            {4, "0     MC       N0", "", {2, 7}}};
        for (const Row &r : rows) {
            ProgramList list;
            plcFamily = std::uint8_t(r.family);
            // isKeyAllowed reads this text when the mnemonic is empty, so the previous row stands
            // in for an instruction already entered.
            list.lineList->item(0)->setText(QString::fromLatin1(r.previous));
            list.cursorRow = 1;
            list.keyPage = 3;
            list.mnemonic = QString::fromLatin1(r.mnemonic);
            QList<int> allowed;
            for (int key : keys)
                if (list.isKeyAllowed(key)) allowed << key;
            QCOMPARE(allowed, r.allowed);
        }
        plcFamily = std::uint8_t(ladder::NoPlc);
    }

    // Each row has the device key, the number, and the four characters expected as the search code
    // in the first frame.
    void deviceSearchCodes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("code");
        // M 7, S 8, X 1 on page 3; the code word in program text.
        QTest::newRow("M8000") << 7 << "8000" << QByteArray("000F");
        QTest::newRow("S1030") << 8 << "1030" << QByteArray("0614");
        QTest::newRow("X7") << 1 << "7" << QByteArray("0704");
        QTest::newRow("M1600") << 7 << "1600" << QByteArray("4028");
    }
    // Without Mode the pad searches. SP, a device and GO send one search, and the first frame is
    // STX, "E51805C" and the 4-character code, 12 bytes in all. The peer program holds no match,
    // so the status reads Not found!!, searchResumeLine stays 0 and the entry is cleared.
    void deviceSearchCodes() {
        QFETCH(int, key);
        QFETCH(QString, number);
        QFETCH(QByteArray, code);
        Rig rig;
        rig.press({Sp, key});
        rig.digits(number.toLatin1().constData());
        rig.press({Go});
        const QList<QByteArray> frames = rig.peer->frames();
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.first().left(12), QByteArray("\x02"
                                                     "E51805C") +
                                              code);
        QVERIFY(rig.list->statusLine().endsWith(QLatin1String("Not found!!")));
        QCOMPARE(rig.list->searchResumeLine, 0);
        QVERIFY(rig.list->deviceLetters.isEmpty() && !rig.list->entryActive);
    }

    // Three steps hold the word searched for, and the rest of the peer program holds its starting
    // word. Each GO after a hit resumes from searchResumeLine, which is one past the row shown at
    // the top.
    void deviceSearchFindsAndContinues() {
        Rig rig;
        rig.peer->setStep(30, 0x2407);
        rig.peer->setStep(100, 0x2407);
        rig.peer->setStep(265, 0x2407); // ten steps past the block held
        rig.press({Sp, 1});
        rig.digits("7");
        rig.press({Go});
        QCOMPARE(rig.stepAtTop(), 30);
        QCOMPARE(rig.list->searchResumeLine, rig.list->topLine + 1);
        rig.peer->clearFrames();
        rig.press({Go});
        QCOMPARE(rig.stepAtTop(), 100);
        // The continuation asks from the line after the last hit, with the same code.
        QCOMPARE(rig.peer->frames().value(0).left(12), QByteArray("\x02"
                                                                  "E51809A0704"));
        rig.peer->clearFrames();
        rig.press({Go});
        QCOMPARE(rig.stepAtTop(), 265);
        // The block is read again from 76 steps before the hit.
        bool reread = false;
        for (const QByteArray &frame : rig.peer->frames())
            reread |= frame.startsWith(QByteArray("\x02"
                                                  "E0181D6"));
        QVERIFY(reread);
    }

    // On FX0N the frames take the short form. "E51805C0704" becomes "5805C0704" once the E and a 1
    // are dropped, as toShortFrame does. The continuation differs only in the characters before
    // the code.
    void shortFormSearchContinues() {
        Rig rig(FxProgramPeer::FX0N);
        rig.peer->setStep(5, 0x2407);
        rig.peer->setStep(9, 0x2407);
        rig.press({Sp, 1});
        rig.digits("7");
        rig.press({Go});
        QCOMPARE(rig.stepAtTop(), 5);
        rig.press({Go});
        QCOMPARE(rig.stepAtTop(), 9);
        const QList<QByteArray> frames = rig.peer->frames();
        QList<QByteArray> searches;
        for (const QByteArray &frame : frames)
            if (frame.size() > 1 && frame[1] == '5') searches << frame.left(10);
        QCOMPARE(searches, (QList<QByteArray>{QByteArray("\x02"
                                                         "5805C0704"),
                                              QByteArray("\x02"
                                                         "58068"
                                                         "0704")}));
    }

    // The MC N0 M4000 words sit at step 300. Exactly two frames starting "E4" go out: one with
    // code 0A00, then one with code 0A02. After them the hit is at the top and searching can
    // resume from the row after it.
    void mcSearchRetriesTheFourStepCode() {
        Rig rig;
        // Past the block held, so that the hit reads the program around it.
        rig.peer->setSteps(300, {0x020A, 0x8000, 0x84A0, 0x8031});
        rig.press({16});
        rig.digits("0");
        rig.press({Sp, 7});
        rig.digits("4000");
        rig.press({Go});
        QStringList codes;
        for (const QByteArray &frame : rig.peer->frames())
            if (frame.startsWith(QByteArray("\x02"
                                            "E4")))
                codes << QString::fromLatin1(frame.mid(8, 4));
        QCOMPARE(codes, (QStringList{"0A00", "0A02"}));
        QCOMPARE(rig.stepAtTop(), 300);
        QCOMPARE(rig.list->searchResumeLine, rig.list->topLine + 1);
    }

    // A confirm handler that always answers yes lets WRITE, NOP, A and GO run the clear without a
    // dialog. FX3U and FX3G send E65 first, FX2N and FX1N start at E61, and FX0N sends the same
    // sequence as short bodies without the E.
    void clearSequencePerFamily() {
        struct Row {
            FxProgramPeer::Family family;
            QList<QByteArray> frames;
        };
        const Row rows[] = {
            {FxProgramPeer::FX3U, {"E65", "E61", "E60", "E62", "E63", "E64"}},
            {FxProgramPeer::FX3G, {"E65", "E61", "E60", "E62", "E63", "E64"}},
            {FxProgramPeer::FX2N, {"E61", "E60", "E62", "E63", "E64"}},
            {FxProgramPeer::FX1N, {"E61", "E60", "E62", "E63", "E64"}},
            {FxProgramPeer::FX0N, {"61", "60", "62", "63", "64"}},
        };
        for (const Row &r : rows) {
            Rig rig(r.family);
            ProgramList::setConfirmHandler([](const QString &, const QString &) { return true; });
            rig.press({Mode, 23, 17, Go}); // WRITE, NOP, A, GO
            // An empty handler is set back so that no later test is confirmed automatically.
            ProgramList::setConfirmHandler({});
            QList<QByteArray> sent;
            for (const QByteArray &frame : rig.peer->frames()) {
                // The body runs from after STX up to ETX. With no ETX, indexOf gives -1, and the
                // negative length makes mid return the rest of the frame.
                const QByteArray body = frame.mid(1, frame.indexOf('\x03') - 1);
                if (body.startsWith("E6") || body.startsWith('6')) sent << body;
            }
            QCOMPARE(sent, r.frames);
        }
    }

    // Number 12 loads two limit texts, the first containing " 20 ". An unknown number leaves the
    // list as it was: it is neither cleared nor extended.
    void limitTexts() {
        ProgramList list;
        list.loadParameterLimits(QStringLiteral("12"));
        QCOMPARE(list.limitTexts.size(), 2);
        QVERIFY(list.limitTexts[0].contains(QLatin1String(" 20 ")));
        list.loadParameterLimits(QStringLiteral("199")); // not in the table: nothing more
        QCOMPARE(list.limitTexts.size(), 2);
    }

    // The operands of MOV: a source takes K and H, the destination no constant.
    void appliedOperandKeys() {
        Rig rig;
        rig.press({Mode, 19});
        rig.digits("12");
        rig.press({Sp});
        QCOMPARE(rig.list->keyPage, 3);
        QVERIFY(!rig.list->isKeyAllowed(1)); // X alone is no word
        QVERIFY(rig.list->isKeyAllowed(20)); // H
        QVERIFY(rig.list->isKeyAllowed(10)); // R on FX3U
        rig.press({14});
        rig.digits("5");
        rig.press({Sp});
        QCOMPARE(rig.list->keyPage, 3);
        // The destination: K only as a digit group, so K5 is refused at GO and no minus is typed.
        rig.press({14});
        QCOMPARE(rig.list->keyPage, 7);
        QVERIFY(!rig.list->isKeyAllowed(20));
        rig.digits("5");
        rig.press({Go});
        QCOMPARE(rig.peer->step(0), std::uint16_t(0x2400));
        // Only the global family is switched, and the page is set back to 3, so the same key is
        // judged as it would be on FX2N.
        plcFamily = std::uint8_t(ladder::FX2N);
        rig.list->keyPage = 3;
        QVERIFY(!rig.list->isKeyAllowed(10)); // no R before FX3
        // FX3U is put back so the rig ends on the family it was running with.
        plcFamily = std::uint8_t(ladder::FX3U);
    }

    // Key 1 pressed right after FNC adds D and key 7 adds P, so FNC 26 becomes DAND and FNC 12
    // becomes DMOVP or MOVP.
    void dAndPForms() {
        struct Row {
            const char *number;
            bool wide, pulse;
            const char *mnemonic;
        };
        const Row rows[] = {
            {"26", true, false, "DAND"}, {"12", true, true, "DMOVP"}, {"12", false, true, "MOVP"}};
        for (const Row &r : rows) {
            Rig rig;
            rig.press({Mode, 19});
            if (r.wide) rig.press({1});
            if (r.pulse) rig.press({7});
            rig.digits(r.number);
            rig.press({Sp});
            QCOMPARE(rig.list->mnemonic, QString::fromLatin1(r.mnemonic));
        }
    }

    // With the cursor on the last visible row, SP on ADD scrolls by its three operands. Example:
    // with 10 visible rows the cursor starts on row 9. Afterward topLine grows by 3, ADD is on row
    // 6 and the cursor is on row 7, the first operand.
    void operandRowsScrollIntoView() {
        Rig rig;
        rig.press({Mode});
        rig.list->lineList->setCurrentRow(rig.list->visibleRows - 1);
        const int top = rig.list->topLine;
        rig.press({19});
        rig.digits("20"); // ADD: three operands
        rig.press({Sp});
        QCOMPARE(rig.list->topLine, top + 3);
        QCOMPARE(rig.list->lineList->currentRow(), rig.list->visibleRows - 3);
        QVERIFY(rig.list->rowText(rig.list->visibleRows - 4).contains(QLatin1String("ADD")));
    }

    // SP on an operand row of MOV K100 D10 in the PLC, D20 typed: only that operand changes.
    void operandRowRewrite() {
        Rig rig(FxProgramPeer::FX3U, {0x0218, 0x8064, 0x8000, 0x8614, 0x8600});
        QVERIFY(rig.list->lineTexts.value(0).contains(QLatin1String("MOV")));
        rig.press({Mode});
        rig.list->lineList->setCurrentRow(2);
        rig.press({Sp});
        QVERIFY(rig.list->operandEdit);
        QCOMPARE(rig.list->keyPage, 3);
        rig.press({4});
        rig.digits("20");
        rig.press({Go});
        QCOMPARE(rig.steps(0, 6), (Words{0x0218, 0x8064, 0x8000, 0x8628, 0x8600, 0x2400}));
        QVERIFY(!rig.list->operandEdit);
    }

    // Each row sets only the family, the page, the device letters and the mnemonic. On page 2, key
    // 4 depends on the family. On page 4, key 5 is refused after LD X and accepted after LD M. On
    // page 8 with NOP, key 17 is accepted and key 3 refused.
    void keyLimits() {
        struct Row {
            int family, page;
            const char *letters, *mnemonic;
            int key;
            bool allowed;
        };
        const Row rows[] = {{0, 2, "", "", 1, true},     {0, 2, "", "", 2, false},
                            {0, 2, "", "", 20, true},    {4, 2, "", "", 4, true},
                            {3, 2, "", "", 4, false},    {3, 2, "", "", 10, false},
                            {4, 4, "X", "LD", 5, false}, {4, 4, "M", "LD", 5, true},
                            {4, 8, "", "NOP", 17, true}, {4, 8, "", "NOP", 3, false}};
        for (const Row &r : rows) {
            ProgramList list;
            plcFamily = std::uint8_t(r.family);
            list.keyPage = r.page;
            list.appliedFlag = false;
            list.deviceLetters = QString::fromLatin1(r.letters);
            list.mnemonic = QString::fromLatin1(r.mnemonic);
            QVERIFY2(list.isKeyAllowed(r.key) == r.allowed, qPrintable(QString::number(r.key)));
        }
        plcFamily = std::uint8_t(ladder::NoPlc);
    }
};

// QTEST_MAIN supplies main. The moc include that follows it is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(ProgramWriteTest)
#include "test_programwrite.moc"
