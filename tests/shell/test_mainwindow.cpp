// The main window: per-model screen, bezel, placement, mask, lamp and scale, and the bezel's
// active areas (drag band, context menu, hot spots, function keys).
#include "core/globals.h"
#include "core/params.h"
#include "core/screengeometry.h"
#include "screen/hmi_basewindow.h"
#include "screen/panelscreen.h"
#include "shell/mainwindow.h"
#include "shell/optiondialog.h"
#include "shell/panelmodels.h"
#include "support/testenv.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {
// Fixes the desktop at 1920 x 1080 so placement numbers are known, and sets the model name the
// next MainWindow reads.
void prepare(const QString &model) {
    resetCoreGlobals();
    resetScreenGeometry();
    desktopWidth = 1920;
    desktopHeight = 1080;
    panelModelName = model;
}

void sendMove(QWidget *w, QPoint pos) {
    // Sent straight to the widget with no button held, so it acts as hovering without a real
    // cursor.
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        // Context-menu tests can leave a popup open, and the next test would find it.
        QWidget *popup = QApplication::activePopupWidget();
        if (popup) popup->close();
    }

    void modelRowsGiveScreenBezelLampAndScale_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("orientation"); // 7: left as it was
        QTest::addColumn<QSize>("bezel");
        QTest::addColumn<QPoint>("screenPos");
        QTest::addColumn<QPoint>("lampPos");
        QTest::addColumn<int>("lampDiameter");
        // For the mask the width and height are the corner radii along x and y.
        QTest::addColumn<QSize>("radii"); // 0 x 0: no mask
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::addColumn<bool>("picture");

        // In every row sx and sy are the screen width and height over 320, e.g. 800 x 600 gives
        // 2.5 and 1.875.
        QTest::newRow("ZV-406-GS") << "ZV-406-GS-00" << QSize(320, 240) << 7 << QSize(466, 362)
                                   << QPoint(76, 62) << QPoint(331, 331) << 8 << QSize(26, 23) << 1.0 << 0.75
                                   << true;
        QTest::newRow("ZV-406-CT") << "ZV-406-CT-11" << QSize(320, 240) << 7 << QSize(468, 360)
                                   << QPoint(59, 60) << QPoint(332, 329) << 7 << QSize(26, 23) << 1.0 << 0.75
                                   << true;
        QTest::newRow("ZV-408-CT") << "ZV-408-CT-00" << QSize(800, 600) << 7 << QSize(1120, 800)
                                   << QPoint(164, 102) << QPoint(856, 751) << 15 << QSize(35, 30) << 2.5
                                   << 1.875 << true;
        QTest::newRow("ZV-410-CT") << "ZV-410-CT-11" << QSize(800, 600) << 7 << QSize(1060, 780)
                                   << QPoint(137, 90) << QPoint(817, 742) << 13 << QSize(35, 30) << 2.5
                                   << 1.875 << true;
        QTest::newRow("ZR-305 H") << "ZR-305-CT-0A_H" << QSize(480, 272) << 0 << QSize(674, 456)
                                  << QPoint(95, 93) << QPoint(60, 250) << 13 << QSize() << 1.5 << 0.85
                                  << true;
        QTest::newRow("ZR-305 V") << "ZR-305-CT-0A_V" << QSize(272, 480) << 1 << QSize(456, 674)
                                  << QPoint(93, 95) << QPoint(60, 250) << 13 << QSize() << 0.85 << 1.5
                                  << true;
        QTest::newRow("ZR-307-CT-0S")
            << "ZR-307-CT-0S" << QSize(800, 480) << 7 << QSize(980, 775) << QPoint(90, 147)
            << QPoint(817, 742) << 13 << QSize() << 2.5 << 1.5 << true;
        QTest::newRow("ZR-307-CT-1S")
            << "ZR-307-CT-1S" << QSize(800, 480) << 7 << QSize(980, 775) << QPoint(90, 147)
            << QPoint(817, 742) << 13 << QSize() << 2.5 << 1.5 << true;
        QTest::newRow("ZR-307-CT-00")
            << "ZR-307-CT-00" << QSize(800, 480) << 7 << QSize(980, 775) << QPoint(90, 147)
            << QPoint(817, 742) << 13 << QSize() << 2.5 << 1.5 << true;
        QTest::newRow("ZR-308") << "ZR-308-CT-11" << QSize(800, 600) << 7 << QSize(1115, 855)
                                << QPoint(157, 128) << QPoint(817, 742) << 13 << QSize() << 2.5 << 1.875
                                << true;
        QTest::newRow("ZR-310") << "ZR-310-CT-00" << QSize(800, 480) << 7 << QSize(978, 775)
                                << QPoint(91, 148) << QPoint(817, 742) << 13 << QSize() << 2.5 << 1.5 << true;
        // Unknown text: the screen keeps its size, every other table gives its first row.
        QTest::newRow("unknown") << "XY-999" << QSize(800, 480) << 7 << QSize(468, 360) << QPoint(59, 60)
                                 << QPoint(332, 329) << 7 << QSize(26, 23) << 2.5 << 1.5 << false;
        // Whole-text rows do not match a longer text.
        QTest::newRow("ZR-305 H suffix")
            << "ZR-305-CT-0A_Hx" << QSize(800, 480) << 7 << QSize(468, 360) << QPoint(59, 60)
            << QPoint(332, 329) << 7 << QSize() << 2.5 << 1.5 << false;
    }
    void modelRowsGiveScreenBezelLampAndScale() {
        QFETCH(QString, model);
        QFETCH(QSize, screen);
        QFETCH(int, orientation);
        QFETCH(QSize, bezel);
        QFETCH(QPoint, screenPos);
        QFETCH(QPoint, lampPos);
        QFETCH(int, lampDiameter);
        QFETCH(QSize, radii);
        QFETCH(double, sx);
        QFETCH(double, sy);
        QFETCH(bool, picture);
        prepare(model);
        // Preset to 7 so that rows with orientation 7 prove that the model left it as it was.
        verticalModel = 7;

        MainWindow window;
        QCOMPARE(int(screenWidth), screen.width());
        QCOMPARE(int(screenHeight), screen.height());
        QCOMPARE(screenWidthInt, screen.width());
        QCOMPARE(screenHeightInt, screen.height());
        QCOMPARE(int(verticalModel), orientation);
        QCOMPARE(::sx, float(sx));
        QCOMPARE(::sy, float(sy));
        // Screens 800 pixels wide get a 28-pixel font, all others 14.
        QCOMPARE(QApplication::font().pixelSize(), screen.width() == 800 ? 28 : 14);

        QCOMPARE(window.geometry(),
                 QRect(QPoint((1920 - bezel.width()) / 2 + 2, (1080 - bezel.height()) / 2), bezel));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(QPoint(screenX, screenY), screenPos);
        // The MDI area reaches one pixel past the screen on each side.
        QCOMPARE(window.mdiArea()->geometry(), QRect(screenPos - QPoint(1, 1), screen + QSize(2, 2)));
        QCOMPARE(window.runLamp()->geometry(), QRect(lampPos, QSize(lampDiameter, lampDiameter)));
        QVERIFY(window.runLamp()->isHidden());
        QCOMPARE(window.runLamp()->palette().color(QPalette::Window), QColor(255, 165, 0));

        const QRegion mask = window.mask();
        // An empty region means the window has no mask; the ZR rows have none.
        if (radii.isEmpty()) {
            QVERIFY(mask.isEmpty());
        } else {
            const int w = bezel.width(), h = bezel.height();
            for (const QPoint corner :
                 {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
                QVERIFY2(!mask.contains(corner),
                         qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
            // Just past the radius along each edge the mask holds, a quarter of the way into the
            // corner curve it does not, and the centre always does.
            QVERIFY(mask.contains(QPoint(radii.width(), 0))); // edge just past the curve
            QVERIFY(mask.contains(QPoint(0, radii.height())));
            QVERIFY(!mask.contains(QPoint(radii.width() / 4, radii.height() / 4)));
            QVERIFY(mask.contains(QPoint(w / 2, h / 2)));
        }

        const QBrush back = mainCentralWidget->palette().brush(QPalette::Window);
        // A bezel picture is a window-brush texture the size of the bezel.
        QCOMPARE(!back.texture().isNull(), picture);
        if (picture) QCOMPARE(back.texture().size(), bezel);
    }

    void aLaterModelFollowsAndClearsTheMask() {
        prepare("ZV-406-CT-00");
        MainWindow window;
        QVERIFY(!window.mask().isEmpty());
        QMdiArea *area = window.mdiArea();
        QLabel *lamp = window.runLamp();
        panelModelName = "ZR-305-CT-0A_V";
        // Changing the model on a live window reuses the MDI area and lamp, only moving them, and
        // drops the old mask.
        window.reSelectMainWinFrame();
        QVERIFY(window.mask().isEmpty());
        QCOMPARE(window.size(), QSize(456, 674));
        QCOMPARE(window.mdiArea(), area); // reused, moved
        QCOMPARE(window.runLamp(), lamp);
        // ZR-305 V puts the screen at 93,95 with 272 x 480, so the area is 92,94 with 274 x 482.
        QCOMPARE(area->geometry(), QRect(92, 94, 274, 482));
        QCOMPARE(int(verticalModel), 1);
        QCOMPARE(QApplication::font().pixelSize(), 14);
    }

    void functionKeyColumns_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("key");
        // On the ZV-406-CT, key 0 reaches from x 385 to 437 with both edges inside, and keys
        // follow every 40 pixels down to key 5.
        QTest::newRow("406-CT key 0 top-left") << "ZV-406-CT-00" << QPoint(385, 63) << 0;
        QTest::newRow("406-CT key 0 edges included") << "ZV-406-CT-00" << QPoint(437, 94) << 0;
        QTest::newRow("406-CT right of key 0") << "ZV-406-CT-00" << QPoint(438, 63) << -1;
        QTest::newRow("406-CT key 5") << "ZV-406-CT-00" << QPoint(400, 63 + 5 * 40 + 10) << 5;
        QTest::newRow("406-CT no key 6") << "ZV-406-CT-00" << QPoint(400, 63 + 6 * 40 + 10) << -1;
        QTest::newRow("406-GS has no column") << "ZV-406-GS-00" << QPoint(400, 70) << -1;
        // The 408 column keys are 85 pixels apart and end at key 6; the 410 column keys are 69
        // apart and end at key 7.
        QTest::newRow("408 key 6") << "ZV-408-CT-00" << QPoint(990, 107 + 6 * 85 + 5) << 6;
        QTest::newRow("408 no key 7") << "ZV-408-CT-00" << QPoint(990, 107 + 7 * 85 + 5) << -1;
        QTest::newRow("410 key 7") << "ZV-410-CT-00" << QPoint(950, 119 + 7 * 69 + 5) << 7;
        // 62 pixels below the 410's first key top lies between keys and gives -1.
        QTest::newRow("410 gap between keys") << "ZV-410-CT-00" << QPoint(950, 119 + 57 + 5) << -1;
        QTest::newRow("ZR takes the first row") << "ZR-307-CT-00" << QPoint(400, 103 + 5) << 1;
    }
    void functionKeyColumns() {
        QFETCH(QString, model);
        QFETCH(QPoint, pos);
        QFETCH(int, key);
        QCOMPARE(panelmodels::functionKeyAt(panelmodels::pressAreasFor(model), pos), key);
    }

    void functionKeyClicksReachTheTableOnlyWithAProject() {
        prepare("ZV-410-CT-00");
        MainWindow window;
        QList<int> codes;
        // Records the codes the window passes on, in place of the function-key table.
        window.setFunctionKeyReceiver([&codes](int code) { codes << code; });
        const QPoint key3(950, 119 + 3 * 69 + 10);
        QTest::mouseClick(&window, Qt::LeftButton, {}, key3);
        // Without a loaded project a key click sends nothing.
        QVERIFY(codes.isEmpty());
        window.setProjectLoaded(true);
        QTest::mouseClick(&window, Qt::LeftButton, {}, key3);
        // Key 3's click sends 3 + 144 and then 3 + 16, the codes FunctionKeyTable takes.
        QCOMPARE(codes, QList<int>({147, 19}));
        QTest::mouseClick(&window, Qt::RightButton, {}, key3);
        // A right click on a key sends no code.
        QCOMPARE(codes.size(), 2);
    }

    void exitHotSpotClosesTheWindow_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QPoint>("exitSpot");
        QTest::newRow("406-CT") << "ZV-406-CT-00" << QPoint(348 + 23, 315 + 22);
        QTest::newRow("406-GS") << "ZV-406-GS-00" << QPoint(352, 330);
        QTest::newRow("408") << "ZV-408-CT-00" << QPoint(900, 740);
    }
    void exitHotSpotClosesTheWindow() {
        QFETCH(QString, model);
        QFETCH(QPoint, exitSpot);
        prepare(model);
        MainWindow window;
        window.show();
        // Missing the spot by 30 pixels to the left leaves the window open.
        QTest::mouseClick(&window, Qt::LeftButton, {}, exitSpot - QPoint(30, 0)); // beside it: nothing
        QVERIFY(window.isVisible());
        QTest::mouseClick(&window, Qt::LeftButton, {}, exitSpot);
        QVERIFY(!window.isVisible());
    }

    void doubleClickOnTheTopBandMinimises() {
        prepare("ZR-307-CT-00");
        MainWindow window;
        window.show();
        // The top band ends above y 140 but includes y 120, so only the second double click
        // minimises.
        QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(500, 140)); // below the band
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(40, 120)); // band edge included
        QVERIFY(window.windowState() & Qt::WindowMinimized);
    }

    void contextMenuOpensExceptOverTheScreenRectangle_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("opens");
        QTest::newRow("ZR band") << "ZR-307-CT-00" << QPoint(500, 50) << true;
        // The ZR's blocking rectangle starts at 137,90, not at its screen position 90,147, so a
        // point on the drawn screen at 100,300 still opens the menu.
        QTest::newRow("ZR rectangle at 137,90") << "ZR-307-CT-00" << QPoint(137, 90) << false;
        QTest::newRow("ZR drawn screen left of the rectangle") << "ZR-307-CT-00" << QPoint(100, 300) << true;
        QTest::newRow("ZR bezel bottom") << "ZR-307-CT-00" << QPoint(500, 700) << true;
        QTest::newRow("406-CT screen") << "ZV-406-CT-00" << QPoint(200, 200) << false;
        QTest::newRow("406-CT key column") << "ZV-406-CT-00" << QPoint(400, 100) << true;
    }
    void contextMenuOpensExceptOverTheScreenRectangle() {
        QFETCH(QString, model);
        QFETCH(QPoint, pos);
        QFETCH(bool, opens);
        prepare(model);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, window.mapToGlobal(pos));
        QCoreApplication::sendEvent(&window, &event);
        QCOMPARE(window.contextMenu()->isVisible(), opens);
        if (opens) {
            QStringList texts;
            for (QAction *action : window.contextMenu()->actions())
                texts << action->text();
            // All ten actions, in this order, with their mnemonics.
            QCOMPARE(texts, QStringList({"&Open...", "&Option...", "Sta&rt", "S&top",
                                         "Start of &Device Monitor", "Start&Viewer",
                                         "&About ZV Vevozeroz2.6...", "Mi&nimize", "&Language", "E&xit"}));
            window.contextMenu()->close();
        }
    }

    void hotSpotTipShowsOncePerEntry() {
        prepare("ZV-408-CT-00");
        MainWindow window;
        window.show();
        // Bit 0 of flagByte is set on entering a hot spot and is only set afresh after the pointer
        // leaves for another part of the bezel.
        sendMove(&window, QPoint(849 + 5, 731 + 5)); // hot spot A
        QCOMPARE(window.flagByte() & 1, 1);
        sendMove(&window, QPoint(896, 731)); // B, while the bit is set: no new tip
        QCOMPARE(window.flagByte() & 1, 1);
        sendMove(&window, QPoint(500, 780)); // elsewhere on the bezel
        QCOMPARE(window.flagByte() & 1, 0);
        // B's far corner still counts as inside the spot.
        sendMove(&window, QPoint(896 + 35, 731 + 30)); // B's far corner
        QCOMPARE(window.flagByte() & 1, 1);
        sendMove(&window, QPoint(500, 20)); // the band leaves the bit alone
        QCOMPARE(window.flagByte() & 1, 1);
    }

    void showCenteredKeepsTheWidgetOnTheDesktop_data() {
        QTest::addColumn<QRect>("reference");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QPoint>("expected");
        // The reference centre 590,487 minus half the widget, 160,210, gives 430,277.
        QTest::newRow("centred") << QRect(100, 100, 980, 775) << QSize(320, 420) << QPoint(430, 277);
        // A position left of or above the desktop is clamped to 0.
        QTest::newRow("off the left and top")
            << QRect(-600, -500, 200, 200) << QSize(320, 420) << QPoint(0, 0);
        // The widget may reach no nearer than 8 pixels to the right edge and 64 to the bottom.
        QTest::newRow("right and bottom rules")
            << QRect(1700, 900, 400, 400) << QSize(320, 420) << QPoint(1920 - 320 - 8, 1080 - 420 - 64);
        // Centring gives -950,-550, clamped to 0,0, and then the right and bottom rules move it to
        // -88,-184: those rules are applied last and win.
        QTest::newRow("wider than the desktop")
            << QRect(0, 0, 100, 100) << QSize(2000, 1200) << QPoint(1920 - 2000 - 8, 1080 - 1200 - 64);
    }
    void showCenteredKeepsTheWidgetOnTheDesktop() {
        QFETCH(QRect, reference);
        QFETCH(QSize, widget);
        QFETCH(QPoint, expected);
        prepare("ZR-307-CT-00");
        QWidget ref;
        ref.setGeometry(reference);
        QWidget placed;
        placed.resize(widget);
        MainWindow::showCentered(&ref, &placed);
        QCOMPARE(placed.pos(), expected);
        QVERIFY(placed.isVisible());
    }

    void firstOkOfTheOptionsDialogOpensTheMainWindow() {
        // No model name yet, so the dialog decides the model.
        prepare(QString());
        TempCwd cwd;
        Recorder rec;
        // ZV_TYPE 8 makes OK choose ZR-307-CT-00, with its 980 x 775 bezel and 800 x 480 screen.
        SystemParameters[ZV_TYPE].set("8");
        OptionDialog dialog;
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QCOMPARE(panelModelName, QStringLiteral("ZR-307-CT-00"));
        QVERIFY(mainWindow);
        QVERIFY(mainWindow->isVisible());
        QCOMPARE(mainWindow->size(), QSize(980, 775));
        QTRY_VERIFY(baseWindow); // the panel screen follows on the next turn of the event loop
        QCOMPARE(baseWindow->size(), QSize(800, 480));
        MainWindow *first = mainWindow;
        QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
        // A second OK keeps the same main window.
        QCOMPARE(mainWindow.data(), first); // only the first OK makes one
        // Deleting the main window also clears baseWindow, numKeyBoard and confirmDialog.
        delete first;
        QVERIFY(!baseWindow);
        QVERIFY(!numKeyBoard);
        QVERIFY(!confirmDialog);
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
