// Dynamic line, rectangle and ellipse: colours, position, size and end points taken from a block
// of 32-bit device values on refresh, the top colour byte ignored, plain and hatched fills, the
// width of an axis-parallel line, and the factory's placement on pages and in in-page windows.
#include "core/segments.h"
#include "parts/display/hmi_dynamicshape.h"
#include "parts/dynamicshapebuilder.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QtTest>

using partdev::put;

namespace {

constexpr int kA = 200; // the word address of the value block

// The 32-bit value k of the block (k from 0), two words apart.
devrec::Tag value(int k) {
    return partdev::hd(kA + 2 * k, 0, 2, 2);
}

QByteArray boxRecord(uint8_t deviceFlags, uint8_t fillFlag = 0, uint8_t pattern = 0, uint8_t border = 1) {
    BinWriter r(HMI_DynamicBox::kPayloadSize);
    r.i16(0, 10).i16(2, 20).u16(4, 40).u16(6, 30);
    r.u8(8, 0).u8(9, 0).u8(10, 255).u8(11, 255); // blue outline, opaque
    r.u32(12, 0x00FF00).u32(16, 0x0000FF);       // green fill, red pattern (red in the low byte)
    r.u8(20, 0).u8(21, 1).u8(22, pattern).u8(23, fillFlag).u8(24, border).u8(25, deviceFlags);
    r.bytes(26, devrec::tagBytes(value(0)));
    r.i16(72, 10).i16(74, 20).u16(76, 40).u16(78, 30);
    return r.data();
}

QByteArray lineRecord(uint8_t deviceFlags, int x1, int y1, int x2, int y2, uint8_t width = 3) {
    BinWriter r(HMI_DynamicLine::kPayloadSize);
    r.i16(0, int16_t(x1)).i16(2, int16_t(y1)).i16(4, int16_t(x2)).i16(6, int16_t(y2));
    r.u8(8, 0).u8(9, 0).u8(10, 0).u8(11, 255);
    r.u8(12, 0).u8(13, width).u8(14, deviceFlags);
    r.bytes(15, devrec::tagBytes(value(0)));
    return r.data();
}

void refresh(QWidget &part) {
    QEvent e(PartRefreshEvent);
    QCoreApplication::sendEvent(&part, &e);
}

QRgb pixel(QWidget &part, int x, int y) {
    return part.grab().toImage().pixel(x, y);
}

} // namespace

class DynamicShapesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4343);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4343); }

    // Flags 1: the outline follows the first value, whatever the record's colour.
    void outlineFollowsColour() {
        QWidget page;
        const QByteArray record = boxRecord(1);
        HMI_DynamicRect rect(&page, record.constData(), 0, 0);
        QCOMPARE(rect.objectName(), QStringLiteral("dynamicrect"));
        QVERIFY(rect.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(QColor(pixel(rect, 0, 10)), QColor(0, 0, 255));
        put(value(0), 0xFF0000);
        refresh(rect);
        QCOMPARE(QColor(pixel(rect, 0, 10)), QColor(255, 0, 0));
        // The top byte is not part of the colour.
        put(value(0), int32_t(0xAB00FF00));
        refresh(rect);
        QCOMPARE(rect.lineColor().value(), 0x00FF00u);
        QCOMPARE(rect.geometry(), QRect(10, 20, 40, 30));
    }

    void placeAndSize_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QRect>("geometry");
        // Flags 7: position in the fourth value (a + 6), size in the fifth (a + 8).
        QTest::newRow("flags 7") << 7 << QRect(30, 40, 50, 60);
        // Flags 5: no position; the size is the fourth value (a + 6).
        QTest::newRow("flags 5") << 5 << QRect(10, 20, 30, 40);
        // Flags 6 without bit 0: the part never changes.
        QTest::newRow("flags 6") << 6 << QRect(10, 20, 40, 30);
    }
    void placeAndSize() {
        QFETCH(int, flags);
        QFETCH(QRect, geometry);
        put(value(3), 30 << 16 | 40);
        put(value(4), 50 << 16 | 60);
        QWidget page;
        const QByteArray record = boxRecord(uint8_t(flags));
        HMI_DynamicEllipse ellipse(&page, record.constData(), 0, 0);
        QCOMPARE(ellipse.objectName(), QStringLiteral("dynamicrect"));
        refresh(ellipse);
        QCOMPARE(ellipse.geometry(), geometry);
    }

    // A rotated shape whose geometry changes becomes a square of the diagonal about its centre.
    void rotatedPlacement() {
        BinWriter w(HMI_DynamicBox::kPayloadSize);
        w.bytes(0, boxRecord(7)).u32(48, 45);
        put(value(3), 100 << 16 | 100);
        put(value(4), 30 << 16 | 40);
        QWidget page;
        HMI_DynamicRect rect(&page, w.data().constData(), 0, 0);
        refresh(rect);
        QCOMPARE(rect.geometry(), QRect(115 - 25, 120 - 25, 50, 50));
    }

    void fills_data() {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<bool>("hatched");
        QTest::newRow("code 1, plain") << 1 << false;
        QTest::newRow("code 6, cross hatch") << 6 << true;
        QTest::newRow("code 13, no pattern") << 13 << false;
    }
    void fills() {
        QFETCH(int, pattern);
        QFETCH(bool, hatched);
        QWidget page;
        const QByteArray record = boxRecord(0, 1, uint8_t(pattern), 0);
        HMI_DynamicRect rect(&page, record.constData(), 0, 0);
        const QImage image = rect.grab().toImage();
        int red = 0, green = 0;
        for (int y = 2; y < 28; ++y)
            for (int x = 2; x < 38; ++x) {
                const QColor c(image.pixel(x, y));
                red += c == QColor(255, 0, 0);
                green += c == QColor(0, 255, 0);
            }
        QVERIFY(green > 0);
        QCOMPARE(red > 0, hatched);
    }

    // Flags 3: the first end point comes from the second value.
    void lineEndPoints() {
        put(value(1), 100 << 16 | 50);
        QWidget page;
        const QByteArray record = lineRecord(3, 10, 10, 200, 90);
        HMI_DynamicLine line(&page, record.constData(), 0, 0);
        QCOMPARE(line.objectName(), QStringLiteral("dynamicline"));
        refresh(line);
        QCOMPARE(line.ends(), QLine(100, 50, 200, 90));
        QCOMPARE(line.geometry(), QRect(100, 50, 100, 40));
    }

    // A vertical line gets a part as wide as its pen; a horizontal one as high.
    void axisLinesAsWideAsThePen() {
        put(value(1), 40 << 16 | 10);
        put(value(2), 40 << 16 | 90);
        QWidget page;
        const QByteArray record = lineRecord(7, 0, 0, 0, 0, 5);
        HMI_DynamicLine line(&page, record.constData(), 0, 0);
        refresh(line);
        QCOMPARE(line.geometry(), QRect(40, 10, 5, 80));
        put(value(2), 90 << 16 | 10);
        refresh(line);
        QCOMPARE(line.geometry(), QRect(40, 10, 50, 5));
    }

    // The factory places the part by its geometry field, shifted by an in-page window's origin.
    void factory() {
        QWidget page;
        const QByteArray record = boxRecord(1);
        PartRecord r;
        r.type = 58;
        r.payload = {record.constData(), record.size()};
        FactoryLayer onPage;
        onPage.parent = &page;
        QWidget *part = dynamicbuild::buildDynamicShape(r, onPage);
        QVERIFY(dynamic_cast<HMI_DynamicRect *>(part));
        QCOMPARE(part->geometry(), QRect(10, 20, 40, 30));
        FactoryLayer inWindow = onPage;
        inWindow.slot = 1;
        inWindow.windowIndex = 4;
        inWindow.originX = 100;
        inWindow.originY = 50;
        r.type = 59;
        part = dynamicbuild::buildDynamicShape(r, inWindow);
        QVERIFY(dynamic_cast<HMI_DynamicEllipse *>(part));
        QCOMPARE(part->geometry(), QRect(110, 70, 40, 30));
        QCOMPARE(part->objectName(), QStringLiteral("sp1_4_dynamicrect"));
        r.payload.size = 60;
        QCOMPARE(dynamicbuild::buildDynamicShape(r, onPage), nullptr);
    }

    // The factory reaches the three types through the builders the parts register.
    void registeredWithTheFactory() {
        const QByteArray box = boxRecord(1);
        const QByteArray line = lineRecord(1, 0, 0, 10, 10);
        for (const uint16_t type : {57, 58, 59}) {
            QWidget page;
            const QByteArray &record = type == 57 ? line : box;
            PartRecord r;
            r.type = type;
            r.payload = {record.constData(), record.size()};
            FactoryLayer layer;
            layer.parent = &page;
            QCOMPARE(PartFactory::build(r, layer), PartFactory::Outcome::Created);
            const QWidget *part = page.findChild<QWidget *>();
            QVERIFY(part);
            QCOMPARE(part->objectName(),
                     type == 57 ? QStringLiteral("dynamicline") : QStringLiteral("dynamicrect"));
        }
    }
};

QTEST_MAIN(DynamicShapesTest)
#include "test_dynamicshapes.moc"
