// Program words into instruction-list lines with the tables we ship: the 32-bit and pulse forms
// of applied instructions, comparison signs, operand words of every kind, string operands,
// index letters per family, and the step bookkeeping of every line.
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/programdecoder.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>
#include <vector>

namespace {

// Program text of the words (low byte first), the rest of the block NOP.
QByteArray blockOf(const std::vector<int> &words) {
    // The text always holds 256 words of four characters each, 1024 characters in all, so the
    // decoder sees a whole block whatever the length of the list.
    QByteArray text;
    for (int i = 0; i < 256; ++i) {
        // Every position past the given list is filled with 0xFFFF, and the tests read those
        // positions back as NOP lines.
        const int w = i < int(words.size()) ? words[std::size_t(i)] : 0xFFFF;
        // Each word is written low byte first, so 0x0218 becomes "18" then "02", giving "1802".
        text += ladder::hex(unsigned(w & 0xFF), 2) + ladder::hex(unsigned(w >> 8), 2);
    }
    return text;
}

QString blanks(int n) {
    return QString(n, QLatin1Char(' '));
}

// A basic line: the device letters right-aligned in four places, then the number.
QString basic(int step, const QString &mnemonic, const QString &letters = {}, const QString &number = {}) {
    // The columns are fixed: the step in six places, the mnemonic in six, the letters
    // right-aligned in four, then the number unpadded. For example, basic(0, "LD", "X", "0") gives
    // "0     LD       X0".
    return QString::number(step).leftJustified(6) + mnemonic.leftJustified(6) + letters.rightJustified(4) +
           number;
}

} // namespace

class ProgramDecodeTest : public QObject {
    Q_OBJECT
private:
    // Each call decodes into a fresh decoder, so no lines carry over between cases. firstStep is
    // the step number given to the block's first word.
    ProgramDecoder decoded(const std::vector<int> &words, int firstStep = 0) {
        ProgramDecoder d;
        d.decodeBlock(blockOf(words), firstStep);
        return d;
    }

private slots:
    void initTestCase() {
        // The tables come from the source tree named by PANELSIM_SOURCE_DIR. The check below stops
        // the run at once if that folder is missing, because every mnemonic depends on it.
        ladder::tableFolder() =
            qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/");
        QVERIFY(QDir(ladder::tableFolder()).exists());
    }
    // The family is reset before every test because indexLettersOnFx0n switches it, and the family
    // changes how index operands are shown.
    void init() { plcFamily = ladder::FX3U; }

    void appliedForms_data() {
        QTest::addColumn<std::vector<int>>("words");
        QTest::addColumn<QStringList>("lines");
        // steps is the step count expected on the instruction's own line; each of its operand
        // lines counts zero.
        QTest::addColumn<int>("steps");
        // Five words: one for the instruction and two for each 16-bit operand.
        QTest::newRow("MOV") << std::vector<int>{0x0218, 0x8064, 0x8000, 0x8614, 0x8600}
                             << QStringList{"0     MOV     12", blanks(10) + "K100", blanks(10) + "D10"} << 5;
        // The 32-bit form takes four words per operand, so the instruction needs nine words and
        // nine steps.
        QTest::newRow("DMOV from 1802")
            << std::vector<int>{0x0219, 0x8064, 0x8000, 0x8000, 0x8000, 0x8600, 0x8600, 0x8000, 0x8000}
            << QStringList{"0     DMOV    12", blanks(10) + "K100", blanks(10) + "D0"} << 9;
        // ORing 0x1000 into the DMOV word gives the pulse form, DMOVP. The 32-bit constant spans
        // all four of its operand words.
        QTest::newRow("DMOVP") << std::vector<int>{0x1219, 0x80A0, 0x8086, 0x8001, 0x8000,
                                                   0x8600, 0x8600, 0x8000, 0x8000}
                               << QStringList{"0     DMOVP   12", blanks(10) + "K100000", blanks(10) + "D0"}
                               << 9;
        QTest::newRow("AND<") << std::vector<int>{0x03D4, 0x8600, 0x8600, 0x8005, 0x8000}
                              << QStringList{"0     AND<   234", blanks(10) + "D0", blanks(10) + "K5"} << 5;
        QTest::newRow("ANDD<") << std::vector<int>{0x03D5, 0x8600, 0x8600, 0x8000, 0x8000,
                                                   0x8005, 0x8000, 0x8000, 0x8000}
                               << QStringList{"0     ANDD<  234", blanks(10) + "D0", blanks(10) + "K5"} << 9;
        QTest::newRow("DAND") << std::vector<int>{0x0235, 0x8600, 0x8600, 0x8000, 0x8000, 0x8602, 0x8600,
                                                  0x8000, 0x8000, 0x8604, 0x8600, 0x8000, 0x8000}
                              << QStringList{"0     DAND    26", blanks(10) + "D0", blanks(10) + "D1",
                                             blanks(10) + "D2"}
                              << 13;
    }
    // This test checks the listed lines, the step bookkeeping of the instruction and of the line
    // after it, and the code text kept for the instruction.
    void appliedForms() {
        QFETCH(std::vector<int>, words);
        QFETCH(QStringList, lines);
        QFETCH(int, steps);
        const ProgramDecoder d = decoded(words);
        QCOMPARE(d.lineTexts.mid(0, lines.size()), lines);
        QCOMPARE(d.lineStepCounts.value(0), steps);
        for (int i = 1; i < lines.size(); ++i)
            QCOMPARE(d.lineStepCounts.value(i), 0);
        // The line after the instruction starts at the step after it.
        QCOMPARE(d.lineTexts.value(lines.size()), basic(steps, "NOP"));
        // lineSteps of the following line equals the instruction's step count, for example 5 after
        // a MOV at step 0.
        QCOMPARE(d.lineSteps.value(lines.size()), steps);
        QCOMPARE(d.codeLines.value(0), 0);
        // One step is one word, which is four characters of block text, so MOV's five steps cover
        // the first 20 characters.
        QCOMPARE(d.codeTexts.value(0), QString::fromLatin1(blockOf(words).left(4 * steps)));
    }

    // w1 and w2 are the two words of MOV's second operand, and shown is the expected row for that
    // operand.
    void operandWords_data() {
        QTest::addColumn<int>("w1");
        QTest::addColumn<int>("w2");
        QTest::addColumn<QString>("shown");
        QTest::newRow("K2M0") << 0x8400 << 0x8408 << "         K2M0";
        QTest::newRow("D10") << 0x8614 << 0x8600 << blanks(10) + "D10";
        QTest::newRow("D8010") << 0x8614 << 0x8000 << blanks(10) + "D8010";
        QTest::newRow("V0") << 0x863A << 0x8000 << blanks(10) + "V0";
        QTest::newRow("Z3") << 0x8674 << 0x8001 << blanks(10) + "Z3"; // register 8186
        QTest::newRow("K-1") << 0x80FF << 0x80FF << blanks(10) + "K-1";
        QTest::newRow("HFFFF") << 0x82FF << 0x80FF << blanks(10) + "HFFFF";
        QTest::newRow("D100.A") << 0x86C8 << 0x9680 << blanks(10) + "D100.A";
        QTest::newRow("D10V0") << 0x9614 << 0x8600 << blanks(10) + "D10V0";
        QTest::newRow("X17") << 0x840F << 0x8004 << blanks(10) + "X17";
        QTest::newRow("T5") << 0x8405 << 0x8006 << blanks(10) + "T5";
        QTest::newRow("M8002") << 0x8402 << 0x800F << blanks(10) + "M8002";
        QTest::newRow("P3") << 0x8806 << 0x8000 << blanks(10) + "P3";
        QTest::newRow("U1/G10") << 0x8C0A << 0x8400 << "         U1/G10";
    }
    void operandWords() {
        QFETCH(int, w1);
        QFETCH(int, w2);
        QFETCH(QString, shown);
        // The first operand is held fixed so that only the second one varies; row 2 is the second
        // operand's row.
        const ProgramDecoder d = decoded({0x0218, 0x8001, 0x8000, w1, w2});
        QCOMPARE(d.lineTexts.value(2), shown);
    }

    void indexLettersOnFx0n() {
        plcFamily = ladder::FX0N;
        // These are the same words as the D10V0 row, but on FX0N the index letter is shown without
        // its number.
        const ProgramDecoder d = decoded({0x0218, 0x8001, 0x8000, 0x9614, 0x8600});
        QCOMPARE(d.lineTexts.value(2), blanks(10) + "D10V");
    }

    void registersAsIndexOnlyWhereAllowed() {
        // RST shows the index register, the set value of OUT T0 the data register.
        ProgramDecoder d = decoded({0x000D, 0x863A, 0x8000, 0x0600, 0x863A, 0x8000});
        QCOMPARE(d.lineTexts.value(0), basic(0, "RST", "V", "0"));
        QCOMPARE(d.lineTexts.value(1), basic(3, "OUT", "T", "0"));
        QCOMPARE(d.lineTexts.value(2), blanks(10) + "D8029");
        QCOMPARE(d.lineStepCounts.mid(0, 3), (QList<int>{3, 3, 0}));
        // Operand lines carry the step after their instruction. The set-value row of OUT T0, which
        // starts at step 3, holds 6, as does the line below it.
        QCOMPARE(d.lineSteps.mid(0, 4), (QList<int>{0, 3, 6, 6}));
    }

    void basicInstructions() {
        // The steps follow from the word counts: LDP, OUT M1282 and MCR take two words each and MC
        // takes three, so END lands on step 15 at the sixteenth word.
        const ProgramDecoder d = decoded({0x2400, 0x3408, 0xC500, 0x01C0, 0x8800, 0xF4F8, 0xB003, 0xB805,
                                          0x0002, 0x8D02, 0x000A, 0x0000, 0x8864, 0x000B, 0x0000, 0x000F});
        const QStringList expected = {basic(0, "LD", "X", "0"),
                                      basic(1, "LDI", "X", "10"),
                                      basic(2, "OUT", "Y", "0"),
                                      basic(3, "LDP", "M", "0"),
                                      basic(5, "ANB"),
                                      basic(6, "P3"),
                                      basic(7, "I5"),
                                      basic(8, "OUT", "M", "1282"),
                                      basic(10, "MC", "N", "0"),
                                      blanks(19) + "M100",
                                      basic(13, "MCR", "N", "0"),
                                      basic(15, "END")};
        QCOMPARE(d.lineTexts.mid(0, expected.size()), expected);
    }

    void strings() {
        // $MOV "ABCDEFGHIJKL" D0: twelve characters, ten shown and a dot.
        std::vector<int> words{0x03A2, 0x8A41, 0x8A42};
        // Ten character words follow the two already in the list, making twelve characters in all.
        for (int c = 'C'; c <= 'L'; ++c)
            words.push_back(0x8000 | c);
        words.insert(words.end(), {0x8600, 0x8600});
        ProgramDecoder d = decoded(words);
        QCOMPARE(d.lineTexts.value(0), QStringLiteral("0     $MOV   209"));
        // A non-empty string is left-justified in 20 places.
        QCOMPARE(d.lineTexts.value(1), QStringLiteral("\"ABCDEFGHIJ.\"").leftJustified(20));
        QCOMPARE(d.lineTexts.value(2), blanks(10) + "D0");
        // 15 steps: the instruction word, twelve character words and two words for D0.
        QCOMPARE(d.lineStepCounts.value(0), 15);
        QCOMPARE(d.lineSteps.value(3), 15);
        QCOMPARE(d.lineTexts.value(3), basic(15, "NOP"));

        // Characters the table lacks leave the quotes alone.
        d = decoded({0x03A2, 0x8A01, 0x8002, 0x8600, 0x8600});
        // The empty quotes are right-aligned so that they end the row at column 20.
        QCOMPARE(d.lineTexts.value(1), blanks(18) + "\"\"");
        // The string's two words still count as steps, so after five words the NOP falls on step
        // 5.
        QCOMPARE(d.lineTexts.value(3), basic(5, "NOP"));
    }

    // Every code of the applied-instruction table, in its 16-bit, 32-bit and pulse forms, reads
    // back as that instruction: none is taken for a basic instruction's first word.
    void everyAppliedCodeReadsAsItsInstruction() {
        // The code table is read from the same folder that initTestCase set.
        QFile file(ladder::tableFolder() + QStringLiteral("/FunInfo.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int codes = 0;
        while (!xml.atEnd()) {
            // Only elements named Code<n> hold codes; every other element of the table is passed
            // over.
            if (xml.readNext() != QXmlStreamReader::StartElement ||
                !xml.name().startsWith(QLatin1String("Code")))
                continue;
            const QString fnc = xml.name().mid(4).toString();
            const QString text = xml.readElementText();
            // The first four characters hold the word low byte first, as blockOf writes it, so
            // "1802" gives 0x0218.
            const int word = text.mid(2, 2).toInt(nullptr, 16) << 8 | text.left(2).toInt(nullptr, 16);
            // 0 is the 16-bit form, 0x0001 the 32-bit form and 0x1000 the pulse form, as in the
            // MOV, DMOV and DMOVP rows above.
            for (const int form : {0, 0x0001, 0x1000}) {
                const ProgramDecoder d = decoded({word | form});
                QVERIFY2(
                    d.lineTexts.value(0).endsWith(fnc.rightJustified(4)) && d.lineStepCounts.value(0) > 0,
                    qPrintable(
                        QStringLiteral("FNC %1 form %2: %3").arg(fnc).arg(form).arg(d.lineTexts.value(0))));
            }
            ++codes;
        }
        // This guards against an empty or misread table, where the loop would pass without
        // checking anything.
        QVERIFY(codes > 100);
    }

    void unknownAppliedCodeKeepsSteps() {
        // FNC 100 is not in the table: no line, and the next line shows its own step.
        const ProgramDecoder d = decoded({0x02C8, 0x2400});
        QCOMPARE(d.lineTexts.value(0), basic(1, "LD", "X", "0"));
        QCOMPARE(d.lineSteps.value(0), 1);
    }

    void missingTablesLeaveMnemonicsEmpty() {
        const QString saved = ladder::tableFolder();
        ladder::tableFolder() = QStringLiteral("/nonexistent/");
        // The folder is restored right after decoding, so a failing comparison below cannot leave
        // later tests without their tables.
        const ProgramDecoder d = decoded({0x2400, 0x0218, 0x000F});
        ladder::tableFolder() = saved;
        // Device letters and numbers still decode without the table; only the mnemonic is empty.
        QCOMPARE(d.lineTexts.value(0), basic(0, "", "X", "0"));
        // The MOV word makes no line but still takes step 1, so END is at step 2.
        QCOMPARE(d.lineTexts.value(1), basic(2, "END"));
    }

    void fnc152SkipsEightWords() {
        // DTBL here is the instruction word plus two 32-bit operands, nine words in all.
        std::vector<int> words{0x0331, 0x8600, 0x8600, 0x8000, 0x8000, 0x8602, 0x8600, 0x8000, 0x8000};
        // Eight more words follow; they produce no line but still count as steps.
        for (int i = 0; i < 8; ++i)
            words.push_back(0x8000);
        words.push_back(0x2400);
        const ProgramDecoder d = decoded(words);
        QCOMPARE(d.lineTexts.value(0), QStringLiteral("0     DTBL   152"));
        QCOMPARE(d.lineStepCounts.value(0), 17);
        QCOMPARE(d.lineTexts.value(3), basic(17, "LD", "X", "0"));
    }

    void endOfBlock() {
        // An applied instruction whose words pass the block's end ends the decoding.
        std::vector<int> words(254, 0xFFFF);
        // MOV's first word lands at index 254 and its single operand word at 255, the block's last
        // word, so the rest of its operands would lie beyond the end.
        words.push_back(0x0218);
        words.push_back(0x8001);
        const ProgramDecoder d = decoded(words, 100);
        // 254 NOP lines plus the MOV header, which gets no operand lines.
        QCOMPARE(d.lineCount, 255);
        // Steps count from firstStep, so the NOP at index 253 is step 100 + 253.
        QCOMPARE(d.lineTexts.value(253), basic(353, "NOP"));
        QCOMPARE(d.lineTexts.value(254), QStringLiteral("354   MOV     12"));
        // lineSteps holds one entry more than there are lines.
        QCOMPARE(d.lineSteps.size(), d.lineCount + 1);
    }
};

QTEST_MAIN(ProgramDecodeTest)
#include "test_programdecode.moc"
