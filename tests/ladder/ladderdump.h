#pragma once
// The ladder grid as text, one line per row, for tests that state a whole grid at once.
//
// A row is its step (four places, blank when the row continues a rung) and its shown cells,
// each after one blank and ended by "|" when a vertical line leaves its right edge downwards. Cells: "."
// empty, "-X0" contact, "/X0" normally closed, "^X0" rising, "vX0" falling, "MEP", "MEF", "INV", "~" line,
// "(Y0)" coil, "[MOV" box start (its operand text after ":" while it still holds one), ">K0" continuation
// marker, "@P0" pointer label,
// "]" box end (its operand text after it), "=" comparison end and "%" comparison middle (their
// operand texts after them); an empty cell that carries an operand shows the operand alone.
// Operand texts show their words joined by ",".
// A "*" after a cell marks a 32-bit operand cell.
#include "ladder/laddergrid.h"

#include <QRegularExpression>
#include <QStringList>

namespace ladderdump {

// Builds the line texts of a block the way the program decoder writes them.
class Program {
public:
    // One line of a basic instruction or pointer, taking `steps` steps.
    Program &line(const QString &mnemonic, const QString &operand = {}, int steps = 1);
    // An applied instruction with its FNC number and operand lines.
    Program &applied(const QString &mnemonic, int fnc, const QStringList &operands = {});
    // The next line's step.
    Program &at(int step);
    QStringList texts() const { return m_texts; }

private:
    QStringList m_texts;
    int m_step = 0;
};

inline Program &Program::line(const QString &mnemonic, const QString &operand, int steps) {
    m_texts << QString::number(m_step).leftJustified(6) + mnemonic.leftJustified(6) +
                   operand.rightJustified(6);
    m_step += steps;
    return *this;
}

inline Program &Program::applied(const QString &mnemonic, int fnc, const QStringList &operands) {
    m_texts << QString::number(m_step).leftJustified(6) + mnemonic.leftJustified(6) +
                   QString::number(fnc).rightJustified(6);
    for (const QString &op : operands)
        m_texts << QString(10, QLatin1Char(' ')) + op;
    m_step += 1 + 2 * int(operands.size());
    return *this;
}

inline Program &Program::at(int step) {
    m_step = step;
    return *this;
}

inline QString cell(const LadderModel &m, int row, int column) {
    const int kind = m.cellKind[row][column];
    const QString &mn = m.cellMnemonic[row][column];
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString op = m.cellOperand[row][column].split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(','));
    QString text;
    switch (kind) {
    case -1:
        text = op.isEmpty() ? QStringLiteral(".") : op;
        break;
    case NoContact:
        text = QLatin1Char('-') + op;
        break;
    case NcContact:
        text = QLatin1Char('/') + op;
        break;
    case RisingContact:
        text = QLatin1Char('^') + op;
        break;
    case FallingContact:
        text = QLatin1Char('v') + op;
        break;
    case RisingPulse:
        text = QStringLiteral("MEP");
        break;
    case FallingPulse:
        text = QStringLiteral("MEF");
        break;
    case Invert:
        text = QStringLiteral("INV");
        break;
    case HorizontalLine:
        text = QStringLiteral("~");
        break;
    case Coil:
        text = QLatin1Char('(') + op + QLatin1Char(')');
        break;
    case BoxStart:
        text = QLatin1Char('[') + mn + (op.isEmpty() ? QString() : QLatin1Char(':') + op);
        break;
    case RowContinuation:
        text = QLatin1Char('>') + mn;
        break;
    case PointerLabel:
        text = QLatin1Char('@') + mn;
        break;
    case BoxEnd:
        text = QLatin1Char(']') + op;
        break;
    case CompareEnd:
        text = QLatin1Char('=') + op;
        break;
    case CompareMiddle:
        text = QLatin1Char('%') + op;
        break;
    default:
        text = QStringLiteral("?%1").arg(kind);
        break;
    }
    if (column < LadderModel::kDoubleWordColumns && m.cellDoubleWord[row][column]) text += QLatin1Char('*');
    if (m.cellDown[row][column]) text += QLatin1Char('|');
    return text;
}

inline QStringList dump(const LadderModel &m, int columns) {
    QStringList rows;
    for (int r = 0; r < m.rowCount && r < LadderModel::kGridRows; ++r) {
        const int step = m.rowStep[std::size_t(r)];
        QString line = step == -1 ? QString(4, QLatin1Char(' ')) : QString::number(step).rightJustified(4);
        for (int c = 0; c < columns; ++c)
            line += QLatin1Char(' ') + cell(m, r, c);
        rows << line;
    }
    return rows;
}

} // namespace ladderdump
