// Project information, "Pages.sys" tables, macro maps, screen-state rows and damaged project files.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/pagetables.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "core/stationscreen.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/testenv.h"

#include <QtTest>

// Tests for loading a project: each slot writes project files with ProjectWriter into
// projectFolder under a temporary working directory, runs loadProjectInfo and often readPagesSys,
// then checks the global tables, macro maps and stores those loaders fill.
class ProjectInfoTest : public QObject {
    Q_OBJECT

    QString file(const char *name) const { return projectFolder + QLatin1Char('/') + QLatin1String(name); }

    // 3 pages (page 2's open macro file is missing), 2 windows, no keypads.
    ProjectWriter threePagesTwoWindows() const {
        // From the assertions below, page record fields read as number, file number, open flag,
        // close flag, cyclic flag and cyclic interval. Page 1 opens with a macro, page 3 cycles
        // every 7, and window 4 has a close macro.
        ProjectWriter w(projectFolder);
        w.page({1, 1, 1, 0, 0, 0})
            .page({2, 5, 1, 0, 0, 0})
            .page({3, 3, 0, 0, 1, 7})
            .window({4, 2, 0, 1, 0, 0})
            .window({1024, 9, 0, 0, 0, 0});
        // Returned by value so each test can add screen files and macros to its own writer before
        // writing.
        return w;
    }

private slots:
    // Clears the shared project globals so tables filled by one slot never leak into the next.
    void init() { resetProjectState(); }

    // Screen macros are read only for flags set in Pages.sys, and the largest screen file size is
    // reported back.
    void threePagesTwoWindowsFillTablesAndMacroMaps() {
        TempCwd cwd;
        ProjectWriter w = threePagesTwoWindows();
        QVERIFY(w.write());
        QVERIFY(w.writeScreenMacro("openp", 1, "OPEN-P1!"));
        // The 13 bytes are kept whole, as the size check further down shows.
        QVERIFY(w.writeScreenMacro("cyclep", 3, QByteArray(13, 'c'))); // not a whole number of 8-byte units
        QVERIFY(w.writeScreenMacro("closew", 4, "CLOSE-W4"));
        // Page 3's open flag is 0, so this file is ignored and pageOpenMacros ends with only pages
        // 1 and 2.
        QVERIFY(w.writeScreenMacro("openp", 3, "never read: flag not set"));
        QVERIFY(w.writeScreenFile("image1.pag", 300));
        QVERIFY(w.writeScreenFile("image2.pag", 700));
        QVERIFY(w.writeScreenFile("image1.win", 900));
        // Set before the load so the zeros checked at the end show that loading clears the comment
        // sets.
        pageCommentSet[2] = 4;
        windowCommentSet[4] = 4;

        QCOMPARE(loadProjectInfo(file("di200.ifo")), 1);
        const PagesSysResult r = readPagesSys(file("Pages.sys"));
        QVERIFY(r.ok);
        // The largest screen file present wins: 900 beats 300 and 700.
        QCOMPARE(r.largestScreenFile, qint64(900)); // image3.pag and image2.win missing count as 0

        QCOMPARE(pageFileNumber(1), uint16_t(1));
        QCOMPARE(pageFileNumber(2), uint16_t(5));
        QCOMPARE(pageFileNumber(3), uint16_t(3));
        // Page 0 was never listed, so its lookup gives 0.
        QCOMPARE(pageFileNumber(0), uint16_t(0));
        QVERIFY(!pageCreated(2));
        QCOMPARE(windowFileNumber(4), uint16_t(2));
        QCOMPARE(windowFileNumber(1024), uint16_t(9));
        // Window 1025 is not in this project, so it reads 0.
        QCOMPARE(windowFileNumber(1025), uint16_t(0));

        QCOMPARE(pageOpenMacros.size(), std::size_t(2));
        QCOMPARE(pageOpenMacros.at(1), QByteArray("OPEN-P1!"));
        // Page 2's flag is set but its file is absent, so the map still gets an entry, holding
        // empty byte code.
        QVERIFY(pageOpenMacros.count(2) && pageOpenMacros.at(2).isEmpty()); // missing file: empty byte code
        QVERIFY(pageCloseMacros.empty());
        QCOMPARE(pageCycleMacros.at(3).size(), 13);
        QCOMPARE(windowCloseMacros.at(4), QByteArray("CLOSE-W4"));
        QVERIFY(windowOpenMacros.empty() && windowCycleMacros.empty());

        QCOMPARE(pageMacroFlags[1].openFlags, uint8_t(1));
        QCOMPARE(pageMacroFlags[3].cyclicFlags, uint8_t(1));
        QCOMPARE(pageMacroFlags[3].cyclicInterval, uint16_t(7));
        QCOMPARE(pageMacroFlags[3].openFlags, uint8_t(0));
        QCOMPARE(windowMacroFlags[4].closeFlags, uint8_t(1));
        // Entries for numbers with no record keep zero flags.
        QCOMPARE(pageMacroFlags[0].openFlags, uint8_t(0));

        QVERIFY(keypadTable.empty());
        // Four entries for this three-page project.
        QCOMPARE(pageInPageWindowState.size(), std::size_t(4));
        // Both were set to 4 before the load.
        QCOMPARE(pageCommentSet[2], uint16_t(0));
        QCOMPARE(windowCommentSet[4], uint16_t(0));
    }

    // keypadTable is indexed by a keypad record's index and holds its keypad number, with slot 0
    // left 0. keypadFileIndex searches it by number and returns -1 when none matches.
    void keypadsFillTheirTable() {
        TempCwd cwd;
        ProjectWriter w(projectFolder);
        w.page({1, 1}).keypad(7, 1).keypad(9, 2).keypad(11, 3); // index 3 = the keypad count: the last entry
        QVERIFY(w.write());
        QVERIFY(w.writeScreenFile("image3.pad", 1234));
        QCOMPARE(loadProjectInfo(file("di200.ifo")), 1);
        const PagesSysResult r = readPagesSys(file("Pages.sys"));
        QVERIFY(r.ok);
        // Table size is the keypad count plus slot 0: keypads 7, 9 and 11 at indices 1 to 3.
        QCOMPARE(keypadTable, (std::vector<uint16_t>{0, 7, 9, 11}));
        QCOMPARE(keypadFileIndex(9), 2);
        QCOMPARE(keypadFileIndex(8), -1);
        // The single keypad screen file sets the largest size.
        QCOMPARE(r.largestScreenFile, qint64(1234));
    }

    // The highest numbers the tests accept are page 1023 and window 1024. Records above them, or
    // keypads with an index past the count, are dropped without touching anything else.
    void recordsOutsideTheirTablesAreSkipped() {
        TempCwd cwd;
        ProjectWriter w(projectFolder);
        // Page 1024 and page 65535 are outside the page table; page 1024's open flag then adds no
        // macro entry.
        w.page({1023, 4, 1}).page({1024, 6, 1}).page({65535, 6});
        // Window 1025 is dropped with its open flag, so windowOpenMacros stays empty.
        w.window({1025, 3, 1}).window({1024, 8});
        // Index 2 takes 5 and index 1 takes 6. Index 3 is never named, so it stays 0.
        w.keypad(5, 2).keypad(6, 1).keypad(7, 9); // index 9 is above the keypad count of 3
        QVERIFY(w.write());
        QCOMPARE(loadProjectInfo(file("di200.ifo")), 1);
        QVERIFY(readPagesSys(file("Pages.sys")).ok);
        QCOMPARE(pageFileNumber(1023), uint16_t(4));
        QVERIFY(pageOpenMacros.count(1023));
        QVERIFY(!pageOpenMacros.count(1024));
        QCOMPARE(windowFileNumber(1024), uint16_t(8));
        QVERIFY(windowOpenMacros.empty());
        QCOMPARE(keypadTable, (std::vector<uint16_t>{0, 6, 5, 0})); // index 9 refused
        // The tables' neighbours are untouched.
        QCOMPARE(loadField<uint8_t>(segmentData(SegmentId::BaseTable), 3071), uint8_t(0));
    }

    // Per these rows, versions up to 7 get a period of 100 and versions from 8 on get 160.
    void refreshPeriodFollowsVersion_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("period");
        QTest::newRow("0") << 0 << 100;
        QTest::newRow("7") << 7 << 100;
        QTest::newRow("8") << 8 << 160;
        QTest::newRow("12") << 12 << 160;
    }
    void refreshPeriodFollowsVersion() {
        QFETCH(int, version);
        QFETCH(int, period);
        TempCwd cwd;
        QVERIFY(ProjectWriter(projectFolder).version(uint16_t(version)).write());
        // Starts from 1, so the compared value can only come from the load.
        refreshPeriod = 1;
        QCOMPARE(loadProjectInfo(file("di200.ifo")), 1);
        QCOMPARE(int(refreshPeriod), period);
        // The version field is stored in the info block unchanged.
        QCOMPARE(projectInfoField<uint16_t>(offsetof(ProjectInfo, version)), uint16_t(version));
    }

    // The check applies only when the project's model and the panel model match the ZR-305-CT
    // compact. The panel model's suffix and orientation are compared with the project direction.
    void directionCheck_data() {
        QTest::addColumn<QString>("panelModel");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("projectDirection");
        QTest::addColumn<bool>("refused");
        // The panel is landscape (suffix _H, orientation 0), but the project asks for direction 1.
        QTest::newRow("portrait project, landscape compact") << "ZR-305-CT-0A_H" << 0 << 1 << true;
        QTest::newRow("landscape project, portrait compact") << "ZR-305-CT-0A_V" << 1 << 0 << true;
        QTest::newRow("matching compact") << "ZR-305-CT-0A_V" << 1 << 1 << false;
        QTest::newRow("other models never checked") << "ZV-406-CT" << 0 << 1 << false;
    }
    void directionCheck() {
        QFETCH(QString, panelModel);
        QFETCH(int, orientation);
        QFETCH(int, projectDirection);
        QFETCH(bool, refused);
        TempCwd cwd;
        Recorder rec;
        QList<int> quits;
        // The quit and image-creation hooks are replaced, so a refusal is recorded instead of
        // ending the test process.
        projectInfoHooks().quit = [&](int code) { quits << code; };
        int imagesCreated = 0;
        projectInfoHooks().createImages = [&] { ++imagesCreated; };
        panelModelName = panelModel;
        verticalModel = uint8_t(orientation);
        QVERIFY(
            ProjectWriter(projectFolder).model("ZR-305-CT").direction(uint16_t(projectDirection)).write());
        QCOMPARE(loadProjectInfo(file("di200.ifo")), 1);
        // A refusal only warns and asks to quit: the load still returns 1 and creates the images.
        QCOMPARE(imagesCreated, 1); // the rest of the load still runs
        if (refused) {
            QCOMPARE(rec.boxes.size(), std::size_t(1));
            QCOMPARE(rec.boxes[0].kind, notify::Kind::Warning);
            QCOMPARE(rec.boxes[0].caption, QString("Application"));
            QCOMPARE(rec.boxes[0].text, QString("Project's Direction is Error!"));
            // Quit is asked exactly once, with code 0.
            QCOMPARE(quits, QList<int>{0});
        } else {
            QVERIFY(rec.boxes.empty());
            QVERIFY(quits.isEmpty());
        }
    }

    // Offset 318 of the ProjectInfo segment holds the page count, as currentProjectInfo shows by
    // reading 77 back.
    void missingInformationFileChangesNothing() {
        TempCwd cwd;
        int followUps = 0;
        projectInfoHooks().createImages = [&] { ++followUps; };
        storeField<uint16_t>(segmentData(SegmentId::ProjectInfo), 318, 77);
        // With no file, the load returns 0, runs no follow-up and leaves the segment as it was.
        QCOMPARE(loadProjectInfo(file("di200.ifo")), 0);
        QCOMPARE(followUps, 0);
        QCOMPARE(currentProjectInfo().pageCount, uint16_t(77));
    }

    // A successful load runs image creation, then the alarm-history loader, then the station
    // flags, in that order.
    void loadRunsFollowUpsInOrder() {
        TempCwd cwd;
        QStringList order;
        projectInfoHooks().createImages = [&] { order << "images"; };
        commentStore.setAlarmHistoryLoader([&] { order << "alarm history"; });
        projectInfoHooks().loadStationFlags = [&] { order << "station flags"; };
        // Three comment groups go into the comment store; the COM1 settings go into the info
        // block.
        QVERIFY(ProjectWriter(projectFolder).commentGroups(3).com1("FX", 4096, 2).write());
        QCOMPARE(loadProjectInfo(file("di200.ifo")), 1);
        QCOMPARE(order, (QStringList{"images", "alarm history", "station flags"}));
        QCOMPARE(commentStore.groupCount(), uint16_t(3));
        const ProjectInfo info = currentProjectInfo();
        QCOMPARE(QByteArray(info.com1PlcType), QByteArray("FX"));
        QCOMPARE(info.com1AreaSize, 4096);
        QCOMPARE(info.com1StationCount, uint16_t(2));
    }

    // Station ids 0 to 8 each activate the row of the same number; 9 names no row.
    void stationRows_data() {
        QTest::addColumn<int>("stationId");
        QTest::addColumn<int>("activeRow");
        QTest::newRow("station 0") << 0 << 0;
        QTest::newRow("station 3") << 3 << 3;
        QTest::newRow("station 8") << 8 << 8;
        QTest::newRow("station 9 names no row") << 9 << -1;
    }
    // Every row starts active with station id row + 20. Activation leaves one row active, with its
    // station id set to its row number; every other row is switched off but keeps its station id.
    void stationRows() {
        QFETCH(int, stationId);
        QFETCH(int, activeRow);
        for (int row = 0; row < kStationScreenRows; ++row)
            setStationScreenState(row, {1, uint8_t(row + 20), uint16_t(row + 100), 2, 3, 4, 5});
        activateStationRow(stationId);
        for (int row = 0; row < kStationScreenRows; ++row) {
            const StationScreenState s = stationScreenState(row);
            QCOMPARE(int(s.active), row == activeRow ? 1 : 0);
            QCOMPARE(int(s.stationId), row == activeRow ? row : row + 20);
            // currentPage and inPageWindow2 are untouched by activation.
            QCOMPARE(s.currentPage, uint16_t(row + 100)); // other fields keep their values
            QCOMPARE(s.inPageWindow2, uint16_t(5));
        }
        // The table is exactly nine rows of 12 bytes; row 9 reads as zero and is never written.
        setStationScreenField(9, StationScreenField::CurrentPage, 1);
        // Row 9 is past the table, so the earlier write is dropped and the read gives 0.
        QCOMPARE(stationScreenField(9, StationScreenField::CurrentPage), uint16_t(0));
        setStationScreenField(8, StationScreenField::InPageWindow2, 0xBEEF);
        // InPageWindow2 sits at byte 10 of a 12-byte row: 8 * 12 + 10 = 106 in the ZvPage segment.
        QCOMPARE(loadField<uint16_t>(segmentData(SegmentId::ZvPage), 8 * 12 + 10), uint16_t(0xBEEF));
    }

    // One table of damaged project files: each is read without a read past its data, and ends
    // with the reader's own result for it. `observed` sums up what the reader left behind.
    void damagedFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expected");

        // Used only to build file images, so its folder is empty. Here page 2 has file 6, so a
        // whole Pages.sys read changes page 2 from the 5 of the good load to 6.
        ProjectWriter base(QString{});
        base.page({1, 1}).page({2, 6}).page({3, 3}).window({1, 1}).window({2, 2}).keypad(4, 1);
        const QByteArray info = base.projectInfo().data();
        const QByteArray pages = base.pagesSys().data();

        // di200.ifo: result x 1000 + the page count it leaves in the block.
        QTest::newRow("ifo empty") << "di200.ifo" << QByteArray() << 1000;
        // Cut inside the two-byte page count at offset 318, the load still returns 1 but the count
        // stays 0.
        QTest::newRow("ifo cut inside the counts") << "di200.ifo" << info.left(318) << 1000;
        // With all 320 bytes, the count 3 is read, giving 1003; trailing bytes are ignored.
        QTest::newRow("ifo cut after the counts") << "di200.ifo" << info.left(320) << 1003;
        QTest::newRow("ifo with surplus") << "di200.ifo" << info + QByteArray(500, '\xFF') << 1003;

        // Pages.sys (after a good load where page 2 has file 5): ok x 1000 + page 2's file number.
        QTest::newRow("pages whole") << "Pages.sys" << pages << 1006;
        QTest::newRow("pages with surplus") << "Pages.sys" << pages + QByteArray(401, '\xFF') << 1006;
        // Any cut Pages.sys returns not ok, and page 2 keeps the 5 from the good load.
        QTest::newRow("pages cut in a page record") << "Pages.sys" << pages.left(2 + 201 + 100) << 5;
        QTest::newRow("pages cut in a window record") << "Pages.sys" << pages.left(2 + 603 + 2 + 300) << 5;
        QTest::newRow("pages without the keypad record") << "Pages.sys" << pages.left(pages.size() - 4) << 5;
        QTest::newRow("pages cut in the last keypad record")
            << "Pages.sys" << pages.left(pages.size() - 1) << 5;
        QTest::newRow("pages empty") << "Pages.sys" << QByteArray() << 5;

        // CommentList.dat: entry count x 100 + first byte of the last announced entry.
        auto list = [](uint16_t announced, int present) {
            BinWriter w;
            w.u16(0, announced);
            for (int i = 1; i <= present; ++i)
                w.append(QByteArray(15, char(i)));
            return w.data();
        };
        // The first byte of entry n is n, so a whole list of 3 gives 3 * 100 + 3.
        QTest::newRow("list as announced") << "CommentList.dat" << list(3, 3) << 303;
        // The announced count 5 is kept, and entry 5, never present, reads 0 in its first byte.
        QTest::newRow("list with fewer entries") << "CommentList.dat" << list(5, 3) << 500;
        // Entries past the announced count are ignored.
        QTest::newRow("list with more entries") << "CommentList.dat" << list(2, 4) << 202;
        // Entry 3 lacks its last byte and reads 0, so 300.
        QTest::newRow("list cut inside an entry")
            << "CommentList.dat" << list(3, 3).left(2 + 15 * 3 - 1) << 300;
        // A count cut to one byte gives no entries.
        QTest::newRow("list of one byte") << "CommentList.dat" << QByteArray(1, '\x05') << 0;

        // 1.dat: row count x 100 + first byte of the last announced row.
        auto group = [](uint16_t announced, int present) {
            // The row count is at offset 74 of a 76-byte header, with 15-byte rows after it.
            BinWriter w(76);
            w.u16(74, announced);
            for (int i = 1; i <= present; ++i)
                w.append(QByteArray(15, char(i)));
            return w.data();
        };
        QTest::newRow("group as announced") << "1.dat" << group(2, 2) << 202;
        QTest::newRow("group with more rows") << "1.dat" << group(1, 3) << 101;
        QTest::newRow("group with fewer rows") << "1.dat" << group(4, 1) << 400;
        // The header lacks a byte of its count, so no rows are read.
        QTest::newRow("group header cut") << "1.dat" << group(2, 2).left(75) << 0;

        // himitz.jap (level 3 "abc", level 5 "secret12"): level after logging in with "sec", x 100,
        // + level after "secret12".
        const QByteArray jap = ProjectWriter::passwordFile({{3, "abc"}, {5, "secret12"}}).data();
        // "sec" is only a prefix of level 5's password and matches nothing, so 0 * 100 + 5.
        QTest::newRow("passwords whole") << "himitz.jap" << jap << 5;
        QTest::newRow("passwords with surplus") << "himitz.jap" << jap + QByteArray(40, 'x') << 5;
        // Both cut files give level 0 for both attempts.
        QTest::newRow("passwords cut inside level 5") << "himitz.jap" << jap.left(1 + 16 * 4 + 3) << 0;
        QTest::newRow("passwords cut before the handler") << "himitz.jap" << jap.left(250) << 0;
    }
    // A full good load runs first, then resetProjectInfo, then one file is replaced by the damaged
    // bytes. Cases other than the info file rewrite a good di200.ifo and load again, so only the
    // damaged file differs.
    void damagedFiles() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        TempCwd cwd;
        ProjectWriter w(projectFolder);
        w.page({1, 1}).page({2, 5}).page({3, 3}).window({1, 1}).window({2, 2}).keypad(4, 1).commentGroups(1);
        QVERIFY(w.write());
        QCOMPARE(loadProjectInfo(file("di200.ifo")), 1);
        QVERIFY(readPagesSys(file("Pages.sys")).ok);
        resetProjectInfo();
        QVERIFY(w.writeRaw(name, content));

        int observed = -1;
        if (name == "di200.ifo") {
            // Here the damaged bytes are the info file itself.
            observed = loadProjectInfo(file("di200.ifo")) * 1000 + currentProjectInfo().pageCount;
        } else if (name == "Pages.sys") {
            QVERIFY(w.writeProjectInfo());
            QCOMPARE(loadProjectInfo(file("di200.ifo")), 1);
            observed = (readPagesSys(file("Pages.sys")).ok ? 1000 : 0) + pageFileNumber(2);
        } else if (name == "CommentList.dat") {
            QVERIFY(w.writeProjectInfo());
            QCOMPARE(loadProjectInfo(file("di200.ifo")), 1); // loads the comment store
            // Entry indices start at 1, so entry(entryCount()) is the last announced entry.
            observed = commentStore.entryCount() * 100 + commentStore.entry(commentStore.entryCount()).at(0);
        } else if (name == "1.dat") {
            QVERIFY(w.writeProjectInfo());
            QCOMPARE(loadProjectInfo(file("di200.ifo")), 1); // loads the comment store
            // Uses comment group 1, the one group the writer created.
            observed =
                commentStore.rowCount(1) * 100 + commentStore.groupEntry(1, commentStore.rowCount(1)).at(0);
        } else if (name == "himitz.jap") {
            securityStore.load();
            const int shortLevel = securityStore.login("sec");
            // Resets the level so the second login starts from 0 whatever the first did.
            securityStore.setCurrentLevel(0);
            observed = shortLevel * 100 + securityStore.login("secret12");
        }
        QCOMPARE(observed, expected);
    }
};

// Runs the tests with no GUI application object.
QTEST_GUILESS_MAIN(ProjectInfoTest)
#include "test_projectinfo.moc"
