// The main window's actions and menus: texts, shortcuts and first states, the language switch
// and its ids, the device-monitor toggle, the viewer program started and stopped, the about box
// and the maker's web address setting.
#include "core/globals.h"
#include "core/params.h"
#include "core/segments.h"
#include "shell/mainwindow.h"
#include "shell/optiondialog.h"
#include "shell/projectroad.h"
#include "shell/shellsettings.h"
#include "support/shellfixture.h"

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

namespace {
// Walks every QAction the window owns, at any depth, and returns the first whose text matches
// exactly, & mnemonic included. Returns nullptr when none does, which QVERIFY(action) catches
// where a row's text might be wrong.
QAction *actionNamed(MainWindow *window, const QString &text) {
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == text) return action;
    return nullptr;
}
} // namespace

class MenusTest : public QObject {
    Q_OBJECT
private slots:
    // The viewer tests point the global viewerProgramFolder at a run folder; clearing it after
    // every slot keeps that folder out of later slots.
    void cleanup() { viewerProgramFolder.clear(); }

    // One row per action: its text with the & mnemonic, status tip, shortcut and enabled state,
    // plus a checked column where 0 means checkable but unchecked and 1 checkable and checked.
    // Snap Shot, Start, Stop and Device Monitor are expected disabled, as no project is loaded
    // yet.
    void actionsStartAsGiven_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("checked"); // -1: not checkable
        QTest::newRow("Open") << "&Open..."
                              << "Open Project" << QKeySequence(QKeySequence::Open) << true << -1;
        QTest::newRow("Snap Shot") << "Snap S&hot..."
                                   << "Snap shot of screen" << QKeySequence() << false << -1;
        QTest::newRow("Print") << "&Print..."
                               << "Print the active document" << QKeySequence(QKeySequence::Print) << true
                               << -1;
        QTest::newRow("Print Preview") << "Print Pre&view"
                                       << "Display full pages" << QKeySequence() << true << -1;
        QTest::newRow("Exit") << "E&xit"
                              << "Exit 'ZV Vevozeroz2.6'" << QKeySequence(Qt::ALT | Qt::Key_F4) << true << -1;
        // Start and Stop are a checkable pair: before any simulation Stop is the checked one,
        // though both are disabled.
        QTest::newRow("Start") << "Sta&rt"
                               << "Start of simulation" << QKeySequence(Qt::Key_F3) << false << 0;
        QTest::newRow("Stop") << "S&top"
                              << "End of simulation" << QKeySequence(Qt::ALT | Qt::Key_F3) << false << 1;
        QTest::newRow("Device Monitor") << "Start of &Device Monitor"
                                        << "Start/End of Device Monitor" << QKeySequence() << false << -1;
        QTest::newRow("Viewer") << "Start&Viewer"
                                << "" << QKeySequence() << true << -1;
        // Only English starts checked because the slot stores LANGUAGE "2" before building its
        // window; Traditional is checkable and left unchecked.
        QTest::newRow("English") << "English"
                                 << "Change System Language into English" << QKeySequence() << true << 1;
        QTest::newRow("Traditional") << "Chinese Tranditional"
                                     << "Change System Language into Chinese Tranditional" << QKeySequence()
                                     << true << 0;
        QTest::newRow("About") << "&About ZV Vevozeroz2.6..."
                               << "Display 'ZV Simulator' information,version number" << QKeySequence()
                               << true << -1;
    }
    void actionsStartAsGiven() {
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, enabled);
        QFETCH(int, checked);
        // The fixture supplies the working folder and globals. LANGUAGE is set after it and before
        // the window under test, since that window, not the fixture's own, is the one examined.
        ShellFixture shell;
        SystemParameters[LANGUAGE].set("2");
        MainWindow window; // LANGUAGE 2 checks English
        QAction *action = actionNamed(&window, text);
        QVERIFY(action);
        QCOMPARE(action->statusTip(), tip);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->isEnabled(), enabled);
        // A -1 row must find a non-checkable action and skips the checked comparison; a 0 or 1 row
        // must find a checkable action in that state.
        QCOMPARE(action->isCheckable(), checked >= 0);
        if (checked >= 0) QCOMPARE(action->isChecked(), checked == 1);
    }

    void menusInOrder() {
        ShellFixture shell;
        QStringList titles;
        // The menu bar's top-level entries come back as menu actions in insertion order, so
        // comparing the text list pins the order of the four menus.
        for (QAction *menu : shell.window()->menuBar()->actions())
            titles << menu->text();
        QCOMPARE(titles, QStringList({"&Project", "&Simulator", "&Tool", "&Help"}));
        QStringList project;
        // Separators are written as "-" so the expected list also fixes where the Project menu's
        // dividers fall.
        for (QAction *a : shell.window()->menuBar()->actions().first()->menu()->actions())
            project << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(project, QStringList({"&Open...", "-", "Snap S&hot...", "-", "Page Set&up...",
                                       "Print Pre&view", "&Print...", "-", "E&xit"}));
        QVERIFY(!shell.window()->menuBar()->isVisible());
    }

    // Each row pairs an action's text with the id emitted by changeSystemLanguage and the LANGUAGE
    // index stored; in every row the id is the index plus one, e.g. English emits 3 and stores
    // "2". The trailing space in the Simplified text is part of the action text.
    void languageChoiceEmitsItsIdAndStoresLanguage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Traditional") << "Chinese Tranditional" << 1 << "0";
        QTest::newRow("Simplified") << "Chinese Simplified " << 2 << "1";
        QTest::newRow("English") << "English" << 3 << "2";
        QTest::newRow("Japanese") << "Japanese" << 4 << "3";
    }
    void languageChoiceEmitsItsIdAndStoresLanguage() {
        QFETCH(QString, text);
        QFETCH(int, id);
        QFETCH(QString, stored);
        ShellFixture shell;
        // An empty parameter file for panel type 8 is created and panelTypeNumber set to match, so
        // the language switch has a systemInf file to save into.
        QVERIFY(shell.cwd.write("systemInf/system8.ini", ""));
        panelTypeNumber = "8";
        // Starting LANGUAGE at "3x" gives a suffix the switch must keep: the test expects the new
        // index followed by the same x, e.g. "2x" after English.
        SystemParameters[LANGUAGE].set("3x");
        OptionDialog dialog;
        // The global optionDialog points at this dialog so the re-translation can set its language
        // index; it is reset to nullptr before the dialog is destroyed.
        optionDialog = &dialog;
        QSignalSpy spy(shell.window(), &MainWindow::changeSystemLanguage);
        actionNamed(shell.window(), text)->trigger();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), id);
        // No translation files here: LANGUAGE and the saved file still change.
        QCOMPARE(SystemParameters[LANGUAGE].value(), stored + "x");
        QVERIFY(shell.cwd.read("systemInf/system8.ini").contains("LANGUAGE=" + stored.toUtf8() + "x\r\n"));
        // The re-translation that follows a switch checks the entry and stores the index.
        QEvent change(QEvent::LanguageChange);
        // Sending LanguageChange by hand drives the re-translation; afterwards the x suffix is
        // gone in memory and in the file, and the matching language action is checked.
        QCoreApplication::sendEvent(shell.window(), &change);
        QVERIFY(shell.window()->languageAction(stored.toInt())->isChecked());
        QCOMPARE(dialog.languageIndex(), stored.toInt());
        QCOMPARE(SystemParameters[LANGUAGE].value(), stored);
        QVERIFY(shell.cwd.read("systemInf/system8.ini").contains("LANGUAGE=" + stored.toUtf8() + "\r\n"));
        optionDialog = nullptr;
        QVERIFY(shell.recorder.boxes.empty());
    }

    void deviceMonitorToggle() {
        ShellFixture shell;
        MainWindow *window = shell.window();
        int shows = 0, closes = 0;
        // The hooks swap the real show and close of the device monitor for counters, so the test
        // can check each ran exactly once.
        projectRoadHooks().showDeviceMonitor = [&shows] { ++shows; };
        projectRoadHooks().closeDeviceMonitor = [&closes] { ++closes; };
        QVERIFY(!window->deviceMonitorAction()->isEnabled());
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QVERIFY(window->deviceMonitorAction()->isEnabled());
        // Triggering shows the monitor: the shown flag, deviceMonitorWord 1, a running timer
        // polling every 50 ms and the End text must all agree.
        window->deviceMonitorAction()->trigger();
        QVERIFY(window->deviceMonitorShown());
        QCOMPARE(deviceMonitorWord(), 1);
        QVERIFY(window->deviceMonitorTimer()->isActive());
        QCOMPARE(window->deviceMonitorTimer()->interval(), 50);
        QCOMPARE(window->deviceMonitorAction()->text(), QString("End of &Device Monitor"));
        // Calling startDeviceMonitor directly while the monitor is shown must undo every piece of
        // state the trigger set, and call the close hook once.
        window->startDeviceMonitor();
        QVERIFY(!window->deviceMonitorShown());
        QCOMPARE(deviceMonitorWord(), 0);
        QVERIFY(!window->deviceMonitorTimer()->isActive());
        QCOMPARE(window->deviceMonitorAction()->text(), QString("Start of &Device Monitor"));
        QCOMPARE(shows, 1);
        QCOMPARE(closes, 1);
    }

    void viewerProgramStartsAndStops() {
        ShellFixture shell;
        MainWindow *window = shell.window();
        // PANELSIM_RUN_DIR must name a folder holding the viewer program, otherwise the exists
        // check fails before anything starts.
        viewerProgramFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        QVERIFY(QFile::exists(viewerProgramPath()));
        // The text switches to Stop as soon as the trigger runs; the process is started from the
        // program path, with no arguments and the run folder as working directory.
        window->viewerAction()->trigger();
        QVERIFY(window->viewerStarted());
        QCOMPARE(window->viewerAction()->text(), QString("Stop&Viewer"));
        QVERIFY(window->viewerProcess()->waitForStarted(10000));
        QCOMPARE(window->viewerProcess()->program(), viewerProgramPath());
        QVERIFY(window->viewerProcess()->arguments().isEmpty());
        // Canonical paths are compared so a trailing slash or a symbolic link in the environment
        // value does not break the match.
        QCOMPARE(QFileInfo(window->viewerProcess()->workingDirectory()).canonicalFilePath(),
                 QFileInfo(viewerProgramFolder).canonicalFilePath());
        window->viewerAction()->trigger();
        // A second trigger must stop the process before it returns, since the state is read with
        // no wait.
        QCOMPARE(window->viewerProcess()->state(), QProcess::NotRunning);
        QCOMPARE(window->viewerAction()->text(), QString("Start&Viewer"));

        // The user closes the viewer: the next change event shows Start again.
        window->viewerAction()->trigger();
        QVERIFY(window->viewerProcess()->waitForStarted(10000));
        window->viewerProcess()->kill();
        QVERIFY(window->viewerProcess()->waitForFinished(10000));
        QCOMPARE(window->viewerAction()->text(), QString("Stop&Viewer"));
        // The kill alone leaves the Stop text in place; any change event, here the window-title
        // change, makes the window see the finished process and reset both text and flag.
        window->setWindowTitle("changed");
        QCOMPARE(window->viewerAction()->text(), QString("Start&Viewer"));
        QVERIFY(!window->viewerStarted());
    }

    // A folder without the program: the trigger still shows Stop at once, and the failed start is
    // only reflected after the next change event.
    void viewerThatCannotStartIsCorrectedLater() {
        ShellFixture shell;
        MainWindow *window = shell.window();
        viewerProgramFolder = shell.cwd.file("nowhere");
        window->viewerAction()->trigger();
        QCOMPARE(window->viewerAction()->text(), QString("Stop&Viewer"));
        // The result is ignored because the start is expected to fail; the wait only gives the
        // failure time to happen before the title change.
        window->viewerProcess()->waitForStarted(2000);
        window->setWindowTitle("changed");
        QCOMPARE(window->viewerAction()->text(), QString("Start&Viewer"));
    }

    void closingTheWindowEndsTheViewer() {
        ShellFixture shell;
        viewerProgramFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        shell.window()->viewerAction()->trigger();
        QProcess *viewer = shell.window()->viewerProcess();
        QVERIFY(viewer->waitForStarted(10000));
        shell.window()->close();
        // Closing must end the viewer before close() returns, as the state is read without any
        // wait.
        QCOMPARE(viewer->state(), QProcess::NotRunning);
    }

    void aboutBox() {
        ShellFixture shell;
        // The box is built ahead of use: parented to the window, window-modal, with Ok as its only
        // button, and hidden until the About action runs.
        QMessageBox *box = shell.window()->aboutBox();
        QCOMPARE(box->parent(), shell.window());
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        // Only the window-type bits of the flags are compared, so extra hint flags do not affect
        // the check.
        QCOMPARE(int(box->windowFlags() & Qt::WindowType_Mask), 7);
        QVERIFY(!box->isVisible());
        actionNamed(shell.window(), "&About ZV Vevozeroz2.6...")->trigger();
        QVERIFY(box->isVisible());
        box->hide();
    }

    void makerWebAddressIsASetting_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("url");
        QTest::newRow("none") << QByteArray() << QString();
        QTest::newRow("host name") << QByteArray("[Web]\nMakerAddress=www.example.org\n")
                                   << "http://www.example.org";
        QTest::newRow("https kept") << QByteArray("[Web]\nMakerAddress=https://example.org/a\n")
                                    << "https://example.org/a";
        QTest::newRow("other scheme refused")
            << QByteArray("[Web]\nMakerAddress=file:///etc/passwd\n") << QString();
    }
    void makerWebAddressIsASetting() {
        QFETCH(QByteArray, file);
        QFETCH(QString, url);
        TempCwd cwd;
        // The "none" row carries a null QByteArray, so no settings file is written at all, rather
        // than an empty one.
        if (!file.isNull()) QVERIFY(cwd.write(shellsettings::kSettingsFile, file));
        QCOMPARE(shellsettings::makerWebUrl().toString(), url);
    }

    void webTipNamesTheConfiguredAddress() {
        ShellFixture shell;
        QAction *web = actionNamed(shell.window(), "&Connect to Korvane Web...");
        QVERIFY(web);
        QCOMPARE(web->statusTip(), QString("Open the maker's web site"));
        QVERIFY(shell.cwd.write(shellsettings::kSettingsFile, "[Web]\nMakerAddress=www.example.org\n"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(shell.window(), &change);
        QCOMPARE(web->statusTip(), QString("www.example.org"));
    }
};

QTEST_MAIN(MenusTest)
#include "test_menus.moc"
