// The unpacking thread: a fresh per-instance folder filled by the unpacker library.
#include "core/globals.h"
#include "core/parseeditorthread.h"
#include "support/filetree.h"
#include "support/packagewriter.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

class UnpackThreadTest : public QObject {
    Q_OBJECT

    // The run folder's library/ as the test folder's own.
    static bool provideLibrary(const TempCwd &cwd) {
        // Links library/ from PANELSIM_RUN_DIR into the temporary folder, where the thread looks
        // for the unpacker library.
        return QFile::link(qEnvironmentVariable("PANELSIM_RUN_DIR") + "/library", cwd.file("library"));
    }

    // Runs one unpack to completion and reports only whether the thread ended within 30 s. Results
    // are read from unpackSucceeded and packageText.
    static bool unpack(const QString &package, int settleMs = 0) {
        parseEditorThread thread;
        // With 0 these runs skip the rest period; the first test keeps the default and measures
        // it.
        thread.setSettleDelayMs(settleMs);
        thread.setPackagePath(package);
        thread.start();
        return thread.wait(30000);
    }

private slots:
    void init() {
        resetCoreGlobals(4242);
        // Clears unpackSucceeded and packageText so each test sees only its own run.
        resetUnpackResults();
    }

    void unpacksIntoAFreshFolderAndEndsTwoSecondsLater() {
        TempCwd cwd;
        QVERIFY(provideLibrary(cwd));
        PackageWriter()
            .version("OS 2.6")
            .entry("di200.ifo", "info")
            .entry("Pages.sys", "pages")
            .writeTo("a.emu0");

        parseEditorThread thread;
        thread.setPackagePath(cwd.file("a.emu0"));
        // The spy is attached before start, so a quick finish is not missed.
        QSignalSpy finished(&thread, &QThread::finished);
        QElapsedTimer since;
        since.start();
        thread.start();
        QVERIFY(finished.wait(10000));
        // The thread rests after the unpacker returned, before it reports.
        QVERIFY(since.elapsed() >= kUnpackSettleMs);

        QCOMPARE(unpackSucceeded, uint8_t(1));
        QCOMPARE(packageText, QString("OS 2.6"));
        const QMap<QString, QByteArray> expected{{"di200.ifo", "info"}, {"Pages.sys", "pages"}};
        // The instance folder holds exactly the two package entries with their contents.
        QCOMPARE(fileTree("project/4242"), expected);
    }

    void secondPackageReplacesTheFirst() {
        TempCwd cwd;
        QVERIFY(provideLibrary(cwd));
        // "old.pag" exists only in the first package, so its absence afterwards shows the folder
        // was rebuilt, not merged.
        PackageWriter().version("one").entry("old.pag", "old").entry("keep", "1").writeTo("a.emu0");
        PackageWriter().version("two").entry("keep", "2").writeTo("b.emu0");
        QVERIFY(cwd.write("project/4242/stray/file", "left by hand"));
        // Another instance's folder under project/ must survive.
        QVERIFY(cwd.write("project/777/other", "another instance"));
        QVERIFY(unpack(cwd.file("a.emu0")));
        QVERIFY(unpack(cwd.file("b.emu0")));
        QCOMPARE(unpackSucceeded, uint8_t(1));
        QCOMPARE(packageText, QString("two"));
        // Only the second package's "keep" remains; old.pag and the hand-made stray/ are gone.
        QCOMPARE(fileTree("project/4242"), (QMap<QString, QByteArray>{{"keep", "2"}}));
        QCOMPARE(cwd.read("project/777/other"), QByteArray("another instance"));
    }

    void refusedPackageLeavesNoFolder_data() {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("text");
        // With a bad signature no version is read, so the text stays empty; the other two rows
        // read their version before being refused.
        QTest::newRow("bad signature") << PackageWriter().signature("11039307").version("x").bytes() << "";
        QTest::newRow("byte after the end")
            << PackageWriter().version("late").entry("a", "a").trailing("!").bytes() << "late";
        // The entry name climbs out of the instance folder, and nothing may appear at "escape" or
        // "../escape".
        QTest::newRow("hostile name")
            << PackageWriter().version("v").entry("../../escape", "x").bytes() << "v";
    }
    void refusedPackageLeavesNoFolder() {
        QFETCH(QByteArray, package);
        QFETCH(QString, text);
        TempCwd cwd;
        QVERIFY(provideLibrary(cwd));
        PackageWriter().version("good").entry("a", "a").writeTo("good.emu0");
        QVERIFY(cwd.write("bad.emu0", package));
        // A good unpack first creates project/4242, so its absence afterwards shows the refused
        // package removed it.
        QVERIFY(unpack(cwd.file("good.emu0")));
        QCOMPARE(unpackSucceeded, uint8_t(1));
        QVERIFY(unpack(cwd.file("bad.emu0")));
        QCOMPARE(unpackSucceeded, uint8_t(0));
        QCOMPARE(packageText, text);
        QVERIFY(!QFileInfo::exists("project/4242"));
        QVERIFY(!QFileInfo::exists("escape") && !QFileInfo::exists("../escape"));
    }

    // With no library link the unpack fails: packageText is emptied from "previous" and the old
    // instance folder is removed, while project/ itself stays.
    void missingLibraryIsAFailure() {
        TempCwd cwd;
        PackageWriter().version("v").entry("a", "a").writeTo("a.emu0");
        QVERIFY(cwd.write("project/4242/old", "old"));
        packageText = "previous";
        QVERIFY(unpack(cwd.file("a.emu0")));
        QCOMPARE(unpackSucceeded, uint8_t(0));
        QCOMPARE(packageText, QString());
        QVERIFY(QFileInfo(cwd.file("project")).isDir());
        QVERIFY(!QFileInfo::exists("project/4242"));
    }

    void linkAtTheInstanceNameIsRemovedNotFollowed() {
        TempCwd cwd;
        QVERIFY(provideLibrary(cwd));
        QVERIFY(cwd.write("elsewhere/precious", "precious"));
        QVERIFY(QDir().mkdir("project"));
        // project/4242 is a symbolic link to elsewhere/; the unpack must drop the link and leave
        // precious untouched.
        QVERIFY(QFile::link(cwd.file("elsewhere"), cwd.file("project/4242")));
        PackageWriter().version("v").entry("a", "a").writeTo("a.emu0");
        QVERIFY(unpack(cwd.file("a.emu0")));
        QCOMPARE(unpackSucceeded, uint8_t(1));
        QCOMPARE(cwd.read("elsewhere/precious"), QByteArray("precious"));
        QVERIFY(!QFileInfo("project/4242").isSymLink());
        QCOMPARE(fileTree("project/4242"), (QMap<QString, QByteArray>{{"a", "a"}}));
    }
};

QTEST_GUILESS_MAIN(UnpackThreadTest)
#include "test_unpackthread.moc"
