// The pop-up window: its 25 ms refresh while its slot shows it, the blink tick past 150 ms that
// static shapes never get, its cyclic macro, its own data and keypad rules, and its close.
#include "core/clock.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/keypadedit.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/screenfixture.h"

#include <QMdiSubWindow>
#include <QTimerEvent>
#include <QtTest>

using namespace screenfile;

namespace {
// A label that implements KeypadInput by keeping the input text in the label itself. It records
// the editing mark in `editing` so the tests can read it, and commit and cancel do nothing.
class FakeInput : public QLabel, public KeypadInput {
public:
    FakeInput(QWidget *parent) : QLabel(parent) { setObjectName("numinput"); }
    bool editing = false;
    uint8_t operateLevel() const override { return 0; }
    void setEditingMark(bool on) override { editing = on; }
    QString inputText() const override { return text(); }
    void setInputText(const QString &t) override { setText(t); }
    void cancelEdit() override {}
    void commitEdit(const QByteArray &) override {}
};

// Builds page 1 and window 3, registers the cyclic macro "cyclew3" for window 3, and writes the
// window file: 120×80, parts "lamp" and "draw", and data table 2 holding {5, 6}. It then loads the
// project, shows page 1 and opens window 3 in popup slot 0. Any failed step returns nullptr, so
// callers stop at QVERIFY(w) instead of dereferencing a bad pointer.
HMI_OverlayWindow *openPopup(ScreenFixture &f, uint16_t cyclicSeconds = 0) {
    // The fifth window field is 1 exactly when a cyclic period is given, and the sixth carries
    // that period in seconds. The default of 0 therefore gives a window with no cyclic macro.
    f.project.page({1, 1, 0, 0, 0, 0}).window({3, 3, 0, 0, uint8_t(cyclicSeconds ? 1 : 0), cyclicSeconds});
    f.project.writeScreenMacro("cyclew", 3, "cyclew3");
    f.writePage(1, ScreenFileWriter().size(800, 600));
    f.writeWindow(3, ScreenFileWriter()
                         .size(120, 80)
                         .add(ScreenFixture::testPart(0, 0, "lamp"))
                         .add(ScreenFixture::testPart(0, 0, "draw"))
                         .add(dataTableRecord(2, {5, 6})));
    // openOverlapWin must report 1; any other result counts as a failed open.
    if (!f.load() || !screenLoader.changeScreen(1, 0) || screenLoader.openOverlapWin(0, 3) != 1)
        return nullptr;
    return popupSlotWindow[0];
}

// Delivers a timer event with the popup's own timer id synchronously. The refresh runs at once, on
// the manual clock, rather than waiting for the real 25 ms timer.
void fire(HMI_OverlayWindow *w) {
    QTimerEvent e(w->popupTimerId());
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

class OverlayWindowTest : public QObject {
    Q_OBJECT
private slots:
    void constructionTakesTheWindowFile() {
        ScreenFixture f;
        HMI_OverlayWindow *w = openPopup(f);
        QVERIFY(w);
        QCOMPARE(w->size(), QSize(120, 80));
        QVERIFY(w->popupTimerId() != 0); // started by the first show
        // Index 1 of the table {5, 6} is 6, and index 2 lies past its end, so no value is
        // returned.
        QCOMPARE(*w->dataTableValue(2, 1), 6u);
        QVERIFY(!w->dataTableValue(2, 2));
        // Table 2 is already in the group, so these kGroupCapacity + 1 additions overfill it. The
        // count still stops at kGroupCapacity, which shows that additions past capacity are
        // dropped.
        for (int i = 0; i < HMI_OverlayWindow::kGroupCapacity + 1; ++i)
            w->addDataTable(uint16_t(50 + i), 1);
        QCOMPARE(w->dataGroup().tableCount(), HMI_OverlayWindow::kGroupCapacity);
    }

    void refreshesEvery25msAndTicksPast150() {
        ScreenFixture f;
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        HMI_OverlayWindow *w = openPopup(f);
        QVERIFY(w);
        f.window()->show();
        QVERIFY(w->isVisible());
        auto *lamp = w->findChild<TestPart *>("lamp");
        auto *draw = w->findChild<TestPart *>("draw");
        // Opening and showing may already have refreshed the parts, so the counters start from
        // zero here.
        lamp->refreshes = draw->refreshes = 0;
        // Starts the tick interval at the manual clock's current time, in the same
        // hour-millisecond form the window compares against.
        w->lastTickTime = uint32_t(clk::hourMillis());
        // The elapsed times are 25, 50, … 175 ms. Step 6 reaches exactly 150 ms, which is not past
        // it, so only step 7 at 175 ms ticks.
        for (int i = 0; i < 7; ++i) { // 175 ms of 25 ms steps
            clock.advance(25);
            fire(w);
        }
        QCOMPARE(lamp->refreshes, 7);
        QCOMPARE(draw->refreshes, 7); // static shapes are refreshed too
        QCOMPARE(lamp->ticks, 1);     // the first step past 150 ms
        QCOMPARE(draw->ticks, 0);
        popupSlotNumber[0] = 0; // a cleared slot stops the refresh, visible or not
        fire(w);
        QCOMPARE(lamp->refreshes, 7);
    }

    void realTimerRefreshes() {
        ScreenFixture f;
        HMI_OverlayWindow *w = openPopup(f);
        QVERIFY(w);
        f.window()->show();
        auto *lamp = w->findChild<TestPart *>("lamp");
        // With the real timer and real time, three refreshes must arrive within 2 s; at 25 ms per
        // refresh that leaves a wide margin.
        QTRY_VERIFY_WITH_TIMEOUT(lamp->refreshes >= 3, 2000);
    }

    void keypadOpenStopsCycleAndTick() {
        ScreenFixture f;
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        HMI_OverlayWindow *w = openPopup(f, 1);
        QVERIFY(w);
        f.window()->show();
        f.macros.clear();
        bool open = true;
        // The popup asks this link whether a keypad is open; the lambda lets the test switch the
        // answer between fires.
        keypadWindowLink().isOpen = [&] { return open; };
        auto *lamp = w->findChild<TestPart *>("lamp");
        lamp->refreshes = lamp->ticks = 0;
        // 2000 ms is past both the 1 s cyclic period and the 150 ms tick interval, so only the
        // open keypad can hold them back.
        clock.advance(2000);
        fire(w);
        // The refresh still runs while the keypad is open; only the tick and the cyclic macro
        // wait.
        QCOMPARE(lamp->refreshes, 1);
        QCOMPARE(lamp->ticks, 0);
        QVERIFY(f.macros.isEmpty());
        open = false;
        fire(w);
        // After the keypad closes, the very next fire runs the overdue macro and tick once each.
        QCOMPARE(f.macros, QStringList{"cyclew3"});
        QCOMPARE(lamp->ticks, 1);
    }

    void minusKeyTakesTheInputText() {
        ScreenFixture f;
        HMI_OverlayWindow *w = openPopup(f);
        QVERIFY(w);
        auto *input = new FakeInput(w);
        // The block starts zero-filled and gets only a 6-character limit and format 1.
        std::array<uint8_t, kInputInfoSize> block{};
        block[kInputInfoMaxChars] = 6;
        block[kInputInfoFormat] = 1;
        w->keypadSetInputInfo(block.data());
        input->setText("25");
        w->keypadAttachInput(input);
        w->keypadNegative(); // unlike the page, an empty buffer takes the input's text
        QCOMPARE(input->text(), QStringLiteral("-25"));
        // Typing a character sets the input's editing mark.
        w->keypadInputChar('1');
        QVERIFY(input->editing);
        w->keypadDetachInput(); // forgets the input, keeps its mark
        QVERIFY(input->editing);
    }

    void closeEventClosesTheSubWindow() {
        ScreenFixture f;
        HMI_OverlayWindow *w = openPopup(f);
        QVERIFY(w);
        // The popup is hosted in a QMdiSubWindow, and closing the popup must take that frame with
        // it.
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        QVERIFY(sub);
        QPointer<HMI_OverlayWindow> guard(w);
        w->close();
        // Deletion is deferred, so the posted DeferredDelete events are flushed before checking
        // the guards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(sub.isNull());
        QVERIFY(guard.isNull());
        QCOMPARE(popupSlotNumber[0], uint16_t(3)); // only closeOverlapWin clears the slot
        // The slot still records window 3, so closeOverlapWin(0, 3) finds it and reports 1.
        QCOMPARE(screenLoader.closeOverlapWin(0, 3), 1);
    }
};

QTEST_MAIN(OverlayWindowTest)
#include "test_overlaywindow.moc"
