#include "ladder/laddergrid.h"

#include <algorithm>

LadderModel::LadderModel() {
    clearLadder();
}

LadderModel::~LadderModel() = default;

int LadderModel::rangeMax(int from, int to, const int array[]) {
    int m = 0;
    for (int i = std::max(from, 0); i < to; ++i)
        m = std::max(m, array[i]);
    return m;
}

void LadderModel::clearGrid() {
    constexpr std::size_t cells = std::size_t(kGridRows) * kGridColumns;
    std::fill_n(cellKind.data(), cells, -1);
    std::fill_n(cellLine.data(), cells, -1);
    std::fill_n(cellMnemonic.data(), cells, QString());
    std::fill_n(cellOperand.data(), cells, QString());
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

void LadderModel::loadProgramLines() {}
void LadderModel::loadProgramLines(const QStringList &) {}
bool LadderModel::findFirstRung(int) {
    return false;
}
void LadderModel::convertToLadder() {}
void LadderModel::fitRowsToScreen() {}
