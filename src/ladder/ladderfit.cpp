#include "ladder/laddergrid.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace {

QStringList splitBlanks(const QString &text) {
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return text.split(re, Qt::SkipEmptyParts);
}

// Whether a box works on 32-bit operands, by its instruction text.
bool isDoubleWordBox(const QString &m) {
    static const char *const single[] = {"DIV", "DEC", "DEG", "DVIT", "DRVI", "DRVA"};
    if (m.startsWith(QLatin1Char('D'))) {
        for (const char *s : single)
            if (m == QLatin1String(s)) return false;
        return true;
    }
    return (m.contains(QLatin1String("DD")) && !m.contains(QLatin1Char('A'))) ||
           m.startsWith(QLatin1String("ORD"));
}

// Operands longer than nine characters take a second cell, except unit buffer operands.
bool isLongOperand(const QString &op) {
    return op.size() > 9 && !op.startsWith(QLatin1Char('U'));
}

class Fitter {
public:
    explicit Fitter(LadderModel &m)
        : d(m), nc(std::clamp(m.screenColumns, 4, int(LadderModel::kDoubleWordColumns))) {}
    void run();

private:
    static constexpr int kRows = LadderModel::kGridRows;
    static constexpr int kColumns = LadderModel::kGridColumns;
    static constexpr int kMaxRows = 254;

    LadderModel &d;
    const int nc;
    int continuationNumber = 0;
    // Columns moved and cleared with a row.
    int usedColumns = kColumns;

    bool taken(int r, int c) const { return d.cellKind[r][c] != -1; }
    void clearCell(int r, int c) {
        d.cellKind[r][c] = -1;
        d.cellLine[r][c] = -1;
        d.cellMnemonic[r][c].clear();
        d.cellOperand[r][c].clear();
        d.cellDown[r][c] = 0;
        if (c < LadderModel::kDoubleWordColumns) d.cellDoubleWord[r][c] = 0;
    }
    void clearRow(int r) {
        std::fill_n(d.cellKind[r], usedColumns, -1);
        std::fill_n(d.cellLine[r], usedColumns, -1);
        QString *mnemonics = d.cellMnemonic[r], *operands = d.cellOperand[r];
        for (int c = 0; c < usedColumns; ++c) {
            mnemonics[c].clear();
            operands[c].clear();
        }
        std::fill_n(d.cellDown[r], usedColumns, 0);
        std::fill_n(d.cellDoubleWord[r], LadderModel::kDoubleWordColumns, 0);
        d.rowStep[std::size_t(r)] = -1;
    }
    void moveRow(int from, int to, int columns) {
        std::copy_n(d.cellKind[from], columns, d.cellKind[to]);
        std::copy_n(d.cellLine[from], columns, d.cellLine[to]);
        std::copy_n(d.cellDown[from], columns, d.cellDown[to]);
        QString *mnemonicsFrom = d.cellMnemonic[from], *mnemonicsTo = d.cellMnemonic[to];
        QString *operandsFrom = d.cellOperand[from], *operandsTo = d.cellOperand[to];
        for (int c = 0; c < columns; ++c) {
            mnemonicsTo[c].swap(mnemonicsFrom[c]);
            operandsTo[c].swap(operandsFrom[c]);
        }
        std::copy_n(d.cellDoubleWord[from], LadderModel::kDoubleWordColumns, d.cellDoubleWord[to]);
        d.rowStep[std::size_t(to)] = d.rowStep[std::size_t(from)];
    }
    // Opens `count` empty rows at `at`; the rows from `at` on move down with their steps.
    void insertRows(int at, int count) {
        for (int r = std::min(d.rowCount, kRows - 1); r >= at; --r)
            if (r + count < kRows) moveRow(r, r + count, usedColumns);
        for (int r = at; r < at + count && r < kRows; ++r)
            clearRow(r);
    }
    // The columns that hold anything in the rows the fitting may move: the rest stays empty.
    int columnsInUse() const {
        int used = nc;
        for (int r = 0; r <= d.rowCount && r < kRows; ++r)
            for (int c = kColumns - 1; c >= used; --c)
                if (d.cellKind[r][c] != -1 || d.cellDown[r][c] || d.cellLine[r][c] != -1 ||
                    !d.cellMnemonic[r][c].isEmpty() || !d.cellOperand[r][c].isEmpty()) {
                    used = c + 1;
                    break;
                }
        return used;
    }
    // A cell's kind, texts, line and vertical line into another.
    void copyCell(int r, int c, int r2, int c2) {
        d.cellKind[r2][c2] = d.cellKind[r][c];
        d.cellLine[r2][c2] = d.cellLine[r][c];
        d.cellMnemonic[r2][c2] = d.cellMnemonic[r][c];
        d.cellOperand[r2][c2] = d.cellOperand[r][c];
        d.cellDown[r2][c2] = d.cellDown[r][c];
    }
    // The element (kind, texts, line) moves; the old cell keeps its vertical line.
    void moveElement(int r, int c, int r2, int c2) {
        d.cellKind[r2][c2] = d.cellKind[r][c];
        d.cellLine[r2][c2] = d.cellLine[r][c];
        d.cellMnemonic[r2][c2] = d.cellMnemonic[r][c];
        d.cellOperand[r2][c2] = d.cellOperand[r][c];
        d.cellLine[r][c] = -1;
        d.cellMnemonic[r][c].clear();
        d.cellOperand[r][c].clear();
    }
    void setLine(int r, int from, int to) {
        for (int c = from; c <= to; ++c)
            d.cellKind[r][c] = HorizontalLine;
    }
    void marker(int r, int c, int number) {
        d.cellKind[r][c] = RowContinuation;
        d.cellMnemonic[r][c] = QStringLiteral("K") + QString::number(number);
        d.cellOperand[r][c].clear();
        d.cellLine[r][c] = -1;
        d.cellDown[r][c] = 0;
    }
    // The continuation row of row r's end marker, or -1.
    int continuationOf(int r) const {
        if (d.cellKind[r][nc - 1] != RowContinuation) return -1;
        const QString &text = d.cellMnemonic[r][nc - 1];
        for (int y = r + 1; y < d.rowCount && y < kRows; ++y)
            if (d.cellKind[y][1] == RowContinuation && d.cellMnemonic[y][1] == text) return y;
        return -1;
    }

    bool breakRow(int r, int c, int &r2);
    void splitComparisons(int r);
    void alignCoil(int r, int c);
    bool fitBox(int r, int c, int &r2);
    int rowsForOperands(const QStringList &ops, int start, int rows) const;
    void spreadOperands(int row, int box, const QStringList &ops, bool fits, bool doubleWord);
    void removeEmptyRows();
};

bool Fitter::breakRow(int r, int c, int &r2) {
    if (d.rowCount > kMaxRows) return false;
    const int k = d.cellKind[r][nc - 1];
    if (k == Coil || (k == BoxStart && d.cellOperand[r][nc - 1].isEmpty())) return true;
    insertRows(r2, 1);
    d.rowCount += 1;
    for (int from = nc - 1; from <= c; ++from)
        copyCell(r, from, r2, from - nc + 3);
    if (k != -1) {
        if (k == CompareEnd) {
            // Cut after its middle cell: the first operand stays, the second goes on.
            const QStringList parts = splitBlanks(d.cellOperand[r][nc - 3]);
            d.cellOperand[r][nc - 2] = parts.value(0);
            d.cellOperand[r2][2] = parts.value(1);
        } else if (k == CompareMiddle) {
            const QStringList parts = splitBlanks(d.cellOperand[r][nc - 2]);
            d.cellOperand[r2][2] = parts.value(0);
            d.cellOperand[r2][3] = parts.value(1);
        }
        marker(r, nc - 1, continuationNumber);
        marker(r2, 1, continuationNumber);
        continuationNumber += 1;
    }
    r2 += 1;
    return true;
}

void Fitter::splitComparisons(int r) {
    // Every comparison contact of the row shows its two operands in its second and third
    // cell; one whose first cell was left on the row before already has them.
    for (int k = 2; k < nc - 2; ++k) {
        if (d.cellKind[r][k] != CompareMiddle) continue;
        if (k == 2 && d.cellKind[r][1] == RowContinuation) continue;
        const QStringList parts = splitBlanks(d.cellOperand[r][k - 1]);
        d.cellOperand[r][k] = parts.value(0);
        d.cellOperand[r][k + 1] = parts.value(1);
    }
}

void Fitter::alignCoil(int r, int c) {
    if (c < 0 || c >= nc - 1 || d.cellKind[r][c] != Coil) return;
    moveElement(r, c, r, nc - 1);
    d.cellKind[r][nc - 1] = Coil;
    setLine(r, c, nc - 2);
}

// Continuation rows the operands need when they start at column `start` of the box's row and
// `rows` continuation rows follow; a count above `rows` when they do not fit.
int Fitter::rowsForOperands(const QStringList &ops, int start, int rows) const {
    int row = 0, col = start;
    for (int i = 0; i < ops.size(); ++i) {
        const bool wide = i < 2 && ops.size() > 1 && isLongOperand(ops[i]);
        const int end = row < rows ? nc - 2 : nc - 1;
        if (col > end) {
            ++row;
            col = 2;
            if (row > rows) return row;
        }
        const int rowEnd = row < rows ? nc - 2 : nc - 1;
        if (wide && col + 1 > rowEnd) {
            if (row >= rows) return rows + 1;
            ++row;
            col = 3;
            continue;
        }
        col += wide ? 2 : 1;
    }
    return row;
}

void Fitter::spreadOperands(int row, int box, const QStringList &ops, bool fits, bool doubleWord) {
    int col = box + 1;
    int lastRow = row, lastCol = box;
    auto rowEnd = [&](int y) { return !fits && continuationOf(y) >= 0 ? nc - 2 : nc - 1; };
    auto put = [&](int y, int x, const QString &text) {
        d.cellOperand[y][x] = text;
        if (doubleWord && x < LadderModel::kDoubleWordColumns) d.cellDoubleWord[y][x] = 1;
        lastRow = y;
        lastCol = x;
    };
    bool lost = false;
    for (int i = 0; i < ops.size(); ++i) {
        const bool wide = i < 2 && ops.size() > 1 && isLongOperand(ops[i]);
        if (!lost && col > rowEnd(row)) {
            const int next = continuationOf(row);
            if (next < 0)
                lost = true;
            else
                row = next, col = 2;
        }
        if (lost) {
            // No cell is left: the operand joins the last one so that none goes unseen.
            d.cellOperand[lastRow][lastCol] += QStringLiteral("  ") + ops[i];
            continue;
        }
        if (wide && col + 1 > rowEnd(row)) {
            // A long operand at the row's end: its first seven characters stay, the rest opens
            // the next row, or is cut off when no row follows.
            const int next = continuationOf(row);
            put(row, col, ops[i].left(7));
            if (next >= 0) {
                row = next;
                put(row, 2, ops[i].mid(7));
                col = 3;
            } else {
                col += 1;
            }
            continue;
        }
        put(row, col, ops[i]);
        col += wide ? 2 : 1;
    }
    if (fits)
        d.cellKind[row][nc - 1] = BoxEnd;
    else
        d.cellKind[lastRow][lastCol] = BoxEnd;
}

bool Fitter::fitBox(int r, int c, int &r2) {
    const QString mnemonic = d.cellMnemonic[r][c];
    const bool doubleWord = isDoubleWordBox(mnemonic);
    const QStringList ops = splitBlanks(d.cellOperand[r][c]);
    const int n = int(ops.size());
    const int long0 = n > 1 && isLongOperand(ops[0]) ? 1 : 0;
    const int long1 = n > 1 && isLongOperand(ops[1]) ? 1 : 0;
    const int span = n + long0 + long1;
    int e = c + span;
    int box = c, boxRow = r;
    if (e > nc - 1) {
        int x = (e + 3) / nc;
        if (n >= 4)
            while (x < kMaxRows && rowsForOperands(ops, c + 1, x) > x)
                ++x;
        if (d.rowCount + x > kMaxRows) return false;
        insertRows(r2, x);
        if (n < 4) {
            // A short box moves to the next row as a whole.
            int f = nc - 1;
            while (f >= 3 && d.cellMnemonic[r][f].isEmpty())
                --f;
            if (f >= 3) {
                moveElement(r, f, r2, 2);
                d.cellKind[r2][2] = d.cellKind[r][f];
                setLine(r, f, std::max(f, nc - 2));
                box = 2;
                boxRow = r2;
                if (span < nc - 3) {
                    const int p = nc - 1 - span;
                    moveElement(r2, 2, r2, p);
                    d.cellKind[r2][p] = BoxStart;
                    setLine(r2, 2, p - 1);
                    box = p;
                }
            }
        }
        // The markers chain from the box's row through its continuation rows.
        int from = r;
        for (int i = 0; i < x; ++i) {
            marker(from, nc - 1, continuationNumber);
            marker(r2 + i, 1, continuationNumber);
            continuationNumber += 1;
            from = r2 + i;
        }
        d.rowCount += x;
        r2 += x;
        e = box + span;
    } else if (e < nc - 1) {
        const int p = nc - 1 - span;
        moveElement(r, c, r, p);
        d.cellKind[r][p] = BoxStart;
        setLine(r, c, p - 1);
        box = p;
        e = nc - 1;
    }
    if (n > 0) spreadOperands(boxRow, box, ops, e <= nc - 1, doubleWord);
    return true;
}

void Fitter::removeEmptyRows() {
    int i = 0;
    while (i < d.rowCount) {
        bool empty = true;
        for (int c = 1; c < nc && empty; ++c)
            empty = !taken(i, c);
        if (!empty) {
            ++i;
            continue;
        }
        for (int y = i + 1; y < d.rowCount; ++y)
            moveRow(y, y - 1, usedColumns);
        // The row left below the last one would otherwise show the last row twice.
        clearRow(d.rowCount - 1);
        d.rowCount -= 1;
    }
}

void Fitter::run() {
    usedColumns = columnsInUse();
    int r2 = 0, c = 0;
    for (int r = 0; r < d.rowCount && r < kRows; ++r) {
        // A row with a step begins a rung; so does the first row of a conversion that began
        // inside one.
        if (d.rowStep[std::size_t(r)] != -1 || r == 0) {
            r2 = r + 1;
            while (r2 < d.rowCount && d.rowStep[std::size_t(r2)] == -1)
                ++r2;
            c = 0;
            while (c + 1 < kColumns && taken(r, c + 1))
                ++c;
        } else if (taken(r, c)) {
            while (c + 1 < kColumns && taken(r, c + 1))
                ++c;
        } else {
            while (c > 0 && !taken(r, c))
                --c;
        }
        if (c > nc - 2 && !breakRow(r, c, r2)) return;
        splitComparisons(r);
        alignCoil(r, c);
        if (c >= 1 && c < nc && d.cellKind[r][c] == BoxStart && !fitBox(r, c, r2)) return;
    }
    removeEmptyRows();
}

} // namespace

void LadderModel::fitRowsToScreen() {
    Fitter(*this).run();
}
