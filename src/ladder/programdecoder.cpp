/*
 * Turns one block of PLC program text (hex characters, four per step word, low byte first) into
 * instruction-list lines. decodeBlock pads the block, skips operand words left over from an
 * instruction begun earlier, then walks word by word, choosing a decoder by the word's bit
 * pattern. Each decoder fills the shared working fields (mnemonic, device, index, group) and
 * returns the position after its instruction, or -1 when it would reach past the block, which ends
 * the walk. Every line goes out through emitLine, which keeps lineTexts, lineStepCounts and
 * lineSteps in step, lineSteps holding one extra entry: the start step of the next line. Basic
 * instructions are written by decodeBlock through emitBasicLine; applied instructions, MC and OUT
 * of timers and counters write their own lines plus one per operand, and applied and timer/counter
 * OUTs also record their raw text in codeTexts with its line index in codeLines.
 */
#include "ladder/programdecoder.h"

#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"

namespace {

int nibble(QChar c) {
    const int u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return 0; // a missing piece reads as zero bytes
}

// The 16-bit word of four program-text characters (low byte first).
int textWord(const QString &text, int at) {
    // A word reaching past the text reads as 0. Characters 2 and 3 form the high byte and 0 and 1
    // the low byte, so "3412" gives 0x1234.
    if (at + 4 > text.size()) return 0;
    return nibble(text[at + 2]) << 12 | nibble(text[at + 3]) << 8 | nibble(text[at]) << 4 |
           nibble(text[at + 1]);
}

// Four program-text characters of a word.
QString wordText(int w) {
    // Inverse of textWord: 0x1234 gives the low byte's two hex digits, then the high byte's, "34"
    // then "12".
    return QString::fromLatin1(ladder::hex(unsigned(w & 0xFF), 2) +
                               ladder::hex(unsigned((w >> 8) & 0xFF), 2));
}

QString octal(int n) {
    return QString::number(n, 8);
}

// Words whose top digit marks them as operands of an instruction that began earlier.
bool operandWord(int w) {
    // The top four bits of the word; decodeBlock skips words of 0x8xxx, 0x9xxx and 0xAxxx at the
    // block's start.
    const int top = w >> 12;
    return top == 0x8 || top == 0x9 || top == 0xA;
}

} // namespace

int ProgramDecoder::family() const {
    return plcFamily.load();
}

int ProgramDecoder::wordAt(int p) const {
    return textWord(m_block, p);
}

// lineSteps[lineCount] is the current line's start step, so the appended entry is the next line's
// start: {100} plus a 3-step line gives {100, 103}. value() yields 0 when no start has been
// seeded.
void ProgramDecoder::appendLineStep(int steps) {
    lineSteps.append(lineSteps.value(lineCount) + steps);
}

void ProgramDecoder::emitLine(const QString &text, int steps) {
    lineTexts.append(text);
    lineStepCounts.append(steps);
    appendLineStep(steps);
    ++lineCount;
}

void ProgramDecoder::emitBasicLine() {
    // Step 100, mnemonic "OUT", device "Y" and number "10" give "100   OUT      Y10": the step
    // padded to 6, the mnemonic to 6, the letters right-aligned in 4.
    const QString text = QString::number(lineSteps.value(lineCount)).leftJustified(6) +
                         mnemonic.leftJustified(6) + deviceLetters.rightJustified(4) + deviceNumber +
                         indexLetter + indexNumber;
    emitLine(text, stepCount);
    mnemonic.clear();
    deviceLetters.clear();
    deviceNumber.clear();
    indexLetter.clear();
    indexNumber.clear();
    stepCount = 0;
}

// c3 is the low nibble of the high byte and nn the low byte. For 0x0905, c3 is 9 and nn is 5,
// which falls to the last branch and gives M261, (9-8)*256+5.
void ProgramDecoder::decodeBasicDevice(const QString &word) {
    const int w = textWord(word, 0);
    const int c3 = (w >> 8) & 0xF;
    const int nn = w & 0xFF;
    if (c3 <= 3) {
        deviceLetters = QStringLiteral("S");
        deviceNumber = QString::number(c3 * 256 + nn);
    } else if (c3 == 4 || c3 == 5) {
        deviceLetters = c3 == 4 ? QStringLiteral("X") : QStringLiteral("Y");
        deviceNumber = octal(nn);
    } else if (c3 == 6 || c3 == 7) {
        deviceLetters = QStringLiteral("T");
        deviceNumber = QString::number((c3 - 6) * 256 + nn);
    } else if (c3 == 0xE) {
        deviceLetters = QStringLiteral("C");
        deviceNumber = QString::number(nn);
    } else if (c3 == 0xF) {
        deviceLetters = QStringLiteral("M");
        deviceNumber = QString::number(8000 + nn);
    } else {
        deviceLetters = QStringLiteral("M");
        deviceNumber = QString::number((c3 - 8) * 256 + nn);
    }
}

void ProgramDecoder::lookUpInstruction(const QString &code, int kind) {
    // Basic lookup changes only the mnemonic, and only when found; an unknown code keeps whatever
    // mnemonic is already set. An applied lookup writes the instruction's own line at once, with
    // the FNC number right-aligned in 4, and stores the operand count that decodeApplied's loop
    // consumes.
    if (!appliedFlag) {
        const QString found = ladder::basicMnemonic(code, kind);
        if (!found.isEmpty()) mnemonic = found;
        return;
    }
    ladder::FunEntry entry = ladder::funEntryByCode(code, doubleFlag);
    if (!entry.found) return;
    bool fnc152 = false;
    const int steps = ladder::formMnemonic(entry, doubleFlag, pulseFlag, false, &fnc152);
    if (fnc152) fncNumber = 152;
    operandCountText = entry.operandCountText;
    operandCount = entry.operandCount;
    const QString text = QString::number(lineSteps.value(lineCount)).leftJustified(6) +
                         entry.mnemonic.leftJustified(6) + QString::number(entry.fnc).rightJustified(4);
    emitLine(text, steps);
    mnemonic.clear();
    stepCount = 0;
}

void ProgramDecoder::decodeOperand(const QString &text, bool wide) {
    // The operand value takes its low byte from w1 and its high byte from w2. For w1=0x8405 and
    // w2=0x8004: value 0x0405, a=0, v=0x405, m=0, kind 4, tag 8, c=0, b=8, which selects X with
    // octal(5) and no index.
    const int w1 = textWord(text, 0), w2 = textWord(text, 4);
    const int value = (w2 & 0xFF) * 256 + (w1 & 0xFF);
    const int a = value >> 12, v = value & 0x0FFF, m = a & 3;
    const int kind = (w1 >> 8) & 0xF, tag = (w1 >> 12) & 0xF;
    const int c = (w2 >> 8) & 0xF, b = (w2 >> 12) & 0xF;
    enum class Rule { Other, Register, Constant, Unit } rule = Rule::Other;

    if (kind == 4) {
        // Group count: b=8 and c=4 give (128+4-130)/2+1 = 2, so K2 precedes the device; the T and
        // C branches drop it again.
        if (c > 1 || b > 8) {
            groupLetter = QStringLiteral("K");
            groupCount = QString::number((b * 16 + c - 130) / 2 + 1);
        }
        auto set = [&](const char *letters, const QString &number) {
            deviceLetters = QLatin1String(letters);
            deviceNumber = number;
        };
        if (v >= 0x600 && v <= 0x7FF && m == 0) {
            set("T", QString::number(v - 0x600));
            groupLetter.clear(), groupCount.clear();
        } else if (v >= 0xE00 && v <= 0xEFF && m == 0) {
            set("C", QString::number(v - 0xE00));
            groupLetter.clear(), groupCount.clear();
        } else if (m == 0 && v >= 0x400 && v <= 0x4FF) {
            set("X", octal(v - 0x400));
        } else if (m == 0 && v >= 0x500 && v <= 0x5FF) {
            set("Y", octal(v - 0x500));
        } else if ((m == 0 && v < 0x400) || (m == 1 && v >= 0x400)) {
            set("S", QString::number(v));
        } else if (m == 0 && v < 0xE00) {
            set("M", QString::number(v - 0x800));
        } else if (m == 2 || m == 3) {
            set("M", QString::number(m * 4096 + v - 8704));
        } else {
            set("M", QString::number(m * 4096 + v + 4160));
        }
    } else if (kind == 6) {
        // reg stays -1 in the R and bit-of-D branches, which set their device directly; only the
        // D-register branches fill it.
        int reg = -1;
        if (b == 9 && c >= 8) {
            deviceLetters = QStringLiteral("R");
            deviceNumber = QString::number((a * 4096 + v) / 2);
            rule = Rule::Register;
        } else if (b == 9) {
            indexLetter = QStringLiteral(".");
            deviceLetters = QStringLiteral("D");
            const int bit = c >= 4 ? ((c - 4) * 16 + a) / 4 : (c * 16 + a) / 4;
            deviceNumber = QString::number((m * 4096 + v) / 2 + (c >= 4 ? 0 : 8000));
            indexNumber = QString::number(bit, 16).toUpper();
        } else if (c == 2 || c == 3) {
            deviceLetters = QStringLiteral("T");
            deviceNumber = QString::number(v / 2);
        } else if (c == 4 || c == 5) {
            deviceLetters = QStringLiteral("C");
            deviceNumber = QString::number(v < 0x200 ? v / 2 : (v - 0x200) / 4 + 200);
        } else if (c == 0 || c == 1) {
            reg = v / 2 + 8000;
        } else if (c == 6 || c == 7) {
            reg = v / 2;
        } else {
            reg = (m * 4096 + v) / 2 + 1000;
        }
        if (reg >= 0) {
            // D8028/D8029 and D8182 to D8195 show as index registers only under RST or an applied
            // instruction: 8029 gives V0, 8184 gives Z2, (8184-8180)/2, and 8183 gives V1.
            const bool indexRegister = (reg == 8028 || reg == 8029 || (reg >= 8182 && reg <= 8195)) &&
                                       (mnemonic == QLatin1String("RST") || appliedFlag);
            if (indexRegister) {
                deviceLetters = reg % 2 == 0 ? QStringLiteral("Z") : QStringLiteral("V");
                const int k = reg <= 8029 ? 0 : (reg % 2 == 0 ? (reg - 8180) / 2 : (reg - 8181) / 2);
                deviceNumber = QString::number(k);
            } else {
                deviceLetters = QStringLiteral("D");
                deviceNumber = QString::number(reg);
            }
        }
    } else if (kind == 8) {
        deviceLetters = QStringLiteral("P");
        deviceNumber = QString::number((m * 4096 + v) / 2);
    } else if (kind == 0xC) {
        groupLetter = QStringLiteral("U");
        groupCount = QString::number((b * 16 + c - 128) / 4);
        deviceLetters = QStringLiteral("/G");
        deviceNumber = QString::number((a % 8) * 4096 + v);
        rule = Rule::Unit;
    } else {
        // Kind 0 is decimal K, any other kind reaching here is hex H. A 16-bit K is signed, so
        // 0xFFFF shows as K-1; a wide one combines four words into a signed 32-bit value.
        rule = Rule::Constant;
        const bool k = kind == 0;
        deviceLetters = k ? QStringLiteral("K") : QStringLiteral("H");
        if (wide) {
            const int w3 = textWord(text, 8), w4 = textWord(text, 12);
            const quint32 whole = quint32((w4 & 0xFF) * 256 + (w3 & 0xFF)) << 16 | quint32(value);
            deviceNumber = k ? QString::number(qint32(whole)) : QString::number(whole, 16).toUpper();
        } else {
            deviceNumber = k ? QString::number(value >= 0x8000 ? value - 65536 : value)
                             : QString::number(value, 16).toUpper();
        }
    }

    // A tag of 8 means no index, and a "." already set by a bit-of-D operand keeps its own index.
    // For the default rule, c=1 and a=4 give ((1*16)+4)/4 = 5; under FX0N the letter stays but the
    // number is blank.
    if (indexLetter.isEmpty() && tag != 8) {
        indexLetter = tag == 9 ? QStringLiteral("V") : QStringLiteral("Z");
        int index = ((c % 2) * 16 + a) / 4;
        if (rule == Rule::Register)
            index = c - 8;
        else if (rule == Rule::Constant)
            index = c;
        else if (rule == Rule::Unit)
            index = a / 8 + (c % 4) * 2;
        indexNumber = family() == ladder::FX0N ? QString() : QString::number(index);
    }

    // Without lineDone or an applied instruction, the fields stay for emitBasicLine to join onto
    // the instruction's own line. Operand lines are indented by the 10-wide group field. They
    // carry stepCount, which the instruction line just emitted has reset to 0.
    if (lineDone || appliedFlag) {
        emitLine(groupLetter.rightJustified(10) + groupCount + deviceLetters + deviceNumber + indexLetter +
                     indexNumber,
                 stepCount);
        deviceLetters.clear();
        deviceNumber.clear();
        groupLetter.clear();
        groupCount.clear();
        indexLetter.clear();
        indexNumber.clear();
        stepCount = 0;
    }
}

// Only the low byte of each word is a character. Characters stringCharacter maps to nothing are
// skipped. At 10 characters a "." is added and the text is left-aligned in 20 instead of
// right-aligned; the line takes 0 steps.
void ProgramDecoder::decodeStringOperand(const QString &text, int words) {
    const QString quote = ladder::stringCharacter(0x22);
    QString characters;
    int found = 0;
    for (int i = 0; i < words && found < 10; ++i) {
        const QString c = ladder::stringCharacter(textWord(text, 4 * i) & 0xFF);
        if (c.isEmpty()) continue;
        characters += c;
        ++found;
    }
    const QString shown = quote + characters + (found == 10 ? QStringLiteral(".") : QString()) + quote;
    emitLine(found < 10 ? shown.rightJustified(20) : shown.leftJustified(20), 0);
}

void ProgramDecoder::setDeviceWord(int w) {
    // A top nibble of 8 goes through decodeBasicDevice. For 0xA905 the second branch gives M1797,
    // 1536+(9-8)*256+5.
    const int c2 = w >> 12, c3 = (w >> 8) & 0xF, nn = w & 0xFF;
    if (c2 == 8) {
        decodeBasicDevice(wordText(w));
    } else if (c2 == 0xA) {
        deviceLetters = QStringLiteral("M");
        deviceNumber = QString::number(1536 + (c3 - 8) * 256 + nn);
    } else if (c3 == 0) {
        deviceLetters = QStringLiteral("M");
        deviceNumber = QString::number(8256 + nn);
    } else {
        deviceLetters = QStringLiteral("S");
        deviceNumber = QString::number(1024 + (c3 - 4) * 256 + nn);
    }
}

int ProgramDecoder::decodeOneWord(int p, int w) {
    stepCount = 1;
    // Every branch but B1 to B7 keeps one step; the returned position is p + 4 per step.
    const int hi = w >> 8, nn = w & 0xFF;
    if (hi == 0xB0) {
        mnemonic = QStringLiteral("P") + QString::number(nn);
    } else if (hi >= 0xB1 && hi <= 0xB7) {
        // A B1 to B7 word takes the low nibble of the following word as its number's high part, so
        // both words must lie in the block.
        if (p + 8 > kBlockChars) return -1;
        mnemonic = QStringLiteral("P") + QString::number((wordAt(p + 4) & 0xF) * 256 + nn);
        stepCount = 2;
    } else if (hi >= 0xB8 && hi <= 0xBF) {
        // 0xB905 gives I261, the word minus 0xB800.
        mnemonic = QStringLiteral("I") + QString::number(w - 0xB800);
    } else if (hi == 0xF7) {
        mnemonic = QStringLiteral("RET");
    } else if (hi >= 0xF4 || (w & 0xFFF0) == 0x0260) {
        // Low nibbles with an empty entry leave the mnemonic empty.
        static const char *const kByLowNibble[16] = {"",    "",    "",    "",    "MEP", "",    "MEF", "",
                                                     "ANB", "ORB", "MPS", "MRD", "MPP", "INV", "",    "NOP"};
        mnemonic = QLatin1String(kByLowNibble[w & 0xF]);
    } else {
        // The single character at p+2 is the word's top hex digit, and it is the kind-1 lookup
        // key.
        lookUpInstruction(m_block.mid(p + 2, 1), 1);
        decodeBasicDevice(m_block.mid(p, 4));
    }
    return p + 4 * stepCount;
}

int ProgramDecoder::decodeTwoWordBasic(int p, int w) {
    const int w2 = wordAt(p + 4);
    stepCount = 2;
    // 0x01Cx words are looked up by the whole first word; the others take their mnemonic from the
    // low nibble, and any nibble not listed reads as RST.
    if ((w & 0xFFF0) == 0x01C0) {
        lookUpInstruction(m_block.mid(p, 4), 2);
    } else {
        switch (w & 0xF) {
        case 0xE:
            mnemonic = QStringLiteral("STL");
            break;
        case 0xB:
            mnemonic = QStringLiteral("MCR");
            break;
        case 0x8:
            mnemonic = QStringLiteral("PLS");
            break;
        case 0x9:
            mnemonic = QStringLiteral("PLF");
            break;
        case 0x2:
        case 0x5:
            mnemonic = QStringLiteral("OUT");
            break;
        case 0x3:
        case 0x6:
            mnemonic = QStringLiteral("SET");
            break;
        default:
            mnemonic = QStringLiteral("RST");
            break;
        }
    }
    // Only an MCR whose first word has zero in its top twelve bits takes its N number from the
    // second word's low nibble.
    if (mnemonic == QLatin1String("MCR") && (w & 0xFFF0) == 0) {
        deviceLetters = QStringLiteral("N");
        deviceNumber = QString::number(w2 & 0xF);
    } else {
        setDeviceWord(w2);
    }
    return p + 8;
}

int ProgramDecoder::decodeThreeWordOperand(int p, int, const QString &mnemonicText) {
    // The instruction spans 12 characters; positions are multiples of 4, so 1012 is the last start
    // that ends inside 1,024.
    if (p >= 1013) return -1;
    stepCount = 3;
    if (mnemonicText.isEmpty())
        lookUpInstruction(m_block.mid(p, 4), 3);
    else
        mnemonic = mnemonicText;
    // Neither lineDone nor appliedFlag is set here, so the operand fills the working fields and
    // decodeBlock writes one combined line.
    decodeOperand(m_block.mid(p + 4, 8), false);
    return p + 12;
}

int ProgramDecoder::decodeMc(int p) {
    // The instruction can span four words, so the last start is 1008.
    if (p >= 1009) return -1;
    const int w2 = wordAt(p + 4), w3 = wordAt(p + 8), w4 = wordAt(p + 12);
    mnemonic = QStringLiteral("MC");
    deviceLetters = QStringLiteral("N");
    deviceNumber = QString::number(w2 & 0xF);
    QString letters, number;
    // A high-byte nibble of 4 in the third word makes a 4-step MC whose M number spans words 3 and
    // 4. Otherwise it takes 3 steps; for w3=0x8805 the nibble is 8 and the top nibble 8, giving
    // M5.
    if (((w3 >> 8) & 0xF) == 4) {
        stepCount = 4;
        letters = QStringLiteral("M");
        number = QString::number(3584 + (w4 & 0xF) * 256 + (w3 & 0xFF));
    } else {
        stepCount = 3;
        const int n = w3 & 0x0FFF;
        if (((w3 >> 8) & 0xF) == 5) {
            letters = QStringLiteral("Y");
            number = octal(n - 0x500);
        } else {
            letters = QStringLiteral("M");
            number = QString::number((w3 >> 12) == 8 ? n - 0x800 : n - 0x200);
        }
    }
    // stepCount is copied because emitBasicLine resets it; lineDone keeps decodeBlock from
    // emitting the same line again.
    const int steps = stepCount;
    lineDone = true;
    emitBasicLine();
    emitLine(letters.rightJustified(20) + number, 0);
    return p + 4 * steps;
}

int ProgramDecoder::decodeOutTimerCounter(int p, int w) {
    // A 5-step counter at 1004 ends exactly at 1,024, and a 4-step timer reads its value at p+8 up
    // to 1019.
    if (p >= 1005) return -1;
    const int c3 = (w >> 8) & 0xF;
    const int n = w & 0x0FFF;
    lineDone = true;
    mnemonic = QStringLiteral("OUT");
    int valueAt = p + 4;
    bool wide = false;
    if (c3 == 6 || c3 == 7 || c3 == 0xE) {
        const bool counter = c3 == 0xE;
        const int number = counter ? n - 0xE00 : n - 0x600;
        deviceLetters = counter ? QStringLiteral("C") : QStringLiteral("T");
        deviceNumber = QString::number(number);
        // Counters above 199 take a 32-bit set value and a 5-step instruction; the rest take 3
        // steps.
        wide = counter && number > 199;
        stepCount = wide ? 5 : 3;
    } else {
        deviceLetters = c3 == 0xC ? QStringLiteral("C") : QStringLiteral("T");
        deviceNumber = QString::number(c3 == 0xC ? n - 0xC00 : n - 0x400);
        // The index comes from the second word's low nibble: 5 is odd and gives V2, (5-1)/2, and 4
        // gives Z2.
        const int i = wordAt(p + 4) & 0xF;
        indexLetter = i % 2 == 0 ? QStringLiteral("Z") : QStringLiteral("V");
        indexNumber = QString::number(i % 2 == 0 ? i / 2 : (i - 1) / 2);
        stepCount = 4;
        valueAt = p + 8;
    }
    const int steps = stepCount;
    const int firstLine = lineCount;
    emitBasicLine();
    // The whole instruction's raw characters are recorded against the index its first line had
    // before emitBasicLine advanced lineCount.
    codeTexts.append(m_block.mid(p, 4 * steps));
    codeLines.append(firstLine);
    if (wide)
        decodeLongOperand(valueAt);
    else
        decodeOperand(m_block.mid(valueAt, 8), false);
    return p + 4 * steps;
}

// A 32-bit operand at q: a constant is decoded from all four words, so that K40000 (high half 0,
// bit 15 set) stays positive.
int ProgramDecoder::decodeLongOperand(int q) {
    // A high-byte nibble of 0 or 2 is decoded as a constant across all 16 characters; other
    // operands use only their first two words, and 16 characters are skipped either way.
    const int c3 = (wordAt(q) >> 8) & 0xF;
    if (c3 == 0 || c3 == 2)
        decodeOperand(m_block.mid(q, 16), true);
    else
        decodeOperand(m_block.mid(q, 8), false);
    return q + 16;
}

int ProgramDecoder::decodeString(int q, int operandsLeft) {
    // The second word's high byte minus 0x80 gives the extra words beyond the first two; anything
    // below 0x80 counts as 0.
    int extra = (wordAt(q + 4) >> 8) - 0x80;
    if (extra < 0) extra = 0;
    if (q + 4 * (2 + extra) > kBlockChars) return -1;
    // The extra words become steps of an earlier line, and the pending start is recomputed from
    // it. A 5-step line at step 100 with 2 extra becomes 7 steps, so the next line starts at 107.
    if (extra > 0 && lineCount > 0) {
        int target = lineCount - 1;
        // With two operands left and the line two back containing "$+", the extra steps go to that
        // line rather than to the operand line just emitted.
        if (lineCount >= 2 && operandsLeft == 2 && lineTexts[lineCount - 2].contains(QLatin1String("$+")))
            target = lineCount - 2;
        lineStepCounts[target] += extra;
        lineSteps[lineCount] = lineSteps[target] + lineStepCounts[target];
    }
    decodeStringOperand(m_block.mid(q, 4 * (2 + extra)), 2 + extra);
    return q + 4 * (2 + extra);
}

void ProgramDecoder::skipOrphanWord(int nextStep) {
    // An applied code the table lacks gives no line: the next line keeps its own step.
    if (lineSteps.size() > lineCount) lineSteps[lineCount] = nextStep;
}

int ProgramDecoder::decodeApplied(int p, int w) {
    appliedFlag = true;
    doubleFlag = w & 0x0001;
    pulseFlag = w & 0x1000;
    // Bit 0 selects the 32-bit form and bit 12 the pulse form. Both are cleared for the lookup, so
    // 0x1035 sets both flags and looks up 0x0034.
    const int code = w & ~0x1001;
    const QString codeText = wordText(code);
    const int linesBefore = lineCount;
    lookUpInstruction(codeText, 0);
    if (lineCount == linesBefore) {
        // With no line emitted the word is skipped: at p=40 in a block from step 256, the pending
        // start becomes 256+11 = 267.
        skipOrphanWord(m_firstStep + (p + 4) / 4);
        return p + 4;
    }
    // The instruction's full length, as the lookup reported it, must fit the block before any
    // operand is read.
    const int steps = lineStepCounts[linesBefore];
    if (p + 4 * steps > kBlockChars) return -1;
    codeTexts.append(m_block.mid(p, 4 * steps));
    codeLines.append(linesBefore);
    int q = p + 4;
    for (int left = operandCount; left > 0; --left) {
        if (q + 8 > kBlockChars) return -1;
        // A high-byte nibble of 0xA marks a string operand, whose length is read from the string
        // itself; otherwise the 32-bit flag decides between 16 and 8 characters.
        if (((wordAt(q) >> 8) & 0xF) == 0xA) {
            q = decodeString(q, left);
            if (q < 0) return -1;
        } else if (doubleFlag) {
            if (q + 16 > kBlockChars) return -1;
            q = decodeLongOperand(q);
        } else {
            decodeOperand(m_block.mid(q, 8), false);
            q += 8;
        }
    }
    // After FNC 152's operands a further 32 characters are skipped. The marker is reset so the
    // next applied instruction does not inherit it.
    if (fncNumber == 152) {
        q += 32;
        fncNumber = -1;
    }
    return q;
}

void ProgramDecoder::decodeBlock(QByteArray block, int firstStep) {
    // Cut or padded to exactly 1,024 characters, so each fixed bound below holds; the padding
    // decodes as zero words.
    block = block.left(kBlockChars);
    block.append(QByteArray(kBlockChars - block.size(), '\0'));
    m_block = QString::fromLatin1(block);
    m_firstStep = firstStep;
    lineTexts.clear();
    lineSteps.clear();
    lineStepCounts.clear();
    codeTexts.clear();
    codeLines.clear();
    lineCount = 0;
    stepCount = 0;
    operandCount = 0;
    fncNumber = -1;

    int p = 0;
    // Leading operand words belong to an instruction that began before this block and are skipped
    // without lines.
    while (p < kBlockChars && operandWord(wordAt(p)))
        p += 4;
    // Positions step in fours, so the last instruction start is 1016; the word at 1020 is read
    // only as part of an earlier instruction.
    while (p < 1017) {
        appliedFlag = doubleFlag = pulseFlag = lineDone = false;
        // Seeds the first line's start step: with firstStep 256 and two skipped words, p=8 gives
        // 258.
        if (lineSteps.isEmpty()) lineSteps.append(firstStep + p / 4);
        const int w = wordAt(p);
        const QChar c2 = m_block[p + 2];
        const int c3 = (w >> 8) & 0xF;
        int next;
        // A top digit other than 0 or 1 means a one-word instruction, as does 0x026x.
        if ((c2 != QLatin1Char('0') && c2 != QLatin1Char('1')) || (w & 0xFFF0) == 0x0260) {
            next = decodeOneWord(p, w);
        } else if (w == 0x000F) {
            mnemonic = QStringLiteral("END");
            stepCount = 1;
            next = p + 4;
        } else if ((w & 0xFFF0) == 0 && w != 0xA && w != 0xD) {
            next = decodeTwoWordBasic(p, w);
        } else if ((w & 0xFFF0) == 0x01C0) {
            next = decodeTwoWordBasic(p, w);
        } else if ((w & 0xEFF0) == 0x03C0 ||
                   ((w & 0xEFF0) == 0x0200 && (w & 0xF) != 0xA && (w & 0xF) != 0xC)) {
            next = decodeThreeWordOperand(p, w, QString());
        } else if (w == 0x000A || w == 0x020A || w == 0x100A || w == 0x120A) {
            next = decodeMc(p);
        } else if (w == 0x000D || w == 0x100D || w == 0x020C || w == 0x120C) {
            next = decodeThreeWordOperand(p, w, QStringLiteral("RST"));
        } else if (c3 == 6 || c3 == 7 || c3 == 0xE || c3 == 4 || c3 == 5 || c3 == 0xC) {
            next = decodeOutTimerCounter(p, w);
        } else {
            next = decodeApplied(p, w);
        }
        // A decoder that would run past the block ends the walk; lines already emitted stay.
        if (next < 0) break;
        // Basic instructions without their own line are written here from the working fields,
        // which emitBasicLine then clears.
        if (!appliedFlag && !lineDone) emitBasicLine();
        p = next;
    }
    // The working fields are cleared at the end so an editor entry made after decoding starts
    // empty.
    appliedFlag = doubleFlag = pulseFlag = lineDone = false;
    operandCount = 0;
    operandCountText.clear();
    mnemonic.clear();
    deviceLetters.clear();
    deviceNumber.clear();
    indexLetter.clear();
    indexNumber.clear();
    groupLetter.clear();
    groupCount.clear();
}
