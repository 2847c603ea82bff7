// A change of the comment text set reaches every comment part of the page and of both pop-up
// windows in the next page tick, and the flag that announces it lasts that tick only.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/segments.h"
#include "parts/display/hmi_bitcomment.h"
#include "parts/display/hmi_wordcomment.h"
#include "parts/operating/hmi_button.h"
#include "parts/operating/touchfunctions.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/pagetick.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/buttonrecord.h"
#include "support/commentrecords.h"
#include "support/partdevices.h"
#include "support/screenfixture.h"

#include <QTimerEvent>
#include <QtTest>

namespace {

// Builds a state block that reads its text from a row of the comment group written in the test.
// Number 1 gives "one" under text set 1 and "eins" under set 2, as the checks below expect.
commentrec::StateBlock groupComment(uint16_t number) {
    commentrec::StateBlock b;
    b.source = 2;
    b.number = number;
    return b;
}

// Builds a bit comment at x in fixed group 1. The checks expect the off state's text, so the row
// `number` decides what the part shows.
QByteArray bitComment(int16_t x, uint16_t number) {
    commentrec::BitComment c;
    c.x = x;
    c.options = 0x01; // group mode, fixed group
    c.fixedGroup = 1;
    c.bit = partdev::hm(5);
    c.off = groupComment(number);
    return c.record();
}

// Builds a word comment with no items, so the default number 2 picks its text. That is row 2:
// "two" under set 1, "zwei" under set 2.
QByteArray wordComment(int16_t x) {
    commentrec::WordComment c;
    c.x = x;
    c.options = 0x01 | 2 << 4; // group mode, default source 2
    c.fixedGroup = 1;
    c.defaultNumber = 2;
    c.word = partdev::hd(40);
    return c.record();
}

// Every comment part's text on a screen, in child order.
QStringList commentTexts(QWidget *screen) {
    // Only bit and word comments are collected, in child order. The expected lists follow the
    // order in which the records were added to each screen file.
    QStringList texts;
    for (QObject *child : screen->children()) {
        if (auto *b = dynamic_cast<HMI_BitComment *>(child)) texts << b->text();
        if (auto *w = dynamic_cast<HMI_WordComment *>(child)) texts << w->text();
    }
    return texts;
}

// Sends one refresh event synchronously to each direct child of the screen. Before the text set
// change, this gives the pop-up windows their first texts.
void refreshChildren(QWidget *screen) {
    QEvent refresh(PartRefreshEvent);
    for (QObject *child : screen->children())
        QCoreApplication::sendEvent(child, &refresh);
}

} // namespace

class CommentTextSetTest : public QObject {
    Q_OBJECT
private slots:
    void touchFunctionChangesEveryScreenInTheNextTick() {
        ScreenFixture f;
        f.project.commentGroups(1);
        // Three rows of 15 zero bytes give group 1 its three entries. writeGroupTexts then keys
        // each row's texts by text set: row 1 is "one" in set 1 and "eins" in set 2.
        QList<QByteArray> rows(3, QByteArray(15, '\0'));
        QVERIFY(f.project.writeCommentGroup(1, rows));
        QVERIFY(f.project.writeGroupTexts(1, {{1, {{1, "one"}, {2, "eins"}}},
                                              {2, {{1, "two"}, {2, "zwei"}}},
                                              {3, {{1, "three"}, {2, "drei"}}}}));
        f.project.page({1, 1, 0, 0, 0, 0}).window({1, 1, 0, 0, 0, 0}).window({2, 2, 0, 0, 0, 0});
        QVERIFY(f.writePage(
            1, screenfile::ScreenFileWriter().size(800, 600).add(bitComment(0, 1)).add(wordComment(200))));
        QVERIFY(f.writeWindow(1, screenfile::ScreenFileWriter().size(300, 100).add(bitComment(0, 3))));
        QVERIFY(f.writeWindow(
            2, screenfile::ScreenFileWriter().size(300, 100).add(bitComment(0, 1)).add(wordComment(100))));
        QVERIFY(f.load());
        // Flags are cleared before the screen change so that the textSetChanged count checked
        // later starts from zero.
        resetPageTickFlags();
        QVERIFY(screenLoader.changeScreen(1, 0));
        // With the page timer stopped, ticks happen only when the test sends the timer event
        // itself.
        ScreenLoader::stopPageTimer();
        HMI_UserPage *page = currentPage;
        QVERIFY(page);
        for (QWidget *w = page; w; w = w->parentWidget())
            w->show();
        // Each call opens a window in a pop-up slot: window 1 in slot 0, window 2 in slot 1. The
        // result is indexed the same way in popupSlotWindow.
        QCOMPARE(screenLoader.openOverlapWin(0, 1), 1);
        QCOMPARE(screenLoader.openOverlapWin(1, 2), 1);
        QWidget *window1 = popupSlotWindow[0];
        QWidget *window2 = popupSlotWindow[1];
        QVERIFY(window1 && window2);
        setRunState(RunRunning);

        // Takes the page's timer id when one is set, else 1. The same event is sent for both
        // ticks.
        QTimerEvent timer(pageTimerId ? pageTimerId : 1);
        QCoreApplication::sendEvent(page, &timer);
        // The windows are refreshed directly only here. After the change, only the page tick is
        // sent, so the later window checks show that one tick reaches every screen.
        refreshChildren(window1);
        refreshChildren(window2);
        QCOMPARE(commentTexts(page), (QStringList{"one", "two"}));
        QCOMPARE(commentTexts(window1), QStringList{"three"});
        QCOMPARE(commentTexts(window2), (QStringList{"one", "two"}));

        // The touch function switches every screen to set 2; one page tick shows it everywhere.
        buttonrec::Button spec;
        spec.group = 0;
        spec.subcode = 5;
        spec.slotMode = 1;
        // Target 2 is the text set that the checks after the action expect on every screen.
        spec.target = 2;
        const QByteArray payload = spec.payload();
        auto *button = new HMI_Button(page, payload.constData());
        // releaseAction runs the touch function at once. The button is deleted before the tick, so
        // the page's children are again only the loaded parts.
        QVERIFY(button->engine().releaseAction());
        delete button;
        // The flag is raised by the action itself, before any tick runs.
        QCOMPARE(int(textSetChanged), 1);
        QCoreApplication::sendEvent(page, &timer);
        QCOMPARE(commentTexts(page), (QStringList{"eins", "zwei"}));
        QCOMPARE(commentTexts(window1), QStringList{"drei"});
        QCOMPARE(commentTexts(window2), (QStringList{"eins", "zwei"}));
        // One tick clears both flags, so the change is announced for that tick only.
        QCOMPARE(int(textSetChanged), 0);
        QCOMPARE(int(repaintAllParts), 0);
    }
};

QTEST_MAIN(CommentTextSetTest)
#include "test_commenttextset.moc"
