// The panel screen inside the bezel: its layers, their places per model, the white screen and
// the rebuild after a model change, with and without a project loaded.
#include "core/globals.h"
#include "core/screengeometry.h"
#include "core/segments.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_errormsg.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_messageboxdialog.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "shell/optiondialog.h"
#include "support/shellfixture.h"
#include "support/testenv.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMdiArea>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

namespace {
// Builds a main window and its panel screen for a given panel model, then checks the screen's
// layers, what it draws, and how it is rebuilt or destroyed. Each builder resets the core globals
// and the screen geometry first. It fixes the desktop at 1920x1080 and only then builds, so the
// expected positions depend only on the model. Each test reads the panel screen back through
// shared globals such as baseWindow, TopStack and confirmDialog, which the build fills in. After a
// model change those globals point at the rebuilt widgets, and closing the window clears them.
std::unique_ptr<MainWindow> buildPanel(const QString &model) {
    // The globals and geometry carry over from the previous data row, so they are reset before a
    // new model is set.
    resetCoreGlobals();
    resetScreenGeometry();
    desktopWidth = 1920;
    desktopHeight = 1080;
    panelModelName = model;
    auto window = std::make_unique<MainWindow>();
    window->show(); // as the options dialog does before the panel screen is built
    // Calling by name through the meta-object needs pageSetupManage to be a slot or invokable. On
    // the window's own thread the default connection runs it at once, so the panel screen exists
    // when this returns.
    QMetaObject::invokeMethod(window.get(), "pageSetupManage");
    return window;
}

// A model chosen in the options dialog as the user does.
void chooseModel(OptionDialog &dialog, int index) {
    auto *models = dialog.findChild<QComboBox *>(QStringLiteral("modelList"));
    models->setCurrentIndex(index);
    // Only user interaction makes QComboBox emit activated, and setCurrentIndex alone does not.
    // The signal is emitted by hand so the dialog reacts as if the user had picked the model.
    emit models->activated(index);
}

void rebuildFor(MainWindow *window, const QString &model) {
    panelModelName = model;
    // The frame for the new model is chosen before pageSetupManage rebuilds the screen inside it.
    window->reSelectMainWinFrame();
    QMetaObject::invokeMethod(window, "pageSetupManage");
}
} // namespace

class PanelScreenTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a model with its expected keypad corner, message box rectangle, confirmation
    // dialog size and button size. Only the top-left corner of the keyboard rectangle is compared.
    void layersSitWhereTheModelPutsThem_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QRect>("keyboard");
        QTest::addColumn<QRect>("messageBox");
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<QSize>("button");
        QTest::newRow("320x240") << "ZV-406-CT-00" << QRect(40, 0, 280, 200) << QRect(109, 123, 220, 112)
                                 << QSize(260, 112) << QSize(60, 15);
        QTest::newRow("800x600") << "ZV-408-CT-00" << QRect(380, 0, 420, 300) << QRect(289, 261, 550, 281)
                                 << QSize(650, 281) << QSize(150, 37);
        QTest::newRow("800x480") << "ZR-307-CT-00" << QRect(380, 0, 420, 300) << QRect(215, 274, 550, 225)
                                 << QSize(650, 225) << QSize(150, 30);
        QTest::newRow("480x272") << "ZR-305-CT-0A_H" << QRect(40, 0, 280, 200) << QRect(170, 165, 330, 127)
                                 << QSize(390, 127) << QSize(90, 17);
        QTest::newRow("272x480") << "ZR-305-CT-0A_V" << QRect(40, 0, 280, 200) << QRect(135, 222, 187, 225)
                                 << QSize(221, 225) << QSize(51, 30);
    }
    void layersSitWhereTheModelPutsThem() {
        QFETCH(QString, model);
        QFETCH(QRect, keyboard);
        QFETCH(QRect, messageBox);
        QFETCH(QSize, dialog);
        QFETCH(QSize, button);
        auto window = buildPanel(model);
        // screenWidthInt and screenHeightInt are set by the build, so they are read only after
        // buildPanel.
        const int w = screenWidthInt, h = screenHeightInt;

        QVERIFY(baseWindow);
        QCOMPARE(baseWindow->objectName(), QStringLiteral("base"));
        QCOMPARE(baseWindow->size(), QSize(w, h));
        QVERIFY(baseWindow->isHidden()); // shown by the project load
        QCOMPARE(baseWindow->mapTo(window.get(), QPoint(0, 0)), QPoint(screenX, screenY));
        // Exactly one MDI subwindow holds the panel screen.
        QCOMPARE(window->mdiArea()->subWindowList().size(), 1);

        QCOMPARE(SystemStack->parentWidget(), TopStack);
        QCOMPARE(SystemStack->geometry(), QRect(0, 0, w, h));
        QCOMPARE(SystemStack->widget(0), menuWindow);
        QCOMPARE(SystemStack->currentIndex(), 0);
        QCOMPARE(menuWindow->objectName(), QStringLiteral("MenuWindow"));
        QCOMPARE(TopStack->parentWidget(), baseWindow);
        QCOMPARE(TopStack->geometry(), QRect(0, 0, w, h));
        // Before a project loads, the top stack holds only the system stack, with the menu page at
        // index 0.
        QCOMPARE(TopStack->count(), 1);
        QCOMPARE(TopStack->widget(0), SystemStack);

        QCOMPARE(errorLine->parentWidget(), baseWindow);
        QVERIFY(errorLine->isHidden());
        // The error line is the bottom 40 pixels. At 800x600 this gives QRect(0, 560, 800, 40).
        QCOMPARE(errorLine->geometry(), QRect(0, h - 40, w, 40));
        // The error line lies above both stacks.
        const QObjectList layers = baseWindow->children();
        // Sibling widgets paint in children order, so a later index means the error line paints
        // over the top stack.
        QVERIFY(layers.indexOf(errorLine) > layers.indexOf(TopStack));

        QVERIFY(numKeyBoard->isWindow());
        QCOMPARE(numKeyBoard->objectName(), QStringLiteral("NumKeyBoard"));
        // The keypad goes to the layout's corner and keeps its own fixed size.
        QCOMPARE(numKeyBoard->pos(), keyboard.topLeft());
        // At 800 wide the keypad's right edge reaches the screen's edge: 380 + 420 = 800. The
        // height is not taken from the data column.
        QCOMPARE(numKeyBoard->size(), w == 800 ? QSize(420, 390) : QSize(280, 260));

        QCOMPARE(panelMessageBox->objectName(), QStringLiteral("messagebox"));
        // The message box is a child of the central widget and not of the base window.
        QCOMPARE(panelMessageBox->parentWidget(), mainCentralWidget);
        QVERIFY(panelMessageBox->isHidden());
        QCOMPARE(panelMessageBox->boxGeometry(), messageBox);

        QCOMPARE(confirmDialog->objectName(), QStringLiteral("messageboxdialog"));
        // The confirmation dialog is a top-level window, so its box starts at (0, 0) and only the
        // size varies by model.
        QVERIFY(confirmDialog->isWindow());
        QVERIFY(confirmDialog->isHidden());
        QCOMPARE(confirmDialog->boxGeometry(), QRect(QPoint(0, 0), dialog));
        QCOMPARE(confirmDialog->buttonSize(), button);
    }

    void theScreenRectangleIsTheBaseWindowsWhite_data() {
        QTest::addColumn<QString>("model");
        QTest::newRow("small 480x272") << "ZR-305-CT-0A_H";
        // The rounded 320x240 model is included to check that the white covers the whole rectangle
        // there too.
        QTest::newRow("small 320x240 rounded") << "ZV-406-GS-00";
        QTest::newRow("large 800x600") << "ZR-308-CT-00";
    }
    void theScreenRectangleIsTheBaseWindowsWhite() {
        QFETCH(QString, model);
        auto window = buildPanel(model);
        baseWindow->show(); // as the project load does
        const QRect screen(screenX, screenY, screenWidthInt, screenHeightInt);
        // Shown, the stacks hold the system menu over the whole screen, black where no button is.
        const QImage withMenu = window->grab().toImage();
        // Two pixels in from the bottom-left corner of the screen, inside the menu, the pixel must
        // be black.
        QCOMPARE(withMenu.pixel(screen.left() + 2, screen.bottom() - 2), qRgb(0, 0, 0));
        // Beneath the stacks the base window is white to the screen's last pixel.
        TopStack->hide();
        const QImage image = window->grab().toImage();
        int notWhite = 0;
        for (int y = screen.top(); y <= screen.bottom(); ++y)
            for (int x = screen.left(); x <= screen.right(); ++x)
                notWhite += image.pixel(x, y) != qRgb(255, 255, 255);
        QCOMPARE(notWhite, 0);
        // Around it is the drawn bezel, dark.
        QVERIFY(qGray(image.pixel(screen.left() - 20, screen.center().y())) < 100);
        QVERIFY(qGray(image.pixel(screen.center().x(), screen.bottom() + 20)) < 100);
    }

    void aModelChangeRebuildsThePanelScreen() {
        auto window = buildPanel("ZV-406-CT-00");
        // QPointer becomes null when its object is deleted, so these show whether the rebuild
        // destroyed the old widgets.
        const QPointer<QWidget> oldBase = baseWindow;
        const QPointer<QWidget> oldMenu = menuWindow;
        const QPointer<QWidget> oldStack = SystemStack;
        const QPointer<QWidget> oldKeyboard = numKeyBoard;
        const QPointer<QWidget> oldBox = panelMessageBox;
        // A raw pointer is used here because the dialog is expected to survive the rebuild and is
        // compared by identity.
        QWidget *const dialog = confirmDialog;
        // The extra page raises the top stack's count to 2. The count of 1 after the rebuild shows
        // that the page did not carry over.
        TopStack->addWidget(new QWidget); // a user page a project would have put there

        rebuildFor(window.get(), "ZR-308-CT-00");
        QVERIFY(!oldBase);
        QVERIFY(!oldMenu);
        QVERIFY(!oldStack);
        QVERIFY(!oldKeyboard);
        QVERIFY(!oldBox);
        QCOMPARE(window->mdiArea()->subWindowList().size(), 1);
        QCOMPARE(baseWindow->size(), QSize(800, 600));
        // This offset within the window is fixed by the 1920x1080 desktop set in buildPanel.
        QCOMPARE(baseWindow->mapTo(window.get(), QPoint(0, 0)), QPoint(157, 128));
        QCOMPARE(SystemStack->widget(0), menuWindow);
        QCOMPARE(SystemStack->currentIndex(), 0);
        QCOMPARE(TopStack->count(), 1);
        QCOMPARE(TopStack->widget(0), SystemStack);
        QCOMPARE(errorLine->geometry(), QRect(0, 560, 800, 40));
        QCOMPARE(numKeyBoard->geometry(), QRect(380, 0, 420, 390));
        // Both this model and the "800x600" row are 800x600, yet the expected box differs from
        // that row's, so the place follows the model.
        QCOMPARE(panelMessageBox->boxGeometry(), QRect(282, 287, 550, 281));
        // The confirmation dialog is made once and keeps its first size.
        QCOMPARE(confirmDialog, dialog);
        // This is the dialog size from the first build, for the 320x240 model, not the 800x600
        // one.
        QCOMPARE(confirmDialog->boxGeometry().size(), QSize(260, 112));
    }

    // With a project loaded the dialog offers only OK and Cancel. Should its groups be enabled
    // anyway, a model change rebuilds the panel screen without leaving the project's pages
    // behind: no page is shown, the simulation cannot be started, and the next open works.
    void modelChangeWithAProjectLoaded() {
        ShellFixture shell;
        MainWindow *w = shell.window();
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QVERIFY(w->projectLoaded());
        QTRY_COMPARE(currentPageNumber, uint16_t(1));
        OptionDialog dialog;
        // The global is pointed at this stack dialog so that optionWinShow shows it.
        optionDialog = &dialog;
        QVERIFY(QMetaObject::invokeMethod(w, "optionWinShow"));
        QVERIFY(dialog.isVisible());
        const QList<QGroupBox *> groups = dialog.findChildren<QGroupBox *>();
        // All three groups are disabled while a project is loaded.
        QCOMPARE(groups.size(), 3);
        for (QGroupBox *group : groups)
            QVERIFY2(!group->isEnabled(), qPrintable(group->objectName()));
        QVERIFY(dialog.findChild<QPushButton *>("okButton")->isEnabled());
        QVERIFY(dialog.findChild<QPushButton *>("cancelButton")->isEnabled());

        for (int model : {5, 0}) { // ZR-310-CT-00, then back to ZR-307-CT-00
            // The groups are forced back on before each pass because reopening the dialog disables
            // them again.
            for (QGroupBox *group : groups)
                group->setEnabled(true);
            chooseModel(dialog, model);
            QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
            // QTRY_VERIFY polls while events run, because the rebuild finishes after the click
            // returns.
            QTRY_VERIFY(baseWindow && !baseWindow->isVisible());
            ShellFixture::flushDeletes();
            QVERIFY(!currentPage);
            // No page of the old project may stay cached for the next open.
            QVERIFY(screenLoader.pageCache.empty());
            QCOMPARE(TopStack->count(), 1);
            QVERIFY(!w->projectLoaded());
            QCOMPARE(runState(), int32_t(RunNoProject));
            QVERIFY(!w->startAction()->isEnabled() && !w->stopAction()->isEnabled());
            QVERIFY(!w->startAction()->isChecked());
            // The dialog is reopened so the next pass starts from the same state.
            QVERIFY(QMetaObject::invokeMethod(w, "optionWinShow"));
        }
        dialog.hide();
        // A fresh package must load into the rebuilt screen and run at once.
        QVERIFY(shell.open(shell.writePackage("second.emu0")));
        ShellFixture::flushDeletes();
        QVERIFY(w->projectLoaded());
        QVERIFY(currentPage);
        QCOMPARE(TopStack->currentWidget(), static_cast<QWidget *>(currentPage));
        QCOMPARE(runState(), int32_t(RunRunning));
        // The dialog is a local object about to be destroyed, so the global is cleared to avoid a
        // dangling pointer.
        optionDialog = nullptr;
    }

    void closingTheMainWindowTakesThePanelScreenWithIt() {
        auto window = buildPanel("ZR-310-CT-00");
        const QPointer<QWidget> keyboard = numKeyBoard;
        const QPointer<QWidget> dialog = confirmDialog;
        // Destroying the main window must also delete the top-level keypad and dialog, which are
        // not its children.
        window.reset();
        QVERIFY(!keyboard);
        QVERIFY(!dialog);
        QVERIFY(!baseWindow && !SystemStack && !TopStack && !errorLine && !menuWindow);
        QVERIFY(!panelMessageBox && !confirmDialog && !numKeyBoard && !mainCentralWidget);
    }
};

QTEST_MAIN(PanelScreenTest)
#include "test_panelscreen.moc"
