// Every instruction form of the key pad, typed key by key in WRITE mode at step 0 of an empty
// program (all NOP) in a PLC at the far end of a cable, written, read back and decoded: the list
// shows what was typed and the instruction takes the steps its form has. Searches typed in READ
// mode find what was written. Every applied instruction of the table, in every form an FX3U
// takes, is written over the first instruction of a short program whose rest must stay intact;
// a device that no written form can hold is refused. Keys are found by their captions, so a form
// the pad cannot type fails loudly.
#include "core/params.h"
#include "ladder/instructiontables.h"
#include "ladder/monitorthread.h"
#include "programlistrig.h"
#include "screen/screenstate.h"

#include <QFile>
#include <QListWidget>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
using namespace listrig;
using Family = FxProgramPeer::Family;

enum : unsigned {
    F0N = 1u << FxProgramPeer::FX0N,
    F1S = 1u << FxProgramPeer::FX1S,
    F1N = 1u << FxProgramPeer::FX1N,
    F2N = 1u << FxProgramPeer::FX2N,
    F3U = 1u << FxProgramPeer::FX3U,
    F3G = 1u << FxProgramPeer::FX3G,
    Both = F2N | F3U,
};

const char *const kFamilyNames[] = {"FX0N", "FX1S", "FX1N", "FX2N", "FX3U", "FX3G"};

// One form: the keys as their captions (a word that is no caption is typed letter by letter),
// the lines it reads back as ("|" between lines, blanks collapsed), and its steps.
struct Form {
    unsigned families;
    const char *keys;
    const char *lines;
    int steps;
};

const Form kForms[] = {
    // Edge contacts, pulses, coils and STL on the devices where their size changes.
    {Both, "LDP X0", "0 LDP X0", 2},
    {Both, "ANDF M1536", "0 ANDF M1536", 2},
    {F3U, "LDP M3584", "0 LDP M3584", 3},
    {F3U, "LDF M7679", "0 LDF M7679", 3},
    {F3U, "ANDP M4000", "0 ANDP M4000", 3},
    {F3U, "ANDF M3584", "0 ANDF M3584", 3},
    {F3U, "ORP M3584", "0 ORP M3584", 3},
    {F3U, "ORF M3584", "0 ORF M3584", 3},
    {F3U, "ORP X0Z3", "0 ORP X0Z3", 3},
    {Both, "OUT Y17", "0 OUT Y17", 1},
    {Both, "OUT M1536", "0 OUT M1536", 2},
    {Both, "OUT M8000", "0 OUT M8000", 2},
    {F3U, "OUT M8256", "0 OUT M8256", 2},
    {Both, "OUT S10", "0 OUT S10", 2},
    {F3U, "OUT S1024", "0 OUT S1024", 2},
    {F3U, "OUT M3584", "0 OUT M3584", 3},
    {Both, "SET Y17", "0 SET Y17", 1},
    {Both, "SET M1536", "0 SET M1536", 2},
    {Both, "SET S999", "0 SET S999", 2},
    {F3U, "SET S4095", "0 SET S4095", 2},
    {F3U, "SET M3584", "0 SET M3584", 3},
    {Both, "RST M100", "0 RST M100", 1},
    {Both, "RST S10", "0 RST S10", 2},
    {Both, "RST T10", "0 RST T10", 2},
    {Both, "RST C10", "0 RST C10", 2},
    {Both, "RST D10", "0 RST D10", 3},
    {Both, "RST D1000", "0 RST D1000", 3},
    {Both, "RST D8000", "0 RST D8000", 3},
    {F3U, "RST R32767", "0 RST R32767", 3},
    {Both, "RST V3", "0 RST V3", 3},
    {Both, "RST Z7", "0 RST Z7", 3},
    {F3U, "RST M3584", "0 RST M3584", 3},
    {Both, "PLS Y0", "0 PLS Y0", 2},
    {Both, "PLF M1536", "0 PLF M1536", 2},
    {F3U, "PLS M8256", "0 PLS M8256", 2},
    {F3U, "PLS M3584", "0 PLS M3584", 3},
    {F3U, "PLF M7679", "0 PLF M7679", 3},
    {F3U, "PLF Y7Z2", "0 PLF Y7Z2", 3},
    {Both, "STL S0", "0 STL S0", 1},
    {Both, "STL S999", "0 STL S999", 1},
    {F3U, "STL S1021", "0 STL S1021", 1},
    {F3U, "STL S1022", "0 STL S1022", 2},
    {F3U, "STL S1023", "0 STL S1023", 2},
    {F3U, "STL S1024", "0 STL S1024", 2},
    {F3U, "STL S4095", "0 STL S4095", 2},
    // MC with its device on the second row, MCR.
    {Both, "MC 0 SP Y10", "0 MC N0|Y10", 3},
    {Both, "MC 1 SP Y377", "0 MC N1|Y377", 3},
    {Both, "MC 2 SP M100", "0 MC N2|M100", 3},
    {Both, "MC 3 SP M1536", "0 MC N3|M1536", 3},
    {F3U, "MC 4 SP M3583", "0 MC N4|M3583", 3},
    {F3U, "MC 5 SP M3584", "0 MC N5|M3584", 4},
    {F3U, "MC 7 SP M7679", "0 MC N7|M7679", 4},
    {Both, "MCR 0", "0 MCR N0", 2},
    {Both, "MCR 7", "0 MCR N7", 2},
    // OUT T and C with their set values.
    {Both, "OUT T0 SP K10", "0 OUT T0|K10", 3},
    {Both, "OUT T255 SP K32767", "0 OUT T255|K32767", 3},
    {F3U, "OUT T511 SP K1", "0 OUT T511|K1", 3},
    {Both, "OUT T0 SP D10", "0 OUT T0|D10", 3},
    {Both, "OUT T10 SP D8000", "0 OUT T10|D8000", 3},
    {F3U, "OUT T0 SP R1000", "0 OUT T0|R1000", 3},
    {Both, "OUT C10 SP K10", "0 OUT C10|K10", 3},
    {Both, "OUT C199 SP D0", "0 OUT C199|D0", 3},
    {Both, "OUT C200 SP K100000", "0 OUT C200|K100000", 5},
    {Both, "OUT C200 SP K40000", "0 OUT C200|K40000", 5},
    {Both, "OUT C255 SP K2147483647", "0 OUT C255|K2147483647", 5},
    {Both, "OUT C235 SP D10", "0 OUT C235|D10", 5},
    {F3U, "OUT T0Z1 SP K10", "0 OUT T0Z1|K10", 4},
    {F3U, "OUT C5V7 SP D100", "0 OUT C5V7|D100", 4},
    {F3U, "OUT T0 SP D10Z5", "0 OUT T0|D10Z5", 3},
    {F3U, "OUT T0 SP K10V4", "0 OUT T0|K10V4", 3},
    // Index registers 0 to 7 on three-step basic instructions.
    {F3U, "LD X0Z0", "0 LD X0Z0", 3},
    {F3U, "ORI C10Z1", "0 ORI C10Z1", 3},
    {F3U, "LD X0Z2", "0 LD X0Z2", 3},
    {F3U, "OR T10Z3", "0 OR T10Z3", 3},
    {F3U, "LDI Y7Z4", "0 LDI Y7Z4", 3},
    {F3U, "AND M10Z5", "0 AND M10Z5", 3},
    {F3U, "ANI M2000Z6", "0 ANI M2000Z6", 3},
    {F3U, "LD X0Z7", "0 LD X0Z7", 3},
    {F3U, "LD X0V0", "0 LD X0V0", 3},
    {F3U, "LD M100V1", "0 LD M100V1", 3},
    {F3U, "AND Y7V2", "0 AND Y7V2", 3},
    {F3U, "ANI T20V3", "0 ANI T20V3", 3},
    {F3U, "OR C30V4", "0 OR C30V4", 3},
    {F3U, "ORI M1600V5", "0 ORI M1600V5", 3},
    {F3U, "SET M10V6", "0 SET M10V6", 3},
    {F3U, "RST T0V7", "0 RST T0V7", 3},
    {F3U, "OUT Y10Z6", "0 OUT Y10Z6", 3},
    {F3U, "LD M7679Z7", "0 LD M7679Z7", 3},
    // A bit of a data register.
    {F3U, "LD D100.0", "0 LD D100.0", 3},
    {F3U, "LD D100.5", "0 LD D100.5", 3},
    {F3U, "LD D100.A", "0 LD D100.A", 3},
    {F3U, "LD D100.F", "0 LD D100.F", 3},
    {F3U, "AND D8000.5", "0 AND D8000.5", 3},
    {F3U, "ORI D8511.F", "0 ORI D8511.F", 3},
    {F3U, "SET D10.3", "0 SET D10.3", 3},
    {F3U, "RST D20.F", "0 RST D20.F", 3},
    {F3U, "LDP D100.5", "0 LDP D100.5", 3},
    // Instructions without a device, pointers and interrupts.
    {Both, "END", "0 END", 1},
    {Both, "NOP", "0 NOP", 1},
    {Both, "MPS", "0 MPS", 1},
    {Both, "MRD", "0 MRD", 1},
    {Both, "MPP", "0 MPP", 1},
    {Both, "ANB", "0 ANB", 1},
    {Both, "ORB", "0 ORB", 1},
    {Both, "INV", "0 INV", 1},
    {Both, "RET", "0 RET", 1},
    {F3U, "MEP", "0 MEP", 1},
    {F3U, "MEF", "0 MEF", 1},
    {Both, "P 10", "0 P10", 1},
    {Both, "P 127", "0 P127", 1},
    {F3U, "P 300", "0 P300", 2},
    {F3U, "P 4095", "0 P4095", 2},
    {Both, "I 100", "0 I100", 1},
    {Both, "I 899", "0 I899", 1},
    // Applied instructions: constants at their limits, 32-bit and pulse forms, digit groups,
    // index registers, unit buffers.
    {Both, "FNC 12 SP K-32768 SP D0", "0 MOV 12|K-32768|D0", 5},
    {Both, "FNC 12 SP K32767 SP D0", "0 MOV 12|K32767|D0", 5},
    {Both, "FNC 12 SP H0 SP D0", "0 MOV 12|H0|D0", 5},
    {Both, "FNC 12 SP HFFFF SP D0", "0 MOV 12|HFFFF|D0", 5},
    {Both, "FNC P12 SP K1 SP D0", "0 MOVP 12|K1|D0", 5},
    {Both, "FNC D12 SP K-2147483648 SP D0", "0 DMOV 12|K-2147483648|D0", 9},
    {Both, "FNC D12 SP K2147483647 SP D0", "0 DMOV 12|K2147483647|D0", 9},
    {Both, "FNC D12 SP K-32768 SP D0", "0 DMOV 12|K-32768|D0", 9},
    {Both, "FNC D12 SP K32768 SP D0", "0 DMOV 12|K32768|D0", 9},
    {Both, "FNC D12 SP K65535 SP D0", "0 DMOV 12|K65535|D0", 9},
    {Both, "FNC D12 SP H0 SP D0", "0 DMOV 12|H0|D0", 9},
    {Both, "FNC D12 SP H8000 SP D0", "0 DMOV 12|H8000|D0", 9},
    {Both, "FNC D12 SP HFFFFFFFF SP D0", "0 DMOV 12|HFFFFFFFF|D0", 9},
    {Both, "FNC D12 SP D0 SP D2", "0 DMOV 12|D0|D2", 9},
    {Both, "FNC DP12 SP D0 SP D2", "0 DMOVP 12|D0|D2", 9},
    {Both, "FNC 12 SP K1X0 SP D0", "0 MOV 12|K1X0|D0", 5},
    {Both, "FNC 12 SP K2Y10 SP D0", "0 MOV 12|K2Y10|D0", 5},
    {Both, "FNC 12 SP K3M100 SP D0", "0 MOV 12|K3M100|D0", 5},
    {Both, "FNC 12 SP K4S0 SP D0", "0 MOV 12|K4S0|D0", 5},
    {Both, "FNC 12 SP K1 SP K4M1536", "0 MOV 12|K1|K4M1536", 5},
    {Both, "FNC D12 SP K5M0 SP D0", "0 DMOV 12|K5M0|D0", 9},
    {Both, "FNC D12 SP K6X0 SP D0", "0 DMOV 12|K6X0|D0", 9},
    {Both, "FNC D12 SP K7Y0 SP D0", "0 DMOV 12|K7Y0|D0", 9},
    {Both, "FNC D12 SP K8M8000 SP D0", "0 DMOV 12|K8M8000|D0", 9},
    {Both, "FNC 12 SP D0Z5 SP D1000V7", "0 MOV 12|D0Z5|D1000V7", 5},
    {Both, "FNC 12 SP K10Z3 SP D8000Z4", "0 MOV 12|K10Z3|D8000Z4", 5},
    {Both, "FNC D12 SP D0Z7 SP D2", "0 DMOV 12|D0Z7|D2", 9},
    {Both, "FNC 12 SP K1 SP V3", "0 MOV 12|K1|V3", 5},
    {Both, "FNC 12 SP K1 SP Z0", "0 MOV 12|K1|Z0", 5},
    {Both, "FNC D12 SP K1 SP Z6", "0 DMOV 12|K1|Z6", 9},
    {F3U, "FNC 12 SP R32767 SP R1000", "0 MOV 12|R32767|R1000", 5},
    {F3U, "FNC 12 SP U2 10 SP D0", "0 MOV 12|U2/G10|D0", 5},
    {F3U, "FNC 12 SP U7 32767Z7 SP D0", "0 MOV 12|U7/G32767Z7|D0", 5},
    {Both, "FNC 12 SP K4M0Z5 SP D0", "0 MOV 12|K4M0Z5|D0", 5},
    {Both, "FNC 20 SP D0 SP K1 SP D2", "0 ADD 20|D0|K1|D2", 7},
    {Both, "FNC 0 SP P10", "0 CJ 0|P10", 3},
    {Both, "FNC P1 SP P63", "0 CALLP 1|P63", 3},
    {Both, "FNC 2", "0 SRET 2", 1},
    {Both, "FNC 3", "0 IRET 3", 1},
    {Both, "FNC 4", "0 EI 4", 1},
    {Both, "FNC 5", "0 DI 5", 1},
    {Both, "FNC 6", "0 FEND 6", 1},
    {Both, "FNC 7", "0 WDT 7", 1},
    {Both, "FNC 49 SP D0 SP D2", "0 FLT 49|D0|D2", 5},
    {Both, "FNC D53 SP K100 SP C235 SP Y0", "0 DHSCS 53|K100|C235|Y0", 13},
    {Both, "FNC 224 SP D0 SP K10", "0 LD= 224|D0|K10", 5},
    {Both, "FNC 225 SP D0 SP K10", "0 LD> 225|D0|K10", 5},
    {Both, "FNC 226 SP D0 SP K10", "0 LD< 226|D0|K10", 5},
    {Both, "FNC 228 SP D0 SP K10", "0 LD<> 228|D0|K10", 5},
    {Both, "FNC 229 SP D0 SP K10", "0 LD<= 229|D0|K10", 5},
    {Both, "FNC 230 SP D0 SP K10", "0 LD>= 230|D0|K10", 5},
    {Both, "FNC D224 SP D0 SP K100000", "0 LDD= 224|D0|K100000", 9},
    {Both, "FNC 10 SP K100 SP D0 SP M10", "0 CMP 10|K100|D0|M10", 7},
    {F3U, "FNC D152 SP D0 SP D2", "0 DTBL 152|D0|D2", 17},
    // The other families: the short frames of FX0N and FX1S, FX1N's and FX3G's ranges.
    {F0N | F1S, "LD X7", "0 LD X7", 1},
    {F0N | F1S, "OUT T0 SP K10", "0 OUT T0|K10", 3},
    {F0N | F1S | F1N | F3G, "FNC 12 SP K100 SP D0", "0 MOV 12|K100|D0", 5},
    {F0N, "FNC 12 SP K1 SP D0Z", "0 MOV 12|K1|D0Z", 5},
    {F1N | F3G, "MC 0 SP Y10", "0 MC N0|Y10", 3},
    {F3G, "LD S1024", "0 LD S1024", 2},
    {F3G, "LD M8256", "0 LD M8256", 2},
    {F3G, "STL S4095", "0 STL S4095", 2},
};

// One search: what is written on the line five rows down, what is then typed in READ mode, and
// the line the search shows at the top.
struct Search {
    unsigned families;
    const char *written;
    const char *typed;
    const char *hit;
};

const Search kSearches[] = {
    {Both, "RST D0", "SP D0", "5 RST D0"},
    {Both, "RST D999", "SP D999", "5 RST D999"},
    {Both, "RST D1000", "SP D1000", "5 RST D1000"},
    {Both, "RST D8000", "SP D8000", "5 RST D8000"},
    {F3U, "RST R0", "SP R0", "5 RST R0"},
    {F3U, "RST R999", "SP R999", "5 RST R999"},
    {F3U, "RST R1000", "SP R1000", "5 RST R1000"},
    {F3U, "RST R32767", "SP R32767", "5 RST R32767"},
    {Both, "LD M1536", "LD M1536", "5 LD M1536"},
    {F3U, "LD S1024", "LD S1024", "5 LD S1024"},
    {Both, "STL S0", "STL S0", "5 STL S0"},
    {Both, "MC 0 SP Y10", "MC 0 SP Y10", "5 MC N0"},
    {F3U, "LD X0Z5", "LD X0Z5", "5 LD X0Z5"},
    {F3U, "LD X0Z5", "SP X0Z5", "5 LD X0Z5"},
    {F3U, "LD M2000Z1", "SP M2000Z1", "5 LD M2000Z1"},
    {F3U, "LD M4000", "SP M4000", "5 LD M4000"},
    {F3U, "LD D100.5", "LD D100.5", "5 LD D100.5"},
    {Both, "FNC 6", "FNC 6", "5 FEND 6"},
};

const std::vector<std::uint16_t> kEmptyProgram(FxProgramPeer::kSteps, FxProgramPeer::kNop);
// LD X0, LD X17, END: what is written over LD X0 must leave LD X17 and END as they were.
const std::vector<std::uint16_t> kShortProgram{0x2400, 0x240F, 0x000F};

// Devices no written form of an instruction can hold: the key pad refuses them at GO.
struct Refusal {
    unsigned families;
    const char *mode; // the MODE presses from READ: WRITE or INSERT
    const char *keys;
};

const Refusal kRefusals[] = {
    {Both | F3G, "MODE", "MC 0 SP M8000"},
    {Both, "MODE MODE", "MC 0 SP M8000"},
    {Both, "MODE", "MC 7 SP M8255"},
    {F3U, "MODE", "MC 0 SP M8511"},
};

// One applied instruction as the table lists it, read apart from the code under test.
struct TableEntry {
    int fnc;
    QString mnemonic;
    int operands;
};

QList<TableEntry> tableEntries() {
    QList<TableEntry> entries;
    QFile file(ladder::tableFolder() + QStringLiteral("/FunInfo.xml"));
    if (!file.open(QIODevice::ReadOnly)) return entries;
    QXmlStreamReader xml(&file);
    // A code element, then the mnemonic, the operand count and the steps.
    int fnc = -1;
    QStringList tail;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name().startsWith(QLatin1String("Code"))) {
            fnc = xml.name().mid(4).toInt();
            tail.clear();
        } else if (fnc >= 0) {
            tail << xml.readElementText();
            if (tail.size() == 2) entries.append({fnc, tail[0], tail[1].toInt()});
        }
    }
    return entries;
}

// Whether `n` is one of `numbers`: blank-separated numbers and ranges such as "2-6 46".
bool listed(int n, const char *numbers) {
    for (const QString &item : QString::fromLatin1(numbers).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int first = item.section(QLatin1Char('-'), 0, 0).toInt();
        const int last =
            item.contains(QLatin1Char('-')) ? item.section(QLatin1Char('-'), 1, 1).toInt() : first;
        if (n >= first && n <= last) return true;
    }
    return false;
}

// Whether an FX3U takes FNC n in this form: the numbers each form is refused for.
bool fx3uTakes(int n, bool wide, bool pulse) {
    if (n >= 296 || listed(n, "76 85 86")) return false;
    if (wide && listed(n, "0-9 13 15 34-42 46 47 50-52 58 60 63-69 72-77 80 82-103 141-144 150 160-167 "
                          "176-188 202-214 270-279 290-295"))
        return false;
    if (pulse && listed(n, "2-6 8 9 46 52-55 57-60 62-65 67-72 74-77 80 87-103 149-159 164 165 169 186 189 "
                           "224-246 270-291"))
        return false;
    return wide || !listed(n, "53-55 110-128 130-137 152 155 189 280");
}

struct FunctionKey {
    const char *caption;
    int id;
};
constexpr FunctionKey kFunctionKeys[] = {{"MODE", Mode}, {"SP", Sp}, {"GO", Go},
                                         {"CLR", Clr},   {"UP", Up}, {"DOWN", Down}};

// The entry key that shows `caption` on the current key page, -1 when none does.
int keyShowing(const ProgramList &list, const QString &caption) {
    for (int id = 1; id < 24; ++id)
        if (id % 6 != 0 && list.keyCaption(id) == caption) return id;
    return -1;
}

// Presses one key by its caption; MORE turns to the other instruction page when needed.
// Returns false when no key shows the caption or the key is refused.
bool pressCaption(Rig &rig, const QString &caption) {
    for (const FunctionKey &key : kFunctionKeys)
        if (caption == QLatin1String(key.caption)) {
            rig.list->show_IL(key.id);
            return true;
        }
    int id = keyShowing(*rig.list, caption);
    if (id < 0 && rig.list->keyPage == 1) {
        rig.list->show_IL(More);
        id = keyShowing(*rig.list, caption);
    }
    if (id < 0 || !rig.list->isKeyAllowed(id)) return false;
    rig.list->show_IL(id);
    return true;
}

// Types `keys`: each word is a caption, or else a run of one-character captions.
void type(Rig &rig, const char *keys) {
    for (const QString &word : QString::fromLatin1(keys).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (pressCaption(rig, word)) continue;
        for (const QChar c : word)
            QVERIFY2(pressCaption(rig, QString(c)), qPrintable(QStringLiteral("no key %1 in %2 on page %3")
                                                                   .arg(c)
                                                                   .arg(QLatin1String(keys))
                                                                   .arg(rig.list->keyPage)));
    }
}

QString lines(const ProgramList &list, int first, int count) {
    QStringList shown;
    for (int i = first; i < first + count; ++i)
        shown << list.lineTexts.value(i).simplified();
    return shown.join(QLatin1Char('|'));
}

// Presses the keys of `text` (a caption, or else one-character captions); false as soon as the
// pad refuses one.
bool tryKeys(Rig &rig, const QString &text) {
    if (pressCaption(rig, text)) return true;
    for (const QChar c : text)
        if (!pressCaption(rig, QString(c))) return false;
    return true;
}

// Types operand `i` of the applied instruction being entered, the first of a few devices that
// the pad takes there, and closes it with SP, or with GO when it is the last. Returns the
// operand, empty when the pad took none.
QString typeOperand(Rig &rig, int i, bool last) {
    const QString candidates[] = {QStringLiteral("D%1").arg(2 * i), QStringLiteral("M%1").arg(10 * i),
                                  QStringLiteral("P%1").arg(10 + i), QStringLiteral("K%1").arg(i + 1),
                                  QStringLiteral("Y%1").arg(i)};
    for (const QString &operand : candidates) {
        const int left = rig.list->operandCount;
        if (tryKeys(rig, operand)) {
            rig.list->show_IL(last ? Go : Sp);
            if (last ? !rig.list->entryActive : rig.list->operandCount < left) return operand;
        }
        // Refused: clear what was typed of it and try the next.
        if (!rig.list->deviceLetters.isEmpty()) rig.list->show_IL(Clr);
    }
    return {};
}

// The program frames of `command` ('1' write, '2' insert, '3' delete) the PLC got.
QList<QByteArray> programFrames(const Rig &rig, char command) {
    QList<QByteArray> found;
    for (const QByteArray &frame : rig.peer->frames())
        if (frame.size() > 3 && frame[1] == 'E' && frame[2] == command) found << frame;
    return found;
}

// Whether a write or insert frame carries the bytes its count says: STX, E, the command, five
// address digits, two count digits, the data, ETX and two sum digits.
bool carriesItsCount(const QByteArray &frame) {
    bool ok = false;
    const int bytes = frame.mid(8, 2).toInt(&ok, 16);
    return ok && frame.size() >= 13 && frame.size() - 13 == 2 * bytes;
}

// Calls `add` for each family of `families`.
template <typename Add> void forFamilies(unsigned families, Add add) {
    for (int f = FxProgramPeer::FX0N; f <= FxProgramPeer::FX3G; ++f)
        if (families & (1u << f)) add(Family(f));
}

} // namespace

Q_DECLARE_METATYPE(Family)

class RoundTripTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { listrig::startTestCase(); }
    void init() { listrig::resetGlobals(0); }

    void forms_data() {
        QTest::addColumn<Family>("family");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("steps");
        auto add = [](unsigned families, const QString &keys, const QString &expected, int steps) {
            forFamilies(families, [&](Family f) {
                QTest::addRow("%s %s", kFamilyNames[f], qPrintable(keys)) << f << keys << expected << steps;
            });
        };
        // The contacts on every kind of device, at the numbers where their words change; LD also
        // on the last numbers of each range.
        struct Device {
            unsigned families;
            const char *name;
            int steps;
        };
        const Device devices[] = {{Both, "X17", 1},   {Both, "Y17", 1},  {Both, "M100", 1},
                                  {Both, "M1536", 2}, {F3U, "M8256", 2}, {Both, "S10", 1},
                                  {F3U, "S1024", 2},  {Both, "T10", 1},  {Both, "C10", 1}};
        const Device ranges[] = {{Both, "X377", 1}, {Both, "M8000", 1}, {F3U, "M8511", 2}, {F3U, "M3584", 3},
                                 {F3U, "S4095", 2}, {F3U, "T511", 1},   {Both, "C255", 1}};
        auto addContact = [&](const char *contact, const Device &d) {
            const QString form = QStringLiteral("%1 %2").arg(QLatin1String(contact), QLatin1String(d.name));
            add(d.families, form, QStringLiteral("0 ") + form, d.steps);
        };
        for (const char *contact : {"LD", "LDI", "AND", "ANI", "OR", "ORI"})
            for (const Device &d : devices)
                addContact(contact, d);
        for (const Device &d : ranges)
            addContact("LD", d);
        for (const Form &form : kForms)
            add(form.families, QLatin1String(form.keys), QLatin1String(form.lines), form.steps);
    }
    void forms() {
        QFETCH(Family, family);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, steps);
        Rig rig(family, kEmptyProgram);
        QVERIFY(rig.list->lineCount > 0);
        type(rig, "MODE"); // WRITE
        type(rig, qPrintable(keys + QStringLiteral(" GO")));
        if (QTest::currentTestFailed()) return;
        QVERIFY2(plcFamily == std::uint8_t(family), qPrintable(rig.list->statusLine()));
        // The block read after the write holds the form, then the empty program.
        const int rows = int(expected.count(QLatin1Char('|'))) + 1;
        QCOMPARE(lines(*rig.list, 0, rows), expected);
        QCOMPARE(lines(*rig.list, rows, 1), QStringLiteral("%1 NOP").arg(steps));
        QCOMPARE(rig.list->lineSteps.value(rows), steps);
    }

    void searches_data() {
        QTest::addColumn<Family>("family");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hit");
        for (const Search &s : kSearches)
            forFamilies(s.families, [&](Family f) {
                QTest::addRow("%s %s", kFamilyNames[f], s.typed)
                    << f << QString::fromLatin1(s.written) << QString::fromLatin1(s.typed)
                    << QString::fromLatin1(s.hit);
            });
    }
    void searches() {
        QFETCH(Family, family);
        QFETCH(QString, written);
        QFETCH(QString, typed);
        QFETCH(QString, hit);
        Rig rig(family, kEmptyProgram);
        type(rig, "MODE DOWN DOWN DOWN DOWN DOWN");
        type(rig, qPrintable(written + QStringLiteral(" GO")));
        if (QTest::currentTestFailed()) return;
        type(rig, "MODE MODE MODE"); // INSERT, DELETE, READ
        if (QTest::currentTestFailed()) return;
        QVERIFY(rig.list->readMode);
        type(rig, qPrintable(typed + QStringLiteral(" GO")));
        if (QTest::currentTestFailed()) return;
        QVERIFY2(!rig.list->statusLine().contains(QLatin1String("Not found")),
                 qPrintable(lines(*rig.list, 5, 1)));
        QCOMPARE(rig.list->topLine, 5);
        QCOMPARE(rig.list->searchResumeLine, 6);
        QCOMPARE(lines(*rig.list, 5, 1), hit);
    }

    // Every applied instruction of the table in every form an FX3U takes, typed over the first
    // instruction of a short program, written and read back: the list shows what was typed, the
    // write frame carries the steps it announces, those are the steps read back, and the
    // program goes on after it as before. A step count in the table that its instruction's
    // words do not fill fails here.
    void appliedForms_data() {
        QTest::addColumn<int>("fnc");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<int>("operands");
        const QList<TableEntry> entries = tableEntries();
        QVERIFY(entries.size() > 100);
        for (const TableEntry &e : entries)
            for (const char *form : {"", "P", "D", "DP"}) {
                const QByteArray f(form);
                if (fx3uTakes(e.fnc, f.contains('D'), f.contains('P')))
                    QTest::addRow("FX3U FNC %s%d", form, e.fnc)
                        << e.fnc << QString::fromLatin1(form) << e.mnemonic << e.operands;
            }
    }
    void appliedForms() {
        QFETCH(int, fnc);
        QFETCH(QString, form);
        QFETCH(QString, mnemonic);
        QFETCH(int, operands);
        Rig rig(FxProgramPeer::FX3U, kShortProgram);
        type(rig, "MODE"); // WRITE
        type(rig, qPrintable(QStringLiteral("FNC %1%2").arg(form).arg(fnc)));
        if (QTest::currentTestFailed()) return;
        QString typed;
        if (operands == 0) {
            // No operand row: the pad shows the instruction only once it is written.
            typed = QStringLiteral("0 %1%2 %3").arg(mnemonic, form).arg(fnc);
            type(rig, "GO");
        } else {
            type(rig, "SP");
            QVERIFY2(!rig.list->entryError, qPrintable(rig.list->statusLine()));
            // The head row as the pad shows it while the operands are typed.
            typed = rig.row(rig.list->editStartRow).simplified();
            QVERIFY2(typed.startsWith(QLatin1String("0 ")) && typed.endsWith(QStringLiteral(" %1").arg(fnc)),
                     qPrintable(typed));
            for (int i = 0; i < operands; ++i) {
                const QString operand = typeOperand(rig, i, i == operands - 1);
                QVERIFY2(!operand.isEmpty(), qPrintable(QStringLiteral("no operand %1 taken after %2; %3")
                                                            .arg(i + 1)
                                                            .arg(typed, rig.list->statusLine())));
                typed += QLatin1Char('|') + operand;
            }
        }
        if (QTest::currentTestFailed()) return;
        QVERIFY2(plcFamily == ladder::FX3U, qPrintable(rig.list->statusLine()));
        QCOMPARE(lines(*rig.list, 0, operands + 1), typed);
        const QList<QByteArray> writes = programFrames(rig, '1');
        QCOMPARE(writes.size(), 1);
        QVERIFY2(carriesItsCount(writes[0]), writes[0].constData());
        for (const QByteArray &insert : programFrames(rig, '2'))
            QVERIFY2(carriesItsCount(insert), insert.constData());
        const int steps = writes[0].mid(8, 2).toInt(nullptr, 16) / 2;
        QCOMPARE(rig.list->lineStepCounts.value(0), steps);
        QCOMPARE(lines(*rig.list, operands + 1, 2),
                 QStringLiteral("%1 LD X17|%2 END").arg(steps).arg(steps + 1));
    }

    // The 32-bit FNC 152 takes 17 steps: its operands, then eight words of 0x8000. Written over
    // a shorter instruction or inserted before one, every frame carries the steps it announces
    // and the program goes on after it as before.
    void dtbl_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("WRITE over LD X0") << "MODE"
                                          << "0 DTBL 152|D0|D2|17 LD X17|18 END";
        QTest::newRow("INSERT before LD X0") << "MODE MODE"
                                             << "0 DTBL 152|D0|D2|17 LD X0|18 LD X17";
    }
    void dtbl() {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        Rig rig(FxProgramPeer::FX3U, kShortProgram);
        type(rig, qPrintable(mode + QStringLiteral(" FNC D152 SP D0 SP D2 GO")));
        if (QTest::currentTestFailed()) return;
        QVERIFY2(plcFamily == ladder::FX3U, qPrintable(rig.list->statusLine()));
        QCOMPARE(lines(*rig.list, 0, 5), expected);
        for (char command : {'1', '2', '3'})
            for (const QByteArray &frame : programFrames(rig, command))
                QVERIFY2(carriesItsCount(frame), frame.constData());
        QCOMPARE(rig.steps(9, 8), std::vector<std::uint16_t>(8, 0x8000));
    }

    // An MC device that no written form of MC holds is refused at GO: nothing goes to the
    // PLC, and the entry stays for the device to be corrected.
    void refusedDevices_data() {
        QTest::addColumn<Family>("family");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("keys");
        for (const Refusal &r : kRefusals)
            forFamilies(r.families, [&](Family f) {
                QTest::addRow("%s %s %s", kFamilyNames[f], r.mode, r.keys)
                    << f << QString::fromLatin1(r.mode) << QString::fromLatin1(r.keys);
            });
    }
    void refusedDevices() {
        QFETCH(Family, family);
        QFETCH(QString, mode);
        QFETCH(QString, keys);
        Rig rig(family, kShortProgram);
        type(rig, qPrintable(mode + QLatin1Char(' ') + keys + QStringLiteral(" GO")));
        if (QTest::currentTestFailed()) return;
        for (char command : {'1', '2', '3'})
            QVERIFY(programFrames(rig, command).isEmpty());
        QCOMPARE(rig.steps(0, 3), kShortProgram);
        QVERIFY(rig.list->entryActive);
        // CLR takes the device back; another one is written.
        type(rig, "CLR M100 GO");
        if (QTest::currentTestFailed()) return;
        const QString number = keys.section(QLatin1Char(' '), 1, 1);
        QCOMPARE(lines(*rig.list, 0, 2), QStringLiteral("0 MC N%1|M100").arg(number));
    }

    // A search shows a line that names the operand sought, not one that names a longer number
    // with the same operand word: D1 is not D1001.
    void searchesMatchTheWholeOperand() {
        Rig rig(FxProgramPeer::FX3U, kEmptyProgram);
        type(rig, "MODE DOWN DOWN DOWN DOWN DOWN RST D1001 GO RST D1 GO");
        type(rig, "MODE MODE MODE SP D1 GO");
        if (QTest::currentTestFailed()) return;
        QCOMPARE(lines(*rig.list, rig.list->topLine, 1), QStringLiteral("8 RST D1"));
    }
};

QTEST_MAIN(RoundTripTest)
#include "test_roundtrip.moc"
