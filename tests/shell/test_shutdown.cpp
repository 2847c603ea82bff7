// The close of the main window: the instance folder goes (only it, never through a link), a
// running unpack ends first, the polling thread stops under the driver semaphore.
#include "core/globals.h"
#include "core/parseeditorthread.h"
#include "core/plcreadthread.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "core/sramfile.h"
#include "shell/mainwindow.h"
#include "support/shellfixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class ShutdownTest : public QObject {
    Q_OBJECT
private slots:
    void closeRemovesOnlyTheInstanceFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder with files") << "files";
        QTest::newRow("no folder") << "none";
        QTest::newRow("link to a folder outside") << "link";
    }
    void closeRemovesOnlyTheInstanceFolder() {
        QFETCH(QString, kind);
        ShellFixture shell;
        // Clears any project/4242 left over so that the "none" row really starts without it; every
        // path here is relative to the fixture's working folder.
        QDir("project/4242").removeRecursively();
        // A sibling instance folder and the link's eventual target each hold a file whose content
        // must survive the close unchanged.
        QVERIFY(shell.cwd.write("project/777/keep", "other instance"));
        QVERIFY(shell.cwd.write("outside/keep", "not ours"));
        if (kind == "files") QVERIFY(shell.cwd.write("project/4242/dev/sram", "x"));
        // In this row project/4242 is a symbolic link to outside, so a removal that followed the
        // link would erase outside/keep.
        if (kind == "link") QVERIFY(QFile::link(shell.cwd.file("outside"), "project/4242"));
        shell.window()->close();
        QVERIFY(!QFileInfo("project/4242").exists());
        // QFileInfo::exists follows links and is false for a dangling one, so only isSymLink shows
        // that the link itself is gone.
        QVERIFY(!QFileInfo("project/4242").isSymLink());
        QCOMPARE(shell.cwd.read("project/777/keep"), QByteArray("other instance"));
        QCOMPARE(shell.cwd.read("outside/keep"), QByteArray("not ours"));
    }

    void closeWaitsForARunningUnpack() {
        ShellFixture shell;
        // A 300 ms settle delay keeps the unpack running when close is called.
        unpackingThread().setSettleDelayMs(300);
        shell.window()->openPackage(shell.writePackage("p.emu0"));
        QVERIFY(unpackingThread().isRunning());
        shell.window()->close();
        // Close returns only after the unpack thread has ended, and the folder it was filling is
        // already gone.
        QVERIFY(!unpackingThread().isRunning());
        QVERIFY(!QFileInfo::exists("project/4242"));
        // Delivers any queued notice from the finished unpack; the project must still count as
        // unloaded and its folder must not come back.
        QCoreApplication::processEvents();
        QVERIFY(!shell.window()->projectLoaded());
        QVERIFY(!QFileInfo::exists("project/4242"));
    }

    void closeStopsThePollingThread() {
        ShellFixture shell;
        MainWindow *w = shell.window();
        QVERIFY(shell.open(shell.writePackage("p.emu0")));
        QVERIFY(sram::isOpen());
        simulationMode.store(SimOnline);
        w->plcReadThread()->start();
        // Waits until the read thread has made its PLC link, so close has a live connection to
        // stop.
        QTRY_VERIFY(w->plcReadThread()->plcLink());
        setRunState(RunRunning);
        w->close();
        // After close the thread has stopped, the run state is stopped, online mode becomes
        // SimOnlineStopped and the SRAM file is closed.
        QVERIFY(!w->plcReadThread()->isRunning());
        QCOMPARE(runState(), int32_t(RunStopped));
        QCOMPARE(simulationMode.load(), uint8_t(SimOnlineStopped));
        QVERIFY(!sram::isOpen());
        QVERIFY(!QFileInfo::exists("project/4242"));
    }
};

QTEST_MAIN(ShutdownTest)
#include "test_shutdown.moc"
