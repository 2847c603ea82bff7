// The project's floating alarm banner in the real main window: loaded with a project on panel
// models with different bezels, it shows over the panel screen from the screen's top-left corner
// and leaves the bezel as it was.
#include "core/globals.h"
#include "core/params.h"
#include "screen/hmi_basewindow.h"
#include "screen/panelscreen.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/bannerrecords.h"
#include "support/pixelprobe.h"
#include "support/shellfixture.h"

#include <QtTest>

namespace {

// The pixels outside `keep` where the two images differ.
int differencesOutside(const QImage &a, const QImage &b, const QRect &keep) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!keep.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

} // namespace

class FloatingBannerTest : public QObject {
    Q_OBJECT
private slots:
    void showsOverThePanelScreen_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("modelCode");
        QTest::addColumn<QSize>("strip");
        QTest::newRow("ZR-307 bezel, 800 x 480") << "ZR-307-CT-00" << 8 << QSize(800, 60);
        QTest::newRow("ZV-406 bezel, 320 x 240") << "ZV-406-CT-00" << 2 << QSize(320, 30);
    }
    void showsOverThePanelScreen() {
        QFETCH(QString, model);
        QFETCH(int, modelCode);
        QFETCH(QSize, strip);
        ShellFixture shell;
        MainWindow *w = shell.window();
        // The options dialog's road for another model before any project.
        panelModelName = model;
        SystemParameters[ZV_TYPE].set(QByteArray::number(modelCode));
        w->reSelectMainWinFrame();
        QMetaObject::invokeMethod(w, "pageSetupManage");

        // A banner in the default strip, shown while HM0 is on.
        bannerrec::Entry entry;
        entry.device = partdev::hm(0);
        entry.comment = 1;
        PackageSpec spec;
        spec.model = model.toLatin1();
        spec.extra["system.alm"] = bannerrec::systemAlmWithBanner({1u << 4, QRect(5, 5, 100, 20)}, {entry});
        QVERIFY(shell.open(shell.writePackage("banner.emu0", spec)));
        QVERIFY(w->projectLoaded());
        QWidget *banner = floatingBanner.data();
        QVERIFY(banner);
        QCOMPARE(banner->parentWidget(), static_cast<QWidget *>(w));
        QTRY_VERIFY(pageTimerId != 0);
        partdev::put(partdev::hm(0), 1);
        QTRY_VERIFY(banner->isVisible());

        const QRect screen(baseWindow->mapTo(w, QPoint(0, 0)), baseWindow->size());
        QVERIFY(baseWindow->isVisible());
        QCOMPARE(banner->geometry(), QRect(screen.topLeft(), strip));
        QVERIFY(screen.contains(banner->geometry()));

        const QImage shown = w->grab().toImage();
        banner->hide();
        const QImage hidden = w->grab().toImage();
        const QColor stripColour = banner->palette().color(QPalette::Window);
        QVERIFY(near(shown.pixelColor(screen.topLeft()), stripColour));
        QVERIFY(!near(hidden.pixelColor(screen.topLeft()), stripColour));
        QCOMPARE(differencesOutside(shown, hidden, screen), 0);
    }
};

QTEST_MAIN(FloatingBannerTest)
#include "test_floatingbanner.moc"
