// The press path of a button: touch area (also in an in-page window), interlock, sound,
// back-light, security prompt, double click, hold time, delay, confirmation and the release
// of a momentary write when the button is hidden.
#include "core/clock.h"
#include "core/params.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/display/partframe.h"
#include "parts/operating/hmi_button.h"
#include "parts/operating/presscontext.h"
#include "screen/hmi_messageboxdialog.h"
#include "screen/partevents.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using partdev::get;
using partdev::put;

namespace {

// A button record: at (100, 50), 80 x 40, touch rectangle (110, 55, 20, 20) in screen
// coordinates, a momentary write of 1 to HM30.
struct ButtonRecord {
    // The record is serialised by bytes() at fixed offsets into a 1538-byte buffer, which the
    // button constructor reads.
    int16_t x = 100, y = 50;
    int16_t touchX = 110, touchY = 55;
    // 0 asks for no security level.
    uint8_t operateLevel = 0;
    // delay and hold count in seconds: 3 becomes 3000 ms and 2 becomes 2000 ms in the tests below.
    // Option bit 6 asks for confirmation.
    uint16_t delay = 0, hold = 0, options = 0;
    uint16_t group = 3, subcode = 0;
    devrec::Tag device = partdev::hm(30);
    // Code 2 writes 1 on press and 0 on release. Code 3 writes once per touch.
    uint8_t code = 2;
    double constant = 1;
    devrec::Condition interlock;

    QByteArray bytes() const {
        BinWriter w(1538);
        w.i16(960, x).i16(962, y).u16(964, 80).u16(966, 40);
        w.i16(968, touchX).i16(970, touchY).u16(972, 20).u16(974, 20);
        w.u8(977, operateLevel).u16(978, delay).u16(980, hold).u16(982, options);
        // The action block starts at byte 996: device tag at +3, constant at +45, code at +53.
        w.bytes(996 + 3, devrec::tagBytes(device));
        partdev::f64(w, 996 + 45, constant);
        w.u8(996 + 53, code);
        w.u16(1136, group).u16(1138, subcode);
        w.bytes(1169, devrec::conditionBytes(interlock));
        return w.data();
    }
};

// The login prompt as the system menu offers it.
class FakePrompt : public QObject {
    Q_OBJECT
public:
    // Records each option the button passes to the prompt, in call order.
    QList<int> options;
public slots:
    void buttonOption(int option) { options << option; }
};

// Sends the refresh event synchronously; the hold time is checked when this event arrives.
void refresh(QWidget *part) {
    QEvent e(PartRefreshEvent);
    QCoreApplication::sendEvent(part, &e);
}

// Inside the touch rectangle of the default record, in the button's own coordinates.
const QPoint kInside(15, 10);
// (160, 80) on screen, outside the rectangle but still inside the button.
const QPoint kOutside(60, 30);

} // namespace

class PressPathTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> page;
    // Each value written to a device, in order, as the write recorder captured it.
    std::vector<int32_t> writes;

    // The button is moved to the record's position so that the touch rectangle, given in screen
    // coordinates, lines up with its local points.
    HMI_Button *makeButton(const ButtonRecord &r) {
        const QByteArray payload = r.bytes();
        auto *button = new HMI_Button(page.get(), payload.constData());
        button->move(r.x, r.y);
        button->show();
        return button;
    }

private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        securityStore.resetAll();
        resetPressContext();
        partframe::resetSlotOriginSource();
        // Touch sound is on by default; touchAreaAndSound overrides it per row.
        systemValues.touchSound = 1;
        page = std::make_unique<QWidget>();
        page->setObjectName("page1");
        page->resize(400, 300);
        page->show();
        writes.clear();
        plcAccess.setWriteRecorder([this](const WriteRequest &, int32_t value, QAnyStringView,
                                          QAnyStringView) { writes.push_back(value); });
    }
    void cleanup() {
        // The page is destroyed first, so buttons deleted with it can still issue their release
        // writes before the dialog and the press context are reset.
        page.reset();
        delete globalMessageBoxDialog.data();
        resetPressContext();
        partframe::resetSlotOriginSource();
        resetCoreGlobals(4242);
    }

    void touchAreaAndSound_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("sound");
        QTest::addColumn<int>("subcode");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("writeCount");
        // writeCount 2 means the momentary pair: 1 on press, 0 on release.
        QTest::newRow("inside") << kInside << 1 << 0 << 1 << 2;
        QTest::newRow("outside: nothing, no beep") << kOutside << 1 << 0 << 0 << 0;
        QTest::newRow("sound off") << kInside << 0 << 0 << 0 << 2;
        // Subcode 6 still writes but plays no beep.
        QTest::newRow("activate input is silent") << kInside << 1 << 6 << 0 << 2;
    }
    void touchAreaAndSound() {
        QFETCH(QPoint, at);
        QFETCH(int, sound);
        QFETCH(int, subcode);
        QFETCH(int, beeps);
        QFETCH(int, writeCount);
        systemValues.touchSound = uint16_t(sound);
        ButtonRecord r;
        r.group = 0;
        r.subcode = uint16_t(subcode);
        HMI_Button *b = makeButton(r);
        Recorder recorder;
        QTest::mousePress(b, Qt::LeftButton, {}, at);
        QTest::mouseRelease(b, Qt::LeftButton, {}, at);
        QCOMPARE(int(recorder.beeps.size()), beeps);
        if (beeps) {
            QCOMPARE(recorder.beeps.front().frequencyHz, 4000);
            QCOMPARE(recorder.beeps.front().durationMs, 150);
        }
        QCOMPARE(int(writes.size()), writeCount);
        if (writeCount) QCOMPARE(writes, (std::vector<int32_t>{1, 0}));
    }

    void interlockBlocks() {
        ButtonRecord r;
        // With mode 1 the touch is dropped entirely: no write and no beep.
        r.interlock.mode = 1; // blocked while HM40 is OFF
        r.interlock.limit.tag = partdev::hm(40);
        HMI_Button *b = makeButton(r);
        Recorder recorder;
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QVERIFY(writes.empty());
        QVERIFY(recorder.beeps.empty());
        // Sets the bit at position 40 mod 8 = 0 in the value stored under HM40's tag, which turns
        // HM40 on.
        put(partdev::hm(40), 1 << (40 & 7));
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(partdev::bit(partdev::hm(30)), 1);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(partdev::bit(partdev::hm(30)), 0);
    }

    void wakingTouchIsDropped() {
        HMI_Button *b = makeButton(ButtonRecord{});
        bool asleep = true;
        // std::exchange returns true only on the first call, so only the first touch is treated as
        // waking the back-light.
        pressContext.wakeBacklight = [&asleep] { return std::exchange(asleep, false); };
        QSignalSpy prompts(b, &HMI_Button::enterID);
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        // The waking touch leaves no pressed state and no write; the second touch acts normally
        // without a login prompt.
        QVERIFY(writes.empty());
        QVERIFY(!b->isPressed());
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes, (std::vector<int32_t>{1, 0}));
        QCOMPARE(prompts.count(), 0);
    }

    void levelTooLowAsksForPassword() {
        ButtonRecord r;
        r.operateLevel = 3;
        HMI_Button *b = makeButton(r);
        securityStore.setCurrentLevel(2);
        FakePrompt prompt;
        int required = -1;
        pressContext.loginPrompt = [&prompt] { return &prompt; };
        pressContext.setRequiredLevel = [&required](int level) { required = level; };
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        // The press hands option 2 to the prompt and reports the button's level, 3, as the one
        // required.
        QCOMPARE(prompt.options, QList<int>{2});
        QCOMPARE(required, 3);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(prompt.options, (QList<int>{2, 2}));
        QVERIFY(writes.empty());
        // The connection was temporary.
        emit b->enterID(2);
        QCOMPARE(prompt.options.size(), 2);
        // Logged in, the next touch acts.
        securityStore.setCurrentLevel(3);
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes, (std::vector<int32_t>{1, 0}));
    }

    void doubleClickActsOnce() {
        ButtonRecord r;
        r.code = 3; // alternate: two presses would undo each other
        HMI_Button *b = makeButton(r);
        // What a double click delivers: press, release, double-click, release.
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(kInside), b->mapToGlobal(QPointF(kInside)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &second);
        // The double-click event is refused rather than treated as a second press, so the
        // alternate write happens only once and HM30 stays on.
        QVERIFY(!second.isAccepted()); // passed on to the parent
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes, (std::vector<int32_t>{1}));
        QCOMPARE(partdev::bit(partdev::hm(30)), 1);
    }

    void holdTime() {
        clk::ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0, 0)));
        ButtonRecord r;
        r.hold = 2;
        HMI_Button *b = makeButton(r);
        // Released after one second: nothing.
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        // Released one second into a two-second hold: the press is abandoned with no write and no
        // pressed state.
        clock.advance(1000);
        refresh(b);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QVERIFY(writes.empty());
        QVERIFY(!b->isPressed());
        // Held: the press action at the first tick two whole seconds on, the release at the release.
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        // 1999 ms is short of the hold, the next millisecond reaches it. A further refresh does
        // not repeat the press write.
        clock.advance(1999);
        refresh(b);
        QVERIFY(writes.empty());
        clock.advance(1);
        refresh(b);
        QCOMPARE(writes, (std::vector<int32_t>{1}));
        QVERIFY(b->holdReached());
        refresh(b);
        QCOMPARE(writes.size(), size_t(1));
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes, (std::vector<int32_t>{1, 0}));
        QVERIFY(!b->holdReached());
    }

    void delayRunsBothSidesOnce() {
        clk::ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0, 0)));
        ButtonRecord r;
        r.delay = 3;
        HMI_Button *b = makeButton(r);
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        // A press while the delay is pending is ignored. qWait lets the button's timers run
        // against the manual clock.
        QTest::mousePress(b, Qt::LeftButton, {}, kInside); // while pending: ignored
        QVERIFY(b->delayPending());
        QTest::qWait(60);
        clock.advance(2990);
        QTest::qWait(60);
        QVERIFY(writes.empty());
        // At exactly 3000 ms the deferred press and release are written together, and the later
        // mouse release adds nothing.
        clock.advance(10);
        QTRY_COMPARE(writes, (std::vector<int32_t>{1, 0}));
        QVERIFY(!b->delayPending());
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes.size(), size_t(2));
    }

    void confirmationAcceptedReleasesAtOnce() {
        globalMessageBoxDialog = new HMI_MessageBoxDialog(nullptr);
        ButtonRecord r;
        r.options = 1u << 6;
        HMI_Button *b = makeButton(r);
        // The zero-length timer is queued before the press and answers the dialog once its event
        // loop runs, so the press call returns with the answer given.
        QTimer::singleShot(0, globalMessageBoxDialog.data(),
                           [] { globalMessageBoxDialog->okButton()->click(); });
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        // When accepted, press and release are written at once and the button is not left pressed.
        QCOMPARE(writes, (std::vector<int32_t>{1, 0}));
        QVERIFY(!b->isPressed());
        // Rejected: nothing more for this touch.
        QTimer::singleShot(0, globalMessageBoxDialog.data(), [] { globalMessageBoxDialog->reject(); });
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes.size(), size_t(2));
    }

    void inPageWindowSlotOrigin() {
        // Slot 2 sits at (200, 100); the factory moved the part by it.
        partframe::setSlotOriginSource([](int slot) { return slot == 2 ? QPoint(200, 100) : QPoint(); });
        ButtonRecord r;
        r.x = 300, r.y = 150;
        r.touchX = 110, r.touchY = 55; // window coordinates: the part is at (100, 50) in its window
        HMI_Button *b = makeButton(r);
        b->setObjectName("sp2_4_button");
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes, (std::vector<int32_t>{1, 0}));
    }

    void hiddenWhileHeldReleases() {
        HMI_Button *b = makeButton(ButtonRecord{});
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(partdev::bit(partdev::hm(30)), 1);
        // Hiding a held momentary button writes its release at once.
        b->hide();
        QCOMPARE(partdev::bit(partdev::hm(30)), 0);
        QCOMPARE(writes, (std::vector<int32_t>{1, 0}));
    }

    void deletedWhileHeldReleases() {
        HMI_Button *b = makeButton(ButtonRecord{});
        // The button is already hidden when pressed, so the 0 written here comes from the deletion
        // rather than from a hide.
        b->hide();
        b->setVisible(false);
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        delete b;
        QCOMPARE(writes, (std::vector<int32_t>{1, 0}));
    }
};

QTEST_MAIN(PressPathTest)
#include "test_presspath.moc"
