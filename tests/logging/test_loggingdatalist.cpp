// Logging data list: the factory entry, rows newest or oldest first with their place numbers,
// catching up with several samples per refresh, the value texts of every display kind, the
// signed cut, formulas, highlight, the security gate, the clear seen by every list, scrolling.
#include "core/commentstore.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "logging/hmi_loggingdatalist.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/loggingrig.h"
#include "support/projectwriter.h"

#include <QScrollBar>
#include <QtTest>

using loggingrec::Block;
using loggingrec::Column;
using partdev::put;

namespace {

// Number, date and time columns, then one column per given data column.
QList<Column> withFixedColumns(const QList<Column> &data) {
    QList<Column> columns(3);
    columns[0].title = "No";
    columns[1].title = "Date";
    columns[2].title = "Time";
    columns.append(data);
    return columns;
}

// Builds a list through the part factory from a type-67 record with one array entry per column. It
// returns the newest list child of page, because build reports only an outcome, and nullptr when
// the factory refuses. Children keep creation order, so two calls on one page return two different
// lists.
HMI_LoggingDataList *makeList(QWidget &page, const loggingrec::List &list, const QList<Column> &columns,
                              int slot = 0, int16_t originX = 0, int16_t originY = 0) {
    const QByteArray payload = loggingrec::listPayload(list, int(columns.size()));
    QByteArray records;
    for (const Column &c : columns)
        records.append(loggingrec::columnBytes(c));
    const QByteArray picture("pic");
    PartRecord r;
    r.type = 67;
    r.payload = {payload.constData(), payload.size()};
    r.arrays.push_back({records.constData(), uint32_t(columns.size()), 364});
    // Picture bytes the list keeps, checked through pictureData.
    r.pictures.push_back({picture.constData(), picture.size()});
    FactoryLayer layer;
    layer.parent = &page;
    layer.slot = slot;
    layer.windowIndex = 4;
    layer.originX = originX;
    layer.originY = originY;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    const auto lists = page.findChildren<HMI_LoggingDataList *>();
    return lists.isEmpty() ? nullptr : lists.last();
}

// Sends part-tick events synchronously, so the refresh has run when tick returns.
void tick(QWidget *part, int times = 2) {
    for (int i = 0; i < times; ++i) {
        QEvent e(partevents::PartTickEvent);
        QCoreApplication::sendEvent(part, &e);
    }
}

// Texts of column c row by row. A missing item reads as ? so it isn't confused with an empty cell.
QStringList column(const HMI_LoggingDataList *list, int c) {
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r)
        texts.append(list->item(r, c) ? list->item(r, c)->text() : "?");
    return texts;
}

// Data column reading the given channel; format holds the display kind and its flags, and digits
// the width.
Column valueColumn(uint16_t format, uint8_t digits = 6, int32_t channel = 0) {
    Column c;
    c.channel = channel;
    c.format = format;
    c.digits = digits;
    return c;
}

} // namespace

class LoggingDataListTest : public QObject {
    Q_OBJECT
private slots:
    void factoryBuildsAndPlacesTheList() {
        LoggingRig rig;
        QWidget page;
        page.setObjectName("page");
        loggingrec::List l;
        l.x = 10;
        l.y = 20;
        l.options = 0x8003; // date and time only
        HMI_LoggingDataList *list = makeList(page, l, withFixedColumns({valueColumn(1)}));
        QVERIFY(list);
        QCOMPARE(list->objectName(), QString("LoggingDataList"));
        QCOMPARE(list->pos(), QPoint(10, 20));
        QCOMPARE(list->columnCount(), 4);
        // Three rows are what a list gets when rows is left unset.
        QCOMPARE(list->rowCount(), 3);
        QVERIFY(list->isColumnHidden(0));
        QVERIFY(!list->isColumnHidden(1));
        QCOMPARE(list->horizontalHeaderItem(2)->text(), QString("Time"));
        QCOMPARE(list->pictureData()[0], 'p');

        // Built into slot 1 of window 4 with origin (100, 50), the name gains the sp1_4_ prefix
        // and the position moves from (10, 20) to (110, 70).
        QWidget host;
        HMI_LoggingDataList *inPage = makeList(host, l, withFixedColumns({}), 1, 100, 50);
        QVERIFY(inPage);
        QCOMPARE(inPage->objectName(), QString("sp1_4_LoggingDataList"));
        QCOMPARE(inPage->pos(), QPoint(110, 70));
    }

    // Place numbers count positions in the block's buffer. With a ring of 5 and 7 samples, the
    // newest three sit at places 5, 4 and 3 and hold 7, 6 and 5. Refreshing only every second or
    // third sample gives the same rows, even when the ring wraps between refreshes. Oldest first
    // with capacity 20 and 4 rows shows places 7 to 10, and rows without a sample stay empty.
    void rowsFollowTheBlock_data() {
        QTest::addColumn<uint32_t>("options");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("samplesPerRefresh");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("newest first, ring of 5")
            << 0x8085u << 5 << 3 << 7 << 1 << QStringList{"5", "4", "3"} << QStringList{"7", "6", "5"};
        QTest::newRow("newest first, two per refresh")
            << 0x8085u << 5 << 3 << 7 << 2 << QStringList{"5", "4", "3"} << QStringList{"7", "6", "5"};
        QTest::newRow("three per refresh across the restart")
            << 0x8085u << 5 << 3 << 9 << 3 << QStringList{"5", "4", "3"} << QStringList{"9", "8", "7"};
        QTest::newRow("oldest first, places 7 to 10")
            << 0x8005u << 20 << 4 << 10 << 1 << QStringList{"7", "8", "9", "10"}
            << QStringList{"7", "8", "9", "10"};
        QTest::newRow("fewer samples than rows")
            << 0x8085u << 5 << 3 << 2 << 1 << QStringList{"2", "1", ""} << QStringList{"2", "1", ""};
    }
    void rowsFollowTheBlock() {
        QFETCH(uint32_t, options);
        QFETCH(int, capacity);
        QFETCH(int, rows);
        QFETCH(int, samples);
        QFETCH(int, samplesPerRefresh);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, values);
        LoggingRig rig;
        rig.load({wordBlock(uint16_t(capacity))});
        QWidget page;
        loggingrec::List l;
        l.options = options;
        l.rows = uint16_t(rows);
        HMI_LoggingDataList *list = makeList(page, l, withFixedColumns({valueColumn(1)}));
        page.show();
        for (int s = 1; s <= samples; ++s) {
            put(partdev::hd(100), s);
            rig.steps(1);
            // Refresh after every samplesPerRefresh-th sample and after the last, so several
            // samples arrive between refreshes.
            if (s % samplesPerRefresh == 0 || s == samples) tick(list);
        }
        QCOMPARE(column(list, 0), numbers);
        QCOMPARE(column(list, 3), values);
    }

    // A list that hasn't been shown ignores ticks. Once shown, its first refresh fills every row,
    // and before any sample all rows are empty. After four samples, three rows show the newest
    // three, and the date and time columns come from the rig clock.
    void firstShowFillsAllRowsAndNothingBeforeTheFirstSample() {
        LoggingRig rig;
        rig.load({wordBlock(10)});
        QWidget page;
        loggingrec::List l;
        l.options = 0x8085;
        HMI_LoggingDataList *list = makeList(page, l, withFixedColumns({valueColumn(1)}));
        tick(list); // not shown yet: no refresh at all
        page.show();
        tick(list);
        QCOMPARE(column(list, 3), (QStringList{"", "", ""}));
        for (int s = 1; s <= 4; ++s) {
            put(partdev::hd(100), s * 10);
            rig.steps(1);
        }
        tick(list);
        QCOMPARE(column(list, 3), (QStringList{"40", "30", "20"}));
        QCOMPARE(list->item(0, 1)->text(), rig.clock.current().toString("MM/dd/yyyy"));
        QCOMPARE(list->item(0, 2)->text(), rig.clock.current().toString("hh:mm:ss"));
    }

    // Each row names what it tests. ASCII takes two bytes per 16-bit word: 0x4142 gives AB high
    // byte first and BA low byte first, and 0x44434241 gives BA then DC. Two digits keep the low
    // digits 45 of 12345, and 0xFFFF as a signed word is -1. Hex shows only the low 16 bits, 1234
    // with two decimals is 12.34, BCD 0x1234 is 1234, and kind 9 gives no text.
    void valueTexts_data() {
        QTest::addColumn<uint16_t>("format");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int32_t>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII high byte first") << uint16_t(5) << 2 << 0 << int32_t(0x4142) << "AB";
        QTest::newRow("ASCII low byte first") << uint16_t(6) << 2 << 0 << int32_t(0x4142) << "BA";
        QTest::newRow("ASCII four characters")
            << uint16_t(5 | 0x40) << 4 << 0 << int32_t(0x44434241) << "BADC";
        QTest::newRow("decimal filled") << uint16_t(1 | 0x400) << 5 << 0 << int32_t(42) << "00042";
        QTest::newRow("decimal keeps last digits") << uint16_t(1 | 0x10) << 2 << 0 << int32_t(12345) << "45";
        QTest::newRow("signed 16-bit") << uint16_t(1) << 5 << 0 << int32_t(0xFFFF) << "-1";
        QTest::newRow("signed 32-bit") << uint16_t(1 | 0x40) << 5 << 0 << int32_t(-1) << "-1";
        QTest::newRow("hexadecimal") << uint16_t(0 | 0x10) << 4 << 0 << int32_t(0xBEEF) << "beef";
        QTest::newRow("hexadecimal cut to 16 bits")
            << uint16_t(0 | 0x10) << 8 << 0 << int32_t(0x1BEEF) << "beef";
        QTest::newRow("octal filled") << uint16_t(2 | 0x10 | 0x400) << 4 << 0 << int32_t(8) << "0010";
        QTest::newRow("binary") << uint16_t(3 | 0x10) << 8 << 0 << int32_t(5) << "101";
        QTest::newRow("fixed point") << uint16_t(4) << 6 << 2 << int32_t(1234) << "12.34";
        QTest::newRow("BCD") << uint16_t(1 | 0x20) << 4 << 0 << int32_t(0x1234) << "1234";
        QTest::newRow("unknown kind") << uint16_t(9) << 4 << 0 << int32_t(1) << "";
    }
    void valueTexts() {
        QFETCH(uint16_t, format);
        QFETCH(int, digits);
        QFETCH(int, decimals);
        QFETCH(int32_t, raw);
        QFETCH(QString, text);
        LoggingRig rig;
        QWidget page;
        Column c = valueColumn(format, uint8_t(digits));
        c.decimals = uint8_t(decimals);
        HMI_LoggingDataList *list = makeList(page, {}, withFixedColumns({c}));
        // Column 3 is the first data column, after number, date and time.
        QCOMPARE(list->formatValue(raw, 0, 3), text);
    }

    // The channel logs a 32-bit -1. The signed 16-bit column cuts it to 0xFFFF and shows -1, and
    // the 32-bit signed column shows -1; the 1 | 0x10 column with ten digits shows every bit.
    void signedValuesThroughTheRows() {
        LoggingRig rig;
        Block b = wordBlock(10);
        b.channels = {{2 << 2, partdev::hd(110, 0, 2, 2)}};
        rig.load({b});
        QWidget page;
        loggingrec::List l;
        l.options = 0x8085;
        HMI_LoggingDataList *list = makeList(
            page, l, withFixedColumns({valueColumn(1), valueColumn(1 | 0x40), valueColumn(1 | 0x10, 10)}));
        page.show();
        put(partdev::hd(110, 0, 2, 2), -1);
        rig.steps(1);
        tick(list);
        QCOMPARE(list->item(0, 3)->text(), QString("-1"));
        QCOMPARE(list->item(0, 4)->text(), QString("-1"));
        QCOMPARE(list->item(0, 5)->text(), QString("4294967295")); // only signed values are cut
    }

    // The formula multiplies the logged 7 by the constant 3 to give 21, only in its own column;
    // the plain column beside it still shows 7.
    void formulaReplacesTheValue() {
        LoggingRig rig;
        rig.load({wordBlock(10)});
        QWidget page;
        loggingrec::List l;
        l.options = 0x8085;
        Column times3 = valueColumn(1);
        times3.formulaMode = 1u << 20;
        times3.formulaOperator = 2; // multiply
        times3.constant = 3;
        HMI_LoggingDataList *list = makeList(page, l, withFixedColumns({times3, valueColumn(1)}));
        page.show();
        put(partdev::hd(100), 7);
        rig.steps(1);
        tick(list);
        QCOMPARE(list->item(0, 3)->text(), QString("21"));
        QCOMPARE(list->item(0, 4)->text(), QString("7"));
    }

    // The comment list's second entry carries colour bytes 10, 20 and 30 at offsets 2 to 4, and
    // list text 2 gives the title with size 20. commentNumber 2 picks both, and the newline shows
    // as a space in the header.
    void titlesFromTheCommentList() {
        LoggingRig rig;
        ProjectWriter w(projectFolder);
        QByteArray entry(15, '\0');
        entry[2] = 10;
        entry[3] = 20;
        entry[4] = 30;
        QVERIFY(w.writeCommentList({QByteArray(15, '\0'), entry}));
        QVERIFY(w.writeListTexts({{1, "One"}, {2, "Flow\nrate", 20}}));
        QVERIFY(w.writeProjectInfo());
        QCOMPARE(loadProjectInfo(projectFolder + "/di200.ifo"), 1);
        QWidget page;
        loggingrec::List l;
        l.options = 0x8007 | 1u << 13;
        Column flow = valueColumn(1);
        flow.commentNumber = 2;
        HMI_LoggingDataList *list = makeList(page, l, withFixedColumns({flow}));
        QTableWidgetItem *title = list->horizontalHeaderItem(3);
        QCOMPARE(title->text(), QString("Flow rate "));
        QCOMPARE(title->font().pixelSize(), 20);
        QCOMPARE(title->foreground().color().rgb(), QColor(10, 20, 30).rgb());
        // Clears the global comment and project state so later tests don't see them.
        commentStore.reset();
        resetProjectInfo();
    }

    // Bits 16 and up choose which sample is marked, and the marked row depends on the order:
    // newest first puts the oldest of three samples in row 2.
    void highlightMarksOldestOrNewest_data() {
        QTest::addColumn<uint32_t>("options");
        QTest::addColumn<int>("markedRow");
        QTest::newRow("oldest, newest first") << (0x8085u | 1u << 16) << 2;
        QTest::newRow("newest, newest first") << (0x8085u | 2u << 16) << 0;
        QTest::newRow("oldest, oldest first") << (0x8005u | 1u << 16) << 0;
        QTest::newRow("newest, oldest first") << (0x8005u | 2u << 16) << 2;
    }
    void highlightMarksOldestOrNewest() {
        QFETCH(uint32_t, options);
        QFETCH(int, markedRow);
        LoggingRig rig;
        rig.load({wordBlock(10)});
        QWidget page;
        loggingrec::List l;
        l.options = options;
        // 0x0000FF must show as pure red, so the low byte holds red.
        l.highlightColour = 0x0000FF;
        l.tableColour = 0xFFFFFFFF;
        HMI_LoggingDataList *list = makeList(page, l, withFixedColumns({valueColumn(1)}));
        page.show();
        rig.steps(3);
        tick(list);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(list->item(r, 3)->background().color() == QColor(255, 0, 0), r == markedRow);
    }

    void securityGate() {
        LoggingRig rig;
        rig.load({wordBlock(10)});
        QWidget page;
        loggingrec::List l;
        l.securityLevel = 5;
        l.options = 0x8085;
        // The level is met when the list is built, so it keeps its full size.
        securityStore.setCurrentLevel(5);
        HMI_LoggingDataList *list = makeList(page, l, withFixedColumns({valueColumn(1)}));
        const QSize size = list->size();
        QVERIFY(!size.isEmpty());
        // Shown while the user's level is too low: shrunk to nothing, no rows.
        securityStore.setCurrentLevel(3);
        page.show();
        QCOMPARE(list->size(), QSize(0, 0));
        put(partdev::hd(100), 8);
        rig.steps(1);
        tick(list);
        // The sample exists, but the hidden list was not refreshed.
        QCOMPARE(list->item(0, 3)->text(), QString());
        // After a login the next event gives the size back and the list refreshes.
        securityStore.setCurrentLevel(5);
        tick(list);
        QCOMPARE(list->size(), size);
        QCOMPARE(list->item(0, 3)->text(), QString("8"));
        // Level back to 0 so later tests start logged out.
        securityStore.setCurrentLevel(0);
    }

    // A clear in the block empties both lists, even though each refreshes on its own ticks.
    // Afterwards the first sample of the new buffer is place 1.
    void everyListSeesTheClear() {
        LoggingRig rig;
        Block b = wordBlock(10);
        b.options = 1 | 0x80;
        b.clearTrigger = partdev::hm(30);
        rig.load({b});
        QWidget page;
        loggingrec::List l;
        l.options = 0x8085;
        HMI_LoggingDataList *first = makeList(page, l, withFixedColumns({valueColumn(1)}));
        HMI_LoggingDataList *second = makeList(page, l, withFixedColumns({valueColumn(1)}));
        QVERIFY(first != second);
        page.show();
        put(partdev::hd(100), 5);
        rig.steps(2);
        tick(first);
        tick(second);
        // Two samples of 5 in three rows, newest first.
        QCOMPARE(column(second, 3), (QStringList{"5", "5", ""}));
        setBit(partdev::hm(30), 1);
        rig.steps(1);
        tick(first);
        tick(second);
        QCOMPARE(column(first, 3), (QStringList{"", "", ""}));
        QCOMPARE(column(second, 3), (QStringList{"", "", ""}));
        // After the clear the rows start again from the first sample of the new buffer.
        put(partdev::hd(100), 6);
        rig.steps(1);
        tick(first);
        QCOMPARE(column(first, 3), (QStringList{"6", "", ""}));
        QCOMPARE(column(first, 0), (QStringList{"1", "", ""}));
    }

    // Twenty rows in a height of 100 need a scroll bar. kLoggingListUp + 1 scrolls down one step
    // and kLoggingListUp scrolls up one, so two downs and one up leave the bar at 1.
    void listCommandsScroll() {
        LoggingRig rig;
        rig.load({wordBlock(50)});
        QWidget page;
        loggingrec::List l;
        l.rows = 20;
        l.height = 100;
        HMI_LoggingDataList *list = makeList(page, l, withFixedColumns({valueColumn(1)}));
        page.resize(500, 500);
        page.show();
        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        Recorder recorder;
        systemValues.touchSound = 1;
        QEvent down(QEvent::Type(partevents::kLoggingListUp + 1));
        QCoreApplication::sendEvent(list, &down);
        QCoreApplication::sendEvent(list, &down);
        QCOMPARE(bar->value(), 2);
        QEvent up(QEvent::Type(partevents::kLoggingListUp));
        QCoreApplication::sendEvent(list, &up);
        QCOMPARE(bar->value(), 1);
        // Every scroll step beeps while the touch sound is on.
        QCOMPARE(recorder.beeps.size(), std::size_t(3));
        QCOMPARE(recorder.beeps.front().frequencyHz, 4000);
        QCOMPARE(recorder.beeps.front().durationMs, 150);
        // Touch sound off again so later tests don't beep.
        systemValues.touchSound = 0;
    }
};

// The widgets need a full QApplication, hence QTEST_MAIN.
QTEST_MAIN(LoggingDataListTest)
#include "test_loggingdatalist.moc"
