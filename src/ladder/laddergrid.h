#pragma once
// The ladder model: the instruction-list lines of the block the program list holds, turned into
// a grid of ladder cells (contacts, coils, boxes, connecting lines) that the ladder view draws
// and monitors. The view derives from it; the grid is large, so it lives on the heap.
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

// What a ladder cell shows; -1 is an empty cell.
enum CellKind : int {
    NoContact = 0,
    NcContact = 1,
    RisingContact = 2,
    FallingContact = 3,
    RisingPulse = 4,
    FallingPulse = 5,
    Invert = 6,
    HorizontalLine = 7,
    Coil = 8,
    BoxStart = 9,
    RowContinuation = 10,
    PointerLabel = 11,
    BoxEnd = 12,
    CompareEnd = 13,
    CompareMiddle = 14,
};

// One grid of `Columns` values per row for every row of the ladder, on the heap, indexed
// [row][column].
template <typename T, int Columns> class LadderGridArray {
public:
    static constexpr int kRows = 255;
    LadderGridArray() : m_data(std::make_unique<T[]>(std::size_t(kRows) * Columns)) {}
    LadderGridArray(const LadderGridArray &) = delete;
    LadderGridArray &operator=(const LadderGridArray &) = delete;

    T *operator[](int row) { return m_data.get() + std::size_t(row) * Columns; }
    const T *operator[](int row) const { return m_data.get() + std::size_t(row) * Columns; }
    T *data() { return m_data.get(); }
    const T *data() const { return m_data.get(); }

private:
    std::unique_ptr<T[]> m_data;
};

class LadderModel {
public:
    // Lines of one program block, and the grid's size.
    static constexpr int kLines = 256;
    static constexpr int kGridRows = 255;
    static constexpr int kGridColumns = 256;
    // Columns that carry the 32-bit mark of a box operand (the widest screen's).
    static constexpr int kDoubleWordColumns = 15;
    // Working bounds of one conversion.
    static constexpr int kWorkLines = 254;
    static constexpr int kStackDepth = 11;
    static constexpr int kJoinCount = 254;

    LadderModel();
    virtual ~LadderModel();

    // Per line of the block (0 = the program list's first line).
    std::array<int, kLines> lineFnc{};
    std::array<int, kLines> lineStep{};
    std::array<QString, kLines> lineMnemonic;
    std::array<QString, kLines> lineOperand;

    // The grid, [row][column]; column 0 holds pointer labels.
    LadderGridArray<int, kGridColumns> cellKind;
    LadderGridArray<int, kGridColumns> cellLine;
    LadderGridArray<QString, kGridColumns> cellMnemonic;
    LadderGridArray<QString, kGridColumns> cellOperand;
    LadderGridArray<unsigned char, kGridColumns> cellDown;
    LadderGridArray<unsigned char, kDoubleWordColumns> cellDoubleWord;
    // Step printed at each row's left; -1 for a row that continues a rung.
    std::array<int, kGridRows> rowStep{};

    // The line where conversion starts; -1 after a "too large" refusal.
    int firstLine = 0;
    // The step of END once END was converted, else -1.
    int endStep = -1;
    // Grid rows in use.
    int rowCount = 0;
    // Columns shown per row, the label column included (15 on the 800-pixel screen, else 6).
    int screenColumns = 15;

    // Copies the program list's line texts into the per-line arrays.
    void loadProgramLines();
    void loadProgramLines(const QStringList &lineTexts);
    // Chooses `firstLine` for a block read for `step` (its first step was step - 127); false
    // with a "Caution" box when no rung begins early enough.
    bool findFirstRung(int step);
    // Builds the grid from `firstLine` and fits it to `screenColumns`.
    void convertToLadder();
    // Breaks, aligns and compacts the converted rows for the shown width.
    void fitRowsToScreen();

    // The largest of array[from] .. array[to - 1]; 0 when that is smaller or the range is empty.
    static int rangeMax(int from, int to, const int array[]);

    // Empties the per-line arrays and the grid (the state before any conversion).
    void clearLadder();
    // Empties the grid only.
    void clearGrid();

    // A P or I pointer line; and an applied flow instruction that stands as a rung of its own.
    bool isPointerLabel(int line) const;
    bool isFlowHead(int line) const;

private:
    // The first step of the block `findFirstRung` chose `firstLine` in.
    int m_firstLineBlockStep = -1;
};
