// The start-up options dialog: preselection from the stored keys, the change mask, what OK
// stores and creates, Cancel before and after the first OK, and the Detail buttons.
#include "core/globals.h"
#include "core/params.h"
#include "core/screengeometry.h"
#include "core/simmode.h"
#include "screen/hmi_basewindow.h"
#include "screen/panelscreen.h"
#include "shell/fontfitlayout.h"
#include "shell/mainwindow.h"
#include "shell/optioncomportsetup.h"
#include "shell/optiondialog.h"
#include "shell/projectroad.h"
#include "support/paramfile.h"
#include "support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Looks up a combo box by object name; returns nullptr when the dialog has none by that name.
QComboBox *list(OptionDialog &dialog, const char *name) {
    return dialog.findChild<QComboBox *>(QLatin1String(name));
}

// setCurrentIndex alone does not emit activated, the user-choice signal the dialog reacts to, so
// the signal is emitted by hand to make the pick count as the user's.
void choose(QComboBox *box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// A run folder with "system.ini" naming the type and that type's parameter file.
void writeRunFolder(const TempCwd &cwd, const QByteArray &type, const QByteArray &zvType,
                    const QByteArray &com1, const QByteArray &com2, const QByteArray &com3) {
    // Starts from a parameter set in which every key holds a different value, then fixes language,
    // model code, resolution and the three PC ports. system.ini holds only the type number, naming
    // systemInf/system<type>.ini, and both files are read back into the globals so that a dialog
    // built afterwards preselects from them.
    QList<QByteArray> values = paramfile::distinctValues();
    values[LANGUAGE] = "2";
    values[ZV_TYPE] = zvType;
    values[ZV_RESOLUTION] = "0";
    values[ZV_COM1_RELATION_PC_PORT] = com1;
    values[ZV_COM2_RELATION_PC_PORT] = com2;
    values[ZV_COM3_RELATION_PC_PORT] = com3;
    QVERIFY(cwd.write("system.ini", type));
    QVERIFY(cwd.write("systemInf/system" + type + ".ini", paramfile::build(values)));
    QVERIFY(readSystemIni());
    QVERIFY(readSystemParameter());
}

void closeMainWindow() {
    delete mainWindow.data();
    QVERIFY(!mainWindow);
}
} // namespace

class OptionDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Every slot starts from reset globals, off-line mode and a fixed 1920 x 1080 desktop, so
    // sizes and preselections depend neither on earlier slots nor on the machine.
    void init() {
        resetCoreGlobals();
        resetScreenGeometry();
        resetProjectRoad();
        simulationMode.store(SimOffline);
        desktopWidth = 1920;
        desktopHeight = 1080;
    }
    // Deletes any main window an OK in the slot created, so the next slot's first OK makes a new
    // one.
    void cleanup() { delete mainWindow.data(); }

    // Rows map a stored model code and COM2 name to the expected model index, resolution entries,
    // screen size and COM2 index. Port entry i holds COM(i+1): "COM5" gives 4 and "COM100" gives
    // 99, the last of 100, while "", "COMx" and "COM101" match nothing and give -1. Codes 3 and 6
    // are not in the model list yet still set a screen; 19 gives no resolution and a 0 x 0 screen.
    void preselectionFromTheStoredKeys_data() {
        QTest::addColumn<QByteArray>("zvType");
        QTest::addColumn<QByteArray>("com2");
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<QStringList>("resolution");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("com2Index");
        QTest::newRow("ZR-308") << QByteArray("11") << QByteArray("COM5") << 3 << QStringList{"800 x 600"}
                                << QSize(800, 600) << 4;
        QTest::newRow("ZR-305 vertical") << QByteArray("16") << QByteArray("COM100") << 8
                                         << QStringList{"272 x 480"} << QSize(272, 480) << 99;
        QTest::newRow("code 3 not listed")
            << QByteArray("3") << QByteArray("") << -1 << QStringList{"320 x 240"} << QSize(320, 240) << -1;
        QTest::newRow("code 6 not listed") << QByteArray("6") << QByteArray("COMx") << -1
                                           << QStringList{"800 x 600"} << QSize(800, 600) << -1;
        QTest::newRow("code 19") << QByteArray("19") << QByteArray("COM101") << -1 << QStringList{}
                                 << QSize(0, 0) << -1;
    }
    void preselectionFromTheStoredKeys() {
        QFETCH(QByteArray, zvType);
        QFETCH(QByteArray, com2);
        QFETCH(int, modelIndex);
        QFETCH(QStringList, resolution);
        QFETCH(QSize, screen);
        QFETCH(int, com2Index);
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", zvType, "COM1", com2, "COM3");
        OptionDialog dialog;
        QCOMPARE(list(dialog, "modelList")->count(), 11);
        QCOMPARE(list(dialog, "modelList")->currentIndex(), modelIndex);
        QStringList entries;
        for (int i = 0; i < list(dialog, "resolutionList")->count(); ++i)
            entries << list(dialog, "resolutionList")->itemText(i);
        QCOMPARE(entries, resolution);
        QVERIFY(!list(dialog, "resolutionList")->isEnabled());
        QCOMPARE(QSize(screenWidth, screenHeight), screen);
        QCOMPARE(list(dialog, "com1PortList")->count(), 100);
        QCOMPARE(list(dialog, "com1PortList")->itemText(99), QString("COM100"));
        QCOMPARE(list(dialog, "com2PortList")->currentIndex(), com2Index);
        QCOMPARE(list(dialog, "simulationTypeList")->currentIndex(), 0);
        QCOMPARE(dialog.languageIndex(), 2);
        // Preselection leaves the change mask at zero, and in off-line mode the port group stays
        // disabled.
        QCOMPARE(dialog.changeMask(), uint8_t(0));
        QVERIFY(!dialog.findChild<QGroupBox *>("comPortGroup")->isEnabled());
        QCOMPARE(dialog.size(), QSize(320, 420));
        QVERIFY(rec.boxes.empty());
    }

    void firstOkWithoutChangeWritesNoKeyAndCreatesTheMainWindow() {
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", "8", "COM4", "COM5", "COM6");
        // system.ini is removed after the globals are read, so its absence after OK shows that an
        // unchanged OK writes no type file.
        QVERIFY(QFile::remove("system.ini"));
        const QByteArray before = cwd.read("systemInf/system8.ini");
        OptionDialog dialog;
        dialog.show();
        // OK hides the dialog, keeps off-line mode, and creates and shows the main window; the
        // bezel's base window appears later, hence the QTRY wait.
        QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.mainWindowCreated());
        QVERIFY(!QFile::exists("system.ini"));
        QCOMPARE(simulationMode.load(), uint8_t(SimOffline));
        QCOMPARE(panelModelName, QString("ZR-307-CT-00"));
        QVERIFY(mainWindow);
        QVERIFY(mainWindow->isVisible());
        QTRY_VERIFY(baseWindow);
        // No key was written; the language step saved the same values again.
        const QByteArray after = cwd.read("systemInf/system8.ini");
        QCOMPARE(after, before);
        QVERIFY(rec.boxes.empty());

        // A second OK makes no second main window.
        MainWindow *first = mainWindow;
        // Calling showMainWindow a second time must reuse the window the first call made.
        dialog.showMainWindow();
        QCOMPARE(mainWindow.data(), first);
    }

    // Opened again from the bezel's context menu, the dialog comes up over the bezel and takes
    // the keyboard. The offscreen platform keeps no stacking order, so the same steps run once
    // more on a bare X server without a window manager, where a window shown again keeps its old
    // place below the windows made after it.
    void reopenedDialogComesUpOverTheBezel() {
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", "8", "COM4", "COM5", "COM6");
        OptionDialog dialog;
        // The global optionDialog points at this dialog, so the bezel's Option entry can show it
        // again.
        optionDialog = &dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QVERIFY(mainWindow && !dialog.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow.data()));
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow.data()));

        // The Option entry is found by its text in the main window's context menu and triggered as
        // a user would.
        QAction *option = nullptr;
        for (QAction *action : mainWindow->contextMenu()->actions())
            if (action->text() == QLatin1String("&Option...")) option = action;
        QVERIFY(option);
        option->trigger();
        QVERIFY(dialog.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&dialog));
        // Under the X platform the stacking check runs directly; the early return also keeps this
        // run, which may be the child started below, from starting another child.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // The window the X server shows at the dialog's centre.
            QTRY_COMPARE(QApplication::topLevelAt(dialog.geometry().center()),
                         static_cast<QWidget *>(&dialog));
            return;
        }

        // On any other platform the test binary relaunches itself under xvfb-run with only this
        // slot named: -a picks a free display number and -s passes the screen size to the X
        // server.
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        QVERIFY2(!xvfb.isEmpty(), "xvfb-run is missing (Debian package xvfb)");
        QProcess bare;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The X platform's D-Bus client keeps a buffer to the end: not a leak of ours.
        QVERIFY(cwd.write("lsan.supp", "leak:libdbus-1.so\n"));
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + cwd.file("lsan.supp"));
        bare.setProcessEnvironment(env);
        // Merged channels put the child's errors and test log into one buffer, which is printed as
        // the failure message if the child fails.
        bare.setProcessChannelMode(QProcess::MergedChannels);
        bare.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"),
                          QStringLiteral("-screen 0 1920x1080x24"), QCoreApplication::applicationFilePath(),
                          QStringLiteral("reopenedDialogComesUpOverTheBezel")});
        QVERIFY(bare.waitForFinished(120000));
        const QByteArray output = bare.readAll();
        QVERIFY2(bare.exitStatus() == QProcess::NormalExit && bare.exitCode() == 0, output.constData());
        // A zero exit alone is not enough: the log must show that this exact slot passed, so a
        // child that ran no slot does not count.
        QVERIFY2(output.contains("PASS   : OptionDialogTest::reopenedDialogComesUpOverTheBezel()"),
                 output.constData());
    }

    void okAfterAPortChoiceStoresAllChoices() {
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", "8", "COM1", "", "COM3");
        OptionDialog dialog;
        // Choosing on-line enables the port group and sets the simulation-type bit.
        choose(list(dialog, "simulationTypeList"), 1);
        QVERIFY(dialog.findChild<QGroupBox *>("comPortGroup")->isEnabled());
        choose(list(dialog, "com1PortList"), 0); // the stored port again: no change
        QCOMPARE(dialog.changeMask(), uint8_t(OptionDialog::SimulationTypeChanged));
        // Entry 6 is COM7, which differs from the stored COM3, so the COM3 bit joins the mask.
        choose(list(dialog, "com3PortList"), 6);
        QCOMPARE(dialog.changeMask(),
                 uint8_t(OptionDialog::SimulationTypeChanged | OptionDialog::Com3PortChanged));
        // Clearing COM2 without emitting activated sets no bit, and the stored empty value stays.
        list(dialog, "com2PortList")->setCurrentIndex(-1);
        // OK writes every choice, not only the changed ones, saves system.ini, switches to on-line
        // mode, reports simulation type 2 for list entry 1 and clears the mask.
        dialog.showMainWindow();
        QCOMPARE(SystemParameters[ZV_TYPE].value(), QString("8"));
        QCOMPARE(SystemParameters[ZV_RESOLUTION].value(), QString("0"));
        QCOMPARE(SystemParameters[ZV_COM1_RELATION_PC_PORT].value(), QString("COM1"));
        QCOMPARE(SystemParameters[ZV_COM2_RELATION_PC_PORT].value(), QString(""));
        QCOMPARE(SystemParameters[ZV_COM3_RELATION_PC_PORT].value(), QString("COM7"));
        QCOMPARE(cwd.read("system.ini"), QByteArray("8"));
        QVERIFY(cwd.read("systemInf/system8.ini").contains("ZV_COM3_RELATION_PC_PORT=COM7\r\n"));
        QCOMPARE(simulationMode.load(), uint8_t(SimOnline));
        QCOMPARE(dialog.simulationType(), 2);
        QCOMPARE(dialog.changeMask(), uint8_t(0));
    }

    void unlistedCodeIsStoredPlusEight() {
        TempCwd cwd;
        Recorder rec;
        // Code 3 has no model list entry, so nothing is preselected; the port change gives OK
        // something to save, and the code is written back as 3 + 8 = 11.
        writeRunFolder(cwd, "8", "3", "COM1", "COM2", "COM3");
        OptionDialog dialog;
        choose(list(dialog, "com1PortList"), 1);
        dialog.showMainWindow();
        QCOMPARE(SystemParameters[ZV_TYPE].value(), QString("11"));
    }

    void choosingAnotherModelWritesItsParameterFileAtOnce() {
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", "8", "COM2", "COM3", "COM4");
        QVERIFY(cwd.write("systemInf/system12.ini", paramfile::build()));
        OptionDialog dialog;
        // Entry 0 is the stored model 8, so choosing it sets no bit.
        choose(list(dialog, "modelList"), 0); // the current model: nothing happens
        QCOMPARE(dialog.changeMask(), uint8_t(0));
        // Entry 4 is model code 12: the pick sets the model and resolution bits, switches
        // panelTypeNumber and the screen to 800 x 600, and writes the in-memory set into
        // system12.ini at once, replacing its defaults.
        choose(list(dialog, "modelList"), 4);
        QCOMPARE(dialog.changeMask(), uint8_t(OptionDialog::ModelChanged | OptionDialog::ResolutionChanged));
        QCOMPARE(dialog.modelCode(), uint8_t(12));
        QCOMPARE(panelTypeNumber, QString("12"));
        QCOMPARE(QSize(screenWidth, screenHeight), QSize(800, 600));
        // The set in memory replaced what the new model's file held.
        const QByteArray written = cwd.read("systemInf/system12.ini");
        QVERIFY(written.contains("ZV_COM1_RELATION_PC_PORT=COM2\r\n"));
        QVERIFY(written.contains("LANGUAGE=2\r\n"));
        // The port lists keep their values across the model switch: entry 3 is the stored COM4.
        QCOMPARE(list(dialog, "com3PortList")->currentIndex(), 3);
        // Cancel before the first OK ends the program, and the file stays written.
        dialog.show();
        // Closing from a zero-delay timer inside a fresh loop lets the Cancel path run while the
        // loop is active; the loop returning 0 is how the test observes the program-ending exit.
        QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
        QEventLoop loop;
        QCOMPARE(loop.exec(), 0);
        QVERIFY(cwd.read("systemInf/system12.ini").contains("ZV_COM1_RELATION_PC_PORT=COM2\r\n"));
        QCOMPARE(cwd.read("system.ini"), QByteArray("8"));
        QVERIFY(!mainWindow);
    }

    void cancelAfterChangesRestoresTheStoredChoices() {
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", "8", "COM2", "COM3", "COM4");
        QVERIFY(cwd.write("systemInf/system13.ini", paramfile::build()));
        OptionDialog dialog;
        // OK comes first here, so the later Cancel takes the restore path instead of ending the
        // program.
        dialog.showMainWindow();
        QVERIFY(mainWindow);
        // Entry 5 is model code 13, whose file was prepared; COM1 entry 40 is COM41.
        choose(list(dialog, "modelList"), 5);
        choose(list(dialog, "simulationTypeList"), 1);
        choose(list(dialog, "com1PortList"), 40);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Cancel reloads the stored choices: model 8 at entry 0 with its 800 x 480 resolution,
        // COM2 at entry 1, the off-line type and a disabled port group.
        QCOMPARE(panelTypeNumber, QString("8"));
        QCOMPARE(dialog.modelCode(), uint8_t(8));
        QCOMPARE(list(dialog, "modelList")->currentIndex(), 0);
        QCOMPARE(list(dialog, "resolutionList")->currentText(), QString("800 x 480"));
        QCOMPARE(list(dialog, "com1PortList")->currentIndex(), 1);
        QCOMPARE(list(dialog, "simulationTypeList")->currentIndex(), 0);
        QVERIFY(!dialog.findChild<QGroupBox *>("comPortGroup")->isEnabled());
        // The restore re-applies the simulation type: the next OK saves both files.
        QCOMPARE(dialog.changeMask(), uint8_t(OptionDialog::SimulationTypeChanged));
        QVERIFY(QFile::remove("system.ini"));
        dialog.showMainWindow();
        QCOMPARE(cwd.read("system.ini"), QByteArray("8"));
        QCOMPARE(panelModelName, QString("ZR-307-CT-00"));
    }

    void cancelWithoutChangesRestoresNothing() {
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", "8", "COM2", "COM3", "COM4");
        OptionDialog dialog;
        dialog.showMainWindow();
        // With system.ini gone, any re-read on Cancel would record a message box.
        QVERIFY(QFile::remove("system.ini"));
        dialog.show();
        dialog.close();
        QVERIFY(rec.boxes.empty()); // "system.ini" was not read again
        QCOMPARE(dialog.changeMask(), uint8_t(0));
    }

    void laterOkWithAnotherModelRebuildsTheBezel() {
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", "8", "COM2", "COM3", "COM4");
        QVERIFY(cwd.write("systemInf/system11.ini", paramfile::build()));
        OptionDialog dialog;
        dialog.showMainWindow();
        MainWindow *first = mainWindow;
        // The first OK gives a 980 x 775 main window for model 8 once the base window exists.
        QTRY_VERIFY(baseWindow);
        QCOMPARE(first->size(), QSize(980, 775));
        // Entry 3 is model code 11: a later OK keeps the same main window but rebuilds the bezel
        // at 800 x 600 and stores 11 in both the type key and system.ini.
        choose(list(dialog, "modelList"), 3);
        dialog.showMainWindow();
        QCOMPARE(mainWindow.data(), first);
        QCOMPARE(panelModelName, QString("ZR-308-CT-00"));
        QTRY_COMPARE(baseWindow->size(), QSize(800, 600));
        QCOMPARE(SystemParameters[ZV_TYPE].value(), QString("11"));
        QCOMPARE(cwd.read("system.ini"), QByteArray("11"));
    }

    void onLineEnablesPortsOnlyWithoutAProject() {
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", "8", "COM2", "COM3", "COM4");
        OptionDialog dialog;
        dialog.showMainWindow();
        QGroupBox *ports = dialog.findChild<QGroupBox *>("comPortGroup");
        // On-line without a project enables the ports; once a project is loaded, choosing on-line
        // again leaves them disabled, and so does going back to off-line.
        choose(list(dialog, "simulationTypeList"), 1);
        QVERIFY(ports->isEnabled());
        mainWindow->setProjectLoaded(true);
        choose(list(dialog, "simulationTypeList"), 1);
        QVERIFY(!ports->isEnabled());
        choose(list(dialog, "simulationTypeList"), 0);
        QVERIFY(!ports->isEnabled());
    }

    // The panel font becomes the application font (28 pixels on an 800-wide model): the dialogs
    // grow with it, so no caption, button text or list entry is cut; at a modest font they keep
    // their fixed size.
    void dialogsLayOutForTheFontTheyHave_data() {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("changedAfterwards");
        QTest::newRow("13 pixels") << 13 << false;
        QTest::newRow("16 pixels") << 16 << false;
        QTest::newRow("28 pixels") << 28 << false;
        QTest::newRow("28 pixels after construction") << 28 << true;
    }
    void dialogsLayOutForTheFontTheyHave() {
        QFETCH(int, pixels);
        QFETCH(bool, changedAfterwards);
        const QFont original = QApplication::font();
        // Copies the starting font and changes only its pixel size, so the restore at the end
        // brings back every other property.
        auto setPixels = [&original](int size) {
            QFont font = original;
            font.setPixelSize(size);
            QApplication::setFont(font);
        };
        // In the last row the font changes only after the dialog exists, so the dialog must react
        // to the change instead of laying out once at construction.
        if (!changedAfterwards) setPixels(pixels);
        {
            Recorder rec;
            OptionDialog dialog;
            if (changedAfterwards) setPixels(pixels);
            // Lets deferred layout and font-change events run before any size is read.
            QCoreApplication::processEvents();
            for (QWidget *window :
                 {static_cast<QWidget *>(&dialog), static_cast<QWidget *>(dialog.comPortSetupA())}) {
                for (QWidget *w : window->findChildren<QWidget *>()) {
                    // Only labels, buttons, combo boxes and group boxes that live in this very
                    // window are checked; children that belong to other windows are skipped.
                    if (w->window() != window ||
                        !(qobject_cast<QLabel *>(w) || qobject_cast<QPushButton *>(w) ||
                          qobject_cast<QComboBox *>(w) || qobject_cast<QGroupBox *>(w)))
                        continue;
                    const QRect room = FontFitLayout::textRoom(w);
                    const QString where = QStringLiteral("%1 %2: text %3 in %4 x %5")
                                              .arg(w->metaObject()->className(), w->objectName())
                                              .arg(FontFitLayout::textWidth(w))
                                              .arg(room.width())
                                              .arg(room.height());
                    // The text must fit the room FontFitLayout reports; the line-height check is
                    // skipped for group boxes, and only direct children must lie inside the
                    // window's rect.
                    QVERIFY2(FontFitLayout::textWidth(w) <= room.width(), qPrintable(where));
                    if (!qobject_cast<QGroupBox *>(w))
                        QVERIFY2(QFontMetrics(w->font()).height() <= room.height(), qPrintable(where));
                    QVERIFY2(window->rect().contains(w->geometry()) || w->parentWidget() != window,
                             qPrintable(where));
                }
            }
            // At 13 pixels both dialogs keep their fixed sizes, 320 x 420 and 200 x 265.
            if (pixels == 13) {
                QCOMPARE(dialog.size(), QSize(320, 420));
                QCOMPARE(dialog.comPortSetupA()->size(), QSize(200, 265));
            }
        }
        QApplication::setFont(original);
    }

    // Button 1 opens serial dialog A for port 1, while buttons 2 and 3 share dialog B; each title
    // is the PC port stored for that line, e.g. button 3 shows COM7, the third stored port.
    void detailButtonsOpenTheSerialDialogOfTheirPort_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("dialogA");
        QTest::newRow("COM1") << 1 << "COM4" << 1 << true;
        QTest::newRow("COM2") << 2 << "COM5" << 2 << false;
        QTest::newRow("COM3") << 3 << "COM7" << 3 << false;
    }
    void detailButtonsOpenTheSerialDialogOfTheirPort() {
        QFETCH(int, button);
        QFETCH(QString, title);
        QFETCH(int, port);
        QFETCH(bool, dialogA);
        TempCwd cwd;
        Recorder rec;
        writeRunFolder(cwd, "8", "8", "COM4", "COM5", "COM7");
        OptionDialog dialog;
        optionDialog = &dialog;
        dialog.show();
        // On-line is chosen first, since the Detail buttons sit in the port group, which is
        // disabled off-line.
        choose(list(dialog, "simulationTypeList"), 1);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("detailButton%1").arg(button)),
                          Qt::LeftButton);
        OptionComPortSetup *shown = dialogA ? dialog.comPortSetupA() : dialog.comPortSetupB();
        OptionComPortSetup *other = dialogA ? dialog.comPortSetupB() : dialog.comPortSetupA();
        QVERIFY(shown->isVisible());
        QVERIFY(!other->isVisible());
        QCOMPARE(shown->windowTitle(), title);
        QCOMPARE(shown->portNumber(), uint8_t(port));
        optionDialog = nullptr;
    }

    void samePortWarningOnlyOnLineWithTwoPlcPorts() {
        Recorder rec;
        OptionDialog dialog;
        // Result 0 records the same-port warning with the Warning caption; result 5 records a
        // cannot-open text ending in that port number.
        dialog.openComPortSuccess(0);
        dialog.openComPortSuccess(5);
        QCOMPARE(rec.texts(), QStringList({"Two ComPorts choice are the same ", "Cannot Open Serial 5"}));
        QCOMPARE(rec.boxes[0].caption, QString("Warning"));
        rec.clear();
        dialog.openComPortSetup(1); // off-line: nothing
        QVERIFY(rec.boxes.empty());
    }
};

QTEST_MAIN(OptionDialogTest)
#include "test_optiondialog.moc"
