#pragma once
// The instruction tables under "sys_language/": applied instructions (FunInfo.xml), basic
// instructions (BonReadInfo.xml) and the characters of string operands (StringASCII.xml).
// Every lookup reads its file afresh; a missing or malformed file holds no entries.
#include <QString>

namespace ladder {

// The folder the tables are read from; tests point it elsewhere.
QString &tableFolder();

// One applied instruction as FunInfo.xml lists it (16-bit, non-pulse form).
struct FunEntry {
    bool found = false;
    int fnc = -1;
    QString mnemonic;
    QString operandCountText;
    int operandCount = 0;
    int steps = 0;
};

// By the code of the instruction's first word (four program-text characters); with `wide` the
// entry's code matches also when its second character is odd (stored with its 32-bit code).
FunEntry funEntryByCode(const QString &code, bool wide);
// By FNC number ("Code" followed by the number).
FunEntry funEntryByNumber(int fnc);

// Applies the comparison signs, the 32-bit "D" and the pulse "P" to an entry. `byNumber` gives
// the comparison rule of the lookup by FNC number. Returns the steps of the form asked for and
// sets `*fnc152` when the 32-bit FNC 152 was asked for.
int formMnemonic(FunEntry &entry, bool wide, bool pulse, bool byNumber, bool *fnc152 = nullptr);

// The mnemonic of a basic instruction code of kind 1 (CodeS), 2 (CodeD) or other (CodeT);
// an empty text when no entry matches.
QString basicMnemonic(const QString &code, int kind);

// The character StringASCII.xml gives for a character code ("41" for A); empty when none.
QString stringCharacter(int code);

} // namespace ladder
