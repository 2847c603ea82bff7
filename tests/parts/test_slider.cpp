// The slider switch: the value a touch or a drag writes (step limit, limits, direction, float and
// two's-complement raw values), device limits at refresh, and where the knob sits.
#include "core/globals.h"
#include "core/segments.h"
#include "parts/operating/hmi_sliderswitch.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/partdevices.h"
#include "support/testenv.h"
#include "support/valuerecords.h"

#include <QtTest>
#include <cstring>

namespace {

// Serialises the record from s, builds it through PartFactory under page like a loaded record, and
// returns the last slider switch among the page's descendants. It returns null when the factory
// does not report Created or no slider is found.
HMI_SliderSwitch *build(QWidget &page, const valuerec::Slider &s) {
    const QByteArray payload = s.payload();
    PartRecord r;
    r.type = 62;
    r.payload = {payload.constData(), payload.size()};
    FactoryLayer layer;
    layer.parent = &page;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    const auto parts = page.findChildren<HMI_SliderSwitch *>();
    return parts.isEmpty() ? nullptr : parts.last();
}

// The event is sent, not posted, so the slider has read its devices again before the next line
// checks span or maximum.
void refresh(QWidget *part) {
    QEvent e(partevents::PartRefreshEvent);
    QCoreApplication::sendEvent(part, &e);
}

// This is a move with the left button in the buttons mask but no press event. Whether it drags
// depends only on the slider's own pressed state, as the end of touchStepsTowardsThePoint shows.
void drag(QWidget *w, QPoint p) {
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// memcpy yields the bit pattern of f as an unsigned 32-bit word, the raw value the format-3 row
// expects the device to hold.
uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

class SliderTest : public QObject {
    Q_OBJECT
private slots:
    // Every test starts from reset globals and fresh shared segments, so device values put by one
    // test do not reach the next.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    // With the default record, the point x = 150 of 200 maps to 150 / 200 * 100 = 75. The press
    // moves one step of 10 from 0, and each drag at the same point moves another step. The last
    // step stops at 75 instead of overshooting to 80.
    void touchStepsTowardsThePoint() {
        QWidget page;
        valuerec::Slider s; // rightwards, 0..100, width 200, step 10
        auto *slider = build(page, s);
        QVERIFY(slider);
        QCOMPARE(slider->objectName(), QString("sliderswitch"));
        QCOMPARE(slider->pos(), QPoint(s.x, s.y));
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(150, 20));
        QCOMPARE(partdev::get(s.tag), 10);
        QList<int> seen;
        for (int i = 0; i < 8; ++i) {
            drag(slider, QPoint(150, 20));
            seen << partdev::get(s.tag);
        }
        QCOMPARE(seen, (QList<int>{20, 30, 40, 50, 60, 70, 75, 75}));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(150, 20));
        drag(slider, QPoint(0, 20));
        QCOMPARE(partdev::get(s.tag), 75); // no drag without a press
    }

    // A point maps over the full box width: rightwards the value is minimum + x / width * (maximum
    // - minimum). For example, row "12.7" is 127 / 200 * 20 = 12.7, and "%.0f -2.5" is -20 + 175 /
    // 200 * 20 = -2.5. A step of 1000 lets one press reach the point's value at once.
    void writes_data() {
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("start");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("move"); // (-1, -1): none
        QTest::addColumn<uint>("written");

        const QPoint none(-1, -1);
        // With step 0 the value stays at its start of 30 through both the press and the drag,
        // although 190 and 10 lie far from it.
        QTest::newRow("step 0 never moves")
            << 3 << 0.0 << 100.0 << 0.0 << 0 << 30 << QPoint(190, 5) << QPoint(10, 5) << 30u;
        QTest::newRow("upwards: the top edge is the maximum")
            << 0 << 0.0 << 100.0 << 1000.0 << 0 << 50 << QPoint(5, 0) << none << 100u;
        QTest::newRow("upwards: the bottom edge is the minimum")
            << 0 << 0.0 << 100.0 << 1000.0 << 0 << 50 << QPoint(5, 0) << QPoint(5, 40) << 0u;
        // Leftwards the value falls as x grows: 199 gives 100 - 199 / 200 * 100 = 0.5, and the
        // edge at 200 gives exactly 0.
        QTest::newRow("leftwards: the right edge is the minimum")
            << 2 << 0.0 << 100.0 << 1000.0 << 0 << 50 << QPoint(199, 5) << QPoint(200, 5) << 0u;
        QTest::newRow("a float device takes the float's bits")
            << 3 << 0.0 << 10.0 << 10.0 << 3 << 0 << QPoint(30, 5) << none << uint(floatBits(1.5f));
        // The value is -100 + 50 / 200 * 200 = -50, stored as the 32-bit pattern that uint(-50)
        // produces.
        QTest::newRow("a negative value as its two's complement")
            << 3 << -100.0 << 100.0 << 1000.0 << 0 << 0 << QPoint(50, 5) << none << uint(-50);
        QTest::newRow("12.7 prints as 13")
            << 3 << 0.0 << 20.0 << 1000.0 << 1 << 0 << QPoint(127, 5) << none << 13u;
        // The integer "%.0f" prints: ties go to the even neighbour.
        QTest::newRow("%.0f 0.5") << 3 << 0.0 << 20.0 << 1000.0 << 0 << 7 << QPoint(5, 5) << none << 0u;
        QTest::newRow("%.0f 1.5") << 3 << 0.0 << 20.0 << 1000.0 << 0 << 7 << QPoint(15, 5) << none << 2u;
        QTest::newRow("%.0f 2.5") << 3 << 0.0 << 20.0 << 1000.0 << 0 << 7 << QPoint(25, 5) << none << 2u;
        QTest::newRow("%.0f -2.5")
            << 3 << -20.0 << 0.0 << 1000.0 << 0 << 7 << QPoint(175, 5) << none << uint(-2);
        // Halfway along 0..2e10 is 1e10, which is 0x2540BE400; only its low 32 bits, 0x540BE400,
        // reach the device.
        QTest::newRow("%.0f 1e10") << 3 << 0.0 << 2e10 << 1e11 << 1 << 7 << QPoint(100, 5) << none << 0x540BE400u;
        // For the format-2 device, 2.5 still gives a plain 2, written without further conversion.
        QTest::newRow("%.0f BCD 2.5 is not converted")
            << 3 << 0.0 << 20.0 << 1000.0 << 2 << 7 << QPoint(25, 5) << none << 2u;
    }
    void writes() {
        QFETCH(int, direction);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(int, format);
        QFETCH(int, start);
        QFETCH(QPoint, press);
        QFETCH(QPoint, move);
        QFETCH(uint, written);
        QWidget page;
        valuerec::Slider s;
        s.direction = uint8_t(direction);
        s.minimum = minimum;
        s.maximum = maximum;
        s.step = step;
        s.tag = partdev::hd(210, format, 2, 2);
        // The upwards rows need a 40 by 40 box, so that (5, 0) and (5, 40) are its top and bottom
        // edges.
        if (direction == 0) {
            s.width = 40;
            s.height = 40;
        }
        // The start value is put before the build, so the slider begins from it; this is what the
        // step-0 row checks.
        partdev::put(s.tag, start);
        auto *slider = build(page, s);
        QVERIFY(slider);
        QTest::mousePress(slider, Qt::LeftButton, {}, press);
        if (move != QPoint(-1, -1)) drag(slider, move);
        // Both sides are compared as uint32_t, so negative values and float patterns are matched
        // bit for bit.
        QCOMPARE(uint32_t(partdev::get(s.tag)), uint32_t(written));
    }

    // With rangeFlags 0x30, each refresh takes the limits from minimumTag and maximumTag. Limits
    // of 10 and 110 give a span of 100, and a new maximum of 60 gives 50. A maximum of 5 is still
    // stored as the maximum, but the span keeps its last value of 50.
    void crossedDeviceLimitsKeepTheSpan() {
        QWidget page;
        valuerec::Slider s;
        s.rangeFlags = 0x30;
        partdev::put(s.minimumTag, 10);
        partdev::put(s.maximumTag, 110);
        auto *slider = build(page, s);
        QVERIFY(slider);
        refresh(slider);
        QCOMPARE(slider->span(), 100.0);
        partdev::put(s.maximumTag, 60);
        refresh(slider);
        QCOMPARE(slider->span(), 50.0);
        partdev::put(s.maximumTag, 5); // below the minimum
        refresh(slider);
        QCOMPARE(slider->maximum(), 5.0);
        QCOMPARE(slider->span(), 50.0);
    }

    // The knob offset is the fraction of the range times the travel, held at the ends: 50 of
    // 0..100 is 0.5 * 180 = 90. Leftwards and upwards mirror the axis, so the maximum sits at 0;
    // downwards the maximum sits at the far end, 20.
    void knobPosition_data() {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("value");
        QTest::addColumn<QPointF>("knob");
        // 200 x 40, knob 20 long: horizontal travel 180, vertical travel 20.
        QTest::newRow("rightwards, half way") << 3 << 50 << QPointF(90, 0);
        QTest::newRow("rightwards, above the maximum") << 3 << 150 << QPointF(180, 0);
        QTest::newRow("rightwards, below the minimum") << 3 << -20 << QPointF(0, 0);
        QTest::newRow("leftwards, above the maximum") << 2 << 150 << QPointF(0, 0);
        QTest::newRow("upwards, above the maximum") << 0 << 150 << QPointF(0, 0);
        QTest::newRow("upwards, below the minimum") << 0 << -20 << QPointF(0, 20);
        QTest::newRow("downwards, the maximum") << 1 << 100 << QPointF(0, 20);
    }
    // currentValue is compared with the value as put, so 150 and -20 stay as they are; only the
    // knob is held inside the limits.
    void knobPosition() {
        QFETCH(int, direction);
        QFETCH(int, value);
        QFETCH(QPointF, knob);
        QWidget page;
        valuerec::Slider s;
        s.direction = uint8_t(direction);
        partdev::put(s.tag, value);
        auto *slider = build(page, s);
        QVERIFY(slider);
        QCOMPARE(slider->knobPosition(), knob);
        QCOMPARE(slider->currentValue(), double(value));
    }
};

QTEST_MAIN(SliderTest)
#include "test_slider.moc"
