// Instruction-list lines into ladder cells.
#include "ladder/laddergrid.h"

#include <QtTest>
#include <memory>

class LadderConvertTest : public QObject {
    Q_OBJECT
private slots:
    void rangeMaxOfEmptyAndNegativeRanges() {
        const int values[] = {3, -5, 7, 2};
        QCOMPARE(LadderModel::rangeMax(0, 4, values), 7);
        QCOMPARE(LadderModel::rangeMax(1, 2, values), 0);
        QCOMPARE(LadderModel::rangeMax(2, 2, values), 0);
        QCOMPARE(LadderModel::rangeMax(3, 1, values), 0);
    }
};

QTEST_GUILESS_MAIN(LadderConvertTest)
#include "test_ladderconvert.moc"
