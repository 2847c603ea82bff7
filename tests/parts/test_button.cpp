// The button's own behaviour: options, visibility by a device bit, the look following a bit or
// a word's limits, blinking, the no-look touch area, label painting, and the release of a
// held momentary write when the button is hidden or destroyed.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/display/partframe.h"
#include "parts/operating/hmi_button.h"
#include "parts/operating/presscontext.h"
#include "screen/partevents.h"
#include "support/buttonrecord.h"
#include "support/partdevices.h"
#include "support/pixelprobe.h"
#include "support/projectwriter.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QtTest>

using partdev::get;
using partdev::put;

namespace {

// sendEvent runs the button's handler before returning, so each check sees the finished refresh or
// tick.
void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

// A solid w x h PNG held in memory, handed to the button as a state picture.
QByteArray png(const QColor &colour, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A momentary button on HM30 (writes 1 while held) at (20, 10), 80 x 40.
buttonrec::Button momentary() {
    buttonrec::Button b;
    b.x = 20;
    b.y = 10;
    b.device = partdev::hm(30);
    // Code 2 with constant 1 writes 1 to HM30 on press. As the tests check, it writes 0 on
    // release, on hide and on destruction.
    b.code = 2;
    b.constant = 1;
    return b;
}

} // namespace

class ButtonTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> page;

    // Builds the button from the spec's payload on the shared page, then moves it to the spec's
    // position and shows it. The tests need it placed and visible before touching or painting it.
    HMI_Button *make(const buttonrec::Button &spec) {
        const QByteArray payload = spec.payload();
        auto *button = new HMI_Button(page.get(), payload.constData());
        button->move(spec.x, spec.y);
        button->show();
        return button;
    }

private slots:
    // Each test gets fresh globals, security levels and press context, no touch sound, and a shown
    // 200 x 100 white page named page1 for the buttons to live on.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        securityStore.resetAll();
        resetPressContext();
        partframe::resetSlotOriginSource();
        systemValues.touchSound = 0;
        page = std::make_unique<QWidget>();
        page->setObjectName("page1");
        makeWhitePage(*page, 200, 100);
        page->show();
    }
    void cleanup() {
        // Resetting the page first deletes its buttons, so a held button's release write happens
        // before the press context is reset.
        page.reset();
        resetPressContext();
        resetCoreGlobals(4242);
    }

    void heldMomentaryIsReleasedWhenItGoes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("hidden") << "hide";
        QTest::newRow("hidden by its visibility bit") << "bit";
        QTest::newRow("destroyed") << "delete";
    }
    // A press sets HM30. Whichever way the button goes away — hidden directly, hidden by clearing
    // its visibility bit and refreshing, or deleted — HM30 must read 0 again.
    void heldMomentaryIsReleasedWhenItGoes() {
        QFETCH(QString, how);
        buttonrec::Button spec = momentary();
        // Bit 7 makes visibility follow a bit, and bit 11 shows the button while that bit is 1.
        spec.options = 1u << 7 | 1u << 11; // shown while HM40 is 1
        spec.visibility = partdev::hm(40);
        put(partdev::hm(40), 1 << 0);
        HMI_Button *b = make(spec);
        send(b, PartRefreshEvent);
        QVERIFY(b->isVisible());
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(partdev::bit(partdev::hm(30)), 1);
        if (how == "hide") {
            b->hide();
        } else if (how == "bit") {
            put(partdev::hm(40), 0);
            send(b, PartRefreshEvent);
            QVERIFY(b->isHidden());
        } else {
            delete b;
        }
        QCOMPARE(partdev::bit(partdev::hm(30)), 0);
    }

    void visibilityBit_data() {
        QTest::addColumn<bool>("byBit");
        QTest::addColumn<bool>("shownWhenSet");
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("shown");
        QTest::newRow("off: always shown") << false << true << 0 << true;
        QTest::newRow("set polarity, bit 1") << true << true << 1 << true;
        QTest::newRow("set polarity, bit 0") << true << true << 0 << false;
        QTest::newRow("clear polarity, bit 0") << true << false << 0 << true;
        QTest::newRow("clear polarity, bit 1") << true << false << 1 << false;
    }
    // Without bit 7 the button is always shown. With it, bit 11 picks whether a set or a clear
    // HM43 bit shows the button. The watch on HM50 is ON, so a shown button takes look 1, while a
    // hidden one keeps look 0.
    void visibilityBit() {
        QFETCH(bool, byBit);
        QFETCH(bool, shownWhenSet);
        QFETCH(int, bit);
        QFETCH(bool, shown);
        buttonrec::Button spec = momentary();
        spec.options = uint16_t((byBit ? 1u << 7 : 0) | (shownWhenSet ? 1u << 11 : 0));
        spec.visibility = partdev::hm(43); // bit 3 of its byte
        // A watch that would turn the look ON: a hidden button stops before it.
        spec.watchKind = 1;
        spec.watched = partdev::hm(50);
        put(partdev::hm(50), 1 << 2);
        // HM43 is bit 3 of its byte, hence the shift.
        put(partdev::hm(43), bit << 3);
        HMI_Button *b = make(spec);
        // When the bit governs, the button starts in the opposite visibility to the expected one,
        // so the check proves the refresh changed it.
        b->setVisible(byBit ? !shown : true);
        send(b, PartRefreshEvent);
        QCOMPARE(b->isVisible(), shown);
        QCOMPARE(int(b->currentLook()), shown ? 1 : 0);
    }

    void lookFollowsTheWatch_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("look");
        QTest::newRow("bit on") << 1 << 1 << 1;
        QTest::newRow("bit off") << 1 << 0 << 0;
        QTest::newRow("word inside") << 2 << 150 << 1;
        QTest::newRow("word at the lower limit") << 2 << 100 << 1;
        QTest::newRow("word below") << 2 << 99 << 0;
        QTest::newRow("word above") << 2 << 201 << 0;
        QTest::newRow("other kind: no change") << 3 << 150 << 0;
    }
    // Kind 1 follows bit 4 of HM52. Kind 2 is ON while HD100 lies in [100, 200] with both ends
    // included. Any other kind leaves look 0. The look is then kept through a press.
    void lookFollowsTheWatch() {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(int, look);
        buttonrec::Button spec = momentary();
        spec.watchKind = uint8_t(kind);
        spec.watched = kind == 1 ? partdev::hm(52) : partdev::hd(100);
        spec.lower = 100;
        spec.upper = 200;
        if (kind == 1)
            put(partdev::hm(52), value << 4);
        else
            put(partdev::hd(100), value);
        HMI_Button *b = make(spec);
        send(b, PartRefreshEvent);
        QCOMPARE(int(b->currentLook()), look);
        QCOMPARE(int(b->watchState()), look);
        // A touch does not take the look from the watch.
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(int(b->currentLook()), look);
    }

    void blinkTogglesEveryPeriodPlusOneTicks_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("every");
        QTest::newRow("code 1") << 1 << 9;
        QTest::newRow("code 2") << 2 << 5;
        QTest::newRow("code 3") << 3 << 3;
    }
    // Codes 1, 2 and 3 toggle the ON look every 9, 5 and 3 ticks. Refreshing after each tick while
    // the watch holds must not restart the count. When the watch goes OFF, the next tick stops the
    // blink and the refresh shows look 0, which never blinks.
    void blinkTogglesEveryPeriodPlusOneTicks() {
        QFETCH(int, code);
        QFETCH(int, every);
        buttonrec::Button spec = momentary();
        spec.options = uint16_t(code);
        spec.watchKind = 1;
        spec.watched = partdev::hm(60);
        put(partdev::hm(60), 1 << 4); // bit 4 of its byte
        HMI_Button *b = make(spec);
        send(b, PartRefreshEvent);
        QCOMPARE(int(b->currentLook()), 1);
        QList<int> changes;
        uint8_t last = b->currentLook();
        for (int tick = 1; tick <= 3 * every; ++tick) {
            send(b, PartTickEvent);
            send(b, PartRefreshEvent); // the watch holds: the refresh leaves a blinking look alone
            if (b->currentLook() != last) changes << tick;
            last = b->currentLook();
        }
        QCOMPARE(changes, (QList<int>{every, 2 * every, 3 * every}));
        QVERIFY(b->isBlinking());

        put(partdev::hm(60), 0);
        send(b, PartTickEvent);
        QVERIFY(!b->isBlinking());
        send(b, PartRefreshEvent);
        QCOMPARE(int(b->currentLook()), 0);
        for (int tick = 0; tick < 2 * every; ++tick)
            send(b, PartTickEvent);
        QCOMPARE(int(b->currentLook()), 0); // an OFF look never starts blinking
    }

    void noBlinkWithoutTheWatch() {
        buttonrec::Button spec = momentary();
        // Blink code 3 with no watch: a press shows look 1, but ten ticks neither blink it nor
        // change it.
        spec.options = 3;
        HMI_Button *b = make(spec);
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(int(b->currentLook()), 1);
        for (int tick = 0; tick < 10; ++tick)
            send(b, PartTickEvent);
        QCOMPARE(int(b->currentLook()), 1);
        QVERIFY(!b->isBlinking());
    }

    // Option bit 4 gives a button with no look. Even with both pictures set the page stays white
    // and the look stays 0, yet press and release still write HM30 as 1 and then 0.
    void noLookDrawsNothingAndStillActs() {
        buttonrec::Button spec = momentary();
        spec.options = 1u << 4;
        const QByteArray payload = spec.payload();
        auto *b = new HMI_Button(page.get(), payload.constData());
        b->setStatePicture(1, reinterpret_cast<const uchar *>(png(Qt::red, 80, 40).constData()),
                           uint32_t(png(Qt::red, 80, 40).size()));
        const QByteArray off = png(Qt::blue, 80, 40);
        b->setStatePicture(0, reinterpret_cast<const uchar *>(off.constData()), uint32_t(off.size()));
        b->move(spec.x, spec.y);
        b->show();
        QCOMPARE(countColour(pageImage(*page), QRect(0, 0, 200, 100), Qt::white, 0), 200 * 100);
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(partdev::bit(partdev::hm(30)), 1);
        QCOMPARE(int(b->currentLook()), 0);
        QCOMPARE(countColour(pageImage(*page), QRect(0, 0, 200, 100), Qt::white, 0), 200 * 100);
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(partdev::bit(partdev::hm(30)), 0);
    }

    // Look 0 shows the blue OFF picture over the button's 80 x 40 area at (20, 10). A press
    // switches to look 1, and the red ON picture fills the same area.
    void pictureFollowsTheLook() {
        buttonrec::Button spec = momentary();
        const QByteArray payload = spec.payload();
        auto *b = new HMI_Button(page.get(), payload.constData());
        const QByteArray on = png(Qt::red, 80, 40);
        const QByteArray off = png(Qt::blue, 80, 40);
        b->setStatePicture(1, reinterpret_cast<const uchar *>(on.constData()), uint32_t(on.size()));
        b->setStatePicture(0, reinterpret_cast<const uchar *>(off.constData()), uint32_t(off.size()));
        b->move(spec.x, spec.y);
        b->show();
        const QRect area(20, 10, 80, 40);
        QCOMPARE(countColour(pageImage(*page), area, Qt::blue, 0), 80 * 40);
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(countColour(pageImage(*page), area, Qt::red, 0), 80 * 40);
    }

    void labelAlignment_data() {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("inkFrom"); // the third of the box the ink lies in
        QTest::newRow("left") << 0 << 0;
        QTest::newRow("centred") << 1 << 1;
        QTest::newRow("right") << 2 << 2;
        QTest::newRow("code 5 is right (modulo 3)") << 5 << 2;
    }
    // List text 1 holds II, and the project info must load before the button is made so its label
    // can use that text. The 120-wide box is split into 40-pixel thirds, and ink may appear only
    // in the third that the alignment, taken modulo 3, points to.
    void labelAlignment() {
        QFETCH(int, alignment);
        QFETCH(int, inkFrom);
        TempCwd cwd;
        ProjectWriter w(projectFolder);
        QVERIFY(w.writeCommentList({QByteArray(15, 'e')}));
        QVERIFY(w.writeListTexts({{1, "II", 0}}));
        QVERIFY(w.writeProjectInfo());
        // loadProjectInfo returns 1 here once the written files are read.
        QCOMPARE(loadProjectInfo(projectFolder + "/di200.ifo"), 1);

        buttonrec::Button spec = momentary();
        spec.width = 150;
        spec.height = 60;
        spec.fill = true;
        spec.fillColour = colourWord(0, 255, 0);
        spec.textColour = colourWord(0, 0, 0);
        // The box is in screen coordinates: (30, 20) on the page is (10, 10) in the button.
        spec.offLabel = {1, uint8_t(alignment), 1, QRect(30, 20, 120, 30)};
        HMI_Button *b = make(spec);
        Q_UNUSED(b);
        const QImage image = pageImage(*page);
        QVERIFY(countColour(image, QRect(30, 20, 120, 30), Qt::green, 0) > 0); // the filled box
        for (int third = 0; third < 3; ++third) {
            const int ink = countColour(image, QRect(30 + 40 * third, 20, 40, 30), Qt::black, 120);
            QVERIFY2((ink > 0) == (third == inkFrom), qPrintable(QStringLiteral("third %1").arg(third)));
        }
        // Vertically centred: no ink in the box's top and bottom rows.
        QCOMPARE(countColour(image, QRect(30, 20, 120, 4), Qt::black, 120), 0);
        // Four empty rows at the top, checked just above, and rows 46 to 49 at the bottom show the
        // text is centred vertically.
        QCOMPARE(countColour(image, QRect(30, 46, 120, 4), Qt::black, 120), 0);
    }

    // Setting option bits 6, 8, 9 and 10 turns on confirmation and both macros in the engine, yet
    // functions still act on release. A fresh button is 80 x 40 and starts in look 0.
    void constructionDecodesTheOptions() {
        buttonrec::Button spec = momentary();
        spec.options = 1u << 8 | 1u << 6 | 1u << 9 | 1u << 10;
        HMI_Button *b = make(spec);
        QVERIFY(!b->engine().functionsOnPress); // functions always act on the release
        QVERIFY(b->engine().confirmation.enabled);
        QVERIFY(b->engine().pressMacro.enabled);
        QVERIFY(b->engine().releaseMacro.enabled);
        QCOMPARE(b->objectName(), QStringLiteral("button"));
        QCOMPARE(b->size(), QSize(80, 40));
        QCOMPARE(int(b->currentLook()), 0);
    }
};

QTEST_MAIN(ButtonTest)
#include "test_button.moc"
