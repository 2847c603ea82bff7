// Advance alarm table part: the factory entry, rows and paging, filters, sorting, states, the
// table commands, the touch write block, the shared display settings, the security gate and the
// scrolling message cells.
#include "alarms/floatlabel.h"
#include "alarms/hmi_advancealarmtable.h"
#include "core/securitystore.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/advancealarmdisplayrecords.h"
#include "support/advancealarmrig.h"

#include <QMouseEvent>
#include <QtTest>

using partdev::hd;
using partdev::hm;

namespace {

// Column type codes for the table record. The tests index cells by position in the column list,
// not by these codes. With the default {OccurCol, StateCol, LevelCol}, column 1 shows the state
// text and column 2 shows the level.
enum { OccurCol = 0, MessageCol = 1, StateCol = 2, CountCol = 5, LevelCol = 8 };

// Each column gets only its type and the title "T" plus that type, so the default title row reads
// T0, T2, T8. Every other field keeps its aadisp::Table default.
aadisp::Table table(QList<uint16_t> types = {OccurCol, StateCol, LevelCol}) {
    aadisp::Table t;
    for (uint16_t type : types) {
        aadisp::Column c;
        c.type = type;
        c.title = QStringLiteral("T%1").arg(type);
        t.columns.append(c);
    }
    return t;
}

// Serialises the table into a type 52 record whose array 71 holds one entry per column, then
// builds it under the page. Several tables can share a page, so last() picks the last direct child
// of this type. nullptr means the factory did not report Created.
HMI_AdvanceAlarmTable *makeTable(QWidget &page, const aadisp::Table &t) {
    const QByteArray payload = aadisp::tableBytes(t);
    const QByteArray columns = aadisp::tableColumns(t);
    PartRecord r;
    r.type = 52;
    r.payload = {payload.constData(), payload.size()};
    r.arrays.push_back({columns.constData(), uint32_t(t.columns.size()), 71});
    FactoryLayer layer;
    layer.parent = &page;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    const auto parts = page.findChildren<HMI_AdvanceAlarmTable *>(Qt::FindDirectChildrenOnly);
    return parts.isEmpty() ? nullptr : parts.last();
}

// Delivers a bare event of the given type synchronously. The 117xx numbers are the table commands:
// 11700 puts the cursor on and 11701 takes it off.
void send(QWidget *part, int type) {
    QEvent e{QEvent::Type(type)};
    QCoreApplication::sendEvent(part, &e);
}

// Row 0 is the title row, so data rows run from 1 to rows(). A row with no record gives an empty
// string, so each list has one entry per row.
QStringList column(const HMI_AdvanceAlarmTable *t, int c) {
    QStringList texts;
    for (int r = 1; r <= t->rows(); ++r)
        texts.append(t->cellText(r, c));
    return texts;
}

// A history group of n bit items HM0.. with levels 1..n; the items come into alarm one scan
// apart (so their occur times differ) and, with restore, go out again.
void occurInTurn(AdvanceAlarmRig &rig, int n, bool restore, uint16_t options = 0) {
    // Item i gets level i + 1 and alarm group 10 + i, so the level column tells rows apart and
    // either filter can pick one item. Its message numbers run from 100 + i to 400 + i.
    aarec::Group g = historyGroup(n, 20);
    g.options = options;
    for (int i = 0; i < n; ++i) {
        g.items[i].level = uint16_t(i + 1);
        g.items[i].alarmGroup = uint16_t(10 + i);
        g.items[i].messages = {uint16_t(100 + i), uint16_t(200 + i), uint16_t(300 + i), uint16_t(400 + i)};
    }
    rig.load({g});
    // One scan per item gives each record its own occur time, so oldest first means item 0, 1, 2
    // and so on.
    for (int i = 0; i < n; ++i) {
        setBit(hm(i), 1);
        rig.scans(1);
    }
    if (restore) {
        for (int i = 0; i < n; ++i)
            setBit(hm(i), 0);
        rig.scans(1);
    }
}

struct TableRig {
    AdvanceAlarmRig alarms;
    QWidget page;

    void refresh(HMI_AdvanceAlarmTable *t) {
        alarms.clock.advance(1000);
        send(t, partevents::PartRefreshEvent);
    }
};

} // namespace

class AdvanceAlarmTableTest : public QObject {
    Q_OBJECT
private slots:
    // securityStore is shared by all tests, so the level raised in the user-level test must not
    // carry over.
    void cleanup() { securityStore.setCurrentLevel(0); }

    // The part takes x and y from the record and keeps the default 400 by 200 size. Column 0 is
    // 100 wide and the others keep 80, so column 1 starts at 100 and column 2 at 100 + 80 = 180.
    // Rows are 20 high, so row 2 starts at y 40.
    void theFactoryMakesTheTableWithItsColumns() {
        TableRig rig;
        aadisp::Table t = table();
        t.x = 30;
        t.y = 40;
        t.columns[0].width = 100;
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, t);
        QVERIFY(part);
        QCOMPARE(part->objectName(), QString("advancealarmtable"));
        QCOMPARE(part->geometry(), QRect(30, 40, 400, 200));
        QCOMPARE(part->columnCount(), 3);
        QCOMPARE(part->cellText(0, 1), QString("T2"));
        QCOMPARE(part->cell(0, 1)->geometry(), QRect(100, 0, 80, 20));
        QCOMPARE(part->cell(2, 2)->geometry(), QRect(180, 40, 80, 20));
        QCOMPARE(part->cell(1, 0)->objectName(), QString("floatlabel"));

        // A payload of 100 zero bytes gives NoPart rather than a table.
        PartRecord shortRecord;
        shortRecord.type = 52;
        const QByteArray bytes(100, '\0');
        shortRecord.payload = {bytes.constData(), bytes.size()};
        FactoryLayer layer;
        layer.parent = &rig.page;
        QCOMPARE(PartFactory::build(shortRecord, layer), PartFactory::Outcome::NoPart);
    }

    // Five records on three rows. 11705 pages down only while top + 2 x rows stays within the
    // count. 11703 moves the cursor down, and once the cursor is on the last row it scrolls top
    // instead, stopping at 5 - 3 = 2.
    void fiveRecordsOnThreeRowsPageAndScroll() {
        TableRig rig;
        occurInTurn(rig.alarms, 5, true);
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, table());
        rig.refresh(part);
        QCOMPARE(column(part, 2), (QStringList{"1", "2", "3"}));
        send(part, 11700);
        QVERIFY(part->cursorOn());
        QVERIFY(part->cell(1, 0)->autoFillBackground());
        QVERIFY(!part->cell(2, 0)->autoFillBackground());
        send(part, 11705); // 0 + 2 x 3 > 5: refused
        QCOMPARE(part->top(), 0);
        send(part, 11703);
        send(part, 11703);
        QCOMPARE(part->cursorRow(), 2);
        send(part, 11703);
        QCOMPARE(part->top(), 1);
        QCOMPARE(part->cursorRow(), 2);
        QCOMPARE(column(part, 2), (QStringList{"2", "3", "4"}));
        send(part, 11703);
        send(part, 11703); // the last record is on the last row: no further
        QCOMPARE(part->top(), 2);
        QCOMPARE(column(part, 2), (QStringList{"3", "4", "5"}));
        send(part, 11704); // top 2 < 3
        QCOMPARE(part->top(), 2);
        // 11702 mirrors 11703: the cursor climbs from row 2 to 1 to 0, and the third step scrolls
        // top from 2 to 1. 11701 then takes the cursor off and resets top to 0.
        send(part, 11702);
        send(part, 11702);
        send(part, 11702);
        QCOMPARE(part->cursorRow(), 0);
        QCOMPARE(part->top(), 1);
        send(part, 11701);
        QVERIFY(!part->cursorOn());
        QCOMPARE(part->top(), 0);
        QVERIFY(!part->cell(1, 0)->autoFillBackground());
    }

    // With nothing listed, 11700 leaves the cursor off, and 11707 with the cursor off keeps the
    // record. Once the cursor is on, 11707 removes the record, and the cursor goes off because the
    // list is now empty.
    void commandsNeedTheCursorAndAListForIt() {
        TableRig rig;
        aarec::Group g = historyGroup(1, 5);
        rig.alarms.load({g});
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, table());
        rig.refresh(part);
        send(part, 11700); // nothing listed
        QVERIFY(!part->cursorOn());
        setBit(hm(0), 1);
        rig.alarms.scans(1);
        send(part, 11707); // cursor off: no reset
        QCOMPARE(advanceAlarmManager.storedCount(0), 1);
        send(part, 11700);
        send(part, 11707);
        QCOMPARE(advanceAlarmManager.storedCount(0), 0);
        QVERIFY(!part->cursorOn());
    }

    void filtersLeaveOnlyMatchingRows_data() {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("levels");
        QTest::newRow("level 2") << 1 << 2 << QStringList{"2", "", ""};
        QTest::newRow("level 0 shows all") << 1 << 0 << QStringList{"1", "2", "3"};
        QTest::newRow("alarm group 13") << 2 << 13 << QStringList{"4", "", ""};
    }
    // Bit n of deviceFlags turns on device slot n, whose value is read from hd(10). Slot 1 filters
    // by level and slot 2 by alarm group, and 0 passes all records. Group 13 matches item 3, whose
    // level is 4.
    void filtersLeaveOnlyMatchingRows() {
        QFETCH(int, device);
        QFETCH(int, value);
        QFETCH(QStringList, levels);
        TableRig rig;
        occurInTurn(rig.alarms, 4, false);
        aadisp::Table t = table();
        t.deviceFlags = uint8_t(1 << device);
        t.devices[std::size_t(device)] = hd(10);
        partdev::put(hd(10), value);
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, t);
        rig.refresh(part);
        QCOMPARE(column(part, 2), levels);
        if (value != 0) QCOMPARE(part->cellText(2, 0), QString());
    }

    // Item 1 is restored before the build, so it reads RESET while active item 0 reads OCCURRENCE.
    // With the cursor on row 1, 11708 acknowledges that record: it reads CHECK and its checkTime
    // is the rig's current time.
    void stateTextsAndAcknowledge() {
        TableRig rig;
        occurInTurn(rig.alarms, 2, false);
        setBit(hm(1), 0);
        rig.alarms.scans(1);
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, table());
        rig.refresh(part);
        QCOMPARE(column(part, 1), (QStringList{"OCCURRENCE", "RESET", ""}));
        send(part, 11700);
        send(part, 11703);
        send(part, 11708);
        QCOMPARE(column(part, 1), (QStringList{"OCCURRENCE", "CHECK", ""}));
        QCOMPARE(rec(0, 1).checkTime, rig.alarms.now());
    }

    // 11706 deletes the cursor's record only if that record is restored, so on active row 0 all
    // three stay. After row 1 is deleted, item 2 sits in slot 1 with display number 1, and the
    // cursor returns to row 0.
    void deleteTakesOnlyRestoredRecords() {
        TableRig rig;
        occurInTurn(rig.alarms, 3, false);
        setBit(hm(1), 0);
        rig.alarms.scans(1);
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, table());
        rig.refresh(part);
        send(part, 11700);
        send(part, 11706); // active
        QCOMPARE(advanceAlarmManager.storedCount(0), 3);
        send(part, 11703);
        send(part, 11706);
        QCOMPARE(advanceAlarmManager.storedCount(0), 2);
        QCOMPARE(rec(0, 1).item, 2);
        QCOMPARE(rec(0, 1).displayNumber, 1);
        QCOMPARE(part->cursorRow(), 0);
        QCOMPARE(column(part, 2), (QStringList{"1", "3", ""}));
    }

    // Bit 16 reverses the order, and the value at bit 12 picks the key, here 5 for count. Item 1
    // (level 2) comes back last, so oldest first gives 1, 3, 2. By count, item 1 with 2 leads, and
    // levels 1 and 3 tie and keep their collected order.
    void sortKeyAndDirection_data() {
        QTest::addColumn<uint32_t>("option");
        QTest::addColumn<QStringList>("levels");
        QTest::newRow("oldest first") << 0u << QStringList{"1", "3", "2"};
        QTest::newRow("newest first") << (1u << 16) << QStringList{"2", "3", "1"};
        QTest::newRow("count descending, ties as collected")
            << (5u << 12 | 1u << 16) << QStringList{"2", "1", "3"};
    }
    void sortKeyAndDirection() {
        QFETCH(uint32_t, option);
        QFETCH(QStringList, levels);
        TableRig rig;
        aarec::Group g = historyGroup(3, 10);
        g.options = 1; // fixed group: one slot per item with its count
        for (int i = 0; i < 3; ++i)
            g.items[i].level = uint16_t(i + 1);
        rig.alarms.load({g});
        for (int i = 0; i < 3; ++i) {
            setBit(hm(i), 1);
            rig.alarms.scans(1);
        }
        setBit(hm(1), 0);
        rig.alarms.scans(1);
        setBit(hm(1), 1);
        rig.alarms.scans(1);
        QCOMPARE(rec(0, 1).count, 2u);
        // Item 1 came again last: by occur time it is the newest.
        aadisp::Table t = table();
        t.option = option;
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, t);
        rig.refresh(part);
        QCOMPARE(column(part, 2), levels);
    }

    // The item watches hd(60), and the word 0b1001001000 makes it active. 11711 with the cursor
    // off leaves the word alone. With the cursor on its row, 11711 clears only bit 3 (0b1001001000
    // becomes 0b1001000000) and logs the write as AdvanceAlarm Reset.
    void resetAtSourceRewritesOnlyItsBit() {
        TableRig rig;
        aarec::Group g;
        g.historySize = 5;
        aarec::Item it;
        it.flags = 1 << 9 | 1 << 8;
        it.observed = hd(60, 0, 1, 0, 3);
        g.items.append(it);
        rig.alarms.load({g});
        partdev::put(hd(60), 0b1001001000);
        rig.alarms.scans(1);
        QCOMPARE(rec(0, 0).active, 1);
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, table());
        rig.refresh(part);
        send(part, 11711); // cursor off
        QCOMPARE(partdev::get(hd(60)), 0b1001001000);
        send(part, 11700);
        send(part, 11711);
        QCOMPARE(partdev::get(hd(60)), 0b1001000000);
        QCOMPARE(rig.alarms.writes.last().writer, QString("AdvanceAlarm Reset"));
        QCOMPARE(rec(0, 0).active, 0); // the scan that follows restores it
    }

    // The option value at bit 6 picks the message number a table writes, but
    // advancealarmtable::displayedMessage is shared. The second build sets it to 2 for both
    // tables. So the first table also writes item 0's third message, 300, to its own writeFirst
    // when its cursor comes on.
    void theLastBuildSetsTheDisplayedMessageForAll() {
        TableRig rig;
        occurInTurn(rig.alarms, 2, false);
        aadisp::Table a = table();
        a.option = 1u << 6; // Middle
        a.writeOn = 1;
        a.writeFlags = 1 << 3;
        a.writeFirst = hd(40);
        aadisp::Table b = a;
        b.option = 2u << 6; // Higher
        b.writeFirst = hd(41);
        HMI_AdvanceAlarmTable *first = makeTable(rig.page, a);
        HMI_AdvanceAlarmTable *second = makeTable(rig.page, b);
        QVERIFY(first && second && first != second);
        QCOMPARE(advancealarmtable::displayedMessage, uint8_t(2));
        rig.refresh(first);
        send(first, 11700);
        rig.refresh(second);
        send(second, 11700);
        QCOMPARE(partdev::get(hd(40)), 300);
        QCOMPARE(partdev::get(hd(41)), 300);
    }

    // Option bit 8 sets touch mode 1, and writeCondition makes the write block depend on hm(30).
    // Below a 20-pixel title, y 45 falls in data row 1. With the bit clear, a touch only moves the
    // cursor.
    void touchWriteBlock() {
        TableRig rig;
        occurInTurn(rig.alarms, 3, false);
        aadisp::Table t = table();
        t.writeOn = 1;
        t.writeFlags = 1 << 1 | 1 << 5 | 1 << 11;
        t.writeFirst = hd(50);
        t.writeCondition = 1;
        t.writeConditionBit = hm(30);
        t.option = 1u << 8; // touch mode 1
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, t);
        rig.refresh(part);
        auto touch = [&](int y) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, y), part->mapToGlobal(QPointF(5, y)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(part, &press);
        };
        touch(45); // row 1, condition bit 0: the cursor moves, nothing is written
        QVERIFY(part->cursorOn());
        QCOMPARE(part->cursorRow(), 1);
        QVERIFY(rig.alarms.writes.isEmpty());
        setBit(hm(30), 1);
        // With the condition bit on, the touch writes 1 to hd(50) and 2 to hd(53). It also writes
        // the date as the number yyyyMMdd, read back as 32 bits through hd(51, 1, 2, 2). Each
        // write is logged as Advance Alarm Table.
        touch(45);
        const uint32_t date = uint32_t(rig.alarms.clock.current().date().toString("yyyyMMdd").toUInt());
        QCOMPARE(partdev::get(hd(50)), 1);
        QCOMPARE(uint32_t(partdev::get(hd(51, 1, 2, 2))), date);
        QCOMPARE(partdev::get(hd(53)), 2);
        for (const auto &w : rig.alarms.writes)
            QCOMPARE(w.writer, QString("Advance Alarm Table"));
        rig.alarms.writes.clear();
        touch(5); // the title row
        QVERIFY(rig.alarms.writes.isEmpty());
        touch(150); // the band under the last row belongs to it
        // The value at hd(53) follows the touched row: 2 for row 1, 3 for row 2.
        QCOMPARE(part->cursorRow(), 2);
        QCOMPARE(partdev::get(hd(53)), 3);
    }

    // With a zero row height, a press in touch mode 1 does not put the cursor on.
    void noRowHeightOrNoGroupShowsNothing() {
        TableRig rig;
        occurInTurn(rig.alarms, 2, false);
        aadisp::Table t = table();
        t.rowHeight = 0;
        t.option = 1u << 8;
        HMI_AdvanceAlarmTable *flat = makeTable(rig.page, t);
        rig.refresh(flat);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(flat, &press);
        QVERIFY(!flat->cursorOn());

        aarec::Group one = historyGroup(1, 5);
        aarec::Group other = historyGroup(1, 5, 5);
        other.id = 7; // ids 1 and 7: id 2 names no group
        rig.alarms.load({one, other});
        setBit(hm(0), 1);
        rig.alarms.scans(2);
        // groupId 2 matches neither loaded group, so nothing is listed even with an alarm stored,
        // and 11700 finds no row.
        aadisp::Table u = table();
        u.groupId = 2;
        HMI_AdvanceAlarmTable *empty = makeTable(rig.page, u);
        rig.refresh(empty);
        QCOMPARE(column(empty, 2), (QStringList{"", "", ""}));
        send(empty, 11700);
        QVERIFY(!empty->cursorOn());
    }

    // showLevel 3 is above the current level 0, so the part shrinks to 0 by 0, blanks its cells
    // and ignores commands. After the level is raised to 3, the next refresh restores the size and
    // the text.
    void aboveTheUsersLevelItIsEmptyAndDeaf() {
        TableRig rig;
        occurInTurn(rig.alarms, 2, false);
        aadisp::Table t = table();
        t.showLevel = 3;
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, t);
        rig.refresh(part);
        QCOMPARE(part->size(), QSize(0, 0));
        QCOMPARE(part->cellText(1, 2), QString());
        send(part, 11700);
        QVERIFY(!part->cursorOn());
        securityStore.setCurrentLevel(3);
        rig.refresh(part);
        QCOMPARE(part->size(), QSize(400, 200));
        QCOMPARE(part->cellText(1, 2), QString("1"));
    }

    // Item 1 is restored before the build. Two ticks move the active row's message offset to 8,
    // which is 4 per tick. The restored row and the occur column stay at 0.
    void activeMessagesScrollOneStepPerTick() {
        TableRig rig;
        occurInTurn(rig.alarms, 2, false);
        setBit(hm(1), 0);
        rig.alarms.scans(1);
        aadisp::Table t = table({OccurCol, MessageCol});
        t.option = 1u << 3 | 1u << 4; // scroll, step 2 x (1 + 1)
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, t);
        rig.refresh(part);
        send(part, partevents::PartTickEvent);
        send(part, partevents::PartTickEvent);
        QCOMPARE(part->cell(1, 1)->textOffset(), uint16_t(8));
        QCOMPARE(part->cell(2, 1)->textOffset(), uint16_t(0)); // restored: still
        QCOMPARE(part->cell(1, 0)->textOffset(), uint16_t(0));
    }

    // Layout 2 << 4 colours rows by level through colourTable. Level 1 finds the single entry and
    // gets green text. Level 300 lies past the table, so its row falls back to cellColour's 1, 2,
    // 3.
    void colourLookupsPastTheTableUseTheCellColour() {
        TableRig rig;
        aarec::Group g = historyGroup(2, 5);
        g.items[0].level = 1;
        g.items[1].level = 300;
        rig.alarms.load({g});
        setBit(hm(0), 1);
        setBit(hm(1), 1);
        rig.alarms.scans(1);
        aadisp::Table t = table();
        t.layout = 2 << 4; // by level
        t.colourTable = {0xFF00FF00};
        t.cellColour = {1, 2, 3, 255};
        HMI_AdvanceAlarmTable *part = makeTable(rig.page, t);
        rig.refresh(part);
        QCOMPARE(part->cell(1, 0)->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QCOMPARE(part->cell(2, 0)->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    }
};

QTEST_MAIN(AdvanceAlarmTableTest)
#include "test_advancealarmtable.moc"
