// From an entered instruction to program words: the device ranges of the families, the
// operand encoder, the completion of SP and GO, the size and the words of basic instructions,
// and the write, insert and delete requests.
#include "ladder/instructiontables.h"
#include "ladder/programlist.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

// The frame's first free places hold the program address at character 3 on.
constexpr int kProgramBase = 0x1805C;

// Reads plcFamily afresh on every call, so each range, key and FNC check below follows the family
// selected at that moment; several checks compare the result with the ladder:: family constants
// using <= and so depend on their order.
int family() {
    return plcFamily.load();
}

// Parses one character as a hex digit, so 'B' gives 11; a character that is not a hex digit gives
// 0, because QString::toInt returns 0 when conversion fails.
int hexDigit(QChar c) {
    const int v = QString(c).toInt(nullptr, 16);
    return v;
}

// Only the low four bits are used, so 16 comes out as '0' and 11 as 'B'; the result is an
// uppercase digit.
QChar hexChar(int v) {
    return QLatin1Char("0123456789ABCDEF"[v & 0xF]);
}

// A program word as four characters, low byte first.
QByteArray wordText(std::uint32_t w) {
    // Bits above the low 16 are dropped; 0x1234 becomes "3412", the low byte's two digits before
    // the high byte's.
    return QStringLiteral("%1%2")
        .arg(w & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((w >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper()
        .toLatin1();
}

// The two words of a 24-bit operand number (B and C over the value) with its tag and kind.
QByteArray operandWords(std::uint32_t number, int tag, int kind) {
    // Worked: number 0x8600C8 with tag 8 and kind 6 gives value 0x00C8 and bc 0x86, so the first
    // word is 0x86C8, written "C886", and the second 0x8600, written "0086". Bits above 23 are
    // ignored.
    const std::uint32_t value = number & 0xFFFF;
    const std::uint32_t bc = (number >> 16) & 0xFF;
    return wordText((std::uint32_t(tag * 16 + kind) << 8) | (value & 0xFF)) +
           wordText((bc << 8) | (value >> 8));
}

// Places `text` at `pos`, growing the buffer as needed.
void put(QByteArray &frame, int pos, const QByteArray &text) {
    // New bytes between the old end and pos are NUL, and frameText stops at the first NUL, so a
    // field written beyond a gap stays out of the sent text until the gap is filled.
    if (frame.size() < pos + text.size()) frame.resize(pos + text.size(), '\0');
    for (int i = 0; i < text.size(); ++i)
        frame[pos + i] = text[i];
}

// One-character form of put, with the same growth rule.
void putChar(QByteArray &frame, int pos, char c) {
    put(frame, pos, QByteArray(1, c));
}

// Pads with zeros up to width but never cuts: hexField(0x1806E, 5) is "1806E", while a value too
// wide for the width comes out longer than width.
QByteArray hexField(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper().toLatin1();
}

// True when n equals one of the listed values.
bool oneOf(int n, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), n) != list.end();
}

// Bounds are inclusive: {0, 511} accepts both 0 and 511.
bool inRanges(int n, std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto &r : ranges)
        if (n >= r.first && n <= r.second) return true;
    return false;
}

// Whether `line` names `operand` as a whole: D1 is not named by D1001, D100 is by D100.5.
bool namesOperand(const QString &line, const QString &operand) {
    // The escape keeps characters such as the '.' of D100.5 literal, and the lookahead refuses a
    // following digit or capital letter, so D10 is not found in D100 but is found in D10.5.
    return line.contains(
        QRegularExpression(QRegularExpression::escape(operand) + QStringLiteral("(?![0-9A-Z])")));
}

// Maps an index register onto the D number used in its place: V0 is 8029 and Vk is 8181+2k, Z0 is
// 8028 and Zk is 8180+2k, so V3 gives 8187 and Z3 gives 8186. Text that is not a number counts as
// 0.
int indexRegister(const QString &letter, const QString &number) {
    const int k = number.toInt();
    if (letter == QLatin1String("V")) return k == 0 ? 8029 : 8181 + 2 * k;
    return k == 0 ? 8028 : 8180 + 2 * k;
}

} // namespace

// The frame buffers keep their size between uses, so only what precedes the first NUL is sent; a
// buffer without a NUL is returned whole.
QByteArray ProgramList::frameText(const QByteArray &frame) {
    const int end = frame.indexOf('\0');
    return end < 0 ? frame : frame.left(end);
}

// Worked: STX "E11806E02" becomes STX "1806E02", so the address keeps four digits, which
// searchProgram reads back against 0x805C instead of the long base.
QByteArray ProgramList::toShortFrame(const QByteArray &frame) {
    // STX, command digit, then everything from position 4 on: the E and the address's 1 go.
    if (frame.size() < 4) return frame;
    QByteArray out = frame.left(1);
    out += frame[2];
    out += frame.mid(4);
    return out;
}

// Checks the typed device number against the selected family; each table below holds one limit per
// family in family order, and a family past the end of a table, or a letter not listed, is
// accepted. The number is read as decimal text, so X177 is compared as 177, and text that is not a
// number counts as 0.
bool ProgramList::isDeviceInRange() const {
    const int f = family();
    const int n = deviceNumber.toInt();
    const QString &l = deviceLetters;
    // Worked: with f 4 the P table gives 4095, so P4095 passes and P4096 does not.
    auto upTo = [n](std::initializer_list<int> limits, int f) {
        const int *p = limits.begin();
        return f < int(limits.size()) ? n <= p[f] : true;
    };
    // P is limited by one table whether it was typed as the device letter or as the mnemonic.
    if (l == QLatin1String("P") || mnemonic == QLatin1String("P"))
        return upTo({63, 63, 127, 127, 4095, 2047}, f);
    if (mnemonic == QLatin1String("I")) return upTo({399, 599, 599, 899, 899, 899}, f);
    if (l == QLatin1String("X")) return upTo({177, 17, 177, 377, 377, 177}, f);
    if (l == QLatin1String("Y")) return upTo({177, 15, 177, 377, 377, 177}, f);
    if (l == QLatin1String("S")) return upTo({127, 127, 999, 999, 4095, 4095}, f);
    if (l == QLatin1String("T")) return upTo({63, 63, 255, 255, 511, 319}, f);
    // The value 1 << 30 sets no practical bound, so only the last two families limit R.
    if (l == QLatin1String("R")) return upTo({1 << 30, 1 << 30, 1 << 30, 1 << 30, 32767, 23999}, f);
    // /G is limited only on FX3U; every other family accepts any number.
    if (l == QLatin1String("/G")) return f != ladder::FX3U || n <= 32767;
    if (l == QLatin1String("M")) {
        // No form of MC holds a relay above M7679 (the four-step form ends there), so the key
        // pad refuses one as MC's device rather than write another relay. A search may still
        // name it: it writes nothing.
        const bool mcDevice =
            !readMode && !appliedFlag && mnemonic.isEmpty() && moreOperands && codeT == QLatin1String("0A00");
        if (mcDevice && n > 7679) return false;
        // Each family accepts its general relays and a block from 8000; numbers between the two,
        // such as M7700 on FX3U, are refused. Families not listed accept any M.
        switch (f) {
        case ladder::FX0N:
            return inRanges(n, {{0, 511}, {8000, 8254}});
        case ladder::FX1S:
            return inRanges(n, {{0, 511}, {8000, 8255}});
        case ladder::FX1N:
            return inRanges(n, {{0, 1535}, {8000, 8255}});
        case ladder::FX2N:
            return inRanges(n, {{0, 3071}, {8000, 8255}});
        case ladder::FX3U:
        case ladder::FX3G:
            return inRanges(n, {{0, 7679}, {8000, 8511}});
        default:
            return true;
        }
    }
    // FX0N and FX1S leave gaps (D256 to D999 and D2500 to D7999); the other listed families accept
    // every number up to their top.
    if (l == QLatin1String("D")) {
        if (f == ladder::FX0N || f == ladder::FX1S)
            return inRanges(n, {{0, 255}, {1000, 2499}, {8000, 8255}});
        if (f == ladder::FX1N || f == ladder::FX2N) return n <= 8255;
        if (f == ladder::FX3U || f == ladder::FX3G) return n <= 8511;
        return true;
    }
    if (l == QLatin1String("C")) {
        // In a 16-bit applied instruction only the low counters are accepted; otherwise the block
        // from C235 also counts, so C240 passes on FX1S only outside a 16-bit applied instruction.
        const bool word16 = appliedFlag && !doubleFlag;
        if (f == ladder::FX1S) return word16 ? n <= 31 : inRanges(n, {{0, 31}, {235, 255}});
        if (f == ladder::FX0N) return word16 ? n <= 31 : inRanges(n, {{0, 31}, {235, 254}});
        // Families at or below FX3G, other than the two above, accept C0 to C200 in a 16-bit
        // applied instruction and C0 to C255 otherwise.
        if (f <= ladder::FX3G) return word16 ? n <= 200 : n <= 255;
        return true;
    }
    return true;
}

// Appends the limit texts of one FNC to limitTexts without clearing it first. Numbers in a shared
// group read one element: FNC 135 reads Index130, FNC 12 reads Index12. A file that cannot be
// opened changes nothing.
void ProgramList::loadParameterLimits(const QString &fnc) {
    const int n = fnc.trimmed().toInt();
    int shared = n;
    if (n >= 130 && n <= 137)
        shared = 130;
    else if (n >= 140 && n <= 144)
        shared = 140;
    else if (n >= 194 && n <= 199)
        shared = 194;
    else if (n >= 224 && n <= 246)
        shared = 224;
    const QString element = QStringLiteral("Index") + QString::number(shared);
    QFile file(ladder::tableFolder() + QLatin1String("/LimPar.xml"));
    if (!file.open(QIODevice::ReadOnly)) return;
    QXmlStreamReader xml(&file);
    bool inside = false;
    int k = 1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Tokens before the wanted element are skipped; inside turns true only on that element's
        // start tag.
        if (!inside) {
            inside = token == QXmlStreamReader::StartElement && xml.name() == element;
            continue;
        }
        // Any later token with the element's name, normally its end tag, stops reading, so only
        // this element's children are taken.
        if (xml.name() == element) break;
        // Parameters are taken in the order Par1, Par2 and on; when one is missing, later ones no
        // longer match k and are not collected.
        if (token == QXmlStreamReader::StartElement &&
            xml.name() == QStringLiteral("Par") + QString::number(k)) {
            limitTexts << xml.readElementText();
            ++k;
        }
    }
}

// With wide false a K constant must fit 16 bits signed (K40000 fails), with wide true 32 bits
// signed (K40000 passes); an H constant must fit 16 or 32 bits unsigned. Letters other than K and
// H always fit.
bool ProgramList::constantFits(bool wide) const {
    if (deviceLetters == QLatin1String("K")) {
        bool ok = false;
        const qint64 n = deviceNumber.toLongLong(&ok);
        // Text that is not yet a number passes only while it is empty or a lone minus sign.
        if (!ok) return deviceNumber.isEmpty() || deviceNumber == QLatin1String("-");
        return wide ? n >= INT32_MIN && n <= INT32_MAX : n >= -32768 && n <= 32767;
    }
    if (deviceLetters == QLatin1String("H")) {
        bool ok = false;
        const qint64 hv = deviceNumber.toLongLong(&ok, 16);
        // H text that is not hex passes only while empty.
        if (!ok) return deviceNumber.isEmpty();
        return hv <= (wide ? 0xFFFFFFFFLL : 0xFFFFLL);
    }
    return true;
}

// Encodes the current operand into writeFrame at the slot of the operand now due, then counts
// operandCount down, so successive calls fill the slots in order. With operandCountText "3" the
// first call (operandCount 3) writes at character 14 and the next at 22, or at 30 in a 32-bit
// instruction whose slots are 16 characters.
void ProgramList::encodeOperand() {
    // On FX0N a V or Z index is forced to register 0.
    if (family() == ladder::FX0N && (indexLetter == QLatin1String("V") || indexLetter == QLatin1String("Z")))
        indexNumber = QStringLiteral("0");
    QString letters = deviceLetters;
    const bool isK = letters == QLatin1String("K");
    const bool isH = letters == QLatin1String("H");
    qint64 n = 0;
    qint64 hv = 0;
    // X and Y numbers are octal text, so X17 is 15; H is hex, and an H value from 0x80000000
    // leaves n at 0 while hv keeps it; everything else is decimal.
    if (letters == QLatin1String("X") || letters == QLatin1String("Y")) {
        n = deviceNumber.toLongLong(nullptr, 8);
    } else if (isH) {
        hv = deviceNumber.toLongLong(nullptr, 16);
        if (hv < 0x80000000LL) n = hv;
    } else {
        n = deviceNumber.toLongLong();
    }
    // Template digits padded to eight with '0', so a short template reads as zeros at its end;
    // T(i) is the value of digit i.
    const QString t = deviceCodeT.leftJustified(8, QLatin1Char('0'));
    auto T = [&t](int i) { return hexDigit(t[i]); };
    // Position of this operand among the instruction's operands, counting from 0.
    const int index = operandCountText.toInt() - operandCount;
    const int width = doubleFlag ? 16 : 8;
    QByteArray words;
    // A '.' index marks a bit of a word device, not an index register.
    const bool indexed = !indexLetter.isEmpty() && indexLetter != QLatin1String(".");
    // The index number is read as hex here.
    const int w = indexNumber.toInt(nullptr, 16);

    if ((isK && (n < -32768 || n > 32767)) || (isH && hv > 0xFFFF)) {
        // Anything wider than 16 bits keeps all its bits: H10000 is not a 16-bit 0.
        // The eight digits of the constant's 32-bit two's complement value.
        const std::uint32_t v = isK ? std::uint32_t(n & 0xFFFFFFFFLL) : std::uint32_t(hv & 0xFFFFFFFFLL);
        const QByteArray hexDigits =
            QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper().toLatin1();
        // Worked: K100000 is 0x000186A0, so unindexed it gives "A080", "8680", "0180", "0080",
        // least significant byte first; when indexed the first word's third digit is A and the
        // second word's last digit is the index number.
        words += hexDigits.mid(6, 2) + QByteArray(1, indexed ? 'A' : '8') + QByteArray(1, isK ? '0' : '2');
        words += hexDigits.mid(4, 2) + '8' + hexChar(indexed ? w : 0).toLatin1();
        words += hexDigits.mid(2, 2) + "80";
        words += hexDigits.mid(0, 2) + "80";
    } else {
        // V and Z are written as the D numbers indexRegister gives them.
        if (letters == QLatin1String("V") || letters == QLatin1String("Z")) {
            n = indexRegister(letters, deviceNumber);
            letters = QStringLiteral("D");
        }
        const bool bitOfWord = indexLetter == QLatin1String(".");
        const bool isR = letters == QLatin1String("R");
        // k becomes the high digit of f: 9 for a bit of a D word and for R, 8 otherwise.
        const int k = (bitOfWord && letters == QLatin1String("D")) || isR ? 9 : 8;
        int tt = T(7);
        // D numbers fall into three blocks: from 8000 tt is 0 and n counts from 8000; below 1000,
        // or for a bit of a word, the template digit stays; 1000 to 7999 take tt 8 and count from
        // 1000, so D1234 becomes 234.
        if (letters == QLatin1String("D")) {
            if (n >= 8000) {
                tt = 0;
                n -= 8000;
            } else if (n < 1000 || bitOfWord) {
                tt = T(7);
            } else {
                tt = 8;
                n -= 1000;
            }
        }
        // u and b start from the template; the block rules below replace them.
        int u = T(4);
        qint64 b = (T(5) << 8) | (T(0) << 4) | T(1);
        const bool isC = letters == QLatin1String("C");
        const bool isS = letters == QLatin1String("S");
        const bool isM = letters == QLatin1String("M");
        const qint64 original = n;
        // Worked: S1030 ends with u 1, b 0x400 and n 6; M2000 ends with u 2 and n 464, keeping the
        // template's b.
        if (isS && n > 1023) {
            u = 1;
        } else if (isM && n >= 1536 && n <= 7679) {
            u = 2;
            n -= 1536;
        } else if (n < 0) {
            // A negative constant takes u 8.
            u = 8;
        }
        // These tests use the number as typed; M from 8000 counts from 8000 over b 0xF00, counters
        // from C200 start at b 0x200 and from C235 at 0x28C.
        if (isS && original > 1023) {
            b = 0x400;
            n -= 1024;
        } else if (isM && original >= 8000) {
            b = 0xF00;
            n -= 8000;
        } else if (isC && n > 199) {
            b = n > 234 ? 0x28C : 0x200;
        }
        // With a word template (digit 3 is 6 or 8) the offset is doubled, and counters from C200
        // step by 4 from the start of their block: C236 gives d 4.
        const bool wordTemplate = T(3) == 6 || T(3) == 8;
        qint64 d = n;
        if (isC && n >= 200 && wordTemplate)
            d = n <= 234 ? 4 * (n - 200) : 4 * (n - 235);
        else if (wordTemplate)
            d = 2 * n;
        // a places u as the fourth hex digit above base b and offset d: u 1, b 0x400 and d 6 give
        // 0x1406.
        qint64 a = qint64(u) * 4096 + b + d;
        if (n < 0) a = n & 0xFFFF; // a negative constant is its 16-bit two's complement
        // e adds the index number to the digits above a: R, K and H add it to tt, /G splits it
        // between tt and 8, and other devices add 4 per index number, so Z3 on a D adds 12.
        qint64 e = 16 * tt + u;
        if (indexLetter.isEmpty())
            e = 16 * tt + u;
        else if (isR || isK || isH)
            e = 16 * (tt + w) + u;
        else if (letters == QLatin1String("/G"))
            e = 16 * (w / 2 + tt) + u + 8 * (w % 2);
        else
            e = 16 * tt + u + 4 * w;
        // f adds the digit group: K groups add 2 per count and U groups 4, so K4 adds 8.
        const int g = groupCount.toInt();
        qint64 f = 16 * k + tt;
        if (groupLetter == QLatin1String("K"))
            f = 16 * k + tt + 2 * g; // K1 is C 2, as the program read takes it
        else if (groupLetter == QLatin1String("U"))
            f = 16 * k + tt + 4 * g;
        // f and e both hold tt, and e and a both hold u, so subtracting them leaves each counted
        // once; only six hex digits remain.
        const qint64 total = (65536 * (f - tt) + 4096 * (e - u) + a) & 0xFFFFFF;
        // Worked: total 0x861406 gives s "861406", so the words are "06" with x and template digit
        // 3, then "1486".
        const QByteArray s = hexField(int(total), 6);
        // x is 9 for a V index, A for a Z index, otherwise the template's third digit.
        const char x = indexLetter == QLatin1String("V")   ? '9'
                       : indexLetter == QLatin1String("Z") ? 'A'
                                                           : t[2].toLatin1();
        words += s.mid(4, 2) + x + t[3].toLatin1();
        words += s.mid(2, 2) + s.mid(0, 2);
        // A negative constant of a 32-bit instruction carries its sign into the high half.
        if (doubleFlag) words += n < 0 && (isK || isH) ? "FF80FF80" : "00800080";
    }
    // put grows writeFrame when this slot lies beyond its end.
    put(writeFrame, 14 + width * index, words);
    --operandCount;
}

// Sets entryError when the FNC number in deviceNumber is refused on the current family or in the
// requested form; the flag is never cleared here. Numbers from 296 are refused for every family.
void ProgramList::checkApplicableFnc() {
    const int n = deviceNumber.toInt();
    const int f = family();
    // A D in the mnemonic asks for the 32-bit form; a P, or pulseFlag, for the pulse form.
    const bool wide = mnemonic.contains(QLatin1Char('D'));
    const bool pulse = mnemonic.contains(QLatin1Char('P')) || pulseFlag;
    bool refused = n >= 296;
    if (f == ladder::FX3G) {
        refused |=
            oneOf(n, {17,  29,  32,  33,  48,  51,  64,  65,  73,  102,
                      103, 111, 128, 151, 164, 165, 291, 292, 293, 295}) ||
            inRanges(
                n,
                {{68, 71}, {75, 77}, {116, 119}, {124, 126}, {130, 149}, {182, 214}, {256, 269}, {274, 280}});
    } else if (f == ladder::FX3U) {
        // FX3U refuses only these three, compared as text, so "076" is not refused here.
        refused |= deviceNumber == QLatin1String("85") || deviceNumber == QLatin1String("86") ||
                   deviceNumber == QLatin1String("76");
    } else {
        // Families other than FX3G and FX3U share this base list; each older family adds its own
        // numbers below.
        refused |= oneOf(n, {87, 102, 103, 112, 116, 117, 128, 164, 165}) ||
                   inRanges(n, {{124, 126}, {133, 144}, {149, 152}, {182, 222}}) || n >= 256;
        if (f == ladder::FX2N) refused |= oneOf(n, {76, 169, 176, 177}) || inRanges(n, {{155, 159}});
        // Families at or below FX1N refuse these too, with further numbers for FX0N, FX1S and
        // FX1N.
        if (f <= ladder::FX1N) {
            refused |= oneOf(n, {13, 14, 16, 17, 36, 37, 51, 55, 61, 64, 65, 73, 170, 171}) ||
                       inRanges(n, {{29, 33}, {43, 49}, {68, 71}, {75, 77}});
            if (f == ladder::FX0N)
                refused |=
                    oneOf(n, {1, 2, 38, 39, 52, 56, 59, 72, 74, 81}) || inRanges(n, {{62, 64}}) || n >= 85;
            if (f == ladder::FX1S || f == ladder::FX1N)
                refused |= oneOf(n, {110, 111, 127, 129, 130, 131, 132, 147}) || inRanges(n, {{118, 123}});
            if (f == ladder::FX1S) refused |= oneOf(n, {78, 79, 176, 177});
        }
    }
    // A 32-bit form is refused for these numbers; FNC 56 has one only on FX3U.
    if (wide)
        refused |= n < 10 || oneOf(n, {13, 15, 46, 47, 50, 51, 52, 58, 60, 63, 80, 150}) ||
                   inRanges(n, {{34, 42},
                                {64, 69},
                                {72, 77},
                                {82, 103},
                                {141, 144},
                                {160, 167},
                                {176, 188},
                                {202, 214},
                                {270, 279}}) ||
                   n > 289 || (n == 56 && f != ladder::FX3U);
    if (pulse) {
        // FX0N refuses every pulse form.
        if (f == ladder::FX0N)
            refused = true;
        else
            refused |= oneOf(n, {8, 9, 46, 80, 164, 165, 169, 186, 189}) ||
                       inRanges(n, {{2, 6},
                                    {52, 55},
                                    {57, 60},
                                    {62, 65},
                                    {67, 72},
                                    {74, 77},
                                    {87, 103},
                                    {149, 159},
                                    {224, 246},
                                    {270, 291}}) ||
                       (n == 56 && f != ladder::FX3U);
    }
    // Without a D in the mnemonic these numbers are refused, so only a 32-bit form can pass for
    // them; FNC 129 is the exception inside 110 to 137.
    if (!wide) refused |= (inRanges(n, {{53, 55}, {110, 137}}) && n != 129) || oneOf(n, {152, 155, 189, 280});
    if (refused) entryError = true;
}

// Sets stepCount for a basic instruction from its mnemonic and device. With no mnemonic only M3584
// and above change it, to 4; anything else leaves stepCount as it was.
void ProgramList::computeBasicSize() {
    const int n = deviceNumber.toInt();
    const QString &l = deviceLetters;
    const bool m = l == QLatin1String("M");
    const bool mHigh = m && n >= 3584 && n <= 7679;
    if (mnemonic.isEmpty()) {
        if (m && n >= 3584) stepCount = 4;
        return;
    }
    // Any index letter, including '.', makes three steps.
    if (!indexLetter.isEmpty()) {
        stepCount = 3;
        return;
    }
    const QString &mn = mnemonic;
    auto is = [&mn](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (mn == QLatin1String(name)) return true;
        return false;
    };
    // Contacts: M3584 to 7679 take 3 steps; M1536 to 3583, M from 8256 and S from 1024 take 2;
    // everything else 1, so LD M2000 is 2 steps and LD X0 is 1.
    if (is({"LD", "LDI", "AND", "ANI", "OR", "ORI"})) {
        if (mHigh)
            stepCount = 3;
        else if ((m && n >= 1536 && n <= 3583) || (m && n >= 8256) || (l == QLatin1String("S") && n >= 1024))
            stepCount = 2;
        else
            stepCount = 1;
    } else if (is({"LDP", "LDF", "ANDP", "ANDF", "ORP", "ORF", "PLS", "PLF"})) {
        // Edge contacts and PLS/PLF take 2 steps, or 3 with M3584 to 7679.
        stepCount = mHigh ? 3 : 2;
    } else if (mn == QLatin1String("STL")) {
        // STL takes 2 steps from S1022 on.
        stepCount = n < 1022 ? 1 : 2;
    } else if (mn == QLatin1String("MCR")) {
        stepCount = 2;
    } else if (mn == QLatin1String("P") && n >= 256) {
        // A P label from 256 takes 2 steps; a lower one falls through to the device rules.
        stepCount = 2;
    } else if (l.isEmpty()) {
        stepCount = 1;
    } else if (l == QLatin1String("Y") || (m && n < 1536)) {
        // Y and M0 to 1535 take one step, as in OUT Y0.
        stepCount = 1;
    } else if (mHigh || l == QLatin1String("D") || l == QLatin1String("R") || l == QLatin1String("V") ||
               l == QLatin1String("Z")) {
        // Word devices, V, Z and M3584 to 7679 take 3 steps; the rest (S, T, C, M1536 to 3583 and
        // M from 7680) take 2.
        stepCount = 3;
    } else {
        stepCount = 2;
    }
}

namespace {
// X and Y numbers are octal text, so X17 gives 15; text that does not parse gives 0.
int deviceValue(const QString &letters, const QString &number) {
    const bool octal = letters == QLatin1String("X") || letters == QLatin1String("Y");
    return number.toInt(nullptr, octal ? 8 : 10);
}
} // namespace

// Builds a one-step write: the line's program address, byte count "02", then the instruction word
// at character 10. It sends only in writeMode, so insertSteps and searchProgram can call it just
// to fill writeFrame. A line at step 10 gets address 0x1805C + 20 = 0x18070.
void ProgramList::writeOneStep() {
    const int line = topLine + cursorRow;
    put(writeFrame, 0,
        QByteArray(1, ladder::kStx) + "E1" + hexField(kProgramBase + 2 * lineSteps.value(line), 5) + "02");
    QByteArray word;
    if (mnemonic == QLatin1String("P") || mnemonic == QLatin1String("I")) {
        word = wordText(codeS.toInt(nullptr, 16) * 256 + deviceNumber.toInt());
    } else if (!deviceLetters.isEmpty() && !deviceNumber.isEmpty()) {
        const int n = deviceValue(deviceLetters, deviceNumber);
        int v = deviceCodeS.toInt(nullptr, 16) * 256 + n;
        // M8000 to M8255 sit 6208 lower, so M8000 becomes 0x700 above the device's base.
        if (deviceLetters == QLatin1String("M") && n >= 8000 && n <= 8255) v -= 6208;
        // codeS supplies the top hex digit above the device word.
        word = wordText(codeS.toInt(nullptr, 16) * 4096 + v);
    } else {
        // Without a device the first four characters of codeS are used as written, without
        // swapping bytes.
        word = codeS.left(4).toLatin1();
    }
    put(writeFrame, 10, word);
    if (writeMode)
        sendWriteFrame(frameText(ladder::shortForm(family()) ? toShortFrame(writeFrame) : writeFrame));
}

// Two-step write with byte count "04": codeD's first word, changed for S and for RST of T or C,
// then one device word.
void ProgramList::writeTwoSteps() {
    const int line = topLine + cursorRow;
    put(writeFrame, 0,
        QByteArray(1, ladder::kStx) + "E1" + hexField(kProgramBase + 2 * lineSteps.value(line), 5) + "04");
    const int n = deviceValue(deviceLetters, deviceNumber);
    QByteArray words;
    if (mnemonic == QLatin1String("P")) {
        // Worked: P300 is 0x12C, so '2' and 'C' go to characters 0 and 1 and '1' to character 5,
        // low byte first as in wordText.
        QByteArray t = codeD.leftJustified(8, QLatin1Char('0')).toLatin1();
        const QByteArray d = hexField(n, 3);
        t[0] = d[1];
        t[1] = d[2];
        t[5] = d[0];
        words = t;
    } else {
        QByteArray w1 = codeD.leftJustified(4, QLatin1Char('0')).left(4).toLatin1();
        const bool s = deviceLetters == QLatin1String("S");
        // For S, OUT, SET and RST put 5, 6 and 7 into the first word's second digit.
        if (s && mnemonic == QLatin1String("OUT")) w1[1] = '5';
        if (s && mnemonic == QLatin1String("SET")) w1[1] = '6';
        if (s && mnemonic == QLatin1String("RST")) w1[1] = '7';
        if (mnemonic == QLatin1String("RST") &&
            (deviceLetters == QLatin1String("T") || deviceLetters == QLatin1String("C")))
            w1[1] = 'C';
        // The device word starts from deviceCodeD: digit 3 is the base's high byte and digit 2 the
        // top hex digit.
        const QString dd = deviceCodeD.leftJustified(4, QLatin1Char('0'));
        const int base = hexDigit(dd[3]) * 256;
        int top = hexDigit(dd[2]);
        int v = base + n;
        const bool m = deviceLetters == QLatin1String("M");
        // M1536 to 3583 count from 1536 with top A; M8000 to 8255 sit 6208 lower; M from 8256
        // counts from 8256 without the base and raises top by one; S from 1024 keeps its number
        // and raises top by one.
        if (m && n >= 1536 && n <= 3583) {
            v = base + n - 1536;
            top = 0xA;
        } else if (m && n >= 8000 && n <= 8255) {
            v = base + n - 6208;
        } else if (n >= 8256 && m) {
            v = n - 8256;
            ++top;
        } else if (s && n >= 1024) {
            ++top;
        }
        // Worked: top 0xA and v 0x1D0 give w2 0xA1D0, written "D0A1".
        int w2 = top * 4096 + v;
        // STL S1022, S1023 and every MCR replace the device word with 0x8000 plus the number, so
        // MCR N0 writes "0080".
        if (mnemonic == QLatin1String("STL") && (n == 1022 || n == 1023)) w2 = 0x8000 + n;
        if (mnemonic == QLatin1String("MCR")) w2 = 0x8000 + n;
        words = w1 + wordText(w2);
    }
    put(writeFrame, 10, words);
    if (writeMode)
        sendWriteFrame(frameText(ladder::shortForm(family()) ? toShortFrame(writeFrame) : writeFrame));
}

// Three-step write with byte count "06": codeT's first word, replaced for RST, then two operand
// words from operandWords.
void ProgramList::writeThreeSteps() {
    const int line = topLine + cursorRow;
    put(writeFrame, 0,
        QByteArray(1, ladder::kStx) + "E1" + hexField(kProgramBase + 2 * lineSteps.value(line), 5) + "06");
    QByteArray w1 = codeT.leftJustified(4, QLatin1Char('0')).left(4).toLatin1();
    QString letters = deviceLetters;
    qint64 n = deviceValue(letters, deviceNumber);
    const bool rst = mnemonic == QLatin1String("RST");
    const bool tc = letters == QLatin1String("T") || letters == QLatin1String("C");
    // The three-step RST words the program read takes: T/C 0C02, word devices 0D00.
    if (rst && tc) w1 = "0C02";
    // An indexed D is not a word device here; it goes through the bit-device branch with the index
    // carried in the value.
    const bool wordDevice = (letters == QLatin1String("D") && indexLetter.isEmpty()) ||
                            letters == QLatin1String("R") || letters == QLatin1String("V") ||
                            letters == QLatin1String("Z");
    if (rst && wordDevice) w1 = "0D00";
    if (letters == QLatin1String("V") || letters == QLatin1String("Z")) {
        n = indexRegister(letters, deviceNumber);
        letters = QStringLiteral("D");
    }
    // The tag is 9 for a V index, A for a Z index, 8 otherwise, including a '.' bit.
    const int tag = indexLetter == QLatin1String("V") ? 9 : indexLetter == QLatin1String("Z") ? 0xA : 8;
    QByteArray words;
    if (wordDevice) {
        std::uint32_t number;
        // Worked: D100 gives 0x860000 + 200, which with tag 8 and kind 6 is "C8860086"; D1234
        // counts from 1000 over 0x88, D8005 from 8000 over 0x80, and R over 0x98.
        if (letters == QLatin1String("R"))
            number = (0x98u << 16) + std::uint32_t(2 * n);
        else if (n < 1000)
            number = (0x86u << 16) + std::uint32_t(2 * n);
        else if (n < 8000)
            number = (0x88u << 16) + std::uint32_t(2 * (n - 1000));
        else
            number = (0x80u << 16) + std::uint32_t(2 * (n - 8000));
        words = operandWords(number, tag, 6);
    } else {
        const QString t = deviceCodeT.leftJustified(8, QLatin1Char('0'));
        const bool dot = indexLetter == QLatin1String(".");
        const bool m = letters == QLatin1String("M");
        const int i = indexNumber.toInt(nullptr, 16);
        int bank = 0;
        // An unindexed M here counts from 3584 in bank 3, so M4000 gives n 416 and value 0x3000 +
        // 416 = 0x31A0; an indexed M above 1535 counts from 1536 in bank 2.
        if (m && indexLetter.isEmpty()) {
            bank = 3;
            n -= 3584;
        } else if (m && n > 1535) {
            bank = 2;
            n -= 1536;
        }
        // c is the template's last digit, but 0 for T and C and for an indexed D from 8000, which
        // then counts from 8000.
        int c = hexDigit(t[7]);
        if (tc) {
            c = 0;
        } else if (letters == QLatin1String("D") && !indexLetter.isEmpty() && n >= 8000) {
            c = 0;
            n -= 8000;
        }
        // The base comes from template digits 5, 0 and 1, replaced by 0 for unindexed M, 0x600 for
        // T and 0xE00 for C.
        int base = (hexDigit(t[5]) << 8) | (hexDigit(t[0]) << 4) | hexDigit(t[1]);
        if (m && indexLetter.isEmpty())
            base = 0;
        else if (letters == QLatin1String("T"))
            base = 0x600;
        else if (letters == QLatin1String("C"))
            base = 0xE00;
        const int kind = tc ? 4 : hexDigit(t[3]);
        // Index registers 4 to 7 and bits 4 to F carry out of the value into C.
        const qint64 value = qint64(bank + 4 * i) * 4096 + base + (dot ? 2 * n : n);
        // b is 9 for a bit of a word and 8 otherwise; with c it forms the number's third byte, so
        // b 8 and c 0 give 0x80.
        const int b = dot ? 9 : 8;
        const std::uint32_t number = (std::uint32_t(b * 16 + c) << 16) + std::uint32_t(value);
        words = operandWords(number, tag, kind);
    }
    put(writeFrame, 10, w1 + words);
    if (writeMode)
        sendWriteFrame(frameText(ladder::shortForm(family()) ? toShortFrame(writeFrame) : writeFrame));
}

// Writes four- and five-step basic instructions into writeFrame, whose header is already there
// from completeInstruction; it sets the byte count to two per step and sends only in writeMode.
void ProgramList::writeLongBasic() {
    const int n = deviceValue(deviceLetters, deviceNumber);
    put(writeFrame, 8, hexField(2 * stepCount, 2));
    // With codeT 0A00 the Y or M device goes at character 18, after the word completeInstruction
    // put at 14.
    if (codeT == QLatin1String("0A00") &&
        (deviceLetters == QLatin1String("Y") || deviceLetters == QLatin1String("M"))) {
        const bool y = deviceLetters == QLatin1String("Y");
        if (y) {
            put(writeFrame, 18, wordText(0x8500 + n));
        } else if (n <= 1535) {
            put(writeFrame, 18, wordText(0x8800 + n));
        } else if (n <= 3583) {
            // M1536 to 3583 become 0xA000 + n + 512, so M1536 gives 0xA800.
            put(writeFrame, 18, wordText(0xA000 + n + 512));
        } else {
            // From M3584 the first word becomes "0A02" and the device takes two words: M4000 gives
            // c 12704 = 0x31A0, written "A084" and "3180".
            put(writeFrame, 10, wordText(0x020A));
            const int c = n + 8704;
            put(writeFrame, 18, wordText(0x8400 + (c & 0xFF)) + wordText(0x8000 + (c >> 8)));
        }
    } else if (deviceLetters == QLatin1String("K") && deviceNumber.toLongLong() > 32767) {
        // A K above 32767 takes four words of its 32-bit value, low byte first, each over 0x80:
        // K100000 gives "A080", "8680", "0180", "0080".
        const std::uint32_t v = std::uint32_t(deviceNumber.toLongLong() & 0xFFFFFFFFLL);
        QByteArray words;
        for (int i = 0; i < 4; ++i)
            words += wordText(0x8000 + ((v >> (8 * i)) & 0xFF));
        put(writeFrame, 14, words);
    } else {
        const int tag = indexLetter == QLatin1String("V") ? 9 : indexLetter == QLatin1String("Z") ? 0xA : 8;
        // Here the index number is read as decimal, unlike in encodeOperand.
        const int i = indexNumber.toInt();
        std::uint32_t number = 0;
        int kind = 6;
        if (deviceLetters == QLatin1String("K")) {
            kind = 0;
            // A K keeps its low 16 bits with the index number added to the third byte, kind 0.
            number = (std::uint32_t(0x80 + i) << 16) + std::uint32_t(deviceNumber.toInt() & 0xFFFF);
        } else if (deviceLetters == QLatin1String("R")) {
            number = (std::uint32_t(0x98 + i) << 16) + std::uint32_t(2 * n);
        } else {
            int m = n;
            if (deviceLetters == QLatin1String("V") || deviceLetters == QLatin1String("Z"))
                m = indexRegister(deviceLetters, deviceNumber);
            if (m < 1000)
                number = (0x86u << 16) + std::uint32_t(2 * m);
            else if (m < 8000)
                number = (0x88u << 16) + std::uint32_t(2 * (m - 1000));
            else
                number = (0x80u << 16) + std::uint32_t(2 * (m - 8000));
            // Each index number adds 0x4000, which from 4 on reaches the third byte through
            // operandWords.
            number += std::uint32_t(i) * 16384;
        }
        // Four steps put the operand after the index word completeInstruction wrote at 14; other
        // counts write it at 14, and five steps add a zero high half at 22.
        const int pos = stepCount == 4 ? 18 : 14;
        put(writeFrame, pos, operandWords(number, tag, kind));
        if (stepCount == 5) put(writeFrame, 22, QByteArray("00800080"));
    }
    if (writeMode)
        sendWriteFrame(frameText(ladder::shortForm(family()) ? toShortFrame(writeFrame) : writeFrame));
}

// Encodes the operand still due, if any, so the last operand typed is in the frame before it is
// sent.
void ProgramList::writeApplied() {
    if (appliedFlag && operandCount != 0) encodeOperand();
    if (writeMode)
        sendWriteFrame(frameText(ladder::shortForm(family()) ? toShortFrame(writeFrame) : writeFrame));
}

// Sends one E2 request at insertLine's address. In insertMode it first builds the entry's words in
// writeFrame with writeMode off, so nothing is sent then, and copies them from character 8 (byte
// count and words) behind the address; otherwise only the address goes.
void ProgramList::insertSteps() {
    adjustFrame.fill('\0');
    put(adjustFrame, 0,
        QByteArray(1, ladder::kStx) + "E2" + hexField(kProgramBase + 2 * lineSteps.value(insertLine), 5));
    if (insertMode) {
        const bool wasWrite = writeMode;
        writeMode = false;
        // Same choice as writeEntry's: a three-step entry with operands still pending goes to
        // writeLongBasic.
        if (appliedFlag)
            writeApplied();
        else if (stepCount == 1)
            writeOneStep();
        else if (stepCount == 2)
            writeTwoSteps();
        else if (stepCount == 3 && !moreOperands)
            writeThreeSteps();
        else
            writeLongBasic();
        writeMode = wasWrite;
        // Copying from character 8 relies on both frames holding a header of the same length
        // before it.
        put(adjustFrame, 8, frameText(writeFrame).mid(8));
    }
    const QByteArray text = frameText(adjustFrame);
    sendWriteFrame(ladder::shortForm(family()) ? toShortFrame(text) : text);
    // Cleared after sending so the next request starts from NULs.
    adjustFrame.fill('\0');
}

// bytes is two per step: in deleteMode the whole line at the cursor goes and writeLine moves
// there; otherwise the line at writeLine shrinks by its old step count minus the entry's, so 5 old
// steps and 3 new give 4 bytes.
void ProgramList::deleteSteps() {
    int bytes;
    if (deleteMode) {
        writeLine = cursorRow + topLine;
        bytes = 2 * lineStepCounts.value(writeLine);
    } else {
        bytes = 2 * (lineStepCounts.value(writeLine) - (appliedFlag ? fncStepCount : stepCount));
    }
    // A zero or negative count sends nothing.
    if (bytes <= 0) return;
    adjustFrame.fill('\0');
    // The E3 request names the line's address and the byte count as two hex digits.
    put(adjustFrame, 0,
        QByteArray(1, ladder::kStx) + "E3" + hexField(kProgramBase + 2 * lineSteps.value(writeLine), 5) +
            hexField(bytes, 2));
    const QByteArray text = frameText(adjustFrame);
    sendWriteFrame(ladder::shortForm(family()) ? toShortFrame(text) : text);
    adjustFrame.fill('\0');
}

// Dispatches a finished entry: deleteMode deletes, readMode searches, insertMode inserts,
// operandEdit rewrites one operand, and otherwise the line is overwritten, resized first when its
// step count changes. The size is worked out before the later branches, so each of them sees the
// entry's stepCount.
void ProgramList::writeEntry() {
    if (deleteMode) {
        deleteSteps();
        return;
    }
    if (!appliedFlag) {
        computeBasicSize();
    } else if (operandCountText.isEmpty() && !readMode) {
        // An applied instruction without operandCountText has not been completed yet; a refusal
        // there ends the entry with nothing sent.
        completeInstruction();
        if (entryError) return;
    }
    if (readMode) {
        searchProgram();
        return;
    }
    if (insertMode) {
        insertSteps();
        return;
    }
    if (operandEdit) {
        rewriteOperandLine();
        return;
    }
    // While more operands are entered the line is the one where the instruction started
    // (editStartRow), not the cursor's.
    const int l = topLine + (moreOperands && editStartRow >= 0 ? editStartRow : cursorRow);
    // Only a line that starts an instruction and is not NOP is resized; other lines are written
    // over as they stand.
    if (!lineText(l).contains(QLatin1String("NOP")) && lineStartsInstruction(l)) {
        insertLine = writeLine = l;
        const int old = lineStepCounts.value(l);
        const int fresh = appliedFlag ? fncStepCount : stepCount;
        // Growing by two steps, for instance, sends E2 with count "04" and eight F characters,
        // four per step, before the words are written.
        if (fresh > old) {
            // The copy is put back after the send, so the write below uses writeFrame exactly as
            // it stood.
            const QByteArray saved = writeFrame;
            adjustFrame.fill('\0');
            put(adjustFrame, 0,
                QByteArray(1, ladder::kStx) + "E2" + hexField(kProgramBase + 2 * lineSteps.value(l), 5) +
                    hexField(2 * (fresh - old), 2) + QByteArray(4 * (fresh - old), 'F'));
            const QByteArray text = frameText(adjustFrame);
            sendWriteFrame(ladder::shortForm(family()) ? toShortFrame(text) : text);
            adjustFrame.fill('\0');
            writeFrame = saved;
        } else if (fresh < old) {
            // Shrinking goes through deleteSteps with writeLine just set, removing old minus fresh
            // steps.
            deleteSteps();
        }
    }
    if (appliedFlag)
        writeApplied();
    else if (stepCount == 1)
        writeOneStep();
    else if (stepCount == 2)
        writeTwoSteps();
    else if (stepCount == 3 && !moreOperands)
        writeThreeSteps();
    else
        writeLongBasic();
}

// Completes one stage of an entry: with an applied instruction's operands pending it encodes the
// next one; otherwise it writes the header and the first word of an FNC or of a basic instruction,
// and sets keyPage. searchProgram calls it in readMode, where no header is written and an FNC
// stops once codeT is known.
void ProgramList::completeInstruction() {
    if (appliedFlag && operandCount != 0) {
        encodeOperand();
        keyPage = 3;
        return;
    }
    // The header has no byte count yet; it goes in at character 8 below for an FNC, or in
    // writeLongBasic.
    if (!readMode)
        put(writeFrame, 0,
            QByteArray(1, ladder::kStx) + "E1" +
                hexField(kProgramBase + 2 * lineSteps.value(topLine + cursorRow), 5));
    if (mnemonic.contains(QLatin1String("FNC"))) {
        if (!readMode) {
            checkApplicableFnc();
            if (entryError) return;
        }
        const int number = deviceNumber.toInt();
        ladder::FunEntry entry = ladder::funEntryByNumber(number);
        // An FNC number without a table entry refuses the entry.
        if (!entry.found) {
            entryError = true;
            return;
        }
        // codeT starts as "0000" and stays so when FunInfo.xml cannot be opened or has no element
        // for the number.
        codeT = QStringLiteral("%1").arg(QString(wordText(0)));
        // The entry's code is its first word in program text.
        QFile file(ladder::tableFolder() + QLatin1String("/FunInfo.xml"));
        if (file.open(QIODevice::ReadOnly)) {
            QXmlStreamReader xml(&file);
            // The element is named after deviceNumber as typed, so "012" looks for Code012, not
            // Code12.
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement &&
                    xml.name() == QStringLiteral("Code") + deviceNumber) {
                    codeT = xml.readElementText().trimmed();
                    break;
                }
        }
        if (readMode) return;
        const int steps = ladder::formMnemonic(entry, doubleFlag, pulseFlag, true);
        mnemonic = entry.mnemonic;
        operandCountText = entry.operandCountText;
        operandCount = entry.operandCount;
        // In a 32-bit form each operand adds two steps, except for FNC 152: an entry of 7 steps
        // with 3 operands becomes 13.
        stepCount = doubleFlag && number != 152 ? entry.steps + 2 * operandCount : entry.steps;
        Q_UNUSED(steps);
        if (operandCountText != QLatin1String("0")) {
            keyPage = 3;
            // The limit texts drive isKeyAllowed for each operand.
            loadParameterLimits(deviceNumber);
        }
        // The instruction's rows: all of its operand rows stay in view.
        const int c0 = cursorRow;
        const QColor highlight(100, 150, 255);
        // Worked: with 10 visible rows, cursor row 8 and 3 operands, 11 exceeds 9, so topLine
        // moves down 2 and head is 6: rows 0 to 5 show lines, row 6 the instruction and rows 7 to
        // 9 blank, all from 6 highlighted, and the cursor goes to row 6.
        if (c0 + operandCount > visibleRows - 1) {
            topLine += c0 + operandCount - visibleRows + 1;
            const int head = visibleRows - operandCount - 1;
            for (int r = 0; r < visibleRows; ++r)
                setRow(r, r < head ? lineText(topLine + r) : (r > head ? QStringLiteral(" ") : rowText(c0)),
                       r >= head ? &highlight : nullptr);
            cursorRow = head;
            lineList->setCurrentRow(head);
        } else {
            // Otherwise the instruction's row and one blank row per operand are highlighted in
            // place, stopping at the last visible row.
            for (int r = c0; r <= c0 + operandCount && r < visibleRows; ++r)
                setRow(r, r > c0 ? QStringLiteral(" ") : rowText(r), &highlight);
        }
        const int step = lineSteps.value(topLine + cursorRow);
        // The row shows the step left-aligned in 6 characters, the mnemonic in 6, then the number
        // right-aligned in 4.
        setRow(cursorRow,
               QStringLiteral("%1%2%3").arg(QString::number(step), -6).arg(mnemonic, -6).arg(deviceNumber, 4),
               &highlight);
        // editStartRow lets writeEntry find the instruction's line after the cursor has moved down
        // through operand rows; fncStepCount keeps the size after spKey sets stepCount to 0.
        editStartRow = cursorRow;
        fncNumber = number;
        fncStepCount = stepCount;
        put(writeFrame, 8, hexField(2 * stepCount, 2));
        QByteArray code = codeT.leftJustified(4, QLatin1Char('0')).left(4).toLatin1();
        // A pulse form adds 1 to the third digit and a 32-bit form 1 to the second: "1A00" with
        // both becomes "1B10".
        if (pulseFlag) code[2] = hexChar(hexDigit(QLatin1Char(code[2])) + 1).toLatin1();
        if (doubleFlag) code[1] = hexChar(hexDigit(QLatin1Char(code[1])) + 1).toLatin1();
        put(writeFrame, 10, code);
    } else {
        const int n = deviceNumber.toInt();
        if (codeT != QLatin1String("0A00")) {
            // A device code "6" starts at 0x600, or 0x400 when indexed; any other at 0xE00 or
            // 0xC00. n 5 with code "6" unindexed gives 0x605, written "0506".
            int v = deviceCodeS == QLatin1String("6") ? n + (indexLetter.isEmpty() ? 0x600 : 0x400)
                                                      : n + (indexLetter.isEmpty() ? 0xE00 : 0xC00);
            const QByteArray w = hexField(v, 3);
            put(writeFrame, 10, QByteArray() + w[1] + w[2] + '0' + w[0]);
            if (stepCount == 4 && !readMode) {
                // Worked: a V2 index gives 5 and the word "0580", a Z2 index 4 and "0480".
                int x = 2 * indexNumber.toInt() + (indexLetter == QLatin1String("V") ? 1 : 0);
                put(writeFrame, 14, QByteArray("0") + hexField(x, 1).left(1) + "80");
            }
        } else if (!readMode) {
            put(writeFrame, 10, codeT.toLatin1());
            // The word at 14 holds the first decimal digit of the typed number.
            put(writeFrame, 14, QByteArray("0") + QByteArray::number(n).left(1) + "80");
        }
    }
    // Page 1 follows an applied instruction without operands; every other case goes to page 3.
    keyPage = appliedFlag && operandCountText == QLatin1String("0") ? 1 : 3;
}

// Handles SP. With a device typed while more operands are expected, it checks and completes the
// current operand or basic instruction, moves the cursor down one row and clears the typed fields.
// With nothing typed on an operand row in writeMode it starts an operand edit.
void ProgramList::spKey() {
    // An out-of-range device leaves everything as typed.
    if (!isDeviceInRange()) return;
    if (moreOperands && !deviceNumber.isEmpty()) {
        const int n = deviceNumber.toInt();
        if (appliedFlag) {
            const bool noOperands =
                mnemonic.contains(QLatin1String("FNC")) && oneOf(n, {2, 3, 4, 5, 6, 7, 9, 47});
            // SP is refused for an FNC without operands, for a K where the limit text does not
            // allow one, for the last operand (operandCount 1, which goAccepted takes instead),
            // for a word D where a bit is allowed on FX3U, for an index letter without its number,
            // and for a constant that does not fit.
            if (noOperands ||
                (!operandKinds.contains(QLatin1String("20")) && deviceLetters == QLatin1String("K") &&
                 !mnemonic.contains(QLatin1String("FNC")) && !operandKinds.isEmpty()) ||
                operandCount == 1 ||
                (operandKinds.contains(QLatin1Char('.')) && deviceLetters == QLatin1String("D") &&
                 indexLetter != QLatin1String(".") && family() == ladder::FX3U) ||
                (!indexLetter.isEmpty() && indexNumber.isEmpty() && family() != ladder::FX0N) ||
                (!mnemonic.contains(QLatin1String("FNC")) && !constantFits()))
                return;
            // The applied instruction's size lives in fncStepCount from here on.
            stepCount = 0;
        } else {
            // OUT C200 and above take 5 steps, an indexed OUT 4, and any other basic instruction
            // reaching here 3.
            if (mnemonic == QLatin1String("OUT") && deviceLetters == QLatin1String("C") && n > 199)
                stepCount = 5;
            else if (mnemonic == QLatin1String("OUT") && !indexLetter.isEmpty())
                stepCount = 4;
            else
                stepCount = 3;
            // Without a mnemonic there is nothing to complete.
            if (mnemonic.isEmpty()) return;
        }
        completeInstruction();
        if (entryError) return;
        if (cursorRow < visibleRows - 1) lineList->setCurrentRow(++cursorRow);
        // An applied instruction keeps its mnemonic for its further operands; for a basic one the
        // next device is taken with no mnemonic.
        if (!appliedFlag) mnemonic.clear();
        deviceLetters.clear();
        deviceNumber.clear();
        indexLetter.clear();
        indexNumber.clear();
        groupCount.clear();
        groupLetter.clear();
        operandKinds.clear();
        digitBuffer.clear();
        return;
    }
    // Only on an operand row (step count 0; a row without a recorded count counts as 1) and not
    // directly under an MC row.
    if (writeMode && mnemonic.isEmpty() && deviceLetters.isEmpty() &&
        lineStepCounts.value(topLine + cursorRow, 1) == 0 &&
        !rowText(cursorRow - 1).contains(QLatin1String("MC"))) {
        entryActive = true;
        operandEdit = true;
        setRow(cursorRow, QStringLiteral(" "));
        keyPage = 3;
    }
}

// Decides whether GO may finish the entry; on success it can clear appliedFlag and doubleFlag for
// an operand edit. Monitor, step search, and read or delete without an active entry pass as soon
// as the first check does.
bool ProgramList::goAccepted() {
    const int f = family();
    static const char *const kBare[] = {"NOPA", "MPS", "MRD", "MPP", "ORB", "ANB",
                                        "END",  "INV", "MEP", "MEF", "RET", "NOP"};
    // Complete enough means: a number without index, or with an index number (FX0N needs none); an
    // FX0N V or Z without number; a step search with its number; or a mnemonic from kBare typed
    // alone.
    bool ok = (!deviceNumber.isEmpty() && indexLetter.isEmpty()) ||
              ((deviceLetters == QLatin1String("V") || deviceLetters == QLatin1String("Z")) &&
               f == ladder::FX0N && deviceNumber.isEmpty()) ||
              (!deviceNumber.isEmpty() && !indexLetter.isEmpty() &&
               (!indexNumber.isEmpty() || f == ladder::FX0N)) ||
              (!indexNumber.isEmpty() && stepSearch) || (!entryActive && (readMode || deleteMode)) ||
              monitorMenu;
    for (const char *name : kBare)
        ok |= mnemonic == QLatin1String(name);
    if (!ok) return false;
    if (monitorMenu || stepSearch || (!entryActive && (readMode || deleteMode))) return true;
    // An operand edit is checked as a basic entry.
    if (operandEdit) appliedFlag = doubleFlag = false;
    if (appliedFlag && (writeMode || insertMode)) {
        // For an applied instruction GO is allowed only on the last operand, or on an FNC without
        // operands, with the same K, bit and constant checks as spKey.
        const int n = deviceNumber.toInt();
        if (f == ladder::FX3U && operandKinds.contains(QLatin1Char('.')) &&
            deviceLetters == QLatin1String("D") && indexLetter != QLatin1String("."))
            return false;
        if (!operandKinds.isEmpty() && !operandKinds.contains(QLatin1String("20")) &&
            deviceLetters == QLatin1String("K"))
            return false;
        if (mnemonic.contains(QLatin1String("FNC")) && !oneOf(n, {2, 3, 4, 5, 6, 7, 9, 47})) return false;
        if (operandCount > 1) return false;
        if (!mnemonic.contains(QLatin1String("FNC")) && !constantFits()) return false;
    } else if (!appliedFlag) {
        // A D as a basic device needs RST, or a bit of it on FX3U.
        if (!mnemonic.isEmpty() && deviceLetters == QLatin1String("D") && mnemonic != QLatin1String("RST") &&
            !(f == ladder::FX3U && indexLetter == QLatin1String(".")))
            return false;
        // Outside read mode OUT T, OUT C and MC go on with SP instead.
        if (!readMode && ((mnemonic == QLatin1String("OUT") &&
                           (deviceLetters == QLatin1String("T") || deviceLetters == QLatin1String("C"))) ||
                          mnemonic == QLatin1String("MC")))
            return false;
        // A set value has the timer's or counter's width: 32 bits from C200 on (five steps).
        if (!readMode && moreOperands && mnemonic.isEmpty() && !constantFits(stepCount == 5)) return false;
    }
    return true;
}

// Rewrites one operand of an instruction already in the program: it finds the instruction's head
// line, reloads its code from codeTexts, works out which operand the cursor row holds, re-encodes
// that one into the code and sends the whole instruction back, then ends the operand edit.
void ProgramList::rewriteOperandLine() {
    int l = topLine + cursorRow;
    // Operand rows have step count 0; the first row above with a count is the head.
    while (l > 0 && lineStepCounts.value(l) == 0)
        --l;
    writeFrame.fill('\0');
    put(writeFrame, 0,
        QByteArray(1, ladder::kStx) + "E1" + hexField(kProgramBase + 2 * lineSteps.value(l), 5));
    const int at = codeLines.indexOf(l);
    const QString code = at >= 0 ? codeTexts.value(at) : QString();
    if (code.size() >= 4) {
        // The byte count is half the code's characters, four per word: a 28-character code gives
        // "0E".
        put(writeFrame, 8, hexField(int(code.size() / 2), 2) + code.toLatin1());
        // The 32-bit form is read from the code: digit 3 below 4 and digit 1 odd.
        if (hexDigit(code[3]) < 4 && (hexDigit(code[1]) & 1)) doubleFlag = true;
        const int length = int(code.size());
        // Codes shorter than 16 characters have one operand, 16 to 19 characters "1.5", longer
        // ones one per 8 characters after the first word.
        if (length < 16) {
            operandCount = 1;
            operandCountText = QStringLiteral("1");
        } else if (length < 20) {
            operandCount = 1;
            operandCountText = QStringLiteral("1.5");
        } else {
            const int k = (length - 4) / 8;
            operandCountText = QString::number(k);
            // The offset from the head picks the slot: 28 characters give 3 operands, and a cursor
            // two rows below the head gives operandCount 2, which encodeOperand turns into index
            // 1, character 22.
            operandCount = k - (topLine + cursorRow - l) + 1;
        }
        // Only an operand that lies inside the instruction's code is replaced, and only with a
        // constant its place can hold (32 bits in a 32-bit instruction and from C200 on).
        const bool wide = doubleFlag || (lineText(l).contains(QLatin1String("OUT")) && length >= 20);
        if (operandCount >= 1 && operandCount <= operandCountText.toDouble() + 0.5 && constantFits(wide)) {
            encodeOperand();
            const QByteArray text = frameText(writeFrame);
            sendWriteFrame(ladder::shortForm(family()) ? toShortFrame(text) : text);
        }
    }
    // The edit ends whether or not anything was sent.
    operandEdit = false;
}

// Answers whether key id may act on keyPage. Page 3 also sets operandKinds, and in an operand edit
// may set appliedFlag and doubleFlag and append limit texts; spKey, goAccepted and the later pages
// read these.
bool ProgramList::isKeyAllowed(int id) {
    const int f = family();
    const bool fx3u = f == ladder::FX3U;
    const bool fx3 = f == ladder::FX3U || f == ladder::FX3G;
    const QString previous = cursorRow > 0 ? rowText(cursorRow - 1) : QString();
    const QString &l = deviceLetters;
    const bool basic = !appliedFlag && !operandEdit;
    const bool vz = id == 13 || id == 19;
    switch (keyPage) {
    case 2:
        // On page 2 ids 4 and 5 act only on FX3U and the rest of this list never; FX0N allows only
        // five ids.
        if (oneOf(id, {4, 5, 10, 11, 16, 17, 22, 23})) return fx3u && (id == 4 || id == 5);
        if (f == ladder::FX0N) return oneOf(id, {1, 7, 13, 19, 20});
        return true;
    case 3: {
        // A basic entry, or a search with operands pending, refuses these ids, ids 15 to 22 other
        // than 19, and id 10 outside FX3U and FX3G.
        if ((readMode && moreOperands) || basic) {
            if (oneOf(id, {5, 11, 17, 23})) return false;
            if (id >= 15 && id <= 22 && id != 19) return false;
            if (id == 10 && !fx3) return false;
            if (readMode && moreOperands) return true;
        }
        if (basic) {
            // In a basic entry the row above decides first: under OUT with no mnemonic only ids
            // 14, 4, and 10 on FX3U/FX3G act; under MC, or with PLS or PLF, only 2 and 7.
            const bool prevOut = previous.contains(QLatin1String("OUT"));
            if (prevOut && mnemonic.isEmpty()) return id == 14 || id == 4 || (id == 10 && fx3);
            if (previous.contains(QLatin1String("MC ")) || mnemonic == QLatin1String("PLF") ||
                mnemonic == QLatin1String("PLS"))
                return id == 2 || id == 7;
            if (mnemonic == QLatin1String("OUT") && oneOf(id, {1, 4, 10, 14})) return false;
            // Ids 13 and 19 act in a basic entry only with RST.
            if (mnemonic != QLatin1String("RST") && vz) return false;
            if (mnemonic == QLatin1String("RST") && (id == 1 || id == 14)) return false;
            if (mnemonic == QLatin1String("SET") && !(id == 2 || id == 7 || id == 8 || (id == 4 && fx3u)))
                return false;
            if (!prevOut && mnemonic != QLatin1String("RST") && (id == 10 || (id == 4 && !fx3u)))
                return false;
            if (!prevOut && id == 14) return false;
            if (mnemonic == QLatin1String("STL") && id != 8) return false;
            return true;
        }
        // Outside a basic entry the key is checked against the limit text of the operand being
        // entered.
        QString text;
        if (operandEdit) {
            const int cursorLine = topLine + cursorRow;
            int head = cursorLine;
            while (head > 0 && lineStepCounts.value(head) == 0)
                --head;
            const QString headText = lineText(head);
            // An operand edit takes the head line's kind: OUT and MC rows follow their own rules,
            // and anything else is an applied instruction whose limits are loaded by the head's
            // third field.
            if (headText.contains(QLatin1String("OUT"))) {
                text = QStringLiteral("OUT");
            } else if (headText.contains(QLatin1String("MC"))) {
                text = QStringLiteral("MC");
            } else {
                appliedFlag = true;
                const int at = codeLines.indexOf(head);
                const QString code = at >= 0 ? codeTexts.value(at) : QString();
                if (code.size() > 1 && (hexDigit(code[1]) & 1)) doubleFlag = true;
                loadParameterLimits(headText.section(QLatin1Char(' '), 2, 2, QString::SectionSkipEmpty));
                // The first row below the head uses the first limit text.
                text = limitTexts.value(cursorLine - head - 1);
            }
        } else {
            // Otherwise the limit text of the operand now due, by the same index encodeOperand
            // uses.
            text = limitTexts.value(operandCountText.toInt() - operandCount);
        }
        if (text == QLatin1String("OUT")) return id == 14 || id == 4 || (id == 10 && fx3);
        if (text == QLatin1String("MC")) return id == 2 || id == 7;
        operandKinds = text;
        // Without a limit text for this operand every key of the page may act.
        if (text.isEmpty()) return true;
        // A key is listed when its id follows a space and is followed by one of the markers; for
        // text " 7." key 7 is listed only through '.', which is refused outside FX3U.
        const QString h = QStringLiteral(" ") + QString::number(id);
        // In a 32-bit instruction id 19 is refused when the text has a '(' anywhere.
        if (text.contains(QLatin1Char('(')) && doubleFlag && id == 19) return false;
        // Families up to FX2N refuse id 10 and any id marked U.
        if (f <= ladder::FX2N && (id == 10 || text.contains(h + QLatin1Char('U')))) return false;
        if (!fx3u && (id == 16 || text.contains(h + QLatin1Char('.')))) return false;
        bool listed = false;
        for (const char marker : {' ', 'N', '(', '.', 'U', 'G'})
            listed |= text.contains(h + QLatin1Char(marker));
        if (!listed) return false;
        // Id 13 never acts in a 32-bit instruction.
        if (doubleFlag && id == 13) return false;
        return true;
    }
    case 4:
        // Page 4 refuses these ids outright; the rest depend on the typed device, and id 1 needs a
        // D with its number typed.
        if (oneOf(id, {2, 7, 8, 14, 17, 20, 23})) return false;
        if ((id == 1 || vz) && deviceNumber.isEmpty()) return false;
        if (id == 1 && l != QLatin1String("D")) return false;
        // Ids 5 and 11 do not act for X, Y, V, Z, or a U group without its count.
        if ((id == 5 || id == 11) &&
            (l == QLatin1String("X") || l == QLatin1String("Y") || l == QLatin1String("V") ||
             l == QLatin1String("Z") || (groupLetter == QLatin1String("U") && groupCount.isEmpty())))
            return false;
        // An N device allows only these eight ids.
        if (l == QLatin1String("N") && !oneOf(id, {3, 4, 9, 10, 15, 16, 21, 22})) return false;
        if (vz && (previous.contains(QLatin1String("MC")) || operandKinds.contains(QLatin1String("NoM"))))
            return false;
        if (id == 1 && appliedFlag && !operandKinds.contains(QLatin1Char('.'))) return false;
        // In a basic entry ids 13 and 19 act only on FX3U for a device other than S, and not for M
        // from 8000, C from 200, or RST of D or R.
        if (vz && !appliedFlag && !(fx3u && l != QLatin1String("S"))) return false;
        if (id == 13 && doubleFlag) return false;
        if (f == ladder::FX0N && (l == QLatin1String("V") || l == QLatin1String("Z"))) return false;
        if (fx3u && !appliedFlag && vz) {
            const int n = deviceNumber.toInt();
            if ((l == QLatin1String("M") && n >= 8000) || (l == QLatin1String("C") && n >= 200)) return false;
        }
        if (fx3u && mnemonic == QLatin1String("RST") && vz &&
            (l == QLatin1String("D") || l == QLatin1String("R")))
            return false;
        if (vz && (l == QLatin1String("V") || l == QLatin1String("Z"))) return false;
        return true;
    case 5:
        if (oneOf(id, {1, 7, 13, 19, 2, 8, 14, 20, 17, 23})) return false;
        // FX0N allows nothing on page 5 outside a step search, and ids 5 and 11 act only in a step
        // search.
        if (f == ladder::FX0N && !stepSearch) return false;
        if (!stepSearch && oneOf(id, {5, 11})) return false;
        return true;
    case 6:
        // Page 6 refuses these ids, and id 7 on FX0N.
        if (oneOf(id, {2, 8, 14, 20, 13, 19, 17, 23})) return false;
        return !(f == ladder::FX0N && id == 7);
    case 7: {
        const bool group = oneOf(id, {1, 2, 7, 8});
        const int n = deviceNumber.toInt();
        if (oneOf(id, {14, 17, 23})) return false;
        // Id 20 is refused once a K constant holds a minus sign.
        if (id == 20 && l == QLatin1String("K") && deviceNumber.contains(QLatin1Char('-'))) return false;
        if (deviceNumber.isEmpty() && (group || vz || (id == 20 && l != QLatin1String("K")))) return false;
        // Ids 1, 2, 7 and 8 need a count of 1 to 4, or 1 to 8 in a 32-bit instruction.
        if (group && !(n >= 1 && n <= (doubleFlag ? 8 : 4))) return false;
        if ((id == 5 || id == 11) && (l == QLatin1String("X") || l == QLatin1String("Y"))) return false;
        if (group && operandKinds.contains(QLatin1String("No "))) return false;
        if (vz && operandKinds.contains(QLatin1String("NoM"))) return false;
        if (id == 20 && operandKinds.contains(QLatin1String("14")) &&
            !operandKinds.contains(QLatin1String("20")))
            return false;
        if (operandKinds.contains(QLatin1String("NoYS")) && (id == 2 || id == 8)) return false;
        if (operandKinds.contains(QLatin1String("NoXS")) && (id == 1 || id == 8)) return false;
        if (operandKinds.contains(QLatin1String("NoX ")) && id == 1) return false;
        if (id == 13 && doubleFlag) return false;
        // In a basic entry these group ids and id 20 never act, and 13 and 19 only on FX3U.
        if (!appliedFlag && (group || id == 20 || (vz && !fx3u))) return false;
        return true;
    }
    case 8:
        if (id == 1 || id == 7) return false;
        // Ids 13 and 19 need a number, no '.' index and no NoM in the limit text.
        if (vz && (deviceNumber.isEmpty() || indexLetter == QLatin1String(".") ||
                   operandKinds.contains(QLatin1String("NoM"))))
            return false;
        if (id == 13 && doubleFlag) return false;
        if (mnemonic == QLatin1String("NOPA")) return false;
        // After NOP only id 17 acts; after NOPA none.
        if (mnemonic == QLatin1String("NOP")) return id == 17;
        return true;
    default:
        return true;
    }
}

// Finds the next program location matching the entry. The first call (searchResumeLine 0) builds a
// command and a code word and keeps them in m_searchCommand, m_searchCode and
// m_searchOperandCheck; later calls reuse them and start at searchResumeLine's step. A hit scrolls
// to the top row and stores the line to resume from; failure or no match resets it and clears the
// entry.
void ProgramList::searchProgram() {
    const bool shortFrames = ladder::shortForm(family());
    bool operandCheck = false;
    const int n = deviceValue(deviceLetters, deviceNumber);
    const QString &l = deviceLetters;
    if (searchResumeLine == 0) {
        m_searchHitLine = 0;
        const bool mHigh = l == QLatin1String("M") && n >= 3584 && n <= 7679;
        // A plain device without mnemonic or index, outside M3584 to 7679, is searched with E5 and
        // its device word.
        const bool deviceSearch =
            mnemonic.isEmpty() && indexLetter.isEmpty() && !mHigh &&
            (l == QLatin1String("S") || l == QLatin1String("X") || l == QLatin1String("Y") ||
             l == QLatin1String("T") || l == QLatin1String("C") || l == QLatin1String("M"));
        int code = 0;
        if (deviceSearch) {
            m_searchCommand = "E5";
            // Worked: S1030 gives 0x1406, M2000 gives 2000 + 0x2200 = 0x29D0, written "D029",
            // M8000 gives 0x0F00, and any device from 8256 to 8511 gives n − 0x1040.
            if (l == QLatin1String("S") && n >= 1024)
                code = n + 0x1000;
            else if (l == QLatin1String("M") && n >= 1536 && n <= 3583)
                code = n + 0x2200;
            else if (n >= 8256 && n <= 8511)
                code = n - 0x1040;
            else if (l == QLatin1String("M") && n >= 8000 && n <= 8255)
                code = 0x0F00 + (n - 8000);
            else
                code = deviceCodeS.toInt(nullptr, 16) * 256 + n;
            m_searchCode = wordText(std::uint32_t(code));
        } else if (moreOperands && mnemonic.isEmpty() && codeT == QLatin1String("0A00") &&
                   (l == QLatin1String("Y") || l == QLatin1String("M"))) {
            // The device of an MC typed after SP: the search is for MC and its device.
            m_searchCommand = "E4";
            m_searchCode = "0A00";
            operandCheck = true;
        } else if (moreOperands && mnemonic.isEmpty()) {
            // A device typed after SP without the 0A00 code is searched by its first operand word,
            // and operandCheck then compares the found line's text.
            m_searchCommand = "E4";
            operandCheck = true;
            const int tag = indexLetter == QLatin1String("V")   ? 9
                            : indexLetter == QLatin1String("Z") ? 0xA
                                                                : 8;
            int m = n;
            QString letters = l;
            if (letters == QLatin1String("V") || letters == QLatin1String("Z")) {
                m = indexRegister(letters, deviceNumber);
                letters = QStringLiteral("D");
            }
            int kind = 4;
            int v = m;
            if (letters == QLatin1String("R")) {
                v = 2 * m;
                kind = 6;
            } else if (letters == QLatin1String("D")) {
                if (m >= 8000)
                    m -= 8000;
                else if (m >= 1000 && indexLetter != QLatin1String("."))
                    m -= 1000;
                v = 2 * m;
                kind = 6;
            } else if (letters == QLatin1String("M") && m > 1535) {
                // The operand's value: M3584 on counts from its bank, an indexed M from M1536.
                v = indexLetter.isEmpty() ? m - 3584 : m - 1536;
            }
            // Only the first word is sent, with the low byte of the value: D100 gives 0x86C8,
            // "C886", so the text check below rejects matches that differ only higher up.
            m_searchCode = wordText(std::uint32_t((tag * 16 + kind) << 8 | (v & 0xFF)));
        } else {
            m_searchCommand = "E4";
            const bool applied = mnemonic.contains(QLatin1String("FNC"));
            // An FNC, or OUT with operands pending, is completed first, in readMode, to get its
            // first word.
            if (applied || (mnemonic == QLatin1String("OUT") && moreOperands)) {
                completeInstruction();
                if (entryError) return;
            }
            const bool rst = mnemonic == QLatin1String("RST");
            const bool tc = l == QLatin1String("T") || l == QLatin1String("C");
            QByteArray word;
            // A one-step instruction is built by writeOneStep with writeMode off; OUT T/C reuses
            // the word completeInstruction left at character 10, and its four-step indexed form
            // also checks the operand text.
            if (!applied && (stepCount == 1 || (mnemonic == QLatin1String("OUT") && tc))) {
                if (stepCount == 1 && !(mnemonic == QLatin1String("OUT") && tc)) {
                    const bool wasWrite = writeMode;
                    writeMode = false;
                    writeOneStep();
                    writeMode = wasWrite;
                }
                word = frameText(writeFrame).mid(10, 4);
                operandCheck = stepCount == 4;
            } else {
                // Two-step words follow writeTwoSteps' replacements, three-step RST follows
                // writeThreeSteps, and anything else uses codeT's first word.
                if (!applied && stepCount == 2)
                    word = rst && l == QLatin1String("S")                                ? "0700"
                           : rst && tc                                                   ? "0C00"
                           : mnemonic == QLatin1String("OUT") && l == QLatin1String("S") ? "0500"
                           : mnemonic == QLatin1String("MC")                             ? "0A00"
                                                             : codeD.left(4).toLatin1();
                else if (rst && tc)
                    word = "0C02";
                else if (rst && (l == QLatin1String("D") || l == QLatin1String("R") ||
                                 l == QLatin1String("V") || l == QLatin1String("Z")))
                    word = "0D00";
                else
                    word = codeT.left(4).toLatin1();
                word = word.leftJustified(4, '0');
                // Pulse and 32-bit forms adjust the word as completeInstruction does.
                if (pulseFlag) word[2] = hexChar(hexDigit(QLatin1Char(word[2])) + 1).toLatin1();
                if (doubleFlag) word[1] = hexChar(hexDigit(QLatin1Char(word[1])) + 1).toLatin1();
                operandCheck = !applied && stepCount > 1;
            }
            m_searchCode = word;
        }
        m_searchOperandCheck = operandCheck;
    } else {
        operandCheck = m_searchOperandCheck;
    }
    // Later searches start at the step of the line after the previous hit.
    int from = searchResumeLine == 0 ? 0 : lineSteps.value(searchResumeLine);
    bool retried = false;
    for (;;) {
        QByteArray request = QByteArray(1, ladder::kStx) + m_searchCommand +
                             hexField(kProgramBase + 2 * from, 5) + m_searchCode;
        if (shortFrames) request = toShortFrame(request);
        const QByteArray reply = sendWriteFrame(request);
        // No PLC, or a reply shorter than two characters, ends the search without a message.
        if (plcFamily == ladder::NoPlc || reply.size() < 2) {
            searchResumeLine = 0;
            break;
        }
        // 'F' as the reply's second character means no match from this step on.
        if (reply[1] == 'F') {
            if (!retried && m_searchCode == "0A00" && ladder::batchMonitor(family())) {
                // The four-step MC (a device from M3584 on) has its own code.
                retried = true;
                m_searchCode = "0A02";
                continue;
            }
            statusLabel->setText(statusLabel->text() + tr("                                Not found!!"));
            searchResumeLine = 0;
            break;
        }
        bool ok = false;
        // The reply's address has 4 hex digits with short frames and 5 otherwise; the step is its
        // offset from the program base halved, so 0x18070 gives step 10.
        const int address = reply.mid(1, shortFrames ? 4 : 5).toInt(&ok, 16);
        if (!ok) {
            searchResumeLine = 0;
            break;
        }
        const int step = (address - (shortFrames ? 0x805C : kProgramBase)) / 2;
        const int last = lineSteps.value(std::max(0, lineCount - visibleRows));
        // A step outside the loaded lines reloads from 76 steps before it, or from 0, and when
        // rereadFrom succeeds the line scan restarts at 0.
        if (lineSteps.isEmpty() || step < lineSteps[0] || step > last) {
            if (rereadFrom(step <= 76 ? 0 : step - 76)) m_searchHitLine = 0;
        }
        // limit is the last top line that still fills the view.
        const int limit = std::max(0, lineCount - visibleRows);
        int hit = -1;
        // Scanning from the previous hit, the hit is the first instruction line at or before step
        // whose next instruction starts after step; when none qualifies the last top line is used.
        for (int i = std::min(m_searchHitLine, limit); i <= limit && i < lineSteps.size(); ++i) {
            if (lineStepCounts.value(i) == 0 || lineSteps[i] > step) continue;
            // The operand lines of an instruction share its step; the next instruction ends it.
            int next = i + 1;
            while (next < lineSteps.size() && lineStepCounts.value(next) == 0)
                ++next;
            if (next >= lineSteps.size() || step < lineSteps[next]) {
                hit = i;
                break;
            }
        }
        if (hit < 0) hit = limit;
        if (operandCheck) {
            const QString head = lineText(hit);
            // An applied instruction (followed by operand rows and not OUT or MC) found by an
            // operand search ends the search with a Not found message.
            if (lineStepCounts.value(hit + 1, 1) == 0 && !head.contains(QLatin1String("OUT")) &&
                !head.contains(QLatin1String("MC"))) {
                ProgramList::confirm(tr("Information"), tr("Not found"));
                searchResumeLine = 0;
                break;
            }
            QString compared = head;
            // MC is compared together with its device on the next row; OUT of a D word or R is
            // compared with the next row, which holds the operand.
            if (head.contains(QLatin1String("MC")))
                compared = head + QLatin1Char(' ') + lineText(hit + 1).trimmed();
            else if (head.contains(QLatin1String("OUT")) &&
                     ((l == QLatin1String("D") && indexLetter != QLatin1String(".")) ||
                      l == QLatin1String("R")))
                compared = lineText(hit + 1);
            if (!namesOperand(compared, deviceLetters + deviceNumber + indexLetter + indexNumber)) {
                // Not this one: ask again from the next line on, same command and code.
                m_searchHitLine = hit + 1;
                // The next request starts at the following line's step, or at step + 1 when there
                // is no following line.
                from = lineSteps.value(hit + 1, step + 1);
                continue;
            }
        }
        // The hit becomes the top row, selected, and the next search resumes after it.
        topLine = hit;
        m_searchHitLine = hit;
        lineList->setCurrentRow(0);
        searchResumeLine = hit + 1;
        refreshRows();
        break;
    }
    // When the search ended without a hit the entry state is cleared for a new entry.
    if (searchResumeLine == 0) {
        appliedFlag = doubleFlag = pulseFlag = entryActive = moreOperands = operandEdit = false;
        stepCount = 0;
        mnemonic.clear();
        deviceLetters.clear();
        deviceNumber.clear();
        indexLetter.clear();
        indexNumber.clear();
        digitBuffer.clear();
    }
}
