/*
 * Looks up instruction data in XML tables kept under a folder that can be changed, reading each
 * file from its start on every call. funEntryByCode and funEntryByNumber scan FunInfo.xml for a
 * Code element that matches by its text or by the number in its name. readEntryTail then reads the
 * three start elements after that element into a FunEntry, which formMnemonic can then adjust.
 * basicMnemonic finds a code in BonReadInfo.xml and returns the text of the Button element with
 * the same name suffix. stringCharacter maps a byte to the text of the first element whose name
 * holds its hex digits.
 */
#include "ladder/instructiontables.h"

#include <QFile>
#include <QXmlStreamReader>

namespace ladder {

namespace {

QString tablePath(const char *name) {
    // The folder and the name are joined as they stand.
    return tableFolder() + QLatin1String(name);
}

// Moves to the next start element at any depth and skips text, end elements and the rest. It gives
// false at the end of the file and also after a read error, because atEnd is true then as well.
bool nextStart(QXmlStreamReader &xml) {
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) return true;
    }
    return false;
}

// The three elements after an entry's code element: name and mnemonic, operands, steps.
FunEntry readEntryTail(QXmlStreamReader &xml) {
    // An early failure returns the default entry (found false, fnc -1), so callers must test found
    // rather than fnc.
    FunEntry entry;
    if (!nextStart(xml)) return entry;
    bool ok = false;
    // The FNC number is the part of the element name after its first seven characters. If the name
    // is shorter than that, mid gives empty text, toInt fails and the entry is rejected.
    entry.fnc = xml.name().toString().mid(7).toInt(&ok);
    if (!ok) return {};
    // readElementText consumes everything up to the matching end element, so the next nextStart
    // lands on the following sibling.
    entry.mnemonic = xml.readElementText();
    if (!nextStart(xml)) return {};
    entry.operandCountText = xml.readElementText().trimmed();
    // The count is kept both as text and as a number; text that is not a number gives 0 here.
    entry.operandCount = entry.operandCountText.toInt();
    if (!nextStart(xml)) return {};
    entry.steps = xml.readElementText().trimmed().toInt();
    // found is set only after all three elements were read, and it stays false if the reader met
    // malformed XML on the way.
    entry.found = !xml.hasError();
    return entry;
}

// Lowers an odd hex second character by one and writes it in upper case. For example, "0B12"
// becomes "0A12" and "0A12" stays as it is. A code shorter than two characters, or one whose
// second character is not a hex digit, comes back unchanged.
QString evenSecondCharacter(QString code) {
    if (code.size() < 2) return code;
    bool ok = false;
    const int digit = QString(code[1]).toInt(&ok, 16);
    if (ok && (digit & 1)) code[1] = QString::number(digit - 1, 16).toUpper()[0];
    return code;
}

} // namespace

// A function-local static, so every call returns the same string, which a caller can read or
// reassign.
QString &tableFolder() {
    static QString folder = QStringLiteral("sys_language/");
    return folder;
}

// Compares the trimmed text of each Code* element with code, and the first match wins. With wide,
// the table's text is made even before the comparison, so the code "0A12" also matches a table
// entry "0B12". The passed code itself is never changed.
FunEntry funEntryByCode(const QString &code, bool wide) {
    QFile file(tablePath("/FunInfo.xml"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    while (nextStart(xml)) {
        if (!xml.name().startsWith(QLatin1String("Code"))) continue;
        QString text = xml.readElementText().trimmed();
        if (wide) text = evenSecondCharacter(text);
        if (text == code) return readEntryTail(xml);
    }
    return {};
}

// The whole part of the name after "Code" must equal the decimal number, so fnc 12 matches
// "Code12" but not "Code120". The code text is skipped so that readEntryTail starts at the next
// element.
FunEntry funEntryByNumber(int fnc) {
    QFile file(tablePath("/FunInfo.xml"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    const QString number = QString::number(fnc);
    while (nextStart(xml)) {
        if (xml.name().startsWith(QLatin1String("Code")) && xml.name().mid(4) == number) {
            xml.readElementText();
            return readEntryTail(xml);
        }
    }
    return {};
}

int formMnemonic(FunEntry &entry, bool wide, bool pulse, bool byNumber, bool *fnc152) {
    const int n = entry.fnc;
    QString &m = entry.mnemonic;
    // The set of values that count as comparisons depends on the lookup. By number, only the
    // twelve listed values count; by code, every value in the four ranges counts, so 227 qualifies
    // only by code.
    const bool compare = byNumber ? (n == 196 || n == 197 || n == 198 || n == 226 || n == 228 || n == 229 ||
                                     n == 234 || n == 236 || n == 237 || n == 242 || n == 244 || n == 245)
                                  : (n >= 196 && n <= 198) || (n >= 226 && n <= 229) ||
                                        (n >= 234 && n <= 237) || (n >= 242 && n <= 245);
    // Replaces the mnemonic's last character with a sign. 196, 226, 234 and 242 get "<"; 197, 228,
    // 236 and 244 get "<>"; every other value in the set, such as 229, gets "<=".
    if (compare && !m.isEmpty()) {
        m.chop(1);
        if (n == 196 || n == 226 || n == 234 || n == 242)
            m += QLatin1String("<");
        else if (n == 197 || n == 228 || n == 236 || n == 244)
            m += QLatin1String("<>");
        else
            m += QLatin1String("<=");
    }
    int steps = entry.steps;
    // The flag is reset on every call, so a caller that reuses it never sees a stale true.
    if (fnc152) *fnc152 = false;
    if (wide) {
        // In the wide form, FNC 152 takes a fixed 17 steps and every other entry adds two steps
        // per operand. For example, 7 steps with 3 operands become 13.
        if (n == 152) {
            steps = 17;
            if (fnc152) *fnc152 = true;
        } else {
            steps += 2 * entry.operandCount;
        }
        // FNC 26 to 28 replace their first letter with D. FNC 224 to 246 insert D after two
        // characters, or after three when the mnemonic holds AND, so "LD=" becomes "LDD=" and
        // "AND<" becomes "ANDD<". Any other mnemonic gets D in front.
        if ((n == 26 || n == 27 || n == 28) && !m.isEmpty())
            m[0] = QLatin1Char('D');
        else if (n >= 224 && n <= 246)
            m.insert(std::min<qsizetype>(m.contains(QLatin1String("AND")) ? 3 : 2, m.size()),
                     QLatin1Char('D'));
        else
            m.prepend(QLatin1Char('D'));
    }
    // P goes last, after any D and sign, so "MOV" in wide pulse form ends as "DMOVP".
    if (pulse) m += QLatin1Char('P');
    return steps;
}

QString basicMnemonic(const QString &code, int kind) {
    QFile file(tablePath("/BonReadInfo.xml"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The search has two phases. First it looks for the prefixed Code element whose trimmed text
    // equals code, and turns its name into "Button" plus the part after the five-letter prefix, so
    // CodeS12 gives Button12. Then it returns the first later element with exactly that name.
    const QLatin1String prefix(kind == 1 ? "CodeS" : kind == 2 ? "CodeD" : "CodeT");
    QXmlStreamReader xml(&file);
    QString button;
    while (nextStart(xml)) {
        if (button.isEmpty()) {
            if (!xml.name().startsWith(prefix)) continue;
            const QString name = xml.name().toString();
            if (xml.readElementText().trimmed() == code) button = QLatin1String("Button") + name.mid(5);
        } else if (xml.name() == button) {
            return xml.readElementText();
        }
    }
    return {};
}

QString stringCharacter(int code) {
    QFile file(tablePath("/StringASCII.xml"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Only the low byte is used, written as two upper-case hex digits: 65 gives "41" and 10 gives
    // "0A".
    const QString digits = QString::number(code & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    QXmlStreamReader xml(&file);
    while (nextStart(xml)) {
        // The first element whose name merely contains the digits is taken, so the table's order
        // decides which element wins.
        if (!xml.name().contains(digits)) continue;
        const QString text = xml.readElementText();
        // Four words that the table stores in place of characters are turned back into those
        // characters; any other text is returned unchanged.
        if (text == QLatin1String("SPACE")) return QStringLiteral(" ");
        if (text == QLatin1String("AND")) return QStringLiteral("&");
        if (text == QLatin1String("less")) return QStringLiteral("<");
        if (text == QLatin1String("more")) return QStringLiteral(">");
        return text;
    }
    return {};
}

} // namespace ladder
