// The multi-action button: its list run record by record through the hidden executor on the
// press and release sides, the release stop rules of window records, the beep, hold, delay,
// confirmation, macros, blinking without a watch, the no-look option, visibility by a bit,
// and a record that closes the part's own pop-up window.
#include "core/clock.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/display/partframe.h"
#include "parts/operating/hmi_button.h"
#include "parts/operating/hmi_multibutton.h"
#include "parts/operating/presscontext.h"
#include "screen/hmi_messageboxdialog.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "screen/screenstate.h"
#include "support/actionlistrecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QPushButton>
#include <QtTest>

using partdev::get;
using partdev::put;

namespace {

// Every press and release in these tests lands at this point, in the part's own coordinates.
const QPoint kInside(10, 10);

// One write seen by the recorder, as tag address and value; the equality operator lets QCOMPARE
// check whole write lists in order.
struct Write {
    int address;
    int32_t value;
    bool operator==(const Write &o) const { return address == o.address && value == o.value; }
};

// Encodes a w by h image of one colour as PNG bytes, for use as a look picture; the tests read
// pixel (2, 2), which lies inside the 8 by 8 images they ask for.
QByteArray png(const QColor &colour, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sends the record down the path a loaded screen takes: written into a one-record screen file,
// read back by RecordWalk, then built by PartFactory under the given parent. Returns nullptr when
// there is no record, nothing is created or the parent's last child is not a multi-action button.
HMI_MultiButton *build(QWidget &parent, const QByteArray &record) {
    const QByteArray file = screenfile::ScreenFileWriter().add(record).bytes();
    RecordWalk walk(file.constData(), file.size());
    PartRecord r;
    if (walk.next(r) != RecordWalk::Status::Record) return nullptr;
    FactoryLayer layer;
    layer.parent = &parent;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    auto *part = qobject_cast<HMI_MultiButton *>(parent.children().last());
    if (part) part->show();
    return part;
}

void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

// A whole touch: press, then release at the same point.
void touch(QWidget *part) {
    QTest::mousePress(part, Qt::LeftButton, {}, kInside);
    if (part) QTest::mouseRelease(part, Qt::LeftButton, {}, kInside);
}

// Set HM30, reset HM31, momentary HM32.
actionrec::MultiButton setResetMomentary() {
    // Records run in list order, so the expected writes below read 30, 31, 32.
    actionrec::MultiButton b;
    b.actions << actionrec::bitAction(partdev::hm(30), 0) << actionrec::bitAction(partdev::hm(31), 1)
              << actionrec::bitAction(partdev::hm(32), 2);
    return b;
}

// A function record with subcode 2 whose target is the window number; the fourth value puts the
// slot in the low four bits and the operation above them, so slot 0 with operation 1 gives 16.
actionrec::Action windowRecord(uint32_t slot, uint32_t operation, uint32_t window) {
    return actionrec::functionAction(0, 2, window, slot | operation << 4);
}

} // namespace

class MultiButtonTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> page;
    // Every write the parts make, in order, filled by the recorder set in init.
    QList<Write> writes;
    QList<uint16_t> macros;

private slots:
    // The page is named page1 because the window-record rows name it as the holder. The two
    // recorders stand in for real writes and macro runs, so tests compare exact sequences.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        securityStore.resetAll();
        resetPressContext();
        partframe::resetSlotOriginSource();
        systemValues.touchSound = 0;
        page = std::make_unique<QWidget>();
        page->setObjectName("page1");
        page->resize(400, 300);
        page->show();
        writes.clear();
        macros.clear();
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &r, int32_t value, QAnyStringView, QAnyStringView) {
                writes << Write{r.tag.address, value};
            });
        pressContext.runMacro = [this](uint16_t m) { macros << m; };
    }
    // Destroys the page with every part on it, deletes any message box a test made and clears the
    // pop-up slot numbers set by the window-record tests.
    void cleanup() {
        page.reset();
        delete globalMessageBoxDialog.data();
        popupSlotNumber = {0, 0};
        resetPressContext();
        resetCoreGlobals(4242);
    }

    // Of the two pictures, the second (blue) shows while released and the first (red) while
    // pressed.
    void factoryHandsOverListAndPictures() {
        actionrec::MultiButton spec = setResetMomentary();
        spec.x = 30;
        spec.y = 20;
        HMI_MultiButton *b = build(*page, spec.record(png(Qt::red, 8, 8), png(Qt::blue, 8, 8)));
        QVERIFY(b);
        QCOMPARE(b->objectName(), QStringLiteral("multibutton"));
        QCOMPARE(b->pos(), QPoint(30, 20));
        QCOMPARE(int(b->actionCount()), 3);
        QVERIFY(b->executor());
        QCOMPARE(b->executor()->parent(), b);
        QCOMPARE(b->executor()->objectName(), QStringLiteral("button"));
        QVERIFY(b->executor()->isHidden());
        QCOMPARE(b->grab().toImage().pixelColor(2, 2), QColor(Qt::blue));
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(b->grab().toImage().pixelColor(2, 2), QColor(Qt::red));
    }

    // The zero-delay timer fires only once an event loop runs, which happens while the dialog
    // waits inside mousePress, so both macros have run when mousePress returns, with no records
    // and no write.
    void emptyListStillConfirmsRunsMacrosAndSwitchesLook() {
        globalMessageBoxDialog = new HMI_MessageBoxDialog(nullptr);
        actionrec::MultiButton spec;
        spec.options = 1u << 6 | 1u << 9 | 1u << 10;
        spec.pressMacro = 4;
        spec.releaseMacro = 5;
        HMI_MultiButton *b = build(*page, spec.record());
        QTimer::singleShot(0, globalMessageBoxDialog.data(),
                           [] { globalMessageBoxDialog->okButton()->click(); });
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        // Accepted: the press side, then the release side at once.
        QCOMPARE(macros, (QList<uint16_t>{4, 5}));
        QCOMPARE(int(b->currentLook()), 0);
        QVERIFY(!b->isPressed());
        QVERIFY(writes.isEmpty());
    }

    // The dialog is rejected during the press, so neither the three bit records nor the press
    // macro run.
    void confirmationRejectedRunsNothing() {
        globalMessageBoxDialog = new HMI_MessageBoxDialog(nullptr);
        actionrec::MultiButton spec = setResetMomentary();
        spec.options = 1u << 6 | 1u << 9;
        spec.pressMacro = 4;
        spec.autoReject = 5;
        HMI_MultiButton *b = build(*page, spec.record());
        QTimer::singleShot(0, globalMessageBoxDialog.data(), [] { globalMessageBoxDialog->reject(); });
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QVERIFY(writes.isEmpty());
        QVERIFY(macros.isEmpty());
        QCOMPARE(int(b->currentLook()), 0);
        QCOMPARE(b->confirmationResult(), 0);
        // The pressed mark stays until a real release, which then runs the release side.
        QVERIFY(b->isPressed());
    }

    // Each row appends one function record with that subcode; the beep flag is read right after
    // building, with no press.
    void beepFlag_data() {
        QTest::addColumn<int>("subcode");
        QTest::addColumn<bool>("beeps");
        QTest::newRow("activate an input") << 6 << false;
        QTest::newRow("change page") << 1 << true;
    }
    void beepFlag() {
        QFETCH(int, subcode);
        QFETCH(bool, beeps);
        actionrec::MultiButton spec = setResetMomentary();
        spec.actions << actionrec::functionAction(0, uint16_t(subcode), 3);
        HMI_MultiButton *b = build(*page, spec.record());
        QCOMPARE(b->beeps(), beeps);
    }

    void setResetMomentaryAndTheModeByte() {
        // put writes the byte holding HM24, so bit 7 is HM31 (24 + 7) and HM30 in bit 6 stays off.
        put(partdev::hm(24), 1 << 7); // HM31 on
        HMI_MultiButton *b = build(*page, setResetMomentary().record());
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        // The press writes each record once in list order; reset writes 0 even though HM31 was on.
        // The release writes only the momentary record back to 0.
        QCOMPARE(writes, (QList<Write>{{30, 1}, {31, 0}, {32, 1}}));
        QCOMPARE(int(b->modeByte()), 2);
        QCOMPARE(int(b->currentLook()), 1);
        writes.clear();
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes, (QList<Write>{{32, 0}}));
        QCOMPARE(int(b->modeByte()), 0);
        QCOMPARE(int(b->currentLook()), 0);

        // Hidden while the momentary bit is on: the release side runs.
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(partdev::bit(partdev::hm(32)), 1);
        b->hide();
        QCOMPARE(partdev::bit(partdev::hm(32)), 0);
    }

    // Per row: the holder's name, the part's name, the window record's slot, operation and window,
    // whether that record's release is reported and whether the HM32 record after it is released.
    void windowRecordsStopOrSkipReleases_data() {
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QString>("ownName");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("windowReleased");
        QTest::addColumn<bool>("lastReleased");
        // Pop-up slot 1 shows window 5.
        QTest::newRow("pop-up 1, another window in its slot: stop")
            << "overlay1_5"
            << "multibutton" << 0 << 0 << 9 << true << false;
        QTest::newRow("pop-up 1, its own window closed: stop")
            << "overlay1_5"
            << "multibutton" << 0 << 1 << 5 << true << false;
        QTest::newRow("pop-up 1, its own window opened again: go on")
            << "overlay1_5"
            << "multibutton" << 0 << 0 << 5 << true << true;
        QTest::newRow("pop-up 1, the other pop-up slot: go on")
            << "overlay1_5"
            << "multibutton" << 1 << 0 << 9 << true << true;
        QTest::newRow("pop-up 1, an in-page window: skipped")
            << "overlay1_5"
            << "multibutton" << 2 << 0 << 9 << false << true;
        QTest::newRow("pop-up 2, its slot: stop") << "overlay2_6"
                                                  << "multibutton" << 1 << 0 << 9 << true << false;
        QTest::newRow("pop-up 2, an in-page window: skipped")
            << "overlay2_6"
            << "multibutton" << 3 << 0 << 9 << false << true;
        QTest::newRow("in-page window 1, its slot: stop")
            << "page1"
            << "sp1_2_multibutton" << 2 << 0 << 9 << true << false;
        QTest::newRow("in-page window 1, the other slot: go on")
            << "page1"
            << "sp1_2_multibutton" << 3 << 0 << 9 << true << true;
        QTest::newRow("page: go on") << "page1"
                                     << "multibutton" << 0 << 0 << 9 << true << true;
    }
    // The release side runs in list order: HM30, before the window record, is always released, and
    // HM32 stays on whenever the window record stopped the run. For example, overlay1_5 with slot
    // 0, operation 1 and window 5 reports window 5 and leaves HM32 at 1.
    void windowRecordsStopOrSkipReleases() {
        QFETCH(QString, parentName);
        QFETCH(QString, ownName);
        QFETCH(int, slot);
        QFETCH(int, operation);
        QFETCH(int, window);
        QFETCH(bool, windowReleased);
        QFETCH(bool, lastReleased);
        popupSlotNumber = {5, 6};
        QWidget holder(page.get());
        holder.setObjectName(parentName);
        holder.resize(200, 100);
        holder.show();
        QList<int> released; // window numbers of released window records
        // Only release-side calls for subcode 2 records are noted, so a skipped window record
        // leaves the list empty.
        pressContext.screenFunction = [&released](TouchActionEngine &engine, ActionSide side) {
            if (side == ActionSide::Release && engine.function().subcode == 2)
                released << int(engine.function().target);
        };
        actionrec::MultiButton spec;
        spec.actions << actionrec::bitAction(partdev::hm(30), 2) << windowRecord(slot, operation, window)
                     << actionrec::bitAction(partdev::hm(32), 2);
        HMI_MultiButton *b = build(holder, spec.record());
        // The factory names the part multibutton; the in-page rows give it the sp1_2_ prefix after
        // building.
        b->setObjectName(ownName);
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        // The press side ran through all three records in every row; the stop rules act only on
        // release.
        QCOMPARE(partdev::bit(partdev::hm(32)), 1);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(partdev::bit(partdev::hm(30)), 0);
        QCOMPARE(released, windowReleased ? QList<int>{window} : QList<int>{});
        QCOMPARE(partdev::bit(partdev::hm(32)), lastReleased ? 0 : 1);
    }

    void commandsGoToTheScreenOfThePart() {
        QWidget popup(page.get());
        popup.setObjectName("overlay1_5");
        popup.resize(200, 100);
        QList<QObject *> contexts;
        pressContext.sendCommand = [&contexts](QObject *context, const QString &, QEvent &) {
            contexts << context;
        };
        actionrec::MultiButton spec;
        spec.actions << actionrec::functionAction(2, 1);
        HMI_MultiButton *b = build(popup, spec.record());
        touch(b);
        // The executor's parent is the part, whose name names no pop-up: the page's lists.
        QCOMPARE(contexts, (QList<QObject *>{b}));
    }

    // Nothing is written until a refresh finds the press held for 2000 ms. The first press,
    // released after 1000 ms, writes nothing even on release. On the second, 1999 ms still writes
    // nothing and one more millisecond writes 1.
    void holdTwoSeconds() {
        clk::ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0, 0)));
        actionrec::MultiButton spec;
        spec.hold = 2;
        spec.actions << actionrec::bitAction(partdev::hm(30), 2);
        HMI_MultiButton *b = build(*page, spec.record());
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        clock.advance(1000);
        send(b, PartRefreshEvent);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QVERIFY(writes.isEmpty());
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        clock.advance(1999);
        send(b, PartRefreshEvent);
        QVERIFY(writes.isEmpty());
        clock.advance(1);
        send(b, PartRefreshEvent);
        QCOMPARE(writes, (QList<Write>{{30, 1}}));
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes, (QList<Write>{{30, 1}, {30, 0}}));
    }

    // The touch is done at once, but neither side writes before 1000 ms have passed; qWait lets
    // the part's timers run, and after 990 + 10 ms both writes arrive together.
    void delayOneSecond() {
        clk::ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0, 0)));
        actionrec::MultiButton spec;
        spec.delay = 1;
        spec.actions << actionrec::bitAction(partdev::hm(30), 2);
        HMI_MultiButton *b = build(*page, spec.record());
        touch(b);
        QTest::qWait(60);
        clock.advance(990);
        QTest::qWait(60);
        QVERIFY(writes.isEmpty());
        clock.advance(10);
        QTRY_COMPARE(writes, (QList<Write>{{30, 1}, {30, 0}}));
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes.size(), 2);
    }

    // With no records and no watch, the press alone switches the look to 1 and ticks drive the
    // blinking.
    void blinksWithoutAWatch() {
        actionrec::MultiButton spec;
        spec.options = 1; // blink code 1: period 8
        spec.watchKind = 0;
        HMI_MultiButton *b = build(*page, spec.record());
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(int(b->currentLook()), 1);
        QList<int> changes; // ticks at which the look changed
        int last = b->currentLook();
        for (int t = 1; t <= 30; ++t) {
            if (t == 4) QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
            // After the release at tick 4 the look changes every 9 ticks: 9, 18, 27.
            send(b, PartTickEvent);
            if (b->currentLook() != last) {
                changes << t;
                last = b->currentLook();
            }
        }
        // The release set the look OFF at tick 4 (no tick counts it); the blink toggles on.
        QCOMPARE(changes, (QList<int>{4, 9, 18, 27}));
        QVERIFY(b->isBlinking());
    }

    // After the press HM30 is set, yet the white widget's pixel at (2, 2) shows neither picture's
    // colour. The final release brings HM32 back before cleanup.
    void noLookDrawsNothingButActs() {
        actionrec::MultiButton spec = setResetMomentary();
        spec.options = 1u << 4;
        QWidget white(page.get());
        white.setStyleSheet("background: white");
        white.setAutoFillBackground(true);
        white.resize(100, 50);
        white.show();
        HMI_MultiButton *b = build(white, spec.record(png(Qt::red, 8, 8), png(Qt::blue, 8, 8)));
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(partdev::bit(partdev::hm(30)), 1);
        const QColor drawn = white.grab().toImage().pixelColor(2, 2);
        QVERIFY(drawn != QColor(Qt::red) && drawn != QColor(Qt::blue));
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
    }

    // Visibility follows HM40 and the press needs a one-second hold. Once HM40 is on again, the
    // next refresh shows the part and, with the press still held past the hold, the set record
    // writes 1.
    void visibilityPolarityOneHidesWhileOff() {
        clk::ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0, 0)));
        actionrec::MultiButton spec;
        spec.options = 1u << 7 | 1u << 11;
        spec.visibility = partdev::hm(40);
        spec.hold = 1;
        spec.actions << actionrec::bitAction(partdev::hm(30), 0);
        HMI_MultiButton *b = build(*page, spec.record());
        put(partdev::hm(40), 1);
        send(b, PartRefreshEvent);
        QVERIFY(b->isVisible());
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        put(partdev::hm(40), 0);
        clock.advance(2000);
        send(b, PartRefreshEvent);
        QVERIFY(b->isHidden());
        // The refresh stopped before the hold test.
        QVERIFY(writes.isEmpty());
        put(partdev::hm(40), 1);
        send(b, PartRefreshEvent);
        QVERIFY(b->isVisible());
        QCOMPARE(writes, (QList<Write>{{30, 1}}));
    }

    void recordClosingItsOwnPopup_data() {
        QTest::addColumn<bool>("onPress");
        QTest::newRow("window function on release") << false;
        QTest::newRow("window function on press") << true;
    }
    void recordClosingItsOwnPopup() {
        QFETCH(bool, onPress);
        popupSlotNumber = {5, 0};
        // On the heap so the hook can delete it while the part inside runs its list.
        auto *popup = new QWidget(page.get());
        popup->setObjectName("overlay1_5");
        popup->resize(200, 100);
        popup->show();
        QPointer<QWidget> popupAlive(popup);
        // Each call for a subcode 2 record, on either side, deletes the pop-up and the part with
        // it.
        pressContext.screenFunction = [popup](TouchActionEngine &engine, ActionSide) {
            if (engine.function().subcode == 2) delete popup;
        };
        actionrec::MultiButton spec;
        // The row's option bit moves the window function to the press side.
        spec.options = onPress ? 1u << 8 : 0;
        spec.actions << actionrec::bitAction(partdev::hm(30), 2) << windowRecord(0, 1, 5)
                     << actionrec::bitAction(partdev::hm(32), 2);
        QPointer<HMI_MultiButton> b = build(*popup, spec.record());
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        // When the window function ran on press, the part is already gone and no release is sent.
        if (b) QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QVERIFY(!popupAlive);
        QVERIFY(!b);
        // Released on the way out, by the release side or by the pressed part's destruction;
        // the record after the window record never ran (press) or was never released.
        QCOMPARE(partdev::bit(partdev::hm(30)), 0);
        QCOMPARE(partdev::bit(partdev::hm(32)), onPress ? 0 : 1);
    }
};

QTEST_MAIN(MultiButtonTest)
#include "test_multibutton.moc"
