// The project road end to end, off-line: a written package through the real unpacker library and
// thread, the checks, the load, the first page with its parts, run and stop, a second package
// over the first, and each refusal with its text.
#include "core/globals.h"
#include "core/params.h"
#include "core/parseeditorthread.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "core/sramfile.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "shell/projectroad.h"
#include "support/shellfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

// Writes project packages, opens them through the shell, and checks the result. It covers the page
// and run state after good opens, the exact text of each refusal, failed loads over an already
// open project, and mapping model names to numbers. Each test makes its own ShellFixture, whose
// window, recorder of message boxes and panel text stand for what the user sees. The state is read
// from globals such as currentPage, TopStack, runState() and the segment images. Opens that
// replace pages are followed by ShellFixture::flushDeletes before pages are checked. Every refusal
// case ends by opening a good package, to show that the program still works. Declaring the
// metatype lets PackageSpec be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(PackageSpec)

namespace {
// Only direct widget children are collected, by object name, and the names are sorted so the
// comparison does not depend on creation order.
QStringList partNames(QWidget *page) {
    QStringList names;
    for (QObject *child : page->children())
        if (auto *w = qobject_cast<QWidget *>(child)) names << w->objectName();
    names.sort();
    return names;
}

uint8_t internalByte(std::size_t offset) {
    // Reads one byte at the given offset in the internal image segment.
    return loadField<uint8_t>(segmentData(SegmentId::InternalImage), offset);
}
} // namespace

class ProjectOpenTest : public QObject {
    Q_OBJECT
private slots:
    void openRunStopReopenAndClose() {
        ShellFixture shell;
        MainWindow *w = shell.window();
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QVERIFY(w->projectLoaded());
        // A good open shows no message box.
        QVERIFY(shell.recorder.boxes.empty());
        QCOMPARE(shell.panelText(), QString("OS is initial..."));
        // The file holds exactly the working folder's path as UTF-8 bytes.
        QCOMPARE(shell.cwd.read("sys_language/path.mgr"), shell.cwd.path().toUtf8());

        // Page 1 is on the top stack with its parts, and the off-line simulation runs at once.
        QVERIFY(currentPage);
        QCOMPARE(currentPage->pageNumber(), uint16_t(1));
        QCOMPARE(TopStack->currentWidget(), static_cast<QWidget *>(currentPage));
        QCOMPARE(partNames(currentPage), (QStringList{"clock", "draw", "text"}));
        QVERIFY(baseWindow->isVisible());
        QCOMPARE(runState(), int32_t(RunRunning));
        QCOMPARE(simulationMode.load(), uint8_t(SimOffline));
        // Start stays checked but disabled while running, so it cannot be triggered twice.
        QVERIFY(w->startAction()->isChecked() && !w->startAction()->isEnabled());
        QVERIFY(!w->runLamp()->isVisible()); // a ZR model has no lamp
        // AUTORUN 0: the system menu's Run hands over to the page and its 50 ms timer.
        QTRY_COMPARE(currentPageNumber, uint16_t(1));
        // The page's timer must have been started once the menu handed over.
        QVERIFY(pageTimerId != 0);

        w->stopAction()->trigger();
        QCOMPARE(runState(), int32_t(RunStopped));
        QCOMPARE(simulationMode.load(), uint8_t(SimOfflineStopped));
        // After a stop only Start can be used.
        QVERIFY(w->startAction()->isEnabled() && !w->stopAction()->isEnabled());
        w->startAction()->trigger();
        QCOMPARE(runState(), int32_t(RunRunning));
        QCOMPARE(simulationMode.load(), uint8_t(SimOffline));

        // A second package replaces the first: images cleared, user level 0, new first page.
        QPointer<HMI_UserPage> firstPage = currentPage;
        // Byte 8300 is set to 0x5A and the user level to 5, so that resetting to 0 on the second
        // open is visible.
        storeField<uint8_t>(segmentData(SegmentId::InternalImage), 8300, 0x5A);
        securityStore.setCurrentLevel(5);
        PackageSpec second;
        second.title = "Second project";
        second.firstPageLevel = 0;
        QVERIFY(shell.open(shell.writePackage("second.emu0", second)));
        ShellFixture::flushDeletes();
        QVERIFY(w->projectLoaded());
        QVERIFY(!firstPage);
        QVERIFY(currentPage);
        // The stack holds the system stack plus the new first page. The old page is gone, as the
        // null QPointer shows.
        QCOMPARE(TopStack->count(), 2);
        QCOMPARE(internalByte(8300), uint8_t(0));
        QCOMPARE(securityStore.currentLevel(), uint8_t(0));
        QCOMPARE(runState(), int32_t(RunRunning));

        // Closing removes the instance folder and leaves other instances' folders alone.
        QVERIFY(shell.cwd.write("project/777/keep", "other"));
        // The instance folder holds the unpacked pages until the window closes.
        QVERIFY(QFileInfo::exists("project/4242/image1.pag"));
        w->close();
        QVERIFY(!QFileInfo::exists("project/4242"));
        QVERIFY(QFileInfo::exists("project/777/keep"));
        // Closing also closes the SRAM file.
        QVERIFY(!sram::isOpen());
    }

    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<PackageSpec>("spec");
        // A non-empty caption means a message box, checked by caption and text. An empty one means
        // the text appears on the panel instead.
        QTest::addColumn<QString>("caption"); // empty: a panel message
        QTest::addColumn<QString>("text");
        PackageSpec plain;
        // Only the file name differs from the good packages.
        QTest::newRow("name") << "upper.EMU0" << plain << "Warnning"
                              << "Project Name is Error!";
        PackageSpec bad = plain;
        bad.badSignature = true;
        QTest::newRow("unpack fails") << "bad.emu0" << bad << ""
                                      << "ZV Vevozeroz2.6 try to open the project, but failed.";
        PackageSpec noInfo = plain;
        noInfo.infoName.clear();
        QTest::newRow("no project information") << "noinfo.emu0" << noInfo << "Application"
                                                << "Cannot read page file";
        PackageSpec bare = plain;
        bare.infoName = "di200.ifo";
        QTest::newRow("bare information name") << "bare.emu0" << bare << "Application"
                                               << "Cannot read page file";
        PackageSpec model = plain;
        model.model = "ZV-408-CT-00";
        QTest::newRow("model") << "model.emu0" << model << ""
                               << "ZV type(Resolution) of the project is different from the one specified in "
                                  "the 'ZV Vevozeroz2.6'.";
        PackageSpec zv = plain;
        zv.version = "zV os 3.0";
        QTest::newRow("series word") << "zv.emu0" << zv << ""
                                     << "Wrong os version:zV os 3.0";
        PackageSpec dash = plain;
        dash.version = "OS 2.6 buil-7";
        // The row name points at the character at index 11 of the version text, which the check
        // inspects.
        QTest::newRow("twelfth character") << "dash.emu0" << dash << ""
                                           << "Current os version is not supported:";
        PackageSpec both = plain;
        both.version = "ZV 2.6 buil-x";
        // This version fails both version checks, and the message of the later check is the one
        // shown.
        QTest::newRow("both: the later wins") << "both.emu0" << both << ""
                                              << "Current os version is not supported:";
        for (const char *file : {"Pages.sys", "image1.pag", "number8.pad"}) {
            PackageSpec missing = plain;
            missing.omit = {file};
            // One row is added per missing file, and addRow formats the file name into the row
            // name.
            QTest::addRow("missing %s", file) << QString("missing-%1.emu0").arg(file) << missing << ""
                                              << "ZV Vevozeroz2.6 try to open the project, but failed.";
        }
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(PackageSpec, spec);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        ShellFixture shell;
        MainWindow *w = shell.window();
        // The result of the open is not checked, because a refusal may return either way.
        shell.open(shell.writePackage(name, spec));
        QVERIFY(!w->projectLoaded());
        if (caption.isEmpty()) {
            QCOMPARE(shell.panelText(), text);
            QVERIFY(shell.recorder.boxes.empty());
        } else {
            QCOMPARE(shell.recorder.boxes.size(), size_t(1));
            QCOMPARE(shell.recorder.boxes[0].caption, caption);
            QCOMPARE(shell.recorder.boxes[0].text, text);
        }
        // The opening flag must be cleared after a refusal, or later opens would be affected.
        QCOMPARE(projectOpening, uint8_t(0));
        // The program stays usable: the next good package loads.
        QVERIFY(shell.open(shell.writePackage("good.emu0")));
        QVERIFY(w->projectLoaded());
        QVERIFY(currentPage);
    }

    // A package that unpacks but whose project load ends says the open failed, shows no page and
    // keeps saying so past the start-up message's time, whether or not a project was open before.
    void loadThatEndsFailsOutLoud_data() {
        QTest::addColumn<PackageSpec>("spec");
        QTest::addColumn<bool>("openFirst");
        PackageSpec plain;
        // A different set of files from the refusal rows: here unpacking succeeds and the load
        // stops partway through.
        for (const char *file : {"Pages.sys", "image1.pag", "number.pad", "number16.pad"}) {
            PackageSpec missing = plain;
            missing.omit = {file};
            QTest::addRow("missing %s", file) << missing << false;
        }
        PackageSpec cut = plain;
        // Pages.sys is kept but shortened to 10 bytes.
        cut.pagesSysBytes = 10;
        QTest::newRow("Pages.sys cut short") << cut << false;
        PackageSpec noPage = plain;
        noPage.omit = {"image1.pag"};
        QTest::newRow("missing image1.pag over an open project") << noPage << true;
    }
    void loadThatEndsFailsOutLoud() {
        QFETCH(PackageSpec, spec);
        QFETCH(bool, openFirst);
        ShellFixture shell;
        MainWindow *w = shell.window();
        if (openFirst) {
            QVERIFY(shell.open(shell.writePackage("first.emu0")));
            // 1700 ms is more than the 1.5 s the start-up message stays, so the failure text is
            // not hidden by that message's timer.
            QTest::qWait(1700); // the first project's start-up message has gone
        }
        QVERIFY(shell.open(shell.writePackage("ends.emu0", spec)));
        ShellFixture::flushDeletes();
        const QString failed = "ZV Vevozeroz2.6 try to open the project, but failed.";
        QCOMPARE(shell.panelText(), failed);
        // Over an open project the shell first re-reads "system.ini", which this folder lacks.
        if (!openFirst) QVERIFY(shell.recorder.boxes.empty());
        QVERIFY(!w->projectLoaded());
        QVERIFY(!currentPage);
        QVERIFY(!qobject_cast<HMI_UserPage *>(TopStack->currentWidget()));
        QCOMPARE(runState(), int32_t(RunNoProject));
        QVERIFY(!sram::isOpen());
        QTest::qWait(1700); // past the start-up message's 1.5 s
        // The failure message must still be showing after the start-up message's time has passed.
        QVERIFY(panelMessageBox->isVisible());
        QCOMPARE(shell.panelText(), failed);
        QCOMPARE(currentPageNumber, uint16_t(0));
        QVERIFY(shell.open(shell.writePackage("good.emu0")));
        QVERIFY(w->projectLoaded());
        QVERIFY(currentPage);
    }

    // A package refused over a loaded project takes the old project with it: its folder is already
    // gone, so no page of it stays on screen to be touched; Start and Stop are off as before any
    // project, and a panel message can be closed.
    void failedOpenOverALoadedProject_data() {
        QTest::addColumn<QString>("kind"); // text, truncated, or a package spoilt by the spec
        QTest::addColumn<PackageSpec>("spec");
        QTest::addColumn<QString>("panel"); // empty: a warning box, and no panel message stays
        const QString failed = "ZV Vevozeroz2.6 try to open the project, but failed.";
        PackageSpec plain;
        QTest::newRow("text file") << "text" << plain << failed;
        QTest::newRow("truncated package") << "truncated" << plain << failed;
        PackageSpec noPage = plain;
        noPage.omit = {"image1.pag"};
        QTest::newRow("load ends") << "spec" << noPage << failed;
        PackageSpec model = plain;
        model.model = "ZV-408-CT-00";
        QTest::newRow("model") << "spec" << model
                               << "ZV type(Resolution) of the project is different from the one specified in "
                                  "the 'ZV Vevozeroz2.6'.";
        PackageSpec version = plain;
        version.version = "zV os 3.0";
        QTest::newRow("version") << "spec" << version << "Wrong os version:zV os 3.0";
        PackageSpec noInfo = plain;
        noInfo.infoName.clear();
        QTest::newRow("no project information") << "spec" << noInfo << "";
    }
    void failedOpenOverALoadedProject() {
        QFETCH(QString, kind);
        QFETCH(PackageSpec, spec);
        QFETCH(QString, panel);
        ShellFixture shell;
        MainWindow *w = shell.window();
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QTRY_COMPARE(currentPageNumber, uint16_t(1));
        // The parameter file that an open over a project reads again.
        panelTypeNumber = QStringLiteral("8");
        QVERIFY(QDir().mkpath("systemInf"));
        QVERIFY(saveSystemParameter());
        // Boxes from the first open are discarded, so the count below covers only the bad open.
        shell.recorder.clear();

        QString bad = shell.cwd.file("bad.emu0");
        if (kind == "text") {
            QVERIFY(shell.cwd.write("bad.emu0", "not a package, only text\n"));
        } else if (kind == "truncated") {
            QFile whole(shell.writePackage("whole.emu0"));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            // Only the first half of a valid package's bytes is written.
            QVERIFY(shell.cwd.write("bad.emu0", whole.readAll().left(whole.size() / 2)));
        } else {
            bad = shell.writePackage("bad.emu0", spec);
        }
        QVERIFY(shell.open(bad));
        ShellFixture::flushDeletes();

        QVERIFY(!w->projectLoaded());
        QVERIFY(!currentPage);
        QCOMPARE(TopStack->count(), 1);
        // The base window is hidden, so no page of the old project can be clicked.
        QVERIFY(!baseWindow->isVisible());
        QCOMPARE(runState(), int32_t(RunNoProject));
        QVERIFY(!w->startAction()->isEnabled() && !w->startAction()->isChecked());
        // Stop stays checked although disabled, the same as before any project was open.
        QVERIFY(!w->stopAction()->isEnabled() && w->stopAction()->isChecked());
        // The run state must stay the same after the trigger.
        w->startAction()->trigger(); // F3 over no project does nothing
        QCOMPARE(runState(), int32_t(RunNoProject));
        if (panel.isEmpty()) {
            QCOMPARE(shell.recorder.boxes.size(), size_t(1));
            QVERIFY(!panelMessageBox->isVisible());
        } else {
            QVERIFY(shell.recorder.boxes.empty());
            QCOMPARE(shell.panelText(), panel);
            QVERIFY(panelMessageBox->isVisible());
            // The panel message must offer a close button, and a click on it must hide the
            // message.
            QVERIFY(panelMessageBox->closeButton()->isVisible());
            QTest::mouseClick(panelMessageBox->closeButton(), Qt::LeftButton);
            QVERIFY(!panelMessageBox->isVisible());
        }
        // The next good package loads and runs.
        QVERIFY(shell.open(shell.writePackage("good.emu0")));
        ShellFixture::flushDeletes();
        QVERIFY(w->projectLoaded());
        QVERIFY(currentPage);
        QVERIFY(baseWindow->isVisible());
        QCOMPARE(runState(), int32_t(RunRunning));
    }

    // A refused package leaves the panel screen as it was before any project: its empty
    // background, whatever the reason and whether or not a project was shown before, and no
    // picture of the bezel.
    void refusedOpenLeavesTheScreenEmpty_data() {
        QTest::addColumn<PackageSpec>("spec");
        QTest::addColumn<bool>("openFirst");
        PackageSpec model;
        model.model = "ZV-408-CT-00";
        PackageSpec version;
        version.version = "zV os 3.0";
        PackageSpec bad;
        bad.badSignature = true;
        PackageSpec noPage;
        noPage.omit = {"image1.pag"};
        QTest::newRow("model over a project") << model << true;
        QTest::newRow("version over a project") << version << true;
        QTest::newRow("bad package over a project") << bad << true;
        QTest::newRow("load ends over a project") << noPage << true;
        QTest::newRow("model, first open") << model << false;
        QTest::newRow("load ends, first open") << noPage << false;
    }
    void refusedOpenLeavesTheScreenEmpty() {
        QFETCH(PackageSpec, spec);
        QFETCH(bool, openFirst);
        ShellFixture shell;
        MainWindow *w = shell.window();
        const QRect screen(screenX, screenY, screenWidthInt, screenHeightInt);
        // This grab shows the screen before any project, the reference for comparison.
        const QImage empty = w->grab(screen).toImage();
        if (openFirst) {
            QVERIFY(shell.open(shell.writePackage("first.emu0")));
            QTRY_COMPARE(currentPageNumber, uint16_t(1));
            // The loaded page must change the screen, otherwise a match with the reference would
            // prove nothing.
            QVERIFY(w->grab(screen).toImage() != empty);
        }
        QVERIFY(shell.open(shell.writePackage("bad.emu0", spec)));
        ShellFixture::flushDeletes();
        QVERIFY(!w->projectLoaded());
        // The panel message says why; around it the screen is as before.
        QVERIFY(panelMessageBox->isVisible());
        // The message geometry is shifted by the screen's origin so it lines up with the grabbed
        // pixels. Pixels inside it are allowed to change.
        const QRect message = panelMessageBox->geometry().translated(-screen.topLeft());
        const QImage after = w->grab(screen).toImage();
        QCOMPARE(after.size(), empty.size());
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (!message.contains(x, y) && after.pixel(x, y) != empty.pixel(x, y)) ++changed;
        QCOMPARE(changed, 0);
    }

    void projectModelTable_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("number");
        QTest::newRow("first row") << "ZV-406-GS-00" << 0 << 0;
        // Model number 0 is also what unknown names get, so the "default model" row expects 8.
        QTest::newRow("default model") << "ZR-307-CT-00" << 0 << 8;
        QTest::newRow("only the first 12 characters") << "ZR-310-CT-11xyz" << 0 << 14;
        QTest::newRow("compact horizontal") << "ZR-305-anything" << 0 << 15;
        // The same prefix gives 15 or 16 depending on verticalModel alone.
        QTest::newRow("compact vertical") << "ZR-305" << 1 << 16;
        QTest::newRow("0S") << "ZR-307-CT-0S" << 0 << 17;
        QTest::newRow("1S") << "ZR-307-CT-1S" << 0 << 18;
        // Lower case does not match, so the name falls to 0 like the unknown row.
        QTest::newRow("case matters") << "zr-307-ct-00" << 0 << 0;
        QTest::newRow("unknown") << "ZV-406-CT" << 0 << 0;
    }
    void projectModelTable() {
        QFETCH(QString, model);
        QFETCH(int, vertical);
        QFETCH(int, number);
        ShellFixture shell;
        verticalModel = uint8_t(vertical);
        QCOMPARE(projectModelNumber(model), number);
        // With ZV_TYPE set to the mapped number, the project's model must match.
        SystemParameters[ZV_TYPE].set(QByteArray::number(number));
        QVERIFY(projectModelMatches(model));
        SystemParameters[ZV_TYPE].set("x");
        // With a non-numeric ZV_TYPE, only models that map to 0 still match.
        QCOMPARE(projectModelMatches(model), number == 0);
    }

    void cancelledDialogChangesNothing() {
        ShellFixture shell;
        // The timer fires inside the file dialog's modal loop and rejects it, so openZvProgram
        // returns without a file.
        QTimer::singleShot(200, [] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        shell.window()->openZvProgram();
        QCOMPARE(projectOpening, uint8_t(0));
        // Cancelling starts no unpacking and leaves the opening flag cleared.
        QVERIFY(!unpackingThread().isRunning());
        QVERIFY(!shell.window()->projectLoaded());
    }
};

QTEST_MAIN(ProjectOpenTest)
#include "test_projectopen.moc"
