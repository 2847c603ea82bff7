// The part frame: security gate, alignment and border codes, font scaling, fill patterns,
// range heads, the value pipeline order and library picture paths.
#include "core/globals.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "parts/display/hmi_clock.h"
#include "parts/display/partframe.h"
#include "screen/partevents.h"
#include "support/binwriter.h"
#include "support/testenv.h"

#include <QFile>
#include <QtTest>

using namespace partframe;

// Covers the partframe helpers directly and the security gate through a clock part.
class PartFrameTest : public QObject {
    Q_OBJECT
private slots:
    // Levels set by one test would otherwise change the gate result of the next.
    void init() {
        resetCoreGlobals(4242);
        securityStore.resetAll();
    }

    void gateHidesAndRestoresExactSize() {
        QWidget page;
        // An all-zero 136-byte record except byte 69, which makes level 2 too low and level 3
        // enough.
        QByteArray payload(136, '\0');
        payload[69] = 3;
        auto *part = new HMI_Clock(&page, payload.constData());
        part->setGeometry(10, 20, 123, 45);
        securityStore.setCurrentLevel(2);
        QEvent refresh(PartRefreshEvent);
        // The event starts out unaccepted, so a true result from sendEvent shows the gate took it
        // without passing it on.
        refresh.setAccepted(false);
        QVERIFY(QCoreApplication::sendEvent(part, &refresh)); // consumed unhandled
        QCOMPARE(part->size(), QSize(0, 0));
        // The width is kept so that it can be restored exactly when the level rises.
        QCOMPARE(part->gate().savedWidth, uint16_t(123));
        QVERIFY(QCoreApplication::sendEvent(part, &refresh)); // still low: stays hidden
        QCOMPARE(part->size(), QSize(0, 0));
        securityStore.setCurrentLevel(3);
        QCoreApplication::sendEvent(part, &refresh);
        QCOMPARE(part->geometry(), QRect(10, 20, 123, 45));
        // After restoring, the saved size is zeroed, so a later hide saves afresh.
        QCOMPARE(part->gate().savedWidth, uint16_t(0));
        QCOMPARE(part->gate().savedHeight, uint16_t(0));
    }

    void alignmentCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("alignment");
        // The codes form a 3 × 3 grid, code = row × 3 + column: 5 = 1 × 3 + 2 is the middle row on
        // the right, 7 = 2 × 3 + 1 is the bottom row in the centre. 9 lies outside the grid and
        // gives no alignment flags.
        QTest::newRow("0 top left") << 0 << int(Qt::AlignTop | Qt::AlignLeft);
        QTest::newRow("4 centred") << 4 << int(Qt::AlignVCenter | Qt::AlignHCenter);
        QTest::newRow("5 vcentre right") << 5 << int(Qt::AlignVCenter | Qt::AlignRight);
        QTest::newRow("7 bottom hcentre") << 7 << int(Qt::AlignBottom | Qt::AlignHCenter);
        QTest::newRow("9 none") << 9 << 0;
    }
    void alignmentCodes() {
        QFETCH(int, code);
        QFETCH(int, alignment);
        QCOMPARE(int(alignmentFromCode(uint8_t(code))), alignment);
    }

    void borderCodesAndFonts() {
        Qt::PenStyle style = Qt::SolidLine;
        QVERIFY(mapBorderStyle(4, style));
        QCOMPARE(style, Qt::DashDotDotLine);
        // An unknown border code returns false and leaves the caller's style as it was.
        QVERIFY(!mapBorderStyle(5, style));
        QCOMPARE(style, Qt::DashDotDotLine); // unchanged
        QVERIFY(mapBorderStyle(0, style));
        QCOMPARE(style, Qt::SolidLine);
        QCOMPARE(scaledFontPixels(16), 18); // 17.68 + 0.5
        // 20 scales to 22.1; adding 0.5 gives 22.6, which is truncated to 22.
        QCOMPARE(scaledFontPixels(20), 22);
        QCOMPARE(scaledFontPixels(0), 0);
        // Pattern codes 2 to 12 map to brushes; 1 and 13, outside that span, give no brush.
        QCOMPARE(fillPatternStyle(2), Qt::HorPattern);
        QCOMPARE(fillPatternStyle(6), Qt::CrossPattern);
        QCOMPARE(fillPatternStyle(12), Qt::Dense2Pattern);
        QCOMPARE(fillPatternStyle(1), Qt::NoBrush);
        QCOMPARE(fillPatternStyle(13), Qt::NoBrush);
        // The low byte is red and the top byte alpha. colorWithAlpha replaces the top byte with
        // the alpha it is given.
        QCOMPARE(colorWord(0x80302010), QColor(0x10, 0x20, 0x30, 0x80));
        QCOMPARE(colorWithAlpha(0x00302010, 200), QColor(0x10, 0x20, 0x30, 200));
    }

    void rangeHeads_data() {
        QTest::addColumn<int>("lowerCode");
        QTest::addColumn<int>("upperCode");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("matches");
        // Bounds 10 and 20.
        QTest::newRow("> lower, < upper: inside") << 1 << 1 << 15.0 << true;
        QTest::newRow("> lower: at the bound") << 1 << 1 << 10.0 << false;
        QTest::newRow(">= lower: at the bound") << 2 << 1 << 10.0 << true;
        QTest::newRow("< upper: at the bound") << 1 << 1 << 20.0 << false;
        QTest::newRow("<= upper: at the bound") << 1 << 2 << 20.0 << true;
        QTest::newRow("no upper test") << 2 << 0 << 1000.0 << true;
        QTest::newRow("code above 3 never passes") << 4 << 0 << 15.0 << false;
    }
    void rangeHeads() {
        QFETCH(int, lowerCode);
        QFETCH(int, upperCode);
        QFETCH(double, value);
        QFETCH(bool, matches);
        // The head stores the two codes at bytes 44 and 45 and the two bounds as raw doubles in
        // host byte order at 46 and 54.
        BinWriter head(kColorRangeEntrySize);
        head.u16(0, 0).u8(44, uint8_t(lowerCode)).u8(45, uint8_t(upperCode));
        double lower = 10, upper = 20;
        QByteArray bytes = head.data();
        std::memcpy(bytes.data() + 46, &lower, 8);
        std::memcpy(bytes.data() + 54, &upper, 8);
        QCOMPARE(rangeHeadMatches(reinterpret_cast<const uint8_t *>(bytes.constData()), value, 0, 0),
                 matches);
    }

    void pipelineMasksBeforeItShifts() {
        ValueOperationBlock block{};
        // AND mask 0x0FF0, then shift right by 4: 0x1234 -> 0x0230 -> 0x0023.
        block.modeWord = 1u | (2u << 4) | (4u << 8);
        block.maskConstant = 0x0FF0;
        // Comparing against the two helpers applied in sequence pins the pipeline's order as mask
        // first, then shift.
        const int32_t masked = ValueHelpers::applyMask(0x1234, 1, 0x0FF0);
        QCOMPARE(runValuePipeline(block, 0x1234, 0, false),
                 int32_t(ValueHelpers::applyShift(uint32_t(masked), 2, 4, 0)));
        QCOMPARE(runValuePipeline(block, 0x1234, 0, false), 0x23);
        // A zeroed block passes the value through unchanged.
        ValueOperationBlock none{};
        QCOMPARE(runValuePipeline(none, 0xBEEF, 0, false), 0xBEEF);
    }

    void libraryPicturePathsStayInside() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/5.png", QByteArray()));
        const QString root = projectFolder + "Parts/";
        // A path that stays under the root after normalising resolves; "a/../../x.png" climbs
        // above the root and is refused.
        QVERIFY(!resolveInside(root, "5.png").isEmpty());
        QVERIFY(resolveInside(root, "../di200.ifo").isEmpty());
        QVERIFY(resolveInside(root, "a/../../x.png").isEmpty());
        QVERIFY(!resolveInside(root, "a/../5.png").isEmpty());
        // A link inside the folder that points out of it counts as not loaded.
        QVERIFY(cwd.write("outside.png", QByteArray("x")));
        // Parts/6.png is made a link to a file outside the Parts folder.
        QVERIFY(QFile::link(cwd.file("outside.png"), cwd.file(projectFolder + "Parts/6.png")));
        QVERIFY(resolveInside(root, "6.png").isEmpty());
        // Picture 6 is the escaping link, and 99 has no file, so both give a null image.
        QVERIFY(loadLibraryPicture(6).isNull());
        QVERIFY(loadLibraryPicture(99).isNull());
    }
};

QTEST_MAIN(PartFrameTest)
#include "test_partframe.moc"
