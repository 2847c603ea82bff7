// Panel message box and confirmation dialog: answers, auto-hide and auto-reject, beeps and geometry.
#include "core/clock.h"
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_messageboxdialog.h"
#include "screen/messagelabel.h"
#include "screen/panelscreen.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <functional>

namespace {
// The four ways a question can end; Q_DECLARE_METATYPE below lets it serve as a QTest column.
enum class Answer { Ok, Cancel, DoubleClick, HideByCaller };

// Runs exec() with `during` scheduled inside its modal loop. A guard ends a dialog that
// ignores the test after a few seconds, by OK, so a fault shows as a wrong answer, never a hang.
int execWith(HMI_MessageBoxDialog &dialog, const std::function<void()> &during) {
    // A zero-delay timer fires only once exec() runs its event loop, and with the dialog as
    // context it is dropped if the dialog goes first.
    QTimer::singleShot(0, &dialog, during);
    // The guard is local, so it dies when exec returns and cannot fire into a later exec call.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.okButton()->click(); });
    guard.start(5000);
    return dialog.exec();
}
} // namespace
Q_DECLARE_METATYPE(Answer)

class MessageBoxTest : public QObject {
    Q_OBJECT

    void panel(uint16_t w, uint16_t h, int x0 = 0, int y0 = 0) {
        // Sets the panel size that scaledX and scaledY scale against and the screen origin boxes
        // are placed from; boxGeometryAndText expects the box at (59 + 40, 60 + 30) from the
        // origin set in init.
        setScreenSize(w, h);
        screenX = x0;
        screenY = y0;
    }
    // The dialog as the panel screen assembly makes it.
    void assemble(HMI_MessageBoxDialog &d) {
        d.setBoxGeometry(QRect(0, 0, scaledX(260), scaledY(150)));
        d.setButtonSize(uint16_t(scaledX(60)), uint16_t(scaledY(20)));
    }

private slots:
    void init() {
        resetProjectState();
        // A 320 x 240 panel with its origin at (59, 60) for every test unless it calls panel
        // again.
        panel(320, 240, 59, 60);
    }

    void dialogAnswers_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << Answer::Ok << 1;
        QTest::newRow("Cancel") << Answer::Cancel << 0;
        QTest::newRow("double click on the question") << Answer::DoubleClick << 0;
        QTest::newRow("hidden by a caller") << Answer::HideByCaller << 0;
    }
    // Only OK gives 1; Cancel, a double click on the label and a hide from outside all give 0, and
    // each leaves the dialog hidden.
    void dialogAnswers() {
        QFETCH(Answer, answer);
        QFETCH(int, result);
        // Recorder captures beeps while it lives, so the beep check covers every way of answering.
        Recorder rec;
        HMI_MessageBoxDialog d;
        assemble(d);
        d.setText("continue?", true);
        const int got = execWith(d, [&] {
            QVERIFY(d.isVisible());
            switch (answer) {
            case Answer::Ok:
                QTest::mouseClick(d.okButton(), Qt::LeftButton);
                break;
            case Answer::Cancel:
                QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
                break;
            case Answer::DoubleClick:
                QTest::mouseDClick(d.label(), Qt::LeftButton);
                break;
            case Answer::HideByCaller:
                d.hide();
                break;
            }
        });
        QCOMPARE(got, result);
        QVERIFY(d.isHidden());
        QVERIFY(rec.beeps.empty()); // the dialog never beeps
    }

    void dialogRejectsItselfAfterItsTime() {
        // The manual clock drives the reject timer, so the test sets time exactly instead of
        // waiting five real seconds.
        clk::ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
        HMI_MessageBoxDialog d;
        assemble(d);
        d.setText("continue?", true);
        d.setAutoRejectSeconds(5);
        bool upBeforeTime = false;
        const int first = execWith(d, [&] {
            // 4999 ms is one short of five seconds: after 100 real ms the dialog must still be up,
            // and the last millisecond then ends it with 0.
            clock.advance(4999);
            QTimer::singleShot(100, &d, [&] {
                upBeforeTime = d.isVisible();
                clock.advance(1);
            });
        });
        QCOMPARE(first, 0);
        QVERIFY(upBeforeTime);
        // The time stays set for the next question.
        QCOMPARE(d.autoRejectSeconds(), uint16_t(5));
        // Advancing all 5000 ms at once rejects the second question too.
        const int second = execWith(d, [&] { clock.advance(5000); });
        QCOMPARE(second, 0);
        // Answered in time, the time does not matter.
        const int third = execWith(d, [&] { d.okButton()->click(); });
        QCOMPARE(third, 1);
    }

    void dialogGeometry_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("cancel");
        QTest::addColumn<QRect>("ok");
        // Expected size and button rects per panel: Cancel on the left, OK on the right, at the
        // same height and size.
        QTest::newRow("800 x 600") << 800 << 600 << QSize(650, 281) << QRect(70, 244, 240, 37)
                                   << QRect(350, 244, 240, 37);
        // Panels lower than 320 keep buttons of the caller's size instead of none.
        QTest::newRow("320 x 240") << 320 << 240 << QSize(260, 112) << QRect(40, 97, 48, 15)
                                   << QRect(200, 97, 48, 15);
        QTest::newRow("480 x 272") << 480 << 272 << QSize(390, 127) << QRect(60, 110, 72, 17)
                                   << QRect(300, 110, 72, 17);
        QTest::newRow("272 x 480") << 272 << 480 << QSize(221, 225) << QRect(34, 195, 40, 30)
                                   << QRect(170, 195, 40, 30);
    }
    void dialogGeometry() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, size);
        QFETCH(QRect, cancel);
        QFETCH(QRect, ok);
        panel(uint16_t(width), uint16_t(height));
        HMI_MessageBoxDialog d;
        assemble(d);
        d.setText("continue?", true);
        const int got = execWith(d, [&] {
            QCOMPARE(d.size(), size);
            QCOMPARE(d.cancelButton()->geometry(), cancel);
            QCOMPARE(d.okButton()->geometry(), ok);
            // Beyond the exact rects, the buttons must not overlap and OK must lie inside the
            // dialog.
            QVERIFY(!d.cancelButton()->geometry().intersects(d.okButton()->geometry()));
            QVERIFY(d.rect().contains(d.okButton()->geometry()));
            QTest::mouseClick(d.okButton(), Qt::LeftButton); // usable: a click answers
        });
        QCOMPARE(got, 1);
    }

    void boxHidesAfterItsTimeWithOneBeep() {
        clk::ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
        Recorder rec;
        // touchSound 1 makes the auto-hide beep; it is turned off below to show the silent case.
        systemValues.touchSound = 1;
        QWidget central;
        HMI_MessageBox box(&central);
        box.hide(); // as the panel screen makes it: hidden before anything is shown
        central.show();
        box.hide();
        QVERIFY(rec.beeps.empty()); // hiding a hidden box is silent
        box.setText("Saved", true);
        box.setBoxGeometry(QRect(0, 0, 220, 112));
        box.setAutoHideSeconds(1);
        box.show();
        // qWait lets the box's timers run; the box stays up until the manual clock reaches one
        // second.
        QTest::qWait(60);
        QVERIFY(box.isVisible());
        clock.advance(999);
        QTest::qWait(60);
        QVERIFY(box.isVisible());
        clock.advance(1);
        // QTRY_VERIFY polls, since the hide comes on a later timer tick after the clock moves.
        QTRY_VERIFY(box.isHidden());
        QCOMPARE(rec.beeps.size(), std::size_t(1));
        // One beep of 4000 Hz for 150 ms marks the auto-hide.
        QCOMPARE(rec.beeps[0].frequencyHz, 4000);
        QCOMPARE(rec.beeps[0].durationMs, 150);
        // Hiding uses up the auto-hide time, so it reads 0, and a second hide of the hidden box
        // adds no beep.
        QCOMPARE(box.autoHideSeconds(), uint8_t(0));
        box.hide();
        QCOMPARE(rec.beeps.size(), std::size_t(1));

        // A box shown again without an auto-hide time stays, whatever the clock does.
        box.show();
        // A minute on the clock leaves a box with no auto-hide time shown.
        clock.advance(60000);
        QTest::qWait(60);
        QVERIFY(box.isVisible());
        systemValues.touchSound = 0;
        box.closeButton()->click();
        QVERIFY(box.isHidden());
        QCOMPARE(rec.beeps.size(), std::size_t(1)); // SOUND off: silent
    }

    void boxGeometryAndText() {
        Recorder rec;
        QWidget central;
        HMI_MessageBox box(&central);
        box.hide();
        central.show();
        box.setBoxGeometry(QRect(0, 0, scaledX(260), scaledY(200)));
        box.setButtonSize(60, 15);
        box.setText("first", true);
        box.show();
        QCOMPARE(box.pos(), QPoint(59 + 40, 60 + 30));
        QCOMPARE(box.size(), QSize(260, 150));
        // The close button is centred at the bottom of the 260 x 150 box: x (260 - 60) / 2 = 100,
        // y 150 - 15 = 135; the label covers the whole box.
        QCOMPARE(box.closeButton()->geometry(), QRect(100, 135, 60, 15));
        QCOMPARE(box.label()->geometry(), QRect(0, 0, 260, 150));

        box.setText("second", false); // at once on a shown box; size stays until the next show
        QCOMPARE(box.label()->text(), QString("second"));
        // Text set with false hides the close button.
        QVERIFY(box.closeButton()->isHidden());
        box.setBoxGeometry(QRect(0, 0, 300, 200));
        QCOMPARE(box.size(), QSize(260, 150));

        QTest::mouseDClick(box.label(), Qt::LeftButton); // without CLOSE, a double click closes
        QVERIFY(box.isHidden());
        // Closing restores the standard box, the panel origin (59, 60) with size 220 x 112, which
        // the next show uses.
        QCOMPARE(box.boxGeometry(), QRect(59, 60, 220, 112));
        box.show();
        QCOMPARE(box.size(), QSize(220, 112)); // back to the standard size
    }

    void textsById() {
        TempCwd cwd;
        // The project holds one comment group; list texts 1 and 2, and group 1 text 3 with a
        // different text in each of sets 1 and 2.
        ProjectWriter w(projectFolder);
        QVERIFY(w.commentGroups(1).writeProjectInfo());
        QVERIFY(w.writeCommentList(QList<QByteArray>(2, QByteArray(15, '\0'))));
        QVERIFY(w.writeListTexts({{1, "Out of range"}, {2, "Done"}}));
        QVERIFY(w.writeGroupTexts(1, {{3, {{1, "Group text"}, {2, "Other set"}}}}));
        QCOMPARE(loadProjectInfo(projectFolder + "di200.ifo"), 1);
        pageCommentSet.fill(2); // the box asks with no screen name: always the default set
        HMI_MessageBox box;
        // Group 0 looks the id up in the list texts, group 1 in group 1's texts; the set 1 text
        // comes back even though pageCommentSet holds 2.
        box.setTextById(2, 0, false);
        QCOMPARE(box.text(), QString("Done"));
        box.setTextById(3, 1, true);
        QCOMPARE(box.label()->text(), QString("Group text"));
        // An unknown id gives an empty text rather than keeping the previous one.
        box.setTextById(9, 1, true);
        QCOMPARE(box.text(), QString());
        HMI_MessageBoxDialog d;
        d.setTextById(1, 0, true);
        QCOMPARE(d.text(), QString("Out of range"));
    }

    void boxOverTheCommunicationPageBlocksIt() {
        QWidget central;
        QStackedWidget stack(&central);
        // 26 pages so that index 25 exists; the box blocks mouse input on that page only while
        // shown.
        for (int i = 0; i < 26; ++i)
            stack.addWidget(new QWidget);
        stack.setCurrentIndex(25);
        SystemStack = &stack;
        HMI_MessageBox box(&central);
        box.hide();
        central.show();
        box.setBoxGeometry(QRect(0, 0, 220, 112));
        box.show();
        QVERIFY(stack.widget(25)->testAttribute(Qt::WA_TransparentForMouseEvents));
        box.hide();
        QVERIFY(!stack.widget(25)->testAttribute(Qt::WA_TransparentForMouseEvents));
        stack.setCurrentIndex(3);
        box.show();
        // On any other page, such as 3, showing the box leaves mouse input alone.
        QVERIFY(!stack.widget(3)->testAttribute(Qt::WA_TransparentForMouseEvents));
        box.hide();
    }
};

QTEST_MAIN(MessageBoxTest)
#include "test_messagebox.moc"
