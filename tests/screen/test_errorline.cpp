// The error line: size and font by screen width, the block's text at the next refresh, hiding.
#include "core/screengeometry.h"
#include "core/segments.h"
#include "screen/hmi_errormsg.h"
#include "screen/partevents.h"
#include "support/testenv.h"

#include <QtTest>
#include <array>
#include <cstring>

namespace {
// Writes the flag at byte 0 and the text into the 64-byte field at offset 513. The field is zeroed
// first, so a shorter text ends with a zero. A text of 64 bytes or more is cut to 64 with no zero
// after it.
void setErrorBlock(uint8_t flag, const QByteArray &text) {
    uint8_t *block = segmentData(SegmentId::ErrMsg);
    block[0] = flag;
    std::memset(block + 513, 0, 64);
    std::memcpy(block + 513, text.constData(), std::min<std::size_t>(text.size(), 64));
}

void sendRefresh(QObject *target) {
    QEvent refresh(PartRefreshEvent);
    QCoreApplication::sendEvent(target, &refresh);
}

// Counts pixels whose gray value is below 128 inside area. Both edges of area are included.
int darkPixels(const QImage &image, const QRect &area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}
} // namespace

class ErrorLineTest : public QObject {
    Q_OBJECT
private slots:
    // Resets globals and geometry so each test starts without an error block.
    // withoutAnErrorBlockTheBarStaysHidden depends on that.
    void init() {
        resetCoreGlobals();
        resetScreenGeometry();
    }

    // The rows cover landscape and portrait sizes. Only the 800-wide screens get the 24-pixel
    // font; 480x272, 272x480 and 320x240 get 16.
    void barSitsAtTheBottomWithItsFont_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("800x480") << 800 << 480 << 24;
        QTest::newRow("800x600") << 800 << 600 << 24;
        QTest::newRow("480x272") << 480 << 272 << 16;
        QTest::newRow("272x480") << 272 << 480 << 16;
        QTest::newRow("320x240") << 320 << 240 << 16;
    }
    void barSitsAtTheBottomWithItsFont() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, pixelSize);
        setScreenSize(width, height);
        QWidget screen;
        HMI_ErrorMsg bar(&screen);
        // The bar is 40 pixels high across the full width at the bottom. For example, 800x480
        // gives (0, 440, 800, 40).
        QCOMPARE(bar.geometry(), QRect(0, height - 40, width, 40));
        QCOMPARE(bar.font().pixelSize(), pixelSize);
        QCOMPARE(bar.font().family(), QStringLiteral("Droid Sans Mono"));
        QCOMPARE(bar.font().letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(bar.font().letterSpacing(), 1.0);
        QVERIFY(bar.text().isEmpty());
    }

    void showsTheTextAtTheNextRefreshAndHidesWhenCleared() {
        setScreenSize(480, 272);
        createSegment(SegmentId::ErrMsg);
        QWidget screen;
        screen.resize(480, 272);
        HMI_ErrorMsg bar(&screen);
        // The bar starts hidden so that the refresh has to show it.
        bar.hide();
        screen.show();

        setErrorBlock(1, "PLC no response");
        QVERIFY(bar.isHidden()); // nothing happens until the tick refreshes it
        sendRefresh(&bar);
        QVERIFY(bar.isVisible());
        QCOMPARE(HMI_ErrorMsg::errorText(), QStringLiteral("PLC no response"));

        // The screen is 480 wide, so (479, 39) is the bar's bottom-right corner. (470, 20) lies
        // inside the outline, past the text.
        const QImage shown = bar.grab().toImage();
        // Black outline on white, the text starting two pixels in.
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(479, 39), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(470, 20), QColor(Qt::white));
        // Column 1 has no ink, so the text starts at column 2 or later.
        QCOMPARE(darkPixels(shown, QRect(1, 1, 1, 38)), 0);
        // The ink count of the short text is the baseline for the longer text below.
        const int textInk = darkPixels(shown, QRect(2, 2, 300, 36));
        QVERIFY(textInk > 20);

        // A changed text while the bar is up shows at the next refresh too.
        setErrorBlock(1, "PLC no response, station 12 retries used up");
        sendRefresh(&bar);
        // The longer text covers more of the inner width (476 = 480 minus two pixels on each
        // side), so it draws more ink than the first text.
        QVERIFY(darkPixels(bar.grab().toImage(), QRect(2, 2, 476, 36)) > textInk);

        // Flag 0 hides the bar even though the field still holds text.
        setErrorBlock(0, "PLC no response");
        sendRefresh(&bar);
        QVERIFY(bar.isHidden());
        // A second refresh with the flag still 0 keeps the bar hidden and does not show it again.
        sendRefresh(&bar); // stays hidden
        QVERIFY(bar.isHidden());
    }

    void readsAtMostTheSixtyFourBytesOfTheField_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("expected");
        // The rows cover: text stopped by a zero with junk after it, a full field with no zero, an
        // empty field, and a byte above 127 read as the Latin-1 character é.
        QTest::newRow("zero-ended") << QByteArray("Timeout\0junk", 12) << QStringLiteral("Timeout");
        QTest::newRow("full field, no zero") << QByteArray(64, 'A') << QString(64, QLatin1Char('A'));
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("8-bit text") << QByteArray("Stat\xe9 2") << QStringLiteral("Stat\u00e9 2");
    }
    void readsAtMostTheSixtyFourBytesOfTheField() {
        QFETCH(QByteArray, field);
        QFETCH(QString, expected);
        // Bytes after the field are not zero: a reader that ran on would pick them up.
        std::array<uint8_t, 577 + 16> block{};
        block.fill('B');
        std::memset(block.data() + 513, 0, 64);
        // Every row's field is at most 64 bytes, so the copy stays inside the zeroed field.
        std::memcpy(block.data() + 513, field.constData(), field.size());
        QCOMPARE(HMI_ErrorMsg::errorTextFrom(block.data()), expected);
    }

    void withoutAnErrorBlockTheBarStaysHidden() {
        // init created no error block, so the segment data is null.
        QVERIFY(!segmentData(SegmentId::ErrMsg));
        QWidget screen;
        screen.resize(800, 480);
        HMI_ErrorMsg bar(&screen);
        screen.show();
        sendRefresh(&bar);
        QVERIFY(bar.isHidden());
        QVERIFY(HMI_ErrorMsg::errorText().isEmpty());
        // Even a bar shown by hand is hidden again at the next refresh while there is no block.
        bar.show();
        sendRefresh(&bar);
        QVERIFY(bar.isHidden());
        // Grabbing still gives an image without the block.
        QVERIFY(!bar.grab().isNull());
    }
};

QTEST_MAIN(ErrorLineTest)
#include "test_errorline.moc"
