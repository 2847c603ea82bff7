#pragma once
// A block of 256 program steps as instruction-list lines, and the working fields the decoding
// and the editor's entry share. Program words are four characters each, low byte first.
#include <QList>
#include <QString>
#include <QStringList>

class ProgramDecoder {
public:
    virtual ~ProgramDecoder() = default;

    // The block's characters after a read: 1,024 when every piece came.
    static constexpr int kBlockChars = 1024;

    // Replaces the lines by those of `block` (program text of the steps from `firstStep` on;
    // a short block is padded with zero bytes).
    void decodeBlock(QByteArray block, int firstStep);

    // The lines of the decoded block.
    QStringList lineTexts;
    QList<int> lineSteps;
    QList<int> lineStepCounts;
    int lineCount = 0;
    QStringList codeTexts;
    QList<int> codeLines;

    // Working fields of the decoding and of an entry.
    QString mnemonic, deviceLetters, deviceNumber, indexLetter, indexNumber, groupLetter, groupCount;
    QString operandCountText;
    int stepCount = 0;
    int operandCount = 0;
    int fncNumber = -1;
    bool appliedFlag = false;
    bool doubleFlag = false;
    bool pulseFlag = false;
    bool lineDone = false;

    // Appends the basic line of the working fields.
    void emitBasicLine();
    // Device and number of a one-word instruction or device word.
    void decodeBasicDevice(const QString &word);
    // Looks `code` up in FunInfo.xml (with `appliedFlag`) or in BonReadInfo.xml by `kind`.
    void lookUpInstruction(const QString &code, int kind);
    // One operand (8 characters, or 16 with `wide`); emits its line inside an applied
    // instruction or an instruction that emitted its own line.
    void decodeOperand(const QString &text, bool wide);
    // A string operand of `words` words; emits its line.
    void decodeStringOperand(const QString &text, int words);

protected:
    // The PLC family the index rule follows.
    virtual int family() const;

private:
    int wordAt(int p) const;
    int nibbleAt(int p) const;
    void emitLine(const QString &text, int steps);
    void appendLineStep(int steps);
    void skipOrphanWord(int nextStep);
    // Decoders of one instruction starting at `p`; each returns the next word's position or -1
    // when the instruction reaches past the block.
    int decodeOneWord(int p, int w);
    int decodeTwoWordBasic(int p, int w);
    int decodeThreeWordOperand(int p, int w, const QString &mnemonicText);
    int decodeMc(int p);
    int decodeOutTimerCounter(int p, int w);
    int decodeApplied(int p, int w);
    int decodeLongOperand(int q);
    int decodeString(int q, int operandsLeft);
    void setDeviceWord(int w);

    QString m_block;
    int m_firstStep = 0;
};
