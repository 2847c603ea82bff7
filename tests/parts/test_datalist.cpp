// Data list: sorting, paging and the row cursor, the number formats of its columns, comment
// labels and their blinking, mode-7 throttling, repainting on a colour-range limit change and
// the factory's record with its bounds, on a page and in a pop-up window.
#include "core/clock.h"
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "parts/display/hmi_datalist.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/datalistrecords.h"
#include "support/partdevices.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QtTest>

using datalistrec::Column;
using datalistrec::DataList;
using datalistrec::Row;
using partdev::put;

namespace {

// Custom event types the list reacts to. send() delivers them through QCoreApplication::sendEvent,
// so the list handles each one before the call returns and the next line can check the result.
constexpr QEvent::Type kCursorOn = QEvent::Type(11600);
constexpr QEvent::Type kCursorUp = QEvent::Type(11602);
constexpr QEvent::Type kCursorDown = QEvent::Type(11603);
constexpr QEvent::Type kPageUp = QEvent::Type(11604);
constexpr QEvent::Type kPageDown = QEvent::Type(11605);

// Writes the single record into a screen file, walks that file back to its first record and hands
// it to PartFactory with the given parent and optional pop-up window. It returns nullptr if the
// walk yields no record or the factory does not report Created. Otherwise it takes the parent's
// newest child, cast to HMI_DataList, which is also nullptr if that child is of another type.
HMI_DataList *build(QWidget &parent, const QByteArray &record, HMI_OverlayWindow *window = nullptr) {
    const QByteArray file = screenfile::ScreenFileWriter().add(record).bytes();
    RecordWalk walk(file.constData(), file.size());
    PartRecord r;
    if (walk.next(r) != RecordWalk::Status::Record) return nullptr;
    FactoryLayer layer;
    layer.parent = &parent;
    layer.window = window;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    return dynamic_cast<HMI_DataList *>(parent.children().last());
}

// The event lives on the stack and sendEvent dispatches it synchronously, so nothing is queued or
// outlives the call.
void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

// One refresh cycle: the list rereads its devices and redraws its cells, as the later checks on
// cell texts rely on.
void refresh(QWidget *part) {
    send(part, QEvent::Type(PartRefreshEvent));
}

// A list of `count` rows numbered 1.., row i showing HD(100 + i) in one decimal column.
DataList plainList(int count, uint8_t visible = 5, uint8_t sort = 3) {
    DataList d;
    d.visibleRows = visible;
    // The sort mode sits in bits 8 to 15 of options, so sort 2 gives 0x200 and the default 3 gives
    // 0x300.
    d.options = uint32_t(sort) << 8;
    Column c;
    c.title = QStringLiteral("Value");
    d.columns << c;
    for (int i = 1; i <= count; ++i)
        d.rows << Row{uint16_t(i), {partdev::hd(100 + i)}};
    return d;
}

// Reads column 0 at view positions 1 to visible; position 0 is the header row, as factoryRecord
// shows with its "No." title.
QStringList numbers(const HMI_DataList &list, int visible) {
    QStringList out;
    for (int v = 1; v <= visible; ++v)
        out << list.cell(v, 0)->text();
    return out;
}

// Builds a 15-byte comment entry with only the colour word at offset 2 and the blink kind at
// offset 10 filled in; labelsAndBlink shows what kinds 3, 1 and 0 do.
QByteArray entryBytes(uint32_t colour, uint8_t blink) {
    BinWriter w(15);
    w.u32(2, colour).u8(10, blink);
    return w.data();
}

} // namespace

// Each slot builds its list on a local QWidget, so the part is destroyed when the slot returns and
// no list carries over between tests.
class DataListTest : public QObject {
    Q_OBJECT
private slots:
    // Resetting the globals before each test and again after it keeps device values put() by one
    // test from reaching the next.
    void init() {
        resetCoreGlobals(4344);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4344); }

    void sortModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("order");
        // Rows 1 to 3 hold 5, 9 and 5. Descending by value puts row 2 first, and the tie between
        // rows 1 and 3 falls back to number order, giving {2, 1, 3}.
        QTest::newRow("0: first value descending, ties by number") << 0 << QList<int>{2, 1, 3};
        QTest::newRow("1: number ascending") << 1 << QList<int>{1, 2, 3};
        QTest::newRow("2: number descending") << 2 << QList<int>{3, 2, 1};
    }
    void sortModes() {
        QFETCH(int, mode);
        QFETCH(QList<int>, order);
        put(partdev::hd(101), 5);
        put(partdev::hd(102), 9);
        put(partdev::hd(103), 5);
        QWidget page;
        DataList d = plainList(3, 3, uint8_t(mode));
        // Start from another order, so that mode 1 has something to do.
        std::swap(d.rows[0], d.rows[2]);
        HMI_DataList *list = build(page, d.record());
        QVERIFY(list);
        refresh(list);
        // rowOrder lists record numbers in the order they are shown, independent of the order the
        // records were written.
        const std::vector<uint16_t> got = list->rowOrder();
        QCOMPARE(QList<int>(got.begin(), got.end()), order);
        // The shown values follow the sorted records; numbers stay with the positions.
        for (int v = 1; v <= 3; ++v) {
            QCOMPARE(list->cell(v, 0)->text(), QString::number(v));
            // Column 2 is the first value column, after the number (0) and name (1) columns. Only
            // record 2 holds 9.
            const int value = order[v - 1] == 2 ? 9 : 5;
            QCOMPARE(list->cell(v, 2)->text(), QString::number(value));
        }
    }

    void pagingAndCursor() {
        QWidget page;
        HMI_DataList *list = build(page, plainList(12).record());
        QVERIFY(list);
        refresh(list);
        // Twelve records with five visible, so the first page shows records 1 to 5.
        QCOMPARE(numbers(*list, 5), (QStringList{"1", "2", "3", "4", "5"}));

        // Without the cursor the moves change nothing and refresh nothing.
        const int refreshes = list->refreshCount();
        for (QEvent::Type t : {kCursorUp, kCursorDown, kPageUp, kPageDown})
            send(list, t);
        QCOMPARE(list->refreshCount(), refreshes);
        QCOMPARE(list->firstShownRow(), 0);
        QCOMPARE(list->cursorRow(), 0);

        send(list, kCursorOn);
        QVERIFY(list->cursorMode());
        // Switching the cursor on costs exactly one refresh, unlike the moves sent before it.
        QCOMPARE(list->refreshCount(), refreshes + 1);
        send(list, kPageDown);
        QCOMPARE(numbers(*list, 5), (QStringList{"6", "7", "8", "9", "10"}));
        send(list, kPageDown); // 5 + 10 exceeds 12
        // The view stays at offset 5 and still shows records 6 to 10.
        QCOMPARE(list->firstShownRow(), 5);

        // The cursor walks to the last visible row, then the list scrolls one row at a time.
        for (int i = 0; i < 4; ++i)
            send(list, kCursorDown);
        // cursorRow counts from 0 within the view, while cell positions count from 1 after the
        // header, so cursor 4 highlights position 5 by filling its background.
        QCOMPARE(list->cursorRow(), 4);
        QVERIFY(list->cell(5, 0)->autoFillBackground());
        QVERIFY(!list->cell(4, 0)->autoFillBackground());
        send(list, kCursorDown);
        // This fifth step down scrolls the first shown row from 5 to 6.
        QCOMPARE(numbers(*list, 5), (QStringList{"7", "8", "9", "10", "11"}));
        for (int i = 0; i < 5; ++i)
            send(list, kCursorDown);
        QCOMPARE(numbers(*list, 5), (QStringList{"8", "9", "10", "11", "12"}));
        // Only the first of these five steps scrolls, to offset 7 (records 8 to 12). The last
        // record is then in view, so the other steps leave both the view and the cursor unchanged.
        QCOMPARE(list->cursorRow(), 4);

        // Cursor up at the top of the view scrolls back one row.
        for (int i = 0; i < 4; ++i)
            send(list, kCursorUp);
        QCOMPARE(list->cursorRow(), 0);
        send(list, kCursorUp);
        // From offset 7, one step up at the top of the view scrolls to 6.
        QCOMPARE(list->firstShownRow(), 6);
        send(list, kPageUp);
        // Page up subtracts a full page: 6 - 5 = 1.
        QCOMPARE(list->firstShownRow(), 1);
    }

    void pageUpBelowOnePage() {
        QWidget page;
        HMI_DataList *list = build(page, plainList(12).record());
        QVERIFY(list);
        send(list, kCursorOn);
        for (int i = 0; i < 7; ++i)
            send(list, kCursorDown);
        // Four steps move the cursor to the bottom and the remaining three scroll, so the view
        // starts at offset 3.
        QCOMPARE(list->firstShownRow(), 3);
        send(list, kPageUp);
        // 3 - 5 would fall below zero, so page up leaves the view where it is instead of stopping
        // at offset 0.
        QCOMPARE(list->firstShownRow(), 3);
        QCOMPARE(numbers(*list, 5), (QStringList{"4", "5", "6", "7", "8"}));
    }

    void formats_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        const int hexZeros = 0x100;
        // Low flag bits 0 here. With 0x100 zero filling, -1 shown in four hex digits gives "ffff"
        // and in two gives "ff", so the digit count also cuts the value.
        QTest::newRow("hex -1, 4 digits") << hexZeros << 4 << 0 << false << -1 << "ffff";
        QTest::newRow("hex -1, 2 digits") << hexZeros << 2 << 0 << false << -1 << "ff";
        QTest::newRow("hex 10 zero filled") << hexZeros << 4 << 0 << false << 10 << "000a";
        QTest::newRow("octal 8") << 2 << 4 << 0 << false << 8 << "10";
        QTest::newRow("binary 5") << 3 << 8 << 0 << false << 5 << "101";
        QTest::newRow("fixed 1234, 5 digits") << 4 << 5 << 2 << false << 1234 << "12.34";
        // With two decimals, five digits give "12.34" and four keep only the lowest four, "2.34".
        QTest::newRow("fixed 1234, 4 digits") << 4 << 4 << 2 << false << 1234 << "2.34";
        // The wide tag holds 123456, and four digits keep the lowest four, "3456".
        QTest::newRow("decimal 123456 in 4") << (1 | 0x40) << 4 << 0 << true << 123456 << "3456";
        QTest::newRow("decimal zero filled") << (1 | 0x100) << 4 << 0 << false << 42 << "0042";
        QTest::newRow("decimal -7") << 1 << 4 << 0 << false << -7 << "-7";
        QTest::newRow("digit count 0") << 1 << 0 << 0 << false << 42 << "";
        // A digit count of 0, and a flag value of 5, both leave the cell empty.
        QTest::newRow("display format 5") << 5 << 4 << 0 << false << 42 << "";
    }
    void formats() {
        QFETCH(int, flags);
        QFETCH(int, digits);
        QFETCH(int, decimals);
        QFETCH(bool, wide);
        QFETCH(int, value);
        QFETCH(QString, text);
        const devrec::Tag tag = partdev::hd(300, 0, 2, wide ? 2 : 0);
        put(tag, value);
        DataList d;
        Column c;
        c.flags = uint16_t(flags);
        c.digits = uint8_t(digits);
        c.decimals = uint8_t(decimals);
        d.columns << c;
        d.rows << Row{1, {tag}};
        QWidget page;
        HMI_DataList *list = build(page, d.record());
        QVERIFY(list);
        refresh(list);
        // Position 1, column 2 is the only value cell of the single record.
        QCOMPARE(list->cell(1, 2)->text(), text);
    }

    void labelsAndBlink() {
        // Writes comment entries and list texts into the project folder and loads its info; the
        // test expects loadProjectInfo to return 1 for this project.
        ProjectWriter w(projectFolder);
        w.commentGroups(0);
        QVERIFY(w.writeCommentList({entryBytes(0x0000FF, 3), entryBytes(0x00FF00, 1), entryBytes(0, 0)}));
        QVERIFY(w.writeListTexts({{1, "Line one\nLine two"}, {2, "Pump"}, {3, "Big", 30}}));
        QVERIFY(w.writeProjectInfo());
        QCOMPARE(loadProjectInfo(projectFolder + "di200.ifo"), 1);

        QWidget page;
        HMI_DataList *list = build(page, plainList(3, 3).record());
        QVERIFY(list);
        refresh(list);
        // The newline in the comment text becomes a space, and one trailing space is appended, as
        // "Pump " also shows.
        QCOMPARE(list->cell(1, 1)->text(), QStringLiteral("Line one Line two "));
        // Entry 1 was written with colour 0x0000FF, and the label is expected in red (255, 0, 0).
        QCOMPARE(list->cell(1, 1)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(list->cell(2, 1)->text(), QStringLiteral("Pump "));
        // The comment's own size, else the list's font size as stored.
        QCOMPARE(list->cell(3, 1)->font().pixelSize(), 30);
        QCOMPARE(list->cell(2, 1)->font().pixelSize(), 12);

        // The page must be shown for isVisible to follow the blinking rather than read false for
        // every cell.
        page.show();
        QList<bool> kind3, kind1;
        for (int tick = 1; tick <= 8; ++tick) {
            send(list, QEvent::Type(PartTickEvent));
            kind3 << list->cell(1, 1)->isVisible();
            kind1 << list->cell(2, 1)->isVisible();
            QVERIFY(list->cell(3, 1)->isVisible());
        }
        // Blink kind 3 toggles on every tick, starting visible; kind 1 stays shown for seven ticks
        // and hides on the eighth; kind 0 never hides.
        QCOMPARE(kind3, (QList<bool>{true, false, true, false, true, false, true, false}));
        QCOMPARE(kind1, (QList<bool>{true, true, true, true, true, true, true, false}));
    }

    // Interval 2: a refresh goes through only when more than two seconds have passed.
    void modeSevenThrottles() {
        // The manual clock lets advance() step time exactly, so the throttle does not depend on
        // how fast the test runs.
        clk::ManualClock clock(QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0)));
        DataList d = plainList(2);
        d.condition.mode = 7;
        d.condition.delay = 2;
        QWidget page;
        HMI_DataList *list = build(page, d.record());
        QVERIFY(list);
        QList<int> counts;
        for (int second = 0; second <= 6; ++second) {
            refresh(list);
            counts << list->refreshCount();
            clock.advance(1000);
        }
        // Refreshes at seconds 0 to 6: the one at 0 goes through, the next at 3 (3 > 2), the last
        // at 6, giving counts of 1, 2 and 3.
        QCOMPARE(counts, (QList<int>{1, 1, 1, 2, 2, 2, 3}));
    }

    void limitDeviceRepaints() {
        const devrec::Tag upper = partdev::hd(400);
        put(upper, 10);
        put(partdev::hd(101), 5);
        DataList d = plainList(1, 1);
        datalistrec::Range range;
        // The lower bound is 0 and the upper bound comes from HD(400) = 10, so the value 5 is
        // inside the range and gets the range's text colour.
        range.modes = 1 << 2; // upper bound from the device
        range.upperTag = upper;
        range.lower = 0;
        range.textColour = 0x0000FF;
        d.ranges << range;
        QWidget page;
        page.resize(500, 300);
        HMI_DataList *list = build(page, d.record());
        QVERIFY(list);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        refresh(list);
        QCOMPARE(list->cell(1, 2)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // Flushes pending paints so the baseline paintCount is not raised later by events left
        // from showing the page.
        QCoreApplication::processEvents();
        const int painted = list->paintCount();
        refresh(list);
        // With an unchanged limit and value, a refresh must not repaint.
        QCOMPARE(list->paintCount(), painted);
        put(upper, 3); // 5 is now outside: the text goes back to the list's colour
        refresh(list);
        // Changing only the limit device still forces a repaint, although the shown value stays 5.
        QVERIFY(list->paintCount() > painted);
        QCOMPARE(list->cell(1, 2)->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    }

    void factoryRecord() {
        DataList d = plainList(2, 4);
        d.x = 30;
        d.y = 40;
        d.width = 300;
        d.height = 120;
        // Cells stop at column 6, the number column plus six, which cell(0, 7) being null
        // confirms.
        d.columnCount = 9; // more than the six cell columns a row has
        d.columns[0].title = QStringLiteral("Temp");
        d.columns[0].alignment = 5;
        QWidget page;
        HMI_DataList *list = build(page, d.record());
        QVERIFY(list);
        QCOMPARE(list->objectName(), QStringLiteral("datalist"));
        QCOMPARE(list->geometry(), QRect(30, 40, 300, 120));
        // The header row starts with fixed "No." and "Name" titles, and the column titles follow.
        QCOMPARE(list->cell(0, 0)->text(), QStringLiteral("No."));
        QCOMPARE(list->cell(0, 1)->text(), QStringLiteral("Name"));
        QCOMPARE(list->cell(0, 2)->text(), QStringLiteral("Temp"));
        // Column alignment 5 is expected to show as right-aligned and vertically centred.
        QCOMPARE(list->cell(1, 2)->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QVERIFY(list->cell(0, 6));
        QVERIFY(!list->cell(0, 7));
        // Cells: the number column, then the widths in order, one pixel up.
        QCOMPARE(list->cell(1, 0)->geometry(), QRect(0, 19, 40, 20));
        QCOMPARE(list->cell(2, 2)->geometry(), QRect(140, 39, 60, 20));
        refresh(list);
        // Positions past the two records stay empty.
        QCOMPARE(list->cell(2, 0)->text(), QStringLiteral("2"));
        QCOMPARE(list->cell(3, 0)->text(), QString());
        QCOMPARE(list->cell(3, 2)->text(), QString());
    }

    // A list in pop-up 1 takes the commands that pop-up forwards.
    void popupForwarder() {
        // The list is built with the window as both parent and layer window, so it registers with
        // pop-up 1 and sendDataListEvent can reach it.
        HMI_OverlayWindow window(1, nullptr);
        HMI_DataList *list = build(window, plainList(12).record(), &window);
        QVERIFY(list);
        QEvent on(kCursorOn);
        window.sendDataListEvent(&on);
        QVERIFY(list->cursorMode());
        QEvent down(kPageDown);
        window.sendDataListEvent(&down);
        QCOMPARE(list->firstShownRow(), 5);
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because Q_OBJECT is declared in this
// .cpp file.
QTEST_MAIN(DataListTest)
#include "test_datalist.moc"
