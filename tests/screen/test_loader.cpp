// The page and pop-up window loader: header setters in their order, window geometry, data
// records filed with the right layer, the block reader, project paths and damaged files.
#include "core/globals.h"
#include "core/params.h"
#include "screen/partfactory.h"
#include "screen/screenloader.h"
#include "screen/screentarget.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QtTest>

using namespace screenfile;

namespace {

// A page that writes down every call the loader makes on it.
class RecordingPage : public QWidget, public PageScreenTarget {
public:
    // Each entry is a setter name with its arguments joined by commas, in call order, so a test
    // compares the whole sequence at once and any reordering fails it.
    QStringList calls;
    // Returning this makes the loader's palette, background fill and size land on the page itself,
    // where the tests read them back.
    QWidget *layerWidget() override { return this; }
    void setOverlapWinModes(uint32_t m1, uint32_t m2) override { log("setOverlapWinModes", {m1, m2}); }
    void setOverlapWinPlaces(uint32_t c1, uint16_t x1, uint16_t y1, uint32_t c2, uint16_t x2,
                             uint16_t y2) override {
        log("setOverlapWinPlaces", {c1, x1, y1, c2, x2, y2});
    }
    void setSupWinModes(uint32_t m1, uint32_t m2) override { log("setSupWinModes", {m1, m2}); }
    void setSupWinPlaces(uint32_t c1, uint16_t x1, uint16_t y1, uint32_t c2, uint16_t x2,
                         uint16_t y2) override {
        log("setSupWinPlaces", {c1, x1, y1, c2, x2, y2});
    }
    void setKeypadPlaceMode(uint32_t mode) override { log("setKeypadPlaceMode", {mode}); }
    void setKeypadPlace(uint32_t code, uint16_t x, uint16_t y) override {
        log("setKeypadPlace", {code, x, y});
    }
    void setSecurityLevel(uint8_t level) override { log("setSecurityLevel", {level}); }
    void addPageDataTable(uint16_t id, uint16_t count) override { log("addPageDataTable", {id, count}); }
    void setPageDataTableValue(uint16_t id, uint16_t index, uint32_t value) override {
        log("setPageDataTableValue", {id, index, value});
    }
    void addDataAddress(uint16_t id, const char *entry, int group) override {
        // Only the 16-bit value at bytes 8 and 9 of the entry is logged, with the group; memcpy
        // reads it in host byte order without needing alignment.
        int16_t endY;
        std::memcpy(&endY, entry + 8, 2);
        // The cast to uint32_t shows a negative value as its 32-bit wrap: the -5 given to
        // dataAddressRecord(8, 0, 0, 0, -5) logs as 4294967291.
        log("addDataAddress", {id, uint32_t(endY), uint32_t(group)});
    }

private:
    // Formats name(a,b,...) with decimal numbers; an empty list gives name().
    void log(const char *name, std::initializer_list<uint32_t> args) {
        QStringList text;
        for (uint32_t a : args)
            text << QString::number(a);
        calls << QStringLiteral("%1(%2)").arg(QLatin1String(name), text.join(','));
    }
};

// Window target: it logs size, table and address calls and has no mode, place or security setters,
// so its log shows exactly what a window load applies.
class RecordingWindow : public QWidget, public WindowScreenTarget {
public:
    QStringList calls;
    QWidget *layerWidget() override { return this; }
    void setWindowSize(uint16_t width, uint16_t height) override {
        calls << QStringLiteral("setWindowSize(%1,%2)").arg(width).arg(height);
        // Placing the window at (5, 20) with the logged size lets the test prove its geometry came
        // from this call: QRect(5, 20, 300, 200).
        setGeometry(5, 20, width, height);
    }
    void addDataTable(uint16_t id, uint16_t count) override {
        calls << QStringLiteral("addDataTable(%1,%2)").arg(id).arg(count);
    }
    void setDataTableValue(uint16_t id, uint16_t index, uint32_t value) override {
        calls << QStringLiteral("setDataTableValue(%1,%2,%3)").arg(id).arg(index).arg(value);
    }
    void addDataAddress(uint16_t id, const char *) override {
        calls << QStringLiteral("addDataAddress(%1)").arg(id);
    }
};

// Options with every field distinct: modes 1,2 / 2,1 / 1, codes 3,4,5,6,7.
constexpr uint32_t kOptions = (1u << 2) | (2u << 4) | (2u << 6) | (1u << 8) | (1u << 10) | (3u << 12) |
                              (4u << 16) | (5u << 20) | (6u << 24) | (7u << 28);

// With kOptions every header field has its own value: bits 2-3 and 4-5 give
// setOverlapWinModes(1,2), the codes 3 and 4 from bits 12 and 16 join the popup1 and popup2 places
// (11,12) and (13,14), and so on to keypad code 7 at (19,20).
ScreenFileWriter pageWriter() {
    ScreenFileWriter w;
    w.size(800, 480).colour(10, 20, 30).securityLevel(9).options(kOptions);
    w.popup1(11, 12).popup2(13, 14).slot1(15, 16).slot2(17, 18).keypad(19, 20);
    return w;
}

// The seven header setters in the order the loader must call them, before any record; tests take
// page.calls.mid(kHeaderCalls.size()) to see only record calls.
const QStringList kHeaderCalls = {
    "setOverlapWinModes(1,2)", "setOverlapWinPlaces(3,11,12,4,13,14)",
    "setSupWinModes(2,1)",     "setSupWinPlaces(5,15,16,6,17,18)",
    "setKeypadPlaceMode(1)",   "setKeypadPlace(7,19,20)",
    "setSecurityLevel(9)",
};

} // namespace

class LoaderTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Project number 4242 is why every file is written under project/4242/.
        resetCoreGlobals(4242);
        screenLoader.reset();
        // 65536 bytes: the larger-than-buffer row adds exactly that many zero bytes to a page file
        // to exceed it.
        screenLoader.allocateScreenBuffer(1 << 16);
    }

    void pageAppliesHeaderInOrderThenRecords() {
        TempCwd cwd;
        // Every known type has its part class by now: the history trend chart stands in for one
        // whose builder is not installed, which the loader counts as not created.
        PartFactory::setTypeBuilder(49, nullptr);
        // Five records: a data table (id 7, two values), a rectangle (type 10), a data address (id
        // 8, last field -5), type 49 with no builder, and a text (type 14). Only the table and the
        // address reach the page's log; parts are built without a logged call.
        const QByteArray file = pageWriter()
                                    .add(dataTableRecord(7, {0x00020001, 0xFFFF0003}))
                                    .add(sampleRecord(10, true).bytes)
                                    .add(dataAddressRecord(8, 0, 0, 0, -5))
                                    .add(sampleRecord(49, true).bytes)
                                    .add(sampleRecord(14, true).bytes)
                                    .bytes();
        QVERIFY(cwd.write("project/4242/image3.pag", file));
        RecordingPage page;
        QVERIFY(screenLoader.loadScreen(&page, 3, "user"));
        // Table values pass through as unsigned 32-bit numbers: 0x00020001 is 131073 and
        // 0xFFFF0003 is 4294901763. Group 0 files the address with the page.
        const QStringList expected =
            kHeaderCalls + QStringList{"addPageDataTable(7,2)", "setPageDataTableValue(7,0,131073)",
                                       "setPageDataTableValue(7,1,4294901763)",
                                       "addDataAddress(8,4294967291,0)"};
        QCOMPARE(page.calls, expected);
        // The header colour becomes the page's opaque Window colour, and background fill is
        // switched on so it gets painted.
        QCOMPARE(page.palette().color(QPalette::Window), QColor(10, 20, 30, 255));
        QVERIFY(page.autoFillBackground());
        // Minimum and maximum both equal the header size, fixing the page at 800 x 480.
        QCOMPARE(page.minimumSize(), QSize(800, 480));
        QCOMPARE(page.maximumSize(), QSize(800, 480));
        const auto &report = screenLoader.lastLoadReport();
        QCOMPARE(report.status, RecordWalk::Status::End);
        // recordsRead counts all five records; pageRecords counts the table and the address.
        QCOMPARE(report.recordsRead, 5u);
        QCOMPARE(report.pageRecords, 2u);
        QCOMPARE(report.partsCreated, 2u); // the rectangle and the text
        QCOMPARE(report.notCreated, 1u);
        // The walk ends exactly at the last byte, with nothing left unread.
        QCOMPARE(report.endPosition, qsizetype(file.size()));
    }

    void windowFileGivesItsGeometryAndOwnTables() {
        TempCwd cwd;
        // Same header writer with the size overridden to 300 x 200; the window gets its size and
        // its own table calls, and nothing from the header's modes, places or security level.
        const QByteArray file =
            pageWriter().size(300, 200).add(dataTableRecord(4, {99})).add(dataAddressRecord(6)).bytes();
        QVERIFY(cwd.write("project/4242/image12.win", file));
        RecordingWindow window;
        // Kind "win" with number 12 opens image12.win, where kind "user" opens an image<N>.pag
        // file.
        QVERIFY(screenLoader.loadScreen(&window, 12, "win"));
        QCOMPARE(window.calls, (QStringList{"setWindowSize(300,200)", "addDataTable(4,1)",
                                            "setDataTableValue(4,0,99)", "addDataAddress(6)"}));
        QCOMPARE(window.geometry(), QRect(5, 20, 300, 200));
        QCOMPARE(window.maximumSize(), QSize(300, 200));
        // QColor(10, 20, 30) is opaque, matching the page test's explicit alpha 255.
        QCOMPARE(window.palette().color(QPalette::Window), QColor(10, 20, 30));
    }

    // Each row gives one reason to refuse: image2.pag while number 1 is asked for, an unknown
    // kind, kind "win" aimed at a page target, 251 bytes where the header is 252, a part count of
    // 0x10000 that needs 17 bits, and a file 65536 bytes longer than a 65536-byte buffer.
    void refusedLoadsLeaveTheLayerUntouched_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        const QByteArray page = pageWriter().add(dataAddressRecord(1)).bytes();
        QTest::newRow("missing file") << "user"
                                      << "image2.pag" << page;
        QTest::newRow("unknown kind") << "keypad"
                                      << "image1.pag" << page;
        QTest::newRow("page kind on a window layer") << "win"
                                                     << "image1.win" << page;
        QTest::newRow("shorter than a header") << "user"
                                               << "image1.pag" << page.left(251);
        QTest::newRow("part count past 16 bits")
            << "user"
            << "image1.pag" << pageWriter().add(dataAddressRecord(1)).partCount(0x10000).bytes();
        QTest::newRow("larger than the screen buffer") << "user"
                                                       << "image1.pag" << page + QByteArray(1 << 16, '\0');
    }
    void refusedLoadsLeaveTheLayerUntouched() {
        QFETCH(QString, kind);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        TempCwd cwd;
        QVERIFY(cwd.write("project/4242/" + fileName, content));
        RecordingPage page;
        const QPalette before = page.palette();
        // A refused load must fail before it touches the target: no setter call, the palette as it
        // was and background fill still off.
        QVERIFY(!screenLoader.loadScreen(&page, 1, kind.toLatin1().constData()));
        QVERIFY(page.calls.isEmpty());
        QCOMPARE(page.palette(), before);
        QVERIFY(!page.autoFillBackground());
    }

    void unknownTypeKeepsTheRecordsBeforeIt() {
        TempCwd cwd;
        // Type 42 is no known part type, so the walk stops there: the table and address 2 before
        // it are filed, address 3 after it never is.
        const QByteArray file = pageWriter()
                                    .add(dataTableRecord(1, {5}))
                                    .add(dataAddressRecord(2))
                                    .add(PartRecordWriter(42, 10).bytes())
                                    .add(dataAddressRecord(3))
                                    .bytes();
        QVERIFY(cwd.write("project/4242/image1.pag", file));
        RecordingPage page;
        QVERIFY(screenLoader.loadScreen(&page, 1, "user"));
        QCOMPARE(
            page.calls.mid(kHeaderCalls.size()),
            (QStringList{"addPageDataTable(1,1)", "setPageDataTableValue(1,0,5)", "addDataAddress(2,0,0)"}));
        QCOMPARE(screenLoader.lastLoadReport().status, RecordWalk::Status::UnknownType);
        // recordsRead is 2, the table and the first address; the unknown record is not counted.
        QCOMPARE(screenLoader.lastLoadReport().recordsRead, 2u);
    }

    void fileCutAnywhereEndsTheLoadCleanly() {
        TempCwd cwd;
        const QByteArray table = dataTableRecord(1, {1, 2, 3});
        const QByteArray text = sampleRecord(14, true).bytes;
        const QByteArray address = dataAddressRecord(2);
        const QByteArray file = pageWriter().add(table).add(text).add(address).bytes();
        // The table is filed only once all its bytes are present, at offset 252 + table.size().
        const qsizetype tableEnd = 252 + table.size();
        // Every prefix from 0 bytes to one byte short of the file is loaded. Below 252 bytes there
        // is no whole header and the load is refused with no calls; from 252 on it succeeds with
        // status Truncated, since no prefix holds the final address.
        for (qsizetype cut = 0; cut < file.size(); ++cut) {
            QVERIFY(cwd.write("project/4242/image1.pag", file.left(cut)));
            // A buffer exactly as large as the file: a read past the data is a read past the buffer.
            screenLoader.allocateScreenBuffer(cut);
            RecordingPage page;
            const bool loaded = screenLoader.loadScreen(&page, 1, "user");
            QCOMPARE(loaded, cut >= 252);
            if (!loaded) {
                QVERIFY(page.calls.isEmpty());
                continue;
            }
            QCOMPARE(screenLoader.lastLoadReport().status, RecordWalk::Status::Truncated);
            const QStringList records = page.calls.mid(kHeaderCalls.size());
            // The text part logs nothing and the address never arrives whole, so the record calls
            // number 4 or 0.
            QCOMPARE(records.size(), cut >= tableEnd ? 4 : 0); // a table and its three values, or nothing
        }
    }

    void oversizedCountFilesNothing() {
        TempCwd cwd;
        // A type 53 record with 9 at payload offset 1 and a count of 60000 at offset 3, followed
        // by only 40 bytes: the count runs past the data, so nothing but the header is applied and
        // the walk reports Truncated.
        PartRecordWriter table(53, 5);
        table.payload().u16(1, 9).u16(3, 60000);
        table.trail(QByteArray(40, '\0'));
        QVERIFY(cwd.write("project/4242/image1.pag", pageWriter().add(table.bytes()).bytes()));
        RecordingPage page;
        QVERIFY(screenLoader.loadScreen(&page, 1, "user"));
        QCOMPARE(page.calls, kHeaderCalls);
        QCOMPARE(screenLoader.lastLoadReport().status, RecordWalk::Status::Truncated);
    }

    // The "xy" lead puts the block at offset 2, and 4 bytes of length precede the data: an empty
    // block ends at 6, three bytes at 9. Each failing row keeps the position at its start, reports
    // length 0 and returns no block; the trailing "z" shows a zero-length read stops after the
    // length.
    void readBlock_data() {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<uint>("length");
        QTest::addColumn<int>("end");
        QTest::addColumn<QByteArray>("copy");
        const QByteArray lead("xy");
        QTest::newRow("zero length") << lead + pictureBlock({}) + "z" << 2 << true << 0u << 6 << QByteArray();
        QTest::newRow("three bytes") << lead + pictureBlock("abc") << 2 << true << 3u << 9
                                     << QByteArray("abc");
        QTest::newRow("length past the end")
            << lead + pictureBlock("abc").left(6) << 2 << false << 0u << 2 << QByteArray();
        QTest::newRow("no room for the length") << lead + "\x01\x00" << 2 << false << 0u << 2 << QByteArray();
        QTest::newRow("position past the end") << lead << 7 << false << 0u << 7 << QByteArray();
    }
    void readBlock() {
        QFETCH(QByteArray, buffer);
        QFETCH(int, start);
        QFETCH(bool, ok);
        QFETCH(uint, length);
        QFETCH(int, end);
        QFETCH(QByteArray, copy);
        int position = start;
        // got and fine start at values readBlock must overwrite, 12345 and the opposite of the
        // expected flag, so each row proves both outputs are written.
        uint32_t got = 12345;
        bool fine = !ok;
        const auto block = ScreenLoader::readBlock(reinterpret_cast<const uchar *>(buffer.constData()),
                                                   buffer.size(), &position, &got, &fine);
        QCOMPARE(fine, ok);
        QCOMPARE(got, length);
        QCOMPARE(position, end);
        // A zero-length block yields a null pointer rather than an empty allocation, so
        // bool(block) follows whether any bytes were copied.
        QCOMPARE(block ? QByteArray(reinterpret_cast<const char *>(block.get()), got) : QByteArray(), copy);
        QCOMPARE(bool(block), !copy.isEmpty());
    }

    // Modes 0 to 2 give project/<number>/ followed by the argument as given, so its leading slash
    // doubles; modes 3 and 9 give a null QString.
    void projectFilePath_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("path");
        QTest::newRow("mode 0") << 0 << "project/4242//image1.pag";
        QTest::newRow("mode 1") << 1 << "project/4242//image1.pag";
        QTest::newRow("mode 2") << 2 << "project/4242//image1.pag";
        QTest::newRow("mode 3") << 3 << QString();
        QTest::newRow("mode 9") << 9 << QString();
    }
    void projectFilePath() {
        QFETCH(int, mode);
        QFETCH(QString, path);
        systemValues.memoryLoadMode = uint16_t(mode);
        QCOMPARE(ScreenLoader::projectFilePath("/image1.pag"), path);
    }

    void otherMemoryLoadSettingOpensNothing() {
        TempCwd cwd;
        QVERIFY(cwd.write("project/4242/image1.pag", pageWriter().bytes()));
        // With memoryLoadMode 3 there is no project path, so even an existing file is not opened.
        systemValues.memoryLoadMode = 3;
        RecordingPage page;
        QVERIFY(!screenLoader.loadScreen(&page, 1, "user"));
    }

    void resetReleasesKeypadsAndPageCache() {
        screenLoader.defaultKeypads[1] = "keypad";
        screenLoader.pageCache.assign(3, nullptr);
        // reset nulls the default keypad names and empties the page cache.
        screenLoader.reset();
        QVERIFY(screenLoader.defaultKeypads[1].isNull());
        QVERIFY(screenLoader.pageCache.empty());
    }
};

QTEST_MAIN(LoaderTest)
#include "test_loader.moc"
