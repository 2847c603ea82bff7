// Factory entries of the word comment, the moving message and the bit comment: each record read
// to its end with its items, entries and picture, placed, named and shifted in an in-page window.
#include "core/segments.h"
#include "parts/display/hmi_bitcomment.h"
#include "parts/display/hmi_localfloating.h"
#include "parts/display/hmi_wordcomment.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/commentrecords.h"
#include "support/partdevices.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

// Encodes a red 4x4 image as PNG. The result is the picture bytes of each record.
QByteArray png() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a state block with source 3 that carries its own text. The checks read that text back
// directly as the part's text.
commentrec::StateBlock own(const QString &text) {
    commentrec::StateBlock b;
    b.source = 3;
    b.ownText = text;
    return b;
}

QByteArray screen() {
    commentrec::WordComment w;
    w.x = 10;
    w.y = 20;
    w.word = partdev::hd(40);
    // low covers values up to 9, high covers 10 to 99. The value 42 written later falls in high,
    // the second item.
    commentrec::WordItem low, high;
    low.range.upper = 9;
    low.state = own("low");
    high.range.lower = 10;
    high.range.upper = 99;
    high.state = own("high");
    w.items = {low, high};
    BinWriter ops(316);
    ops.u32(0, 1).u32(4, 0); // an AND with 0, but without the present bit: not taken
    w.operations = ops.data();
    w.picture = png();

    commentrec::Floating f;
    f.x = 30;
    f.y = 40;
    f.options = 1u << 18 | 1u << 4;
    commentrec::FloatingEntry e;
    e.watched = partdev::hm(3);
    // Two identical entries make the record carry a list, so reading to the file's end shows that
    // every entry was consumed.
    f.entries = {e, e};
    f.picture = png();

    commentrec::BitComment b;
    b.x = 50;
    b.y = 60;
    b.bit = partdev::hm(3);
    b.on = own("on");
    b.off = own("off");
    b.picture = png();
    return screenfile::ScreenFileWriter().add(w.record()).add(f.record()).add(b.record()).bytes();
}

// Counts the records built as parts. end keeps the end offset of the last record read, so end
// equal to the file size means every item, entry and picture was read.
int buildAll(const QByteArray &file, const FactoryLayer &layer, qsizetype &end) {
    RecordWalk walk(file.constData(), file.size());
    PartRecord record;
    int created = 0;
    while (walk.next(record) == RecordWalk::Status::Record) {
        created += PartFactory::build(record, layer) == PartFactory::Outcome::Created;
        end = record.endOffset;
    }
    return created;
}

// Returns null when there are zero matches or several, so a duplicated part fails the check as
// well.
template <typename T> T *onlyChild(QWidget &parent) {
    QList<T *> found;
    for (QObject *child : parent.children())
        if (auto *part = dynamic_cast<T *>(child)) found << part;
    return found.size() == 1 ? found.first() : nullptr;
}

void refresh(QWidget *part) {
    QEvent e(PartRefreshEvent);
    QCoreApplication::sendEvent(part, &e);
}

} // namespace

class FactoryCommentsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Both init and cleanup reset the globals, so device values written by one row do not
        // carry into the next.
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    void partsAreBuiltPlacedAndRunFromTheirRecords_data() {
        QTest::addColumn<int>("slot");
        QTest::newRow("page") << 0;
        QTest::newRow("in-page window 1") << 1;
    }
    void partsAreBuiltPlacedAndRunFromTheirRecords() {
        QFETCH(int, slot);
        QWidget page;
        FactoryLayer layer;
        layer.parent = &page;
        layer.slot = slot;
        layer.windowIndex = 4;
        // Slot 1 places the parts in an in-page window at (100, 200). Each position becomes the
        // record's x, y plus that origin, e.g. the word comment at (110, 220).
        layer.originX = int16_t(slot ? 100 : 0);
        layer.originY = int16_t(slot ? 200 : 0);
        const QByteArray file = screen();
        qsizetype end = 0;
        QCOMPARE(buildAll(file, layer, end), 3);
        QCOMPARE(end, file.size());

        auto *word = onlyChild<HMI_WordComment>(page);
        auto *banner = onlyChild<HMI_LocalFloating>(page);
        auto *bit = onlyChild<HMI_BitComment>(page);
        QVERIFY(word && banner && bit);
        const QPoint origin(layer.originX, layer.originY);
        QCOMPARE(word->pos(), QPoint(10, 20) + origin);
        QCOMPARE(banner->pos(), QPoint(30, 40) + origin);
        QCOMPARE(bit->pos(), QPoint(50, 60) + origin);
        // The name prefix is built from the slot and the window index, here 1 and 4. Parts on the
        // page keep their bare names.
        const QString prefix = slot ? QStringLiteral("sp1_4_") : QString();
        QCOMPARE(word->objectName(), prefix + "wordcomment");
        QCOMPARE(banner->objectName(), prefix + "localfloating");
        QCOMPARE(bit->objectName(), prefix + "bitcomment");

        // 42 lies in 10..99, so the word comment shows "high", and matchedItem is 2, counted from
        // 1.
        partdev::put(partdev::hd(40), 42);
        refresh(word);
        QCOMPARE(word->text(), QStringLiteral("high"));
        QCOMPARE(int(word->matchedItem()), 2);
        // The bit comment's device gets 1 << 3, and the check expects its on text.
        partdev::put(partdev::hm(3), 1 << 3);
        refresh(bit);
        QCOMPARE(bit->text(), QStringLiteral("on"));
        // banner's step is read without a refresh, so the expected 5 comes from the record alone.
        QCOMPARE(banner->step(), uint8_t(5));
    }
};

QTEST_MAIN(FactoryCommentsTest)
#include "test_factorycomments.moc"
