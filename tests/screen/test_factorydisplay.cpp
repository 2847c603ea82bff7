// Factory entries of the button, lamp, numeric display and state lamp: every record read to
// its end, positions, the numeric display's setter order, state records and pictures, the
// in-page window names; then a demo page whose lamps and displays follow internal devices.
#include "core/segments.h"
#include "parts/display/hmi_lamp.h"
#include "parts/display/hmi_numdisplay.h"
#include "parts/display/hmi_statelamp.h"
#include "parts/operating/hmi_button.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/partdevices.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QtTest>

using namespace screenfile;
using partdev::put;

namespace {

// Encodes an 8x8 image of one colour as PNG, to be used as the picture block of a record.
QByteArray png(const QColor &colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds every record of a screen file onto parent; returns how many were created.
int buildAll(const QByteArray &file, const FactoryLayer &layer, qsizetype *end = nullptr) {
    RecordWalk walk(file.constData(), file.size());
    PartRecord record;
    int created = 0;
    // Each Created outcome adds 1. end, when given, ends as the last record's end offset.
    while (walk.next(record) == RecordWalk::Status::Record) {
        created += PartFactory::build(record, layer) == PartFactory::Outcome::Created;
        if (end) *end = record.endOffset;
    }
    return created;
}

// Returns null as soon as a second match turns up, so the test fails if more than one part of the
// type exists.
template <typename T> T *onlyChild(QWidget &parent) {
    T *found = nullptr;
    for (QObject *child : parent.children())
        if (auto *part = dynamic_cast<T *>(child)) {
            if (found) return nullptr;
            found = part;
        }
    return found;
}

// Fills a limit record through devrec::limitBytes, then overwrites bytes 0, 1 and 2. The tests
// pass kind 1 with wanted 1 for bit conditions, and kind 2 with wanted 0 plus lower and upper
// constants for value ranges. For example, kind 2 on 100..200 makes lamps[1] show state 1 at 150
// and state 0 at -42.
QByteArray limitBytes(uint8_t kind, uint8_t wanted, const devrec::Tag &tag, double lower, double upper) {
    devrec::Limit l;
    l.tag = tag;
    l.firstCode = 2;
    l.secondCode = 2;
    l.lowerConstant = lower;
    l.upperConstant = upper;
    QByteArray b = devrec::limitBytes(l);
    b[0] = char(kind);
    b[1] = char(wanted);
    b[2] = 1;
    return b;
}

// Writes a 775-byte payload with the box at 765..772 (x, y, width 100, height 24) and the format
// bytes at 70..73. The range count goes at 773. Each range block trails in order, followed by one
// empty picture block, so the factory must read exactly that many ranges to reach the file's end.
QByteArray numDisplayRecord(int16_t x, int16_t y, const devrec::Tag &tag, uint8_t formatBits,
                            uint8_t decimals, const QList<QByteArray> &ranges = {}) {
    PartRecordWriter w(22, 775, "numdisplay");
    BinWriter &p = w.payload();
    p.i16(765, x).i16(767, y).u16(769, 100).u16(771, 24);
    p.u8(55, 12).u8(57, 4).u8(58, 0).u32(59, 0xFF000000).u32(63, 0xFF0000FF).u8(67, 0).u8(68, 1).u8(69, 0);
    p.u8(70, 5).u8(71, decimals).u8(72, formatBits).u8(73, 0);
    // The limit's constants, -1e6 and 1e6, are scaled by the decimals. With 2 decimals the lower
    // limit reads back as -1e4, as numDisplayFields checks.
    p.bytes(74, limitBytes(0, 0, tag, -1e6, 1e6));
    p.bytes(160, devrec::conditionBytes({}));
    p.u32(425, 0); // no pipeline: the block's noise must not be taken
    p.u16(773, uint16_t(ranges.size()));
    for (const QByteArray &r : ranges)
        w.trail(r);
    w.trail(pictureBlock({}));
    return w.bytes();
}

// Writes a zeroed 1174-byte payload with the box at 960 and the limit at 984. Two picture blocks
// follow: the on picture first, then an empty off picture. That is why picture(true) is set and
// picture(false) is null when onPicture is given.
QByteArray lampRecord(int16_t x, int16_t y, const QByteArray &limit, const QByteArray &onPicture = {}) {
    PartRecordWriter w(19, 1174, "lamp");
    BinWriter &p = w.payload();
    p.bytes(0, QByteArray(1174, '\0'));
    p.i16(960, x).i16(962, y).u16(964, 30).u16(966, 30).u8(976, 0).u8(977, 0).bytes(984, limit);
    w.trail(pictureBlock(onPicture)).trail(pictureBlock({}));
    return w.bytes();
}

// Writes a 50-byte header with the state count at 48. Each state is a 606-byte block with its
// condition at 43. One picture block per state follows, and only state 1 gets the given picture.
QByteArray stateLampRecord(int16_t x, int16_t y, const QList<QByteArray> &conditions,
                           const QByteArray &picture) {
    PartRecordWriter w(55, 50, "statelamp");
    BinWriter &p = w.payload();
    p.i16(0, x).i16(2, y).u16(4, 30).u16(6, 30).u8(16, 0).u8(17, 0).u16(48, uint16_t(conditions.size()));
    for (const QByteArray &c : conditions) {
        BinWriter state(566 + 40);
        state.bytes(43, c).i16(566, 1).i16(568, 2).u16(570, 3).u16(572, 4);
        w.trail(state.data());
    }
    for (int i = 0; i < conditions.size(); ++i)
        w.trail(pictureBlock(i == 1 ? picture : QByteArray()));
    w.trail(QByteArray(4, '\x7F'));
    return w.bytes();
}

void refreshAll(QWidget &page) {
    for (QObject *child : page.children()) {
        // Children whose object name contains "draw" get no refresh event. Every other child gets
        // one, synchronously.
        if (child->objectName().contains(QLatin1String("draw"))) continue;
        QEvent e(PartRefreshEvent);
        QCoreApplication::sendEvent(child, &e);
    }
}

} // namespace

class FactoryDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    // Each part type is checked with both a plain and a rich sample. The expected result is one
    // child carrying the type's object name.
    void samplesReadToTheirEnd_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("name");
        for (bool rich : {false, true}) {
            const char *suffix = rich ? " rich" : " plain";
            QTest::addRow("17%s", suffix) << 17 << rich << "button";
            QTest::addRow("19%s", suffix) << 19 << rich << "lamp";
            QTest::addRow("22%s", suffix) << 22 << rich << "numdisplay";
            QTest::addRow("55%s", suffix) << 55 << rich << "statelamp";
        }
    }
    void samplesReadToTheirEnd() {
        QFETCH(int, type);
        QFETCH(bool, rich);
        QFETCH(QString, name);
        const SampleRecord sample = sampleRecord(uint16_t(type), rich);
        const QByteArray file = ScreenFileWriter().size(400, 300).add(sample.bytes).bytes();
        QWidget page;
        qsizetype end = 0;
        // {&page} gives a layer with only the parent set, so the part lands at page level without
        // a name prefix.
        QCOMPARE(buildAll(file, {&page}, &end), 1);
        QCOMPARE(end, file.size());
        QCOMPARE(page.children().size(), 1);
        QCOMPARE(page.children().front()->objectName(), name);
    }

    void numDisplayFields() {
        const devrec::Tag tag = partdev::hd(10);
        // A 76-byte range block: colour 0xFF00FF00 at 71, lower bound 0 at 46 and upper bound
        // 10000 at 54. The same block is passed twice, so the record carries two ranges.
        BinWriter range(76);
        range.u8(44, 2).u8(45, 2).u8(62, 1).u32(71, 0xFF00FF00);
        partdev::f64(range, 46, 0);
        partdev::f64(range, 54, 10000); // scaled by the decimals like the value: 100.00
        const QByteArray file =
            ScreenFileWriter().add(numDisplayRecord(40, 60, tag, 4, 2, {range.data(), range.data()})).bytes();
        QWidget page;
        QCOMPARE(buildAll(file, {&page}), 1);
        auto *d = onlyChild<HMI_NumDisplay>(page);
        QVERIFY(d);
        QCOMPARE(d->geometry(), QRect(40, 60, 100, 24));
        QCOMPARE(int(d->digits()), 6); // widened after the format was known
        // -1e6 scaled by 2 decimals (divided by 100) gives -1e4.
        QCOMPARE(d->lowerLimit(), -1e4);
        QCOMPARE(d->frameStyle(), 0);
        put(tag, 1234);
        refreshAll(page);
        // 1234 with 2 decimals reads 12.34. That falls inside the range 0..100.00, so the range's
        // green colour becomes the text colour.
        QCOMPARE(d->text(), QStringLiteral("12.34"));
        QCOMPARE(d->currentTextColor(), 0xFF00FF00u);
    }

    // Two states, each a bit condition on its own device. Setting only the second device's bit
    // selects state 1, and state 1 carries the red picture.
    void stateLampStatesAndPictures() {
        const QByteArray picture = png(Qt::red);
        const QByteArray file =
            ScreenFileWriter()
                .add(stateLampRecord(
                    5, 6, {limitBytes(1, 1, partdev::hm(1), 0, 0), limitBytes(1, 1, partdev::hm(2), 0, 0)},
                    picture))
                .bytes();
        QWidget page;
        QCOMPARE(buildAll(file, {&page}), 1);
        auto *lamp = onlyChild<HMI_StateLamp>(page);
        QVERIFY(lamp);
        QCOMPARE(lamp->pos(), QPoint(5, 6));
        QCOMPARE(int(lamp->stateCount()), 2);
        put(partdev::hm(2), 1 << 2);
        refreshAll(page);
        QCOMPARE(int(lamp->shownState()), 1);
        const QImage image = lamp->grab().toImage();
        // (2, 2) lies inside the 8x8 red picture drawn for state 1.
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::red));
    }

    void lampAndButtonInPageWindow() {
        const QByteArray file =
            ScreenFileWriter()
                .add(lampRecord(10, 20, limitBytes(1, 1, partdev::hm(1), 0, 0), png(Qt::blue)))
                .add(sampleRecord(17, false).bytes)
                .bytes();
        QWidget page;
        // Slot 2 with window index 7 gives the names "sp2_7_...". The origin (100, 50) moves the
        // lamp from (10, 20) to (110, 70).
        FactoryLayer layer{&page};
        layer.slot = 2;
        layer.windowIndex = 7;
        layer.originX = 100;
        layer.originY = 50;
        QCOMPARE(buildAll(file, layer), 2);
        auto *lamp = onlyChild<HMI_Lamp>(page);
        QVERIFY(lamp);
        QCOMPARE(lamp->objectName(), QStringLiteral("sp2_7_lamp"));
        QCOMPARE(lamp->pos(), QPoint(110, 70));
        // The lamp was given only an on picture. Its off picture block is empty.
        QVERIFY(!lamp->picture(true).isNull());
        QVERIFY(lamp->picture(false).isNull());
        auto *button = onlyChild<HMI_Button>(page);
        QVERIFY(button);
        QCOMPARE(button->objectName(), QStringLiteral("sp2_7_button"));
    }

    void demoPageFollowsDevices() {
        const devrec::Tag speed = partdev::hd(100);
        // Per the comment, level is unsigned. It is shown in hexadecimal with zero fill, so 0x1F
        // reads "0001F" and 3 reads "00003".
        const devrec::Tag level = partdev::hd(101, 1, 2); // unsigned
        const devrec::Tag run = partdev::hm(5);
        const QByteArray file =
            ScreenFileWriter()
                .size(320, 240)
                .add(numDisplayRecord(10, 10, speed, 1, 0))
                .add(numDisplayRecord(10, 40, level, 0x20 | 0, 0)) // hexadecimal, zero fill
                .add(lampRecord(150, 10, limitBytes(1, 1, run, 0, 0)))
                .add(lampRecord(190, 10, limitBytes(2, 0, speed, 100, 200)))
                .add(stateLampRecord(
                    230, 10,
                    {limitBytes(1, 1, run, 0, 0), limitBytes(1, 1, run, 0, 0), limitBytes(2, 0, level, 0, 9)},
                    {}))
                .bytes();
        QWidget page;
        QCOMPARE(buildAll(file, {&page}), 5);
        QList<HMI_NumDisplay *> displays;
        QList<HMI_Lamp *> lamps;
        for (QObject *child : page.children()) {
            if (auto *d = dynamic_cast<HMI_NumDisplay *>(child)) displays << d;
            if (auto *l = dynamic_cast<HMI_Lamp *>(child)) lamps << l;
        }
        auto *states = onlyChild<HMI_StateLamp>(page);
        QCOMPARE(displays.size(), 2);
        QCOMPARE(lamps.size(), 2);
        QVERIFY(states);

        // run has not been written yet, and level 0x1F (31) lies outside 0..9. With no condition
        // met, the state lamp is expected at state 0.
        put(speed, -42);
        put(level, 0x1F);
        refreshAll(page);
        QCOMPARE(displays[0]->text(), QStringLiteral("-42"));
        QCOMPARE(displays[1]->text(), QStringLiteral("0001F"));
        QCOMPARE(int(lamps[0]->state()), 0);
        QCOMPARE(int(lamps[1]->state()), 0);
        QCOMPARE(int(states->shownState()), 0);

        // speed 150 falls in 100..200, so lamps[1] turns on. run set and level 3 make every
        // condition hold, and the check expects state 1.
        put(speed, 150);
        put(level, 3);
        put(run, 1 << 5);
        refreshAll(page);
        QCOMPARE(displays[0]->text(), QStringLiteral("150"));
        QCOMPARE(displays[1]->text(), QStringLiteral("00003"));
        QCOMPARE(int(lamps[0]->state()), 1);
        QCOMPARE(int(lamps[1]->state()), 1);
        QCOMPARE(int(states->shownState()), 1);

        // With run cleared, only the level condition holds, so the state lamp shows state 2 and
        // lamps[0] goes off.
        put(run, 0);
        refreshAll(page);
        QCOMPARE(int(lamps[0]->state()), 0);
        QCOMPARE(int(states->shownState()), 2);
    }
};

QTEST_MAIN(FactoryDisplayTest)
#include "test_factorydisplay.moc"
