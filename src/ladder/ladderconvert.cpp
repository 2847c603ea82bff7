/*
 * Turns a block of instruction-list lines into a grid of ladder cells. LadderModel parses up to
 * kLines text lines into arrays of step, mnemonic, FNC number and operand. findFirstRung picks
 * where conversion may begin, and convertToLadder clears the grid and runs a Converter from there.
 * The Converter's main pass gives every line a row and column and collects the OR and ORB joins.
 * Then drawJoins marks vertical and horizontal join cells, and place writes each line's kind,
 * texts and line index into its cell. The block, MPS and join arrays are fixed in size, and
 * overrunning any of them ends the conversion at the current rung.
 */
#include "ladder/laddergrid.h"

#include "core/notify.h"
#include "ladder/programlist.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

const QRegularExpression &blanks() {
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

bool isEmptyLine(const QString &m) {
    return m.isEmpty() || m == QLatin1String("NOP");
}

} // namespace

LadderModel::LadderModel() {
    clearLadder();
}

LadderModel::~LadderModel() = default;

// Returns the largest value in array[from, to), with from clamped to 0. An empty range, or one
// holding only negative values, gives 0.
int LadderModel::rangeMax(int from, int to, const int array[]) {
    int m = 0;
    for (int i = std::max(from, 0); i < to; ++i)
        m = std::max(m, array[i]);
    return m;
}

// Resets every cell to empty (-1 kind and line, no texts, no down mark), every row to no step, and
// the row count and END step to none. The parsed lines are left as they are.
void LadderModel::clearGrid() {
    constexpr std::size_t cells = std::size_t(kGridRows) * kGridColumns;
    std::fill_n(cellKind.data(), cells, -1);
    std::fill_n(cellLine.data(), cells, -1);
    for (std::size_t i = 0; i < cells; ++i) {
        cellMnemonic.data()[i].clear();
        cellOperand.data()[i].clear();
    }
    std::fill_n(cellDown.data(), cells, 0);
    std::fill_n(cellDoubleWord.data(), std::size_t(kGridRows) * kDoubleWordColumns, 0);
    rowStep.fill(-1);
    rowCount = 0;
    endStep = -1;
}

void LadderModel::clearLadder() {
    lineFnc.fill(-1);
    lineStep.fill(0);
    for (QString &s : lineMnemonic)
        s.clear();
    for (QString &s : lineOperand)
        s.clear();
    clearGrid();
}

void LadderModel::loadProgramLines() {
    if (ProgramList *list = programList())
        loadProgramLines(list->lineTexts);
    else
        loadProgramLines(QStringList());
}

// A text whose first word is a decimal number starts a new line. That number is the step and the
// second word the mnemonic; a third word goes to lineFnc if it is a number, otherwise to the
// operand. Any other text is added to the last line's operand after two spaces, so "100 12"
// followed by "K5" gives FNC 12 with operand "  K5". Texts before the first numbered line are
// dropped.
void LadderModel::loadProgramLines(const QStringList &lineTexts) {
    lineFnc.fill(-1);
    lineStep.fill(0);
    for (QString &s : lineMnemonic)
        s.clear();
    for (QString &s : lineOperand)
        s.clear();
    int i = -1;
    for (const QString &text : lineTexts) {
        const QStringList parts = text.split(blanks(), Qt::SkipEmptyParts);
        if (parts.isEmpty()) continue;
        bool number = false;
        const int step = parts[0].toInt(&number, 10);
        if (number) {
            // A block holds at most 256 lines; anything past them has no place to go.
            if (i + 1 >= kLines) break;
            ++i;
            lineStep[i] = step;
            lineMnemonic[i] = parts.value(1).trimmed();
            if (parts.size() >= 3) {
                bool fnc = false;
                const int value = parts[2].toInt(&fnc, 10);
                if (fnc)
                    lineFnc[i] = value;
                else
                    lineOperand[i] = parts[2].trimmed();
            }
        } else if (i >= 0) {
            // An operand line of the applied instruction above.
            lineOperand[i] = lineOperand[i] + QStringLiteral("  ") + parts[0].trimmed();
        }
    }
}

bool LadderModel::isPointerLabel(int line) const {
    if (line < 0 || line >= kLines) return false;
    const QString &m = lineMnemonic[line];
    return (m.startsWith(QLatin1Char('P')) || m.startsWith(QLatin1Char('I'))) && lineFnc[line] == -1 &&
           m != QLatin1String("INV") && m != QLatin1String("PLS") && m != QLatin1String("PLF");
}

// FNC 2 to 9, except 7, begin a new rung. Callers must pass an index inside the block, because
// this check has no range test.
bool LadderModel::isFlowHead(int line) const {
    const int f = lineFnc[line];
    return f >= 2 && f <= 9 && f != 7;
}

// Skips leading NOPs. If the block holds only NOPs, or is empty after them, it returns false
// without a message and leaves firstLine unchanged.
bool LadderModel::findFirstRung(int step) {
    int first = 0;
    while (first < kLines && lineMnemonic[first] == QLatin1String("NOP"))
        ++first;
    if (first >= kLines || lineMnemonic[first].isEmpty()) return false;

    static const char *const outputs[] = {"OUT", "PLS", "PLF", "SET", "RST",
                                          "MC",  "MCR", "STL", "RET", "END"};
    auto isOutput = [&](int i) {
        if (lineFnc[i] != -1) return true;
        for (const char *o : outputs)
            if (lineMnemonic[i] == QLatin1String(o)) return true;
        return false;
    };
    // Shows the message, marks the start as refused with -1 and returns false.
    auto refuse = [&](const char *text) {
        notify::information(QStringLiteral("Caution"), QString::fromLatin1(text));
        firstLine = -1;
        return false;
    };

    // A rung can be converted only when its output, and the start of the rung after it, lie
    // early enough in the block that the whole rung was read.
    int line = 0;
    // Every line before the first output, meaning any applied line or one of the listed mnemonics,
    // must have a step of at most step - 12. With step 500, a line at 488 passes and one at 489 is
    // refused.
    while (line < kLines && !isOutput(line)) {
        if (lineStep[line] > step - 12) return refuse("The ladder is too large and cannot be converted!");
        ++line;
    }
    if (line >= kLines) return refuse("The ladder is too large and cannot be converted!");
    // The search starts at the output line itself, so an END output is taken at once. Lines passed
    // on the way must have steps of at most step - 6. The first line that contains LD anywhere, is
    // a label or flow head, or is END becomes the start.
    for (; line < kLines; ++line) {
        const QString &m = lineMnemonic[line];
        if (m.contains(QLatin1String("LD")) || isPointerLabel(line) || isFlowHead(line) ||
            m == QLatin1String("END"))
            break;
        if (lineStep[line] > step - 6) return refuse("The ladder is too large and cannot be connverted!");
    }
    if (line >= kLines) return refuse("The ladder is too large and cannot be connverted!");
    // The block's first step is stored so that convertToLadder can tell whether the lines were
    // reloaded from a different block since then.
    firstLine = line;
    m_firstLineBlockStep = lineStep[0];
    return true;
}

namespace {

// rowsUp is how many rows the vertical lines climb above the OR's row. rightFill and leftFill are
// the horizontal cells drawn so that both branches end at the same column; at most one of the two
// is non-zero.
struct OrJoin {
    int line = 0, rowsUp = 0, rightFill = 0, leftFill = 0;
};
struct OrbJoin {
    int line = 0, lowerStart = 0, rowsUp = 0, rightFill = 0, leftFill = 0;
};

// One conversion's working state. The bounds are fixed: a rung that would pass any of them
// ends the conversion before it, as though the block ended there.
class Converter {
public:
    explicit Converter(LadderModel &m) : d(m) {}

    void run(int start);

private:
    static constexpr int kLines = LadderModel::kLines;
    static constexpr int kWork = LadderModel::kWorkLines;
    static constexpr int kDepth = LadderModel::kStackDepth;
    static constexpr int kJoins = LadderModel::kJoinCount;
    static constexpr int kRows = LadderModel::kGridRows;
    static constexpr int kColumns = LadderModel::kGridColumns;

    LadderModel &d;
    // Row and column of each working line, filled by the main pass and read back by drawJoins and
    // place.
    int lineRow[kWork] = {};
    int lineColumn[kWork] = {};
    // blockLine[k] is the current start of the k-th nested block, where index 0 is the rung. MPS,
    // MRD and MPP lines, and a contact placed below an output, replace it. The shift arrays record
    // where each closed block was moved, so that blocks closed later can build on those shifts.
    int blockLine[kDepth] = {};
    int blockRowShift[kDepth] = {};
    int blockColumnShift[kDepth] = {};
    int blockDepth = 0;
    int mpsLine[kDepth] = {};
    int mpsDepth = 0;
    OrJoin orJoins[kJoins];
    int orJoinCount = 0;
    OrbJoin orbJoins[kJoins];
    int orbJoinCount = 0;
    // True between rungs, so that the next start line begins a new rung instead of opening a
    // nested block.
    bool newRung = true;
    // Lines from lineLimit on are neither joined nor placed. END and the bounds lower it.
    int lineLimit = kWork;
    // The line that began the rung being converted, for ending before it.
    int rungStart = 0;

    const QString &mn(int i) const { return d.lineMnemonic[i]; }
    // An applied instruction takes three cells and any other line takes one.
    int width(int i) const { return d.lineFnc[i] == -1 ? 1 : 3; }
    bool applied(int i) const { return d.lineFnc[i] != -1; }
    // Row and column of a line, 0 outside the working lines.
    int row(int i) const { return i >= 0 && i < kWork ? lineRow[i] : 0; }
    int col(int i) const { return i >= 0 && i < kWork ? lineColumn[i] : 0; }
    int maxOf(int from, int to, const int *array) const {
        return LadderModel::rangeMax(from, std::min(to, kWork), array);
    }
    static bool inGrid(int r, int c) { return r >= 0 && r < kRows && c >= 0 && c < kColumns; }
    // Cells outside the grid count as free, so tests at the edge never see an output there.
    bool isFree(int r, int c) const { return !inGrid(r, c) || d.cellKind[r][c] == -1; }
    void setDown(int r, int c) {
        if (inGrid(r, c)) d.cellDown[r][c] = 1;
    }
    void setKind(int r, int c, int kind) {
        if (inGrid(r, c)) d.cellKind[r][c] = kind;
    }
    // The mnemonic must start with LD here, while nextStartsRung accepts LD anywhere in it.
    bool startsRungHere(int i) const {
        if (i < 0 || i >= kLines) return false;
        const QString &m = mn(i);
        return m.startsWith(QLatin1String("LD")) || d.isPointerLabel(i) || d.isFlowHead(i) ||
               m == QLatin1String("MCR") || m == QLatin1String("STL") || m == QLatin1String("RET") ||
               m == QLatin1String("END");
    }
    bool nextStartsRung(int i) const {
        if (i < 0 || i >= kLines) return false;
        const QString &m = mn(i);
        return m.contains(QLatin1String("LD")) || d.isPointerLabel(i) || d.isFlowHead(i) ||
               m == QLatin1String("MCR") || m == QLatin1String("STL") || m == QLatin1String("RET") ||
               m == QLatin1String("END");
    }
    // AN lines other than FNC 46 and 47, plus MEF, MEP and INV, join in series. ANB also matches
    // and is handled as a block join in seriesLine.
    bool isSeries(int i) const {
        const QString &m = mn(i);
        return (m.startsWith(QLatin1String("AN")) && d.lineFnc[i] != 46 && d.lineFnc[i] != 47) ||
               m == QLatin1String("MEF") || m == QLatin1String("MEP") || m == QLatin1String("INV");
    }
    bool placed(int i) const { return i >= 0 && i < kWork; }
    bool validAt(int i) const {
        return placed(i) && lineRow[i] >= 0 && lineRow[i] < kRows && lineColumn[i] >= 0 &&
               lineColumn[i] < kColumns;
    }
    bool validRange(int from, int to) const {
        for (int i = std::max(from, 0); i <= to; ++i)
            if (!validAt(i)) return false;
        return true;
    }

    // One line of the main pass; false when the pass ends (normally or at a bound).
    enum class Step { Next, End, Bound };
    Step convertLine(int &h);
    Step rungStartLine(int &h);
    Step orLine(int h);
    Step seriesLine(int h);
    Step stackLine(int h);
    Step outputLine(int &h);
    void shiftBlock(int from, int to, int rowShift, int columnShift);
    void endAtBound(int h);
    void clearCutRung();
    void drawJoins();
    void drawJoin(int r, int rowsUp, int left, int right, int leftFill, int rightFill);
    void place(int start);
};

// Only lines inside the working arrays are shifted; later ones are left alone.
void Converter::shiftBlock(int from, int to, int rowShift, int columnShift) {
    for (int i = std::max(from, 0); i <= to && i < kWork; ++i) {
        lineRow[i] += rowShift;
        lineColumn[i] += columnShift;
    }
}

Converter::Step Converter::rungStartLine(int &h) {
    // A new rung takes the next free row. A load sits at its own width's column and ends newRung.
    // A pointer label sits in column 0 and keeps newRung set, so the rung after it shares its row.
    // Any other start (flow head, MCR, STL, RET, END) sits in column 1 and also keeps newRung set.
    if (newRung) {
        if (d.rowCount >= kRows) return Step::Bound;
        blockLine[blockDepth] = h;
        rungStart = h;
        lineRow[h] = d.rowCount;
        // A rung after a pointer label shares the label's row, which shows the label's step.
        if (d.rowStep[d.rowCount] == -1) d.rowStep[d.rowCount] = d.lineStep[h];
        if (mn(h).startsWith(QLatin1String("LD"))) {
            lineColumn[h] = width(h);
            newRung = false;
        } else if (d.isPointerLabel(h)) {
            lineColumn[h] = 0;
        } else {
            lineColumn[h] = 1;
            // END records the END step, becomes the last placed line and claims its own row.
            if (mn(h) == QLatin1String("END")) {
                d.endStep = d.lineStep[h];
                lineLimit = h + 1;
                d.rowCount += 1;
                return Step::End;
            }
        }
        return Step::Next;
    }
    // A load inside the rung opens a block.
    if (blockDepth + 1 >= kDepth) return Step::Bound;
    blockDepth += 1;
    blockLine[blockDepth] = h;
    blockRowShift[blockDepth] = 0;
    blockColumnShift[blockDepth] = 0;
    lineRow[h] = 0;
    lineColumn[h] = 0;
    auto nextIs = [&](auto &&test) { return h + 1 < kLines && test(mn(h + 1), h + 1); };
    // If series contacts follow, they are taken along here on the block's row 0, each one width
    // further right, with two more columns after an applied opening line. Otherwise the following
    // ORs are stacked one row each below it, an applied OR at column 2 with a left fill of 2.
    if (h + 1 < kLines && isSeries(h + 1)) {
        while (nextIs([&](const QString &m, int i) {
            return m.startsWith(QLatin1String("AN")) && m != QLatin1String("ANB") && d.lineFnc[i] != 46 &&
                   d.lineFnc[i] != 47;
        })) {
            if (h + 1 >= kWork) return Step::Bound;
            h += 1;
            lineRow[h] = 0;
            lineColumn[h] =
                lineColumn[h - 1] + width(h) + (applied(h - 1) && h - 1 == blockLine[blockDepth] ? 2 : 0);
            if (!validAt(h)) return Step::Bound;
        }
    } else {
        while (nextIs([](const QString &m, int) {
            return m.startsWith(QLatin1String("OR")) && m != QLatin1String("ORB");
        })) {
            if (h + 1 >= kWork || orJoinCount >= kJoins) return Step::Bound;
            h += 1;
            OrJoin join;
            join.line = h;
            join.rowsUp = 1;
            lineRow[h] = lineRow[h - 1] + 1;
            lineColumn[h] = 0;
            if (applied(h)) {
                lineColumn[h] = 2;
                join.leftFill = 2;
            }
            if (!validAt(h)) return Step::Bound;
            orJoins[orJoinCount++] = join;
        }
    }
    return Step::Next;
}

Converter::Step Converter::orLine(int h) {
    // At depth 0 the OR goes on a new row below all rows so far, and its join climbs back to the
    // rung's first row. A one-cell OR sits at column 1 and fills right to the widest column m, so
    // m 4 gives rightFill 3. A three-cell OR sits at column 3 and pads the shorter side, so m 2
    // gives leftFill 1.
    if (blockDepth == 0) {
        if (orJoinCount >= kJoins) return Step::Bound;
        const int s = blockLine[0];
        lineRow[h] = d.rowCount;
        const int m = maxOf(s, h, lineColumn);
        OrJoin join;
        join.line = h;
        join.rowsUp = d.rowCount - row(s);
        if (width(h) == 1) {
            lineColumn[h] = 1;
            join.rightFill = m - 1;
        } else {
            lineColumn[h] = 3;
            if (m > 3)
                join.rightFill = m - 3;
            else
                join.leftFill = 3 - m;
        }
        if (!validAt(h)) return Step::Bound;
        orJoins[orJoinCount++] = join;
        return Step::Next;
    }
    // a and b are the starts of the enclosing block and the current block. dr and dc are how far
    // the enclosing block's lines before b reach below and right of a, and mc is the widest column
    // of the current block so far.
    const int a = blockLine[blockDepth - 1], b = blockLine[blockDepth];
    const int dr = maxOf(a, b, lineRow) - row(a);
    const int dc = maxOf(a, b, lineColumn) - col(a);
    const int mc = maxOf(b, h, lineColumn);
    // ORB moves the current block below the enclosing one: down by that block's height plus one,
    // and right to its origin. At depth 1, with a at row 0, column 1 and dr 0, the block moves one
    // row down and one column right. The join then pads the narrower branch.
    if (mn(h) == QLatin1String("ORB")) {
        if (orbJoinCount >= kJoins) return Step::Bound;
        lineRow[h] = row(b);
        lineColumn[h] = col(h - 1);
        OrbJoin join;
        join.line = h;
        join.lowerStart = b;
        join.rowsUp = dr + 1;
        if (dc > mc)
            join.rightFill = dc - mc;
        else
            join.leftFill = mc - dc;
        int rowShift, columnShift;
        if (blockDepth == 1) {
            rowShift = row(a) + dr + 1;
            columnShift = col(a);
        } else {
            rowShift = blockRowShift[blockDepth - 1] + dr + 1;
            columnShift = blockColumnShift[blockDepth - 1];
        }
        blockRowShift[blockDepth] = rowShift;
        blockColumnShift[blockDepth] = columnShift;
        shiftBlock(b, h, rowShift, columnShift);
        // An applied opening line moves two more columns, as in the series case of rungStartLine.
        if (applied(b) && placed(b)) lineColumn[b] += 2;
        blockDepth -= 1;
        if (!validRange(b, h)) return Step::Bound;
        orbJoins[orbJoinCount++] = join;
        return Step::Next;
    }
    // A plain OR inside a block goes one row below the block's lowest line, at the block's start
    // column. Its join climbs r + 1 rows, back to the block's row 0.
    if (orJoinCount >= kJoins) return Step::Bound;
    const int r = maxOf(b, h, lineRow);
    lineRow[h] = r + 1;
    OrJoin join;
    join.line = h;
    join.rowsUp = r + 1;
    if (width(h) == 1) {
        lineColumn[h] = col(b);
        join.rightFill = mc;
    } else {
        lineColumn[h] = col(b) + 2;
        if (mc > 3)
            join.rightFill = mc - 2;
        else
            join.leftFill = 2 - mc;
    }
    if (!validAt(h)) return Step::Bound;
    orJoins[orJoinCount++] = join;
    return Step::Next;
}

Converter::Step Converter::seriesLine(int h) {
    const bool anb = mn(h) == QLatin1String("ANB");
    if (blockDepth == 0) {
        const int s = blockLine[0];
        // When the line before is not an output, the contact goes one width past the rung's widest
        // column on the rung's row, so after a contact at column 1 an AND goes to column 2.
        if (!anb && isFree(row(h - 1), col(h - 1))) {
            lineRow[h] = row(s);
            lineColumn[h] = maxOf(s, h, lineColumn) + width(h);
        } else if (!anb) {
            // The line before was an output: the contact goes on the row below it.
            lineRow[h] = row(h - 1) + 1;
            if (width(h) == 1) {
                lineColumn[h] = col(h - 1);
                if (!validAt(h)) return Step::Bound;
                setDown(row(h - 1), lineColumn[h] - 1);
            } else {
                lineColumn[h] = col(h - 1) + 2;
                if (!validAt(h)) return Step::Bound;
                setDown(row(h - 1), lineColumn[h] - 3);
            }
            // The contact placed below an output becomes the rung's start, both for later column
            // searches and for cutting the rung at a bound.
            blockLine[0] = h;
            rungStart = h;
        } else {
            lineRow[h] = row(s);
            lineColumn[h] = col(h - 1);
            // The row at the rung start stops showing a step number, and the lines from that start
            // move by col(s - 1) - 1 columns.
            if (lineRow[h] >= 0 && lineRow[h] < kRows) d.rowStep[lineRow[h]] = -1;
            shiftBlock(s, h, 0, col(s - 1) - 1);
            if (!validRange(s, h)) return Step::Bound;
            setDown(row(s) - 1, col(s) - 1);
        }
        return validAt(h) ? Step::Next : Step::Bound;
    }
    // Inside a block, ANB moves the current block to the right of the enclosing one, on the same
    // rows and dc + 1 columns past its origin, and closes the block. At depth 1, with a at column
    // 1 and dc 2, the block moves four columns right.
    const int a = blockLine[blockDepth - 1], b = blockLine[blockDepth];
    const int dc = maxOf(a, b, lineColumn) - col(a);
    if (anb) {
        lineRow[h] = row(b);
        lineColumn[h] = col(h - 1);
        int rowShift, columnShift;
        if (blockDepth == 1) {
            rowShift = row(a);
            columnShift = col(a) + dc + 1;
        } else {
            rowShift = blockRowShift[blockDepth - 1];
            columnShift = blockColumnShift[blockDepth - 1] + dc + 1;
        }
        blockRowShift[blockDepth] = rowShift;
        blockColumnShift[blockDepth] = columnShift;
        shiftBlock(b, h, rowShift, columnShift);
        if (applied(b) && placed(b)) lineColumn[b] += 2;
        blockDepth -= 1;
        return validRange(b, h) ? Step::Next : Step::Bound;
    }
    // Other series contacts inside a block go one width past the block's widest column, on its row
    // 0.
    lineRow[h] = row(b);
    lineColumn[h] = maxOf(b, h, lineColumn) + width(h);
    return validAt(h) ? Step::Next : Step::Bound;
}

Converter::Step Converter::stackLine(int h) {
    const int b = blockLine[blockDepth];
    // MPS becomes the new block start and is pushed on the MPS stack. It goes on the block's row
    // after the line before, or, when that line is an output, one row lower under the line two
    // back.
    if (mn(h) == QLatin1String("MPS")) {
        if (mpsDepth >= kDepth) return Step::Bound;
        if (isFree(row(h - 1), col(h - 1))) {
            lineRow[h] = row(b);
            lineColumn[h] = col(h - 1);
        } else {
            lineRow[h] = row(b) + 1;
            lineColumn[h] = col(h - 2);
        }
        if (!validAt(h)) return Step::Bound;
        blockLine[blockDepth] = h;
        mpsLine[mpsDepth++] = h;
        return Step::Next;
    }
    // MRD and MPP need an MPS to read; without one the rung is not a ladder.
    if (mpsDepth == 0) return Step::Bound;
    // MRD and MPP take a new row below the lowest line since the block start, at the latest MPS's
    // column. A vertical line runs down to them from the MPS row, or from one row higher when that
    // MPS followed an output. Only MPP pops the MPS.
    const int p = mpsLine[mpsDepth - 1];
    lineRow[h] = maxOf(b, h, lineRow) + 1;
    lineColumn[h] = col(p);
    if (!validAt(h)) return Step::Bound;
    const int top = isFree(row(p - 1), col(p - 1)) ? row(p) : row(p) - 1;
    for (int y = top; y <= lineRow[h] - 1; ++y)
        setDown(y, lineColumn[h]);
    blockLine[blockDepth] = h;
    if (mn(h) == QLatin1String("MPP")) mpsDepth -= 1;
    return Step::Next;
}

Converter::Step Converter::outputLine(int &h) {
    // An output that follows a non-output goes one column past the block's widest column. Its Coil
    // mark is set now, so that later lines can see an output in the line before them.
    if (isFree(row(h - 1), col(h - 1))) {
        const int b = blockLine[blockDepth];
        lineRow[h] = row(b);
        lineColumn[h] = maxOf(b, h, lineColumn) + 1;
        if (!validAt(h)) return Step::Bound;
    } else {
        // Outputs in parallel: one row below the one before.
        lineRow[h] = row(h - 1) + 1;
        lineColumn[h] = col(h - 1);
        if (!validAt(h)) return Step::Bound;
        setDown(row(h - 1), col(h - 1) - 1);
    }
    setKind(lineRow[h], lineColumn[h], Coil);
    while (h < kWork && h + 1 < kLines && mn(h + 1) == QLatin1String("NOP"))
        h += 1;
    // The pass ends when the working lines or the block run out, or when an empty line follows;
    // the row count then covers every placed row.
    if (h >= kWork || h + 1 >= kLines || mn(h + 1).isEmpty()) {
        d.rowCount = maxOf(0, h + 1, lineRow) + 1;
        newRung = true;
        return Step::End;
    }
    // A next line that starts a rung (LD anywhere, a label, a flow head, MCR, STL, RET or END)
    // makes that line begin a new rung. Any other line continues this one.
    if (nextStartsRung(h + 1)) newRung = true;
    return Step::Next;
}

// The order of the tests matters. Rung starts come first, so no LD line reaches the OR or series
// tests. ORB goes to orLine because it starts with OR. Anything not matched is treated as an
// output.
Converter::Step Converter::convertLine(int &h) {
    const QString &m = mn(h);
    if (startsRungHere(h)) return rungStartLine(h);
    if (m.startsWith(QLatin1String("OR"))) return orLine(h);
    if (isSeries(h)) return seriesLine(h);
    if (m == QLatin1String("MPS") || m == QLatin1String("MRD") || m == QLatin1String("MPP"))
        return stackLine(h);
    return outputLine(h);
}

// A bound met between rungs keeps everything before the current line. A bound met inside a rung
// drops the whole rung, cutting lines and rows at its start line.
void Converter::endAtBound(int h) {
    if (newRung) {
        lineLimit = std::min(lineLimit, h);
    } else {
        lineLimit = rungStart;
        d.rowCount = maxOf(0, rungStart, lineRow);
    }
}

void Converter::clearCutRung() {
    // The output marks and vertical lines the cut rung left would show as parts of no rung.
    // Its rows begin at its first line's row; the rungs before it lie above that row.
    if (!placed(lineLimit)) return;
    // cellKind[from] points at row from, so the fill covers that row and every row below it. from
    // is clamped, so a row of kRows clears no cells.
    const int from = std::clamp(lineRow[lineLimit], 0, kRows);
    const std::size_t cells = std::size_t(kRows - from) * kColumns;
    std::fill_n(d.cellKind[from], cells, -1);
    std::fill_n(d.cellDown[from], cells, 0);
}

// Marks down lines at both columns on the rowsUp rows above r. It then marks the fill as
// horizontal cells ending at the right column: a left fill on the top row r - rowsUp, a right fill
// on row r. For example, r 2, rowsUp 2, right 3 and rightFill 2 mark rows 1 and 0 down and set
// (2,3) and (2,2).
void Converter::drawJoin(int r, int rowsUp, int left, int right, int leftFill, int rightFill) {
    for (int y = r - 1; y >= r - rowsUp; --y) {
        setDown(y, right);
        setDown(y, left);
    }
    if (leftFill == 0 && rightFill == 0) return;
    const int y = leftFill != 0 ? r - rowsUp : r;
    const int n = leftFill != 0 ? leftFill : rightFill;
    for (int i = 0; i < n; ++i)
        setKind(y, right - i, HorizontalLine);
}

void Converter::drawJoins() {
    // Joins of lines that are not shown (a rung the conversion ended before) draw nothing.
    for (int i = 0; i < orbJoinCount; ++i) {
        const OrbJoin &j = orbJoins[i];
        if (j.line >= lineLimit) continue;
        const int r = row(j.line);
        const int right = col(j.line) + (j.rightFill > 0 ? j.rightFill : 0);
        const int left = col(j.lowerStart) - 1 - (applied(j.lowerStart) ? 2 : 0);
        drawJoin(r, j.rowsUp, left, right, j.leftFill, j.rightFill);
    }
    for (int i = 0; i < orJoinCount; ++i) {
        const OrJoin &j = orJoins[i];
        if (j.line >= lineLimit) continue;
        const int r = row(j.line), c = col(j.line);
        int left, right;
        if (width(j.line) == 1) {
            left = c - 1;
            right = c + j.rightFill;
        } else {
            left = c - 3;
            right = j.leftFill != 0 ? c : c + j.rightFill;
        }
        drawJoin(r, j.rowsUp, left, right, j.leftFill, j.rightFill);
    }
}

// Writes each placed line into its cell. Empty, NOP, stack and block-join lines get no cell. Plain
// contacts and pulses get their own kinds, other LD, AND and OR mnemonics become three-cell
// comparison boxes, OUT becomes a coil, and everything else a box start.
void Converter::place(int start) {
    for (int l = std::max(start, 0); l < lineLimit && l < kWork; ++l) {
        const QString &m = mn(l);
        if (isEmptyLine(m) || m == QLatin1String("MPS") || m == QLatin1String("MRD") ||
            m == QLatin1String("MPP") || m == QLatin1String("ORB") || m == QLatin1String("ANB"))
            continue;
        const int r = lineRow[l];
        int c = lineColumn[l];
        int kind = BoxStart;
        if (m == QLatin1String("LD") || m == QLatin1String("OR") || m == QLatin1String("AND"))
            kind = NoContact;
        else if (m == QLatin1String("LDI") || m == QLatin1String("ORI") || m == QLatin1String("ANI"))
            kind = NcContact;
        else if (m == QLatin1String("LDP") || m == QLatin1String("ORP") || m == QLatin1String("ANDP"))
            kind = RisingContact;
        else if (m == QLatin1String("LDF") || m == QLatin1String("ORF") || m == QLatin1String("ANDF"))
            kind = FallingContact;
        else if (m == QLatin1String("MEP"))
            kind = RisingPulse;
        else if (m == QLatin1String("MEF"))
            kind = FallingPulse;
        else if (m == QLatin1String("INV"))
            kind = Invert;
        else if (d.isPointerLabel(l))
            kind = PointerLabel;
        else if (m.startsWith(QLatin1String("LD")) || m.startsWith(QLatin1String("AND")) ||
                 m.startsWith(QLatin1String("OR"))) {
            // A comparison contact: three cells ending at the line's column.
            c -= 2;
            setKind(r, c, BoxStart);
            setKind(r, c + 1, CompareMiddle);
            setKind(r, c + 2, CompareEnd);
            kind = -2;
        } else if (m == QLatin1String("OUT"))
            kind = Coil;
        // A line outside the grid is skipped, so none of its texts are written.
        if (!inGrid(r, c)) continue;
        // -2 marks that the comparison cells were already set.
        if (kind != -2) d.cellKind[r][c] = kind;
        d.cellMnemonic[r][c] = m;
        d.cellOperand[r][c] = d.lineOperand[l];
        d.cellLine[r][c] = l;
    }
}

void Converter::run(int start) {
    int h = start;
    bool bounded = false;
    while (h < kLines) {
        // Empty and NOP lines are skipped without taking a row. After each converted line the row
        // count is the lowest used row plus one, or plus none after a pointer label, so the next
        // rung shares that row.
        if (isEmptyLine(mn(h))) {
            h += 1;
            continue;
        }
        // The working arrays end two lines short of the block.
        Step step = h >= kWork ? Step::Bound : convertLine(h);
        if (step == Step::Bound) {
            endAtBound(h);
            bounded = true;
            break;
        }
        if (step == Step::End) break;
        d.rowCount = maxOf(0, h + 1, lineRow) + (d.isPointerLabel(h) ? 0 : 1);
        h += 1;
    }
    if (!bounded && !newRung) {
        // The block ended inside a rung: that rung waits for a block that holds all of it.
        lineLimit = blockLine[0];
        d.rowCount = maxOf(0, blockLine[0], lineRow);
    }
    // A rung left open, whether by the block's end or by a bound, had output marks and down lines
    // set during the pass. They are cleared before the joins and the kept lines are drawn.
    if (!newRung) clearCutRung();
    drawJoins();
    place(start);
}

} // namespace

void LadderModel::convertToLadder() {
    // A start left by a refusal, or found in an older block, is no line of this block's rungs.
    if (firstLine < 0 || firstLine >= kLines || (firstLine != 0 && lineStep[0] != m_firstLineBlockStep))
        firstLine = 0;
    clearGrid();
    auto converter = std::make_unique<Converter>(*this);
    converter->run(firstLine);
    fitRowsToScreen();
}
