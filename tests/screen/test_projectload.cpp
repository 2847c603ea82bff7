// The core's project load: the folder it prepares, the files whose absence ends it, and what
// a completed load leaves (first page, screen buffer, segments, station row, server).
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/pagetables.h"
#include "core/params.h"
#include "core/segments.h"
#include "core/servicebindings.h"
#include "core/sramfile.h"
#include "core/stationscreen.h"
#include "screen/hmi_userpage.h"
#include "screen/projectload.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"
#include "support/tarwriter.h"
#include "support/testenv.h"

#include <QDir>
#include <QtTest>

namespace {
// The five default keypad files written beside every test project.
const QStringList kKeypads{"ascii.pad", "number.pad", "number2.pad", "number8.pad", "number16.pad"};

// A project of three pages (start page 2) whose files differ in size, and the default keypads.
ProjectWriter writeProject() {
    ProjectWriter project(projectFolder);
    project.startPage(2).com1("NONE", 256, 2);
    // Window 1 maps to file 4 and keypad 7 to index 1, as completeLoad checks after the load.
    project.page({1, 1}).page({2, 2}).page({3, 3}).window({1, 4}).keypad(7, 1);
    project.write();
    // Page 2 is the start page and gets security level 3; completeLoad reads both back from the
    // loaded page.
    screenfile::ScreenFileWriter().size(800, 480).writeTo(project.path("image1.pag"));
    screenfile::ScreenFileWriter().size(800, 480).securityLevel(3).writeTo(project.path("image2.pag"));
    // image3.pag is 5000 bytes, the size completeLoad expects for the screen buffer even though
    // page 3 is never shown.
    project.writeScreenFile("image3.pag", 5000);
    project.writeScreenFile("image4.win", 700);
    project.writeScreenFile("image1.pad", 300);
    for (const QString &name : kKeypads)
        project.writeScreenFile(name, 260);
    return project;
}
} // namespace

class ProjectLoadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> m_cwd;

private slots:
    // Each test gets a fresh temporary working directory and reset project, screen, hook and
    // loader state. The project folder must exist before files are written into it.
    void init() {
        m_cwd = std::make_unique<TempCwd>();
        resetProjectState(4242);
        bindCoreServices();
        resetScreenState();
        resetProjectLoadHooks();
        screenLoader.reset();
        QDir().mkpath(projectFolder);
    }
    void cleanup() {
        // Cached pages are deleted before the loader reset clears the cache. The memory file is
        // closed before the working directory goes away.
        for (HMI_UserPage *page : screenLoader.pageCache)
            delete page;
        screenLoader.reset();
        resetScreenState();
        sram::close();
        m_cwd.reset();
    }

    void prepareEmptiesTheMemoryFileAndUnpacksTheArchives() {
        // A 4096-byte memory file full of data shows that preparing the folder truncates it to
        // zero.
        QVERIFY(m_cwd->write(projectFolder + "dev/sram", QByteArray(4096, 'x')));
        // macro.zvc is a gzipped tar, while pagemacro.zvc is a single gzipped file whose stored
        // name becomes the extracted file name.
        const QByteArray macro = gzipBytes(TarWriter().file("a.mco", "macro a").end().bytes());
        QVERIFY(m_cwd->write(projectFolder + "macro.zvc", macro));
        QVERIFY(m_cwd->write(projectFolder + "pagemacro.zvc", gzipBytes("opened", "byte_openp_1.mco")));
        QVERIFY(m_cwd->write(projectFolder + "Parts.zvc", "not an archive"));

        prepareProjectFolder();

        QVERIFY(QFileInfo(projectFolder + "AlarmHistory").isDir());
        QVERIFY(sram::isOpen());
        QCOMPARE(QFileInfo(projectFolder + "dev/sram").size(), 0);
        QCOMPARE(m_cwd->read(projectFolder + "macro/a.mco"), QByteArray("macro a"));
        QCOMPARE(m_cwd->read(projectFolder + "pagemacro/byte_openp_1.mco"), QByteArray("opened"));
        // A failed extraction is no failure of the load.
        QVERIFY(!QFileInfo(projectFolder + "parts").isDir() || QDir(projectFolder + "parts").isEmpty());
    }

    void completeLoad() {
        writeProject();
        // Both popup slots start occupied, so the test can show that the load clears them.
        popupSlotNumber = {3, 4};
        QCOMPARE(loadProject(), 1);

        QCOMPARE(currentPageNumber, uint16_t(0));
        QCOMPARE(returnPageNumber, uint16_t(2));
        QVERIFY(currentPage);
        QCOMPARE(currentPage->pageNumber(), uint16_t(2));
        QCOMPARE(currentPage->securityLevel(), uint8_t(3));
        // Only the start page was built, so the cache holds exactly one page.
        QCOMPARE(screenLoader.pageCache.size(), size_t(1));
        QCOMPARE(screenLoader.screenBufferSize(), qsizetype(5000));
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
        QCOMPARE(popupSlotNumber[1], uint16_t(0));
        QVERIFY(segmentData(SegmentId::WinTable));
        QVERIFY(segmentData(SegmentId::ErrMsg));
        QVERIFY(segmentData(SegmentId::ControlSignal));
        QCOMPARE(windowFileNumber(1), uint16_t(4));
        QCOMPARE(keypadFileIndex(7), 1);
        // The connection image of COM1 came with the project information.
        QVERIFY(images::view(1).size > 0);
        // With the default station number, row 0 of the station screen table is the one made
        // active.
        QCOMPARE(int(stationScreenState(0).active), 1);
    }

    void missingFileEndsTheLoad_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<int>("result");
        // The third column records whether the project information was read before the load
        // stopped, judged by the COM1 connection image.
        QTest::addColumn<bool>("imagesMade"); // the project information was read
        QTest::newRow("project information") << "di200.ifo" << 0 << false;
        // The number pads are checked after the project information is read, so its image already
        // exists when they are missing.
        QTest::newRow("number.pad") << "number.pad" << 0 << true;
        QTest::newRow("number2.pad") << "number2.pad" << 0 << true;
        QTest::newRow("number8.pad") << "number8.pad" << 0 << true;
        QTest::newRow("number16.pad") << "number16.pad" << 0 << true;
        QTest::newRow("first page file") << "image1.pag" << 0 << true;
        QTest::newRow("Pages.sys") << "Pages.sys" << 0 << true;
        // Of the five default keypads, only ascii.pad may be absent without ending the load.
        QTest::newRow("ascii.pad is not needed") << "ascii.pad" << 1 << true;
    }
    void missingFileEndsTheLoad() {
        QFETCH(QString, missing);
        QFETCH(int, result);
        QFETCH(bool, imagesMade);
        writeProject();
        QVERIFY(QFile::remove(projectFolder + missing));
        QCOMPARE(loadProject(), result);
        QCOMPARE(images::view(1).size > 0, imagesMade);
        if (result == 0) {
            // Nothing after the failed check has happened.
            QVERIFY(!currentPage);
            QVERIFY(!segmentData(SegmentId::ErrMsg));
            QVERIFY(!segmentData(SegmentId::WinTable));
        }
    }

    void pagesSysShorterThanItsCountsEndsTheLoad() {
        ProjectWriter project = writeProject();
        // Rewrites the project information with counts larger than Pages.sys holds, so the page
        // table cannot be filled.
        project.announceCounts(3, 1, 5).writeProjectInfo();
        QCOMPARE(loadProject(), 0);
        QVERIFY(!currentPage);
        // The page table stays empty: page 1 still maps to file 0.
        QCOMPARE(pageFileNumber(1), uint16_t(0));
    }

    void keypadHookDecides() {
        writeProject();
        int calls = 0;
        // The hook replaces the default keypad load; returning false must end the load after one
        // call.
        loadDefaultKeypadsHook = [&calls] {
            ++calls;
            return false;
        };
        QCOMPARE(loadProject(), 0);
        QCOMPARE(calls, 1);
    }

    void multiStationServerOnlyForStationOne_data() {
        QTest::addColumn<int>("station");
        QTest::addColumn<int>("servers");
        QTest::newRow("station 1") << 1 << 1;
        QTest::newRow("station 2") << 2 << 0;
    }
    void multiStationServerOnlyForStationOne() {
        QFETCH(int, station);
        QFETCH(int, servers);
        writeProject();
        // The station number is set before the load, which decides whether the server is made.
        systemValues.stationNumber = uint8_t(station);
        int made = 0;
        multiStationServerHook = [&made] { ++made; };
        QCOMPARE(loadProject(), 1);
        QCOMPARE(made, servers);
        QCOMPARE(int(stationScreenState(station).active), 1);
        QCOMPARE(int(stationScreenState(station).stationId), station);
        // Only the loading station's row is marked active with its own id; row 0 stays inactive
        // for station 1 and 2.
        QCOMPARE(int(stationScreenState(0).active), 0);
    }
};

QTEST_MAIN(ProjectLoadTest)
#include "test_projectload.moc"
