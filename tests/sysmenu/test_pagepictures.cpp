// The setup pages' pictures: every picture of the pages' table lies in the run folder at its size,
// every picture button of the built menu rests on its released "_off" picture, shows its "_on"
// picture while held and fits both, and the Communication and serial pages draw their buttons.
#include "core/globals.h"
#include "core/params.h"
#include "support/menuonstack.h"
#include "support/pixelprobe.h"
#include "support/testenv.h"
#include "sysmenu/commpages.h"
#include "sysmenu/pagepictures.h"
#include "sysmenu/switchbutton.h"

#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

namespace {
QString runIconFolder() {
    return qEnvironmentVariable("PANELSIM_RUN_DIR") + QStringLiteral("/icon/");
}

QString fileName(const PagePicture &picture) {
    return QString::fromLatin1(picture.name.data(), qsizetype(picture.name.size())) + QStringLiteral(".png");
}

// The menu and all its pages on a system stack, in a private folder whose icon/ is the run
// folder's, as the program sees it.
struct MenuRig {
    MenuRig(const QString &model, QSize screen) {
        resetSystemParameters();
        panelModelName = model;
        QVERIFY(QFile::link(runIconFolder(), cwd.file(QStringLiteral("icon"))));
        menu = std::make_unique<MenuOnStack>(screen);
    }
    ~MenuRig() {
        menu.reset();
        panelModelName = QStringLiteral("ZV-408-CT-00");
        resetSystemParameters();
    }
    QStackedWidget &stack() const { return menu->stack; }
    // The page at `index`, shown and drawn.
    QImage shot(int index) const {
        stack().setCurrentIndex(index);
        stack().show();
        return pageImage(*stack().widget(index));
    }
    TempCwd cwd;
    std::unique_ptr<MenuOnStack> menu;
};

// The picture a picture button draws while it is held: a press that is not the left button
// holds the picture down without clicking anything.
QString heldPicture(SwitchButton *button) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    const QString held = button->currentPicture();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
    return held;
}

bool endsInState(const QString &path, const char *state) {
    const QString s = QLatin1String(state);
    return path.endsWith(s + QStringLiteral(".png")) || path.endsWith(s + QStringLiteral("_205.png"));
}

// Most of the rectangle is drawn over the black page.
bool drawn(const QImage &image, const QRect &rect) {
    const int black = countColour(image, rect, Qt::black, 8);
    return black < rect.width() * rect.height() / 2;
}
} // namespace

class PagePicturesTest : public QObject {
    Q_OBJECT
private slots:
    void runFolderHoldsEveryPagePicture() {
        for (const PagePicture &picture : kPagePictures) {
            const QString name = fileName(picture);
            const QImage image(runIconFolder() + name);
            QVERIFY2(!image.isNull(), qPrintable(name));
            QCOMPARE(image.size(), QSize(picture.width, picture.height));
            // A held button shows that it is held.
            if (name.contains(QStringLiteral("_on"))) {
                const QString released = QString(name).replace(QStringLiteral("_on"), QStringLiteral("_off"));
                if (QFile::exists(runIconFolder() + released))
                    QVERIFY2(image != QImage(runIconFolder() + released), qPrintable(name));
            }
        }
    }

    void buttonsRestOnTheReleasedPicture_data() {
        QTest::addColumn<QString>("model");
        QTest::newRow("main layout") << "ZV-408-CT-00";
        QTest::newRow("compact layout") << "ZR-305-CT-00";
    }
    void buttonsRestOnTheReleasedPicture() {
        QFETCH(QString, model);
        MenuRig rig(model, {800, 480});
        const QList<SwitchButton *> buttons = rig.stack().findChildren<SwitchButton *>();
        QVERIFY(buttons.size() > 50);
        for (SwitchButton *button : buttons) {
            const QString resting = button->currentPicture();
            const QString held = heldPicture(button);
            const QString where =
                QStringLiteral("%1 %2 at rest, %3 held")
                    .arg(QLatin1String(button->parentWidget()->metaObject()->className()), resting, held);
            // The wake-up switches show their slot's state whether held or not.
            if (resting != held) {
                QVERIFY2(endsInState(resting, "_off"), qPrintable(where));
                QVERIFY2(endsInState(held, "_on"), qPrintable(where));
            }
            for (const QString &path : {resting, held}) {
                const QPixmap picture(path);
                QVERIFY2(!picture.isNull(), qPrintable(where));
                QVERIFY2(picture.width() <= button->width() && picture.height() <= button->height(),
                         qPrintable(where));
            }
        }
    }

    void communicationPageDrawsItsButtons() {
        MenuRig rig(QStringLiteral("ZV-408-CT-00"), {800, 480});
        const QImage closed = rig.shot(3);
        const struct {
            const char *name;
            QRect rect;
        } always[] = {{"Save", {650, 0, 60, 60}},         {"Back", {740, 0, 60, 60}},
                      {"Ethernet", {280, 40, 80, 80}},    {"Serial", {280, 160, 80, 80}},
                      {"HMI St.No.", {280, 280, 80, 80}}, {"Next", {310, 405, 160, 55}}};
        for (const auto &button : always)
            QVERIFY2(drawn(closed, button.rect), button.name);
        const QRect coms[] = {{380, 170, 120, 60}, {520, 170, 120, 60}, {660, 170, 120, 60}};
        for (const QRect &com : coms)
            QVERIFY(!drawn(closed, com)); // folded away until Serial is pressed

        auto *comm = qobject_cast<CommPage *>(rig.stack().widget(3));
        comm->button(CommPage::Serial)->click();
        const QImage open = rig.shot(3);
        for (const QRect &com : coms)
            QVERIFY2(drawn(open, com), qPrintable(QStringLiteral("COM button at x %1").arg(com.x())));
        // The serial button's open picture differs from its closed one.
        QVERIFY(open.copy(280, 160, 80, 80) != closed.copy(280, 160, 80, 80));
    }

    void serialPagesDrawTheirTurnButtons_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("COM1 first page, NEXT") << 16;
        QTest::newRow("COM3 first page, NEXT") << 26;
        QTest::newRow("COM1 second page, Prev") << 18;
        QTest::newRow("COM3 second page, Prev") << 27;
    }
    void serialPagesDrawTheirTurnButtons() {
        QFETCH(int, index);
        MenuRig rig(QStringLiteral("ZV-408-CT-00"), {800, 480});
        const QImage page = rig.shot(index);
        QVERIFY(drawn(page, {650, 0, 60, 60}));
        QVERIFY(drawn(page, {740, 0, 60, 60}));
        QVERIFY(!drawn(page, {560, 0, 60, 60})); // beside them, the page itself
    }
};

QTEST_MAIN(PagePicturesTest)
#include "test_pagepictures.moc"
