// Text: the text picture, fills and patterns, line counts, vertical columns and a zero count.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/projectinfo.h"
#include "parts/display/hmi_text.h"
#include "support/binwriter.h"
#include "support/pixelprobe.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QtTest>

namespace {

// A 122-byte record: box, option word (source, alignment, vertical, fill), line count, colours.
QByteArray textRecord(QRect box, uint16_t options, uint8_t lines, uint8_t fillCode = 0,
                      uint32_t back = colourWord(255, 0, 0), uint16_t fontSize = 16) {
    // The box is at offsets 0 to 7, the options at 8, the font size at 74 and the line count at
    // 77. The colour words are at 83 (black), 87 (the background, red unless given) and 91 (blue),
    // and the fill code is at 95. The tests count black as text and blue as the fill pattern.
    BinWriter p(122);
    p.i16(0, int16_t(box.x()))
        .i16(2, int16_t(box.y()))
        .u16(4, uint16_t(box.width()))
        .u16(6, uint16_t(box.height()));
    p.u16(8, options).u16(74, fontSize).u8(77, lines).u16(78, 1).u16(80, 1).u8(82, 2);
    p.u32(83, colourWord(0, 0, 0)).u32(87, back).u32(91, colourWord(0, 0, 255)).u8(95, fillCode);
    return p.data();
}

// Builds the text part straight from the record bytes, without the factory, and sets its geometry
// to box; the page owns it.
HMI_Text *place(QWidget &page, const QByteArray &record, QRect box) {
    auto *text = new HMI_Text(&page, record.constData());
    text->setGeometry(box);
    return text;
}

} // namespace

class TextTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from a reset project state, so comment lists loaded by one test do not
    // reach the next.
    void init() { resetProjectState(); }

    // Source 0 shows the pixmap: the 10 by 10 blue picture covers (12, 12). Meanwhile (40, 25),
    // inside the box but outside the picture, stays page white, although fill code 1 paints red
    // elsewhere.
    void pictureSourceIgnoresFill() {
        QWidget page;
        makeWhitePage(page, 100, 60);
        const QRect box(10, 10, 40, 20);
        HMI_Text *text = place(page, textRecord(box, 0x200, 1, 1), box); // source 0, fill bit on
        QPixmap picture(10, 10);
        picture.fill(Qt::blue);
        text->setPixmap(picture);
        const QImage image = pageImage(page);
        QCOMPARE(image.pixelColor(12, 12), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(40, 25), QColor(Qt::white));
    }

    // Codes 1 and 13 fill the box with the background, code 6 adds the blue pattern over it, and
    // code 0 draws nothing. A background alpha of 0 leaves only the pattern.
    void fills_data() {
        QTest::addColumn<int>("fillCode");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("blue");
        QTest::newRow("code 1: plain background") << 1 << 255 << true << false;
        QTest::newRow("code 6: pattern over it") << 6 << 255 << true << true;
        QTest::newRow("alpha 0: pattern alone") << 6 << 0 << false << true;
        QTest::newRow("code 13: plain background") << 13 << 255 << true << false;
        QTest::newRow("code 0: nothing") << 0 << 255 << false << false;
    }
    void fills() {
        QFETCH(int, fillCode);
        QFETCH(int, alpha);
        QFETCH(bool, red);
        QFETCH(bool, blue);
        QWidget page;
        makeWhitePage(page, 100, 60);
        const QRect box(10, 10, 40, 20);
        place(page, textRecord(box, 0x200 | 3, 1, uint8_t(fillCode), colourWord(255, 0, 0, alpha)), box);
        const QImage image = pageImage(page);
        QCOMPARE(countColour(image, box, Qt::red, 0) > 0, red);
        QCOMPARE(countColour(image, box, Qt::blue, 0) > 0, blue);
    }

    // With line count 0, for both the horizontal and the vertical (0x100) layout, no text is
    // drawn. With fill code 0, all 100 * 60 = 6000 pixels of the page stay white.
    void zeroLineCountDrawsOnlyTheFill() {
        TempCwd cwd;
        ProjectWriter w(projectFolder);
        QVERIFY(w.writeCommentList({QByteArray(15, 'e')}));
        QVERIFY(w.writeListTexts({{1, "WWWW", 0}}));
        QVERIFY(w.writeProjectInfo());
        QCOMPARE(loadProjectInfo(projectFolder + "/di200.ifo"), 1);
        for (const bool vertical : {false, true}) {
            QWidget page;
            makeWhitePage(page, 100, 60);
            const QRect box(10, 10, 60, 30);
            place(page, textRecord(box, uint16_t(0x201 | (vertical ? 0x100 : 0)), 0), box);
            QCOMPARE(countColour(pageImage(page), QRect(0, 0, 100, 60), Qt::white, 0), 6000);
        }
    }

    // Three text lines share a 96-pixel box. A count of 1 draws only the top row, while a count of
    // 3 gives rows of 32 pixels, the second starting near 10 + 32 = 42. So black appears in the
    // band from 44 down only for 3.
    void lineCountLimitsTheRows() {
        TempCwd cwd;
        ProjectWriter w(projectFolder);
        QVERIFY(w.writeCommentList({QByteArray(15, 'e')}));
        QVERIFY(w.writeListTexts({{1, "WWWW\nWWWW\nWWWW", 0}}));
        QVERIFY(w.writeProjectInfo());
        QCOMPARE(loadProjectInfo(projectFolder + "/di200.ifo"), 1);
        QCOMPARE(commentStore.listText(1), QStringLiteral("WWWW\nWWWW\nWWWW"));
        for (const int lines : {1, 3}) {
            QWidget page;
            makeWhitePage(page, 200, 120);
            const QRect box(10, 10, 150, 96);
            place(page, textRecord(box, 0x001, uint8_t(lines)), box); // comment list, left
            const QImage image = pageImage(page);
            // Rows are 96 / count high (less the gaps); the second and third rows start below 42.
            const int lower = countColour(image, QRect(10, 44, 150, 60), Qt::black, 120);
            QCOMPARE(lower > 0, lines == 3);
            QVERIFY(countColour(image, QRect(10, 10, 150, 30), Qt::black, 120) > 0);
        }
    }

    // Vertical, top-aligned text puts the three letters one under another in a single column at
    // the box's left edge.
    void verticalColumnsAreOneCharacterWide() {
        TempCwd cwd;
        ProjectWriter w(projectFolder);
        QVERIFY(w.writeCommentList({QByteArray(15, 'e')}));
        QVERIFY(w.writeListTexts({{1, "WWW", 0}}));
        QVERIFY(w.writeProjectInfo());
        QCOMPARE(loadProjectInfo(projectFolder + "/di200.ifo"), 1);
        QWidget page;
        makeWhitePage(page, 200, 120);
        const QRect box(10, 10, 100, 100);
        HMI_Text *text = place(page, textRecord(box, 0x101, 1), box); // vertical, top
        QCOMPARE(text->alignment(), Qt::Alignment(Qt::AlignTop));
        const QImage image = pageImage(page);
        // Font size 16 gives a 15-pixel column: the letters run down it, nothing to its right.
        QVERIFY(countColour(image, QRect(10, 10, 15, 100), Qt::black, 120) > 0);
        QCOMPARE(countColour(image, QRect(26, 10, 80, 100), Qt::black, 120), 0);
        QVERIFY(countColour(image, QRect(10, 45, 15, 60), Qt::black, 120) > 0); // rows below the first
    }

    // The alignment bits are read as one code, not as flags: 0x020 is right, 0x010 centre, and
    // 0x120 (vertical with 0x020) bottom. 0x050 holds the 0x010 bit yet matches none of them and
    // keeps QLabel's default.
    void alignmentCodes() {
        QWidget page;
        QCOMPARE(HMI_Text(&page, textRecord({}, 0x020, 1).constData()).alignment(),
                 Qt::Alignment(Qt::AlignRight));
        QCOMPARE(HMI_Text(&page, textRecord({}, 0x010, 1).constData()).alignment(),
                 Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(HMI_Text(&page, textRecord({}, 0x120, 1).constData()).alignment(),
                 Qt::Alignment(Qt::AlignBottom));
        const Qt::Alignment labelDefault = QLabel().alignment();
        QCOMPARE(HMI_Text(&page, textRecord({}, 0x050, 1).constData()).alignment(), labelDefault);
    }
};

QTEST_MAIN(TextTest)
#include "test_text.moc"
