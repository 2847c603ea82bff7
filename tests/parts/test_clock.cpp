// Clock: once-per-second renewal, a clock set back, the format, the frame flag and the gate.
#include "core/clock.h"
#include "core/securitystore.h"
#include "parts/display/hmi_clock.h"
#include "screen/partevents.h"
#include "support/pixelprobe.h"
#include "support/testenv.h"

#include <QtTest>

namespace {

// Checks HMI_Clock against a manual time source. The text is renewed on a refresh only once the
// time has moved far enough from the last renewal, in either direction. An empty format gives
// empty text, the frame is painted only with option bit 11, and a required level above the current
// one hides the part. makeClock builds each clock from a zeroed payload whose byte 69 carries the
// level argument, then sets its geometry, frame rectangle and colours. refresh sends a
// PartRefreshEvent straight to one part, and init resets the core globals and the security store
// so that levels never carry over between tests.
HMI_Clock *makeClock(QWidget &page, uint8_t level = 0) {
    QByteArray payload(136, '\0');
    payload[69] = char(level);
    auto *clock = new HMI_Clock(&page, payload.constData());
    clock->setGeometry(10, 10, 200, 40);
    clock->setFrameRect(10, 10, 200, 40);
    clock->setColors(0, 0, colourWord(0, 0, 255), colourWord(0, 0, 0));
    return clock;
}

void refresh(QWidget *part) {
    QEvent event(PartRefreshEvent);
    QCoreApplication::sendEvent(part, &event);
}

} // namespace

class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        securityStore.resetAll();
    }

    // The manual clock is the source the part reads, so advance and set move its time exactly,
    // with no real waiting.
    void renewsOncePerSecond() {
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        QWidget page;
        HMI_Clock *part = makeClock(page);
        part->setFormat("yyyy-MM-dd hh:mm:ss");
        // setFormat renders the current time at once, before any refresh.
        QCOMPARE(part->text(), QStringLiteral("2024-05-06 07:08:09"));
        clock.advance(1000);
        refresh(part); // the first refresh always renews
        QCOMPARE(part->text(), QStringLiteral("2024-05-06 07:08:10"));
        // 400 ms after the last renewal the text stays at :10; after another 700 ms (1.1 s since
        // the renewal) it moves on to :11.
        clock.advance(400);
        refresh(part);
        QCOMPARE(part->text(), QStringLiteral("2024-05-06 07:08:10"));
        clock.advance(700);
        refresh(part);
        QCOMPARE(part->text(), QStringLiteral("2024-05-06 07:08:11"));
        // Set back an hour: the difference counts both ways.
        clock.set(QDateTime(QDate(2024, 5, 6), QTime(6, 8, 11)));
        // The clock now differs from the last renewal by almost an hour backwards, and that still
        // counts as a change, so the earlier time is shown.
        refresh(part);
        QCOMPARE(part->text(), QStringLiteral("2024-05-06 06:08:11"));
    }

    void emptyFormatGivesEmptyText() {
        QWidget page;
        HMI_Clock *part = makeClock(page);
        part->setFormat(QString());
        refresh(part);
        QVERIFY(part->text().isEmpty());
    }

    void frameOnlyWithItsFlag() {
        // The same clock is built without and then with bit 11. The test counts blue pixels in the
        // top two rows of the frame rectangle, 200 x 2 = 400 pixels, and more than 150 blue pixels
        // counts as a painted frame.
        for (const bool frame : {false, true}) {
            QWidget page;
            makeWhitePage(page, 300, 100);
            HMI_Clock *part = makeClock(page);
            part->setOptions(frame ? (1u << 11) : 0);
            part->setFontAndAlignment(14, 4, 0, 0, 2);
            part->setFormat("hh");
            const int blue = countColour(pageImage(page), QRect(10, 10, 200, 2), QColor(0, 0, 255), 0);
            QCOMPARE(blue > 150, frame);
        }
    }

    void lowLevelHidesAndPaintsNothing() {
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        QWidget page;
        makeWhitePage(page, 300, 100);
        HMI_Clock *part = makeClock(page, 5);
        part->setOptions(1u << 11);
        part->setFormat("hh:mm:ss");
        // Current level 1 is below the part's level 5, so the refresh shrinks it to 0x0 and every
        // one of the 300 x 100 = 30000 page pixels stays white.
        securityStore.setCurrentLevel(1);
        refresh(part);
        QCOMPARE(part->size(), QSize(0, 0));
        QCOMPARE(countColour(pageImage(page), QRect(0, 0, 300, 100), Qt::white, 0), 300 * 100);
        // After 5 s and a raise to level 5, one refresh restores the 200x40 size and renews the
        // text from 07:08:09 to 07:08:14.
        clock.advance(5000);
        securityStore.setCurrentLevel(5);
        refresh(part);
        QCOMPARE(part->size(), QSize(200, 40));
        QCOMPARE(part->text(), QStringLiteral("07:08:14"));
    }
};

QTEST_MAIN(ClockTest)
#include "test_clock.moc"
