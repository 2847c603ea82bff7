// Alarm history part: the factory entry, rows and paging, the cursor, delete, clear, check and
// reset, the refresh interval, the daily clear, touches and their actions, the security gate.
#include "alarms/alarmhistorymanager.h"
#include "alarms/hmi_alarmhistory.h"
#include "core/commentstore.h"
#include "core/securitystore.h"
#include "core/stationscreen.h"
#include "screen/hmi_messagebox.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/alarmhistoryrig.h"
#include "support/projectwriter.h"

#include <QMouseEvent>
#include <QtTest>

using ahrec::Group;
using ahrec::History;

namespace {

// kWord is a bit inside a word device, used to show that a reset rewrites only that bit.
const devrec::Tag kBit0 = partdev::hm(20);
const devrec::Tag kBit1 = partdev::hm(21);
const devrec::Tag kWord = partdev::hd(60, 0, 1, 0, 3); // bit 3 of HD60

// Encodes the group and its device list into a type 27 part record and builds it under page; the
// layer origin is added to the group's x and y, so 30, 40 with origin 100, 10 places the part at
// 130, 50.
HMI_AlarmHistory *makePart(QWidget &page, const Group &g, int16_t originX = 0, int16_t originY = 0) {
    const QByteArray payload = ahrec::groupBytes(g);
    QByteArray devices;
    for (const ahrec::Device &d : g.devices)
        devices.append(ahrec::deviceBytes(d));
    PartRecord r;
    r.type = 27;
    r.payload = {payload.constData(), payload.size()};
    r.arrays.push_back({devices.constData(), uint32_t(g.devices.size()), 103});
    FactoryLayer layer;
    layer.parent = &page;
    layer.originX = originX;
    layer.originY = originY;
    // Returns null when the factory makes no part, and otherwise the last alarm history child of
    // page.
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    const auto parts = page.findChildren<HMI_AlarmHistory *>();
    return parts.isEmpty() ? nullptr : parts.last();
}

// sendEvent delivers the event at once, so the part has handled it before the test checks
// anything.
void send(QWidget *part, int type) {
    QEvent e{QEvent::Type(type)};
    QCoreApplication::sendEvent(part, &e);
}

void refresh(QWidget *part) {
    send(part, partevents::PartRefreshEvent);
}

// Only a press is sent; with this layout y 5 falls on the header, 45 on row 2 and 65 on row 3.
void touch(QWidget *part, int y) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, y), part->mapToGlobal(QPointF(5, y)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(part, &press);
}

// restoreTracking is ignored. Record i occurs i minutes after 08:00 of a fixed day and is restored
// one second later, so record 1 shows as 08:01 under the hh:mm format.
QList<History> records(int n, uint8_t restoreTracking = 1) {
    Q_UNUSED(restoreTracking);
    QList<History> list;
    for (int i = 1; i <= n; ++i) {
        History h;
        h.sequence = i;
        h.occur = QDateTime(QDate(2024, 3, 5), QTime(8, 0)).toSecsSinceEpoch() + i * 60;
        h.restore = h.occur + 1;
        list.append(h);
    }
    return list;
}

// A part on a group of two bits with check and count columns shown, occur times as hh:mm.
Group partGroup() {
    // Shown columns are packed: with 0, 1, 3 and 5 shown, column 3 appears as cell column 2 and
    // column 5 as cell column 3.
    Group g = bitGroup({kBit0, kBit1});
    g.columns[0].format = "hh:mm";
    g.columns[3].shown = true;
    g.columns[3].format = "hh:mm:ss";
    g.columns[5].shown = true;
    g.columns[0].title = "Time";
    g.columns[1].title = "Message";
    g.columns[3].title = "Checked";
    g.columns[5].title = "Count";
    return g;
}

QStringList column(const HMI_AlarmHistory *part, int c) {
    // Row 0 is the header, so data rows run from 1 to rows().
    QStringList texts;
    for (int r = 1; r <= part->rows(); ++r)
        texts.append(part->cellText(r, c));
    return texts;
}

} // namespace

class AlarmHistoryPartTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        // The hooks capture test locals by reference, and the security level gates later tests, so
        // both are reset after each test.
        alarmHistoryScreenHooks() = {};
        securityStore.setCurrentLevel(0);
    }

    void theFactoryMakesThePartAtItsPlace() {
        AlarmHistoryRig rig;
        Group g = partGroup();
        g.x = 30;
        g.y = 40;
        g.width = 500;
        g.height = 200;
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g, 100, 10);
        QVERIFY(part);
        QCOMPARE(part->objectName(), QString("alarmhistory"));
        QCOMPARE(part->geometry(), QRect(130, 50, 500, 200));
        QCOMPARE(part->shownColumnCount(), 4);
        QCOMPARE(part->cellText(0, 0), QString("Time"));
        QCOMPARE(part->cellText(0, 2), QString("Checked"));
        QCOMPARE(part->cellText(0, 3), QString("Count"));
        PartRecord shortRecord;
        shortRecord.type = 27;
        // A payload of 100 bytes is too short for a group, so the factory returns NoPart and
        // builds nothing.
        const QByteArray cut(100, '\0');
        shortRecord.payload = {cut.constData(), cut.size()};
        FactoryLayer layer;
        layer.parent = &page;
        QCOMPARE(PartFactory::build(shortRecord, layer), PartFactory::Outcome::NoPart);
    }

    void pagingAndTheCursor() {
        AlarmHistoryRig rig;
        rig.writeHistory(0, records(25));
        Group g = partGroup();
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        refresh(part);
        QCOMPARE(part->cellText(1, 0), QString("08:01"));
        QCOMPARE(part->cellText(10, 0), QString("08:10"));
        // Cell column 3 is the Count column, and each of these records occurred once.
        QCOMPARE(part->cellText(1, 3), QString("1"));

        send(part, 11605); // page down needs the cursor
        QCOMPARE(part->top(), 0);
        send(part, 11600);
        QVERIFY(part->cursorMode());
        // In cursor mode only the cursor row, row 1 at first, is drawn filled.
        QVERIFY(part->cellFilled(1, 0));
        QVERIFY(!part->cellFilled(2, 0));
        send(part, 11605);
        QCOMPARE(part->top(), 10);
        QCOMPARE(part->cellText(1, 0), QString("08:11"));
        // Paging down is refused once top plus two pages would pass the record count.
        send(part, 11605); // 10 + 20 > 25
        QCOMPARE(part->top(), 10);
        // The last five are reached with the cursor, scrolling one row at a time.
        for (int i = 0; i < 20; ++i)
            send(part, 11603);
        // cursorRow counts from 0, so index 24, the 25th record, sits at cursorRow 9 with top 15
        // and is drawn as cell row 10.
        QCOMPARE(part->top() + part->cursorRow(), 24);
        QCOMPARE(part->top(), 15);
        QCOMPARE(part->cellText(10, 0), QString("08:25"));
        QVERIFY(part->cellFilled(10, 0));
        send(part, 11603); // on the last record it stays
        QCOMPARE(part->top() + part->cursorRow(), 24);
        send(part, 11604);
        // Paging up moves top back by 10 rows, from 15 to 5.
        QCOMPARE(part->top(), 5);
        send(part, 11601);
        QVERIFY(!part->cursorMode());
        QCOMPARE(part->top(), 0);
        QCOMPARE(part->cursorRow(), 0);
    }

    void pageDownNeedsMoreRecordsThanRows() {
        AlarmHistoryRig rig;
        rig.writeHistory(0, records(10));
        Group g = partGroup();
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        send(part, 11600);
        // With exactly 10 records and 10 rows, 0 + 20 > 10, so the page stays where it is.
        send(part, 11605);
        QCOMPARE(part->top(), 0);
        QCOMPARE(part->cellText(1, 0), QString("08:01"));
        QCOMPARE(part->cellText(10, 0), QString("08:10"));
    }

    void deleteClearAndTheOnlyRecord() {
        AlarmHistoryRig rig;
        Group g = partGroup();
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        send(part, 11600); // no record: refused
        QVERIFY(!part->cursorMode());
        setAlarmBit(kBit0, 1);
        rig.passes();
        send(part, 11600);
        send(part, 11606); // still active: refused
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(1));
        setAlarmBit(kBit0, 0);
        rig.passes();
        send(part, 11606);
        QVERIFY(alarmHistoryManager.records(0).empty());
        // Deleting the only record ends cursor mode and leaves the file with no records.
        QVERIFY(!part->cursorMode());
        QCOMPARE(part->cellText(1, 0), QString());
        QCOMPARE(rig.fileSequences(0), QList<int32_t>{});

        rig.writeHistory(0, records(3));
        rig.reload();
        send(part, 11607); // clear works without the cursor
        QVERIFY(alarmHistoryManager.records(0).empty());
        // Clearing truncates the history file to zero bytes instead of removing it.
        QCOMPARE(QFileInfo(rig.historyPath(0)).size(), qint64(0));
    }

    void checkStampsTheCellAndTheFile() {
        AlarmHistoryRig rig;
        Group g = partGroup();
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        setAlarmBit(kBit0, 1);
        rig.passes();
        send(part, 11608); // needs the cursor
        QCOMPARE(alarmHistoryManager.records(0)[0]->checkTime, int64_t(0));
        send(part, 11600);
        rig.clock.advance(5000);
        // The five-second advance shows that the stamp is taken when the command runs, not at the
        // occurrence.
        send(part, 11608);
        // The check time shows in cell column 2, the Checked column, in its hh:mm:ss format.
        QCOMPARE(part->cellText(1, 2), rig.clock.current().toString("hh:mm:ss"));
        QCOMPARE(rig.fileRecords(0)[0].checkTime, rig.now());
    }

    void resetWritesTheDeviceOutOfAlarm_data() {
        QTest::addColumn<bool>("wordBit");
        QTest::addColumn<int32_t>("before");
        QTest::addColumn<int32_t>("written");
        QTest::newRow("bit") << false << 0 << 0;
        // 0x1238 has bit 3 set; the reset writes the word back with only that bit cleared, 0x1230,
        // while the plain bit is written 0.
        QTest::newRow("bit 3 of a word") << true << 0x1238 << 0x1230;
    }
    void resetWritesTheDeviceOutOfAlarm() {
        QFETCH(bool, wordBit);
        QFETCH(int32_t, before);
        QFETCH(int32_t, written);
        AlarmHistoryRig rig;
        Group g = partGroup();
        g.devices[0].tag = wordBit ? kWord : kBit0;
        // Device 1 has no restore tracking, for the last refusal below.
        g.devices[1].restoreTracking = 0;
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        if (wordBit)
            partdev::put(kWord, before);
        else
            setAlarmBit(kBit0, 1);
        rig.passes();
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(1));
        send(part, 11600);
        send(part, 11611);
        QCOMPARE(rig.writes.size(), 1);
        QCOMPARE(rig.writes[0].value, written);
        // The write carries the reset's writer name, so it can be told apart from other writes.
        QCOMPARE(rig.writes[0].writer, QString("AlarmHistory Reset"));
        const AlarmHistoryRecord *record = alarmHistoryManager.records(0)[0];
        // The reset also stamps the restore on the record and in the file, and stops the record
        // blinking.
        QCOMPARE(record->restoreTime, rig.now());
        QCOMPARE(record->blink, uint8_t(0));
        QCOMPARE(rig.fileRecords(0)[0].restoreTime, rig.now());
        if (wordBit) QCOMPARE(partdev::get(kWord), written);
        // Restored already: refused.
        send(part, 11611);
        QCOMPARE(rig.writes.size(), 1);
        // A device without restore tracking: refused.
        setAlarmBit(kBit1, 1);
        rig.passes();
        // Moving the cursor down one row reaches the second record, from device 1, which has no
        // restore tracking.
        send(part, 11603);
        QCOMPARE(alarmHistoryManager.records(0)[std::size_t(part->top() + part->cursorRow())]->device,
                 uint16_t(1));
        send(part, 11611);
        QCOMPARE(rig.writes.size(), 1);
    }

    void theRefreshIntervalLimitsRebuilds() {
        AlarmHistoryRig rig(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 10)));
        Group g = partGroup();
        // With interval 10, a refresh 400 ms after the last rebuild leaves the rows as they were,
        // while one at 1000 ms rebuilds them.
        g.interval = 10;
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        refresh(part);
        setAlarmBit(kBit0, 1);
        alarmHistoryManager.monitor();
        rig.clock.advance(400);
        refresh(part);
        QCOMPARE(part->cellText(1, 0), QString());
        rig.clock.advance(600);
        refresh(part);
        QCOMPARE(part->cellText(1, 0), QString("09:30"));
        setAlarmBit(kBit0, 0);
        alarmHistoryManager.monitor();
        setAlarmBit(kBit1, 1);
        alarmHistoryManager.monitor();
        // Only 900 ms have passed since the rebuild, so the kBit1 record stays hidden until a
        // command forces a rebuild.
        rig.clock.advance(900);
        refresh(part);
        QCOMPARE(part->cellText(2, 0), QString());
        send(part, 11601); // a command rebuilds at once
        QCOMPARE(part->cellText(2, 0), QString("09:30"));
    }

    void theFirstRebuildOfANewDayEmptiesTheGroup() {
        // The clock starts two seconds before midnight, so a 3000 ms advance crosses into the next
        // day.
        AlarmHistoryRig rig(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58)));
        rig.writeHistory(0, records(3));
        Group g = partGroup();
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        refresh(part);
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(3));
        rig.clock.advance(3000);
        refresh(part);
        QVERIFY(alarmHistoryManager.records(0).empty());
        QCOMPARE(QFileInfo(rig.historyPath(0)).size(), qint64(0));
        // The stored date becomes the new day's yyyyMMdd text.
        QCOMPARE(part->storedDate(), QString("20240306"));
        // A part made on the new day starts with it and clears nothing.
        rig.writeHistory(0, records(2));
        rig.reload();
        QWidget other;
        // A new part stores the current day when it is made, so its first refresh sees no change
        // of day and keeps both records.
        refresh(makePart(other, g));
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(2));
    }

    void touchesRunTheRowsAction() {
        AlarmHistoryRig rig;
        rig.writeHistory(0, records(2));
        Group g = partGroup();
        g.optionB |= 1u << 12 | 2; // touch action 2: toggle pop-up window 1
        rig.load({g});
        // The second record's action number, 7, is the pop-up window that touching its row opens
        // and closes.
        alarmHistoryManager.records(0)[1]->actionNumber = 7;
        QStringList calls;
        // The hooks set the station screen field as a real open or close would, so the second
        // touch on the same row finds window 7 open.
        alarmHistoryScreenHooks().openPopup1 = [&](uint16_t w) {
            calls << QString("open %1").arg(w);
            setStationScreenField(0, StationScreenField::PopupWindow1, w);
        };
        alarmHistoryScreenHooks().closePopup1 = [&](uint16_t w) {
            calls << QString("close %1").arg(w);
            setStationScreenField(0, StationScreenField::PopupWindow1, 0);
        };
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        touch(part, 5);  // the header
        // Touches on the header or on a row without a record call no hook.
        touch(part, 65); // row 3: no record
        QVERIFY(calls.isEmpty());
        touch(part, 45); // row 2: the second record
        touch(part, 45);
        QCOMPARE(calls, (QStringList{"open 7", "close 7"}));
    }

    void aHiddenPartRefusesCommandsAndTouches() {
        AlarmHistoryRig rig;
        Group g = partGroup();
        // Level 5 is above the level 0 that cleanup leaves, so the part stays hidden.
        g.securityLevel = 5;
        // Touch actions are enabled so that the refusal of the touch below means something.
        g.optionB |= 1u << 12 | 3;
        g.devices[0].tag = kBit0;
        rig.load({g});
        QStringList calls;
        alarmHistoryScreenHooks().changePage = [&](uint16_t p) { calls << QString::number(p); };
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        setAlarmBit(kBit0, 1);
        rig.passes();
        setAlarmBit(kBit0, 0);
        rig.passes();
        setAlarmBit(kBit1, 1);
        rig.passes();
        refresh(part);
        QCOMPARE(part->size(), QSize(0, 0));
        // Rows are still built while the part is hidden: row 1 shows the kBit0 record, which
        // occurred two seconds before now.
        QCOMPARE(part->cellText(1, 0), rig.clock.current().addSecs(-2).toString("hh:mm"));
        for (int type : {11600, 11606, 11607, 11611})
            send(part, type);
        touch(part, 25);
        // The cursor, delete, clear and reset commands and the touch all had no effect: both
        // records remain and nothing was written.
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(2));
        QVERIFY(rig.writes.isEmpty());
        QVERIFY(calls.isEmpty());
        QVERIFY(!part->cursorMode());
        securityStore.setCurrentLevel(5);
        refresh(part);
        // Once the current level reaches 5, the next refresh gives the part its full size and
        // clear works again.
        QCOMPARE(part->size(), QSize(600, 240));
        send(part, 11607);
        QVERIFY(alarmHistoryManager.records(0).empty());
    }

    void theMessageCommandAndTouchShowTheRecordsText() {
        AlarmHistoryRig rig;
        rig.writeHistory(0, records(2));
        ProjectWriter w(projectFolder);
        // Texts 12 and 17 are the only non-empty list texts.
        w.writeCommentList(QList<QByteArray>(20, QByteArray(15, '\0')));
        QList<CommentText> texts;
        for (int i = 1; i <= 17; ++i)
            texts.append({i, i == 12 ? "Check the pump" : i == 17 ? "Call service" : ""});
        w.writeListTexts(texts);
        commentStore.load();
        Group g = partGroup();
        // Touch action 1 shows the text whose number is the record's action number in the message
        // box.
        g.optionB |= 1; // touch action 1: message box
        g.actionOffsetTag = partdev::hd(80);
        rig.load({g});
        // Both records use text 12, so the command and the later touch differ only through the
        // added offset.
        alarmHistoryManager.records(0)[0]->actionNumber = 12;
        alarmHistoryManager.records(0)[1]->actionNumber = 12;
        if (!globalMessageBox) globalMessageBox = new HMI_MessageBox();
        alarmHistoryScreenHooks().screenScale = [] { return QPointF(2.5, 1.5); };
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        send(part, 11609); // needs the cursor
        QVERIFY(globalMessageBox->isHidden());
        send(part, 11600);
        send(part, 11609);
        QVERIFY(!globalMessageBox->isHidden());
        QCOMPARE(globalMessageBox->text(), QString("Check the pump"));
        // The box title is the number of the text shown.
        QCOMPARE(globalMessageBox->windowTitle(), QString("12"));
        globalMessageBox->hide();
        // With option B bit 14 the device at 4000 is added: 12 + 5 = 17.
        g.optionB |= 1u << 12 | 1u << 14;
        partdev::put(partdev::hd(80), 5);
        QWidget other;
        // A new part is built because g changed after the first part was made.
        touch(makePart(other, g), 45);
        QVERIFY(!globalMessageBox->isHidden());
        QCOMPARE(globalMessageBox->text(), QString("Call service"));
        QCOMPARE(globalMessageBox->windowTitle(), QString("17"));
        globalMessageBox->hide();
    }

    void theArchiveCommandsShowAnotherDay() {
        AlarmHistoryRig rig;
        rig.writeHistory(0, records(3));
        rig.cwd.write(rig.historyPath(0) + "_20240105", ahrec::historyBytes(records(1).first()));
        Group g = partGroup();
        g.dateWords = partdev::hd(70);
        rig.load({g});
        // HD70, HD71 and HD72 hold year, month and day, which name the archive file written above.
        partdev::put(partdev::hd(70), 2024);
        partdev::put(partdev::hd(71), 1);
        partdev::put(partdev::hd(72), 5);
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        // Without bit 27 of optionA the archive command does not suspend the group or change its
        // records.
        send(part, 11612); // not allowed: only rebuilds
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(3));
        QVERIFY(!alarmHistoryManager.suspended());

        // Bit 27 of optionA allows the archive commands; a second part is built to pick it up.
        g.optionA |= 1u << 27;
        QWidget other;
        part = makePart(other, g);
        send(part, 11600);
        send(part, 11612);
        // Showing the archive ends cursor mode, suspends recording and loads the single archived
        // record, so row 2 is empty.
        QVERIFY(!part->cursorMode());
        QVERIFY(alarmHistoryManager.suspended());
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(1));
        QCOMPARE(part->cellText(2, 0), QString());
        send(part, 11613);
        QVERIFY(!alarmHistoryManager.suspended());
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(3));
        // Going back lifts the suspension and shows the three current records again.
        QCOMPARE(part->cellText(3, 0), QString("08:03"));
    }

    void recordsBlinkByTheirCommentsCode() {
        AlarmHistoryRig rig;
        Group g = partGroup();
        rig.load({g});
        QWidget page;
        HMI_AlarmHistory *part = makePart(page, g);
        setAlarmBit(kBit0, 1);
        rig.passes();
        // Sets the code in the record's comment entry that makes its message cell blink.
        alarmHistoryManager.records(0)[0]->commentEntry[10] = 2; // every 4 ticks
        refresh(part);
        QList<bool> shown;
        for (int i = 0; i < 8; ++i) {
            send(part, partevents::PartTickEvent);
            shown << part->cellVisible(1, 1);
        }
        // Every fourth tick hides the message cell of row 1.
        QCOMPARE(shown, (QList<bool>{true, true, true, false, true, true, true, false}));
        setAlarmBit(kBit0, 0);
        rig.passes();
        send(part, partevents::PartTickEvent);
        send(part, partevents::PartTickEvent);
        send(part, partevents::PartTickEvent);
        send(part, partevents::PartTickEvent);
        // Once restored, the record no longer blinks, so the cell is visible after four ticks.
        QVERIFY(part->cellVisible(1, 1));
    }
};

// The parts are widgets, so this test needs the full application main.
QTEST_MAIN(AlarmHistoryPartTest)
#include "test_alarmhistorypart.moc"
