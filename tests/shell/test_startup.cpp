// Start-up: stale-instance clean-up, per-instance names, translation choice, font, splash timing.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/segments.h"
#include "screen/hmi_messagebox.h"
#include "shell/mainwindow.h"
#include "shell/optiondialog.h"
#include "shell/startup.h"
#include "support/paramfile.h"
#include "support/testenv.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QtTest>

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test slot, so instance identity and project folder set by one test do not
    // carry into the next.
    void init() { resetCoreGlobals(); }

    void staleInstancesAreRemovedLiveOnesKept() {
        TempCwd cwd;
        QProcess dead;
        // A process that has already exited gives the id of a program that is no longer running,
        // the case whose folder is stale.
        dead.start("true");
        QVERIFY(dead.waitForFinished());
        const QString deadName = QString::number(dead.processId());
        QProcess live; // another running program, not a simulator: its folder must stay all the same
        live.start("sleep", {"30"});
        QVERIFY(live.waitForStarted());
        const QString liveName = QString::number(live.processId());
        const QString ownName = QString::number(QCoreApplication::applicationPid());

        // Of these entries only AdvanceRecipe, the live id and this process's own id remain
        // afterwards; the non-numeric folder with its hidden file, the loose file, the dead id and
        // "0" are all removed.
        QVERIFY(cwd.write("project/notanumber/a/b.txt", "x"));
        QVERIFY(cwd.write("project/notanumber/.hidden", "x"));
        QVERIFY(cwd.write("project/loose.txt", "x"));
        QVERIFY(cwd.write("project/" + deadName + "/sram", "x"));
        QVERIFY(cwd.write("project/" + liveName + "/sram", "live"));
        QVERIFY(cwd.write("project/" + ownName + "/di200.ifo", "own"));
        QVERIFY(cwd.write("project/0/x", "x"));
        QVERIFY(cwd.write("project/AdvanceRecipe/r.csv", "keep"));
        // A link to a folder outside: the link goes, what it points at stays.
        QVERIFY(cwd.write("outside/precious.txt", "precious"));
        // The numeric link name has to be removed like a stale folder, while the folder it points
        // to is left alone.
        QVERIFY(QFile::link(cwd.file("outside"), cwd.file("project/99999999")));

        // Called while the live process is still running; it returns the names of the removed
        // entries, taken relative to the project folder.
        const QStringList removed = cleanStaleInstances("project/");
        live.kill();
        live.waitForFinished();

        QDir project(cwd.file("project"));
        // Hidden is included so that any hidden leftover would show up in the comparison.
        QStringList left = project.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        left.sort();
        QStringList expected = {"AdvanceRecipe", liveName, ownName};
        expected.sort();
        QCOMPARE(left, expected);
        QCOMPARE(cwd.read("project/" + liveName + "/sram"), QByteArray("live"));
        QCOMPARE(cwd.read("outside/precious.txt"), QByteArray("precious"));
        QVERIFY(removed.contains("loose.txt"));
        QVERIFY(removed.contains(deadName));
    }

    void missingProjectFolderIsNothingToDo() {
        TempCwd cwd;
        // Without a project folder there is nothing to remove and no error: the list comes back
        // empty.
        QVERIFY(cleanStaleInstances("project/").isEmpty());
    }

    void twoInstancesSideBySide() {
        TempCwd cwd;
        // Instance A is this process; instance B is another live process id.
        QProcess other;
        other.start("sleep", {"30"});
        QVERIFY(other.waitForStarted());
        const qint64 pidA = QCoreApplication::applicationPid();
        const qint64 pidB = other.processId();

        // setInstanceIdentity sets projectFolder and the segment names from the given id, so A and
        // B get separate folders and segment keys.
        setInstanceIdentity(pidA);
        const QString folderA = projectFolder;
        createSharedSegments();
        const QString keyA = segmentKey(SegmentId::InternalImage);
        QVERIFY(cwd.write(folderA + "di200.ifo", "A's project"));

        setInstanceIdentity(pidB);
        const QString folderB = projectFolder;
        createSharedSegments();
        const QString keyB = segmentKey(SegmentId::InternalImage);
        // A's id is this running process, so B's clean-up must keep A's folder and its file.
        cleanStaleInstances("project/"); // B's start-up clean-up

        QCOMPARE(folderA, "project/" + QString::number(pidA) + "/");
        QCOMPARE(folderB, "project/" + QString::number(pidB) + "/");
        QVERIFY(folderA != folderB);
        QVERIFY(keyA != keyB);
        QCOMPARE(cwd.read(folderA + "di200.ifo"), QByteArray("A's project"));
        other.kill();
        other.waitForFinished();
    }

    void translationChoice_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "sys_language//language_Big_TW";
        QTest::newRow("1") << 1 << "sys_language//language_zh_CN";
        QTest::newRow("2") << 2 << "sys_language//language_En";
        QTest::newRow("3") << 3 << "sys_language//language_Jp";
        QTest::newRow("4 installs none") << 4 << QString();
        QTest::newRow("negative installs none") << -1 << QString();
    }
    void translationChoice() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(languageFileName(index), name);
        // Indexes outside 0 to 3 map to no file name, and installing such a translation fails.
        if (name.isEmpty()) QVERIFY(!installTranslation(index));
    }

    void missingTranslationLeavesTextsAlone() {
        TempCwd cwd;
        // The working folder holds no language file, so installing fails and translate returns the
        // source text unchanged.
        QVERIFY(!installTranslation(2));
        QCOMPARE(QCoreApplication::translate("OptionDialog", "Option"), QString("Option"));
    }

    void missingPanelFontFallsBack() {
        TempCwd cwd;
        // No font file is present; the application font still names kPanelFontFamily, and
        // QFontInfo resolves it to some family that is installed.
        QVERIFY(!installApplicationFont());
        QCOMPARE(QApplication::font().family(), QString(kPanelFontFamily));
        QVERIFY(!QFontInfo(QApplication::font()).family().isEmpty());
    }

    void splashPlacementAndDialogTiming() {
        TempCwd cwd;
        Recorder rec;
        // A run folder as the build lays it out.
        QVERIFY(cwd.write("system.ini", "8"));
        QVERIFY(cwd.write("systemInf/system8.ini", paramfile::build()));
        auto objects = runStartup();
        QLabel *splash = objects->splash.get();
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->size(), QSize(800, 480));
        const QPoint c = QGuiApplication::primaryScreen()->geometry().center();
        // On a 1920 x 1080 screen QRect::center gives (959, 539), so the splash goes to x = 959 -
        // 399 = 560 and y = int((539 - 239) * 0.75) = 225.
        QCOMPARE(splash->pos(), QPoint(c.x() - 399, int((c.y() - 239) * 0.75)));
        QCOMPARE(projectFolder, "project/" + QString::number(QCoreApplication::applicationPid()) + "/");
        QCOMPARE(QApplication::applicationName(), QString("ZV Vevozeroz2.6"));
        QCOMPARE(runState(), 0);

        QVERIFY(optionDialog);
        QVERIFY(!optionDialog->isVisible());
        // The option dialog shows up only after a delay, within 5 s, and by then the splash is
        // hidden.
        QVERIFY(QTest::qWaitFor([&] { return optionDialog->isVisible(); }, 5000));
        QVERIFY(!splash->isVisible());
        QCOMPARE(optionDialog->size(), QSize(320, 420));
        QVERIFY(rec.boxes.empty());
        QVERIFY(globalMessageBox);
        QVERIFY(!globalMessageBox->isVisible());
        // The dialog and the message box are held by global pointers, so the test deletes them
        // itself.
        delete optionDialog.data();
        delete globalMessageBox.data();
    }

    void startupGoesOnWithoutParameterFiles() {
        TempCwd cwd;
        Recorder rec;
        auto objects = runStartup();
        // Without system.ini the read error is reported twice, and start-up still goes on to the
        // option dialog.
        QCOMPARE(rec.texts(), QStringList({"Cannot read system.ini", "Cannot read system.ini"}));
        QVERIFY(optionDialog);
        QVERIFY(QTest::qWaitFor([&] { return optionDialog->isVisible(); }, 5000));
        delete optionDialog.data();
    }

    void closingTheDialogBeforeOkEndsTheProgram() {
        OptionDialog dialog;
        dialog.show();
        QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
        int code = -1;
        QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
        QEventLoop loop; // QCoreApplication::exit ends the innermost running loop
        code = loop.exec();
        // Closing the dialog before OK quits with exit code 0, and that code ends the local loop.
        QCOMPARE(code, 0);
        TempCwd cwd;
        Recorder rec;
        OptionDialog second;
        // showMainWindow creates the main window, which the test deletes through its global
        // pointer.
        second.showMainWindow();
        QVERIFY(second.mainWindowCreated());
        delete mainWindow.data();
    }
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
