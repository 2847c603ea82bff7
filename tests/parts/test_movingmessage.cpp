// Moving message: the messages its entries raise, their run across the banner, the speed, the
// length limit, the pause after a run on the steady clock, interlocks, display modes and the gate.
#include "core/clock.h"
#include "core/globals.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "parts/display/hmi_localfloating.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/commentrecords.h"
#include "support/partdevices.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QtTest>

using commentrec::Floating;
using commentrec::FloatingEntry;
using partdev::put;

namespace {

// Without the always bit the banner starts hidden and waits to be raised, as the display-mode-0
// and interlock tests check. The bit-mode option makes entries watch a bit rather than compare a
// value.
constexpr uint32_t kDisplayAlways = 1u << 18;
constexpr uint32_t kBitMode = 1u << 4;

// The value row * 40 is repeated into each of the three low bytes. Row 2, for example, gives 80 =
// 0x50, so 0x505050.
uint32_t colourOf(int row) {
    return 0x00010101u * uint32_t(row * 40);
}

// Comment list: 1 "Pump", 2 "Valve" (own size 24), 3 "Motor", 4 "Overheated"; group 1 row 1 "Grouped".
bool writeComments() {
    // Every 15-byte list entry carries its colour as a 32-bit value at offset 2. The && chain
    // stops at the first write that fails, and the project info must then load with result 1.
    ProjectWriter w(projectFolder);
    w.commentGroups(1);
    QList<QByteArray> list;
    for (int i = 1; i <= 4; ++i) {
        BinWriter e(15);
        e.u32(2, colourOf(i));
        list << e.data();
    }
    BinWriter g(15);
    g.u32(2, 0x00ABCDEF);
    bool ok = w.writeCommentList(list) && w.writeCommentGroup(1, {g.data()});
    ok = ok && w.writeListTexts({{1, "Pump"}, {2, "Valve", 24}, {3, "Motor"}, {4, "Overheated"}});
    ok = ok && w.writeGroupTexts(1, {{1, {{1, "Grouped"}}}});
    return ok && w.writeProjectInfo() && loadProjectInfo(projectFolder + "di200.ifo") == 1;
}

// An entry raised while its bit HM<address> is 1, showing comment `row`.
FloatingEntry onBit(int address, uint16_t row) {
    // bitState 1 raises the entry while the watched bit is 1.
    FloatingEntry e;
    e.watched = partdev::hm(address);
    e.bitState = 1;
    e.row = row;
    return e;
}

// The bit is set by read-modify-write, so other HM bits in the same value survive. Several tests
// rely on this, for example HM10 and HM12 staying set together. HM10 uses bit 10 & 7 = 2.
void setBit(int address, bool on) {
    const devrec::Tag t = partdev::hm(address);
    const int32_t byte = partdev::get(t);
    put(t, on ? byte | 1 << (address & 7) : byte & ~(1 << (address & 7)));
}

void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

// Two ticks: one scan.
void scan(QWidget *part) {
    // Position checks happen after whole scans, because a single tick moves the banner only every
    // second time.
    send(part, PartTickEvent);
    send(part, PartTickEvent);
}

} // namespace

class MovingMessageTest : public QObject {
    Q_OBJECT
    QWidget *page = nullptr;

    // One record is serialised as a screen file, read back with RecordWalk and built by the
    // factory under the page. This relies on the new part being the page's last child.
    // dynamic_cast returns null if that child is not an HMI_LocalFloating.
    HMI_LocalFloating *build(const Floating &f) {
        const QByteArray file = screenfile::ScreenFileWriter().add(f.record()).bytes();
        RecordWalk walk(file.constData(), file.size());
        PartRecord r;
        if (walk.next(r) != RecordWalk::Status::Record) return nullptr;
        FactoryLayer layer;
        layer.parent = page;
        if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
        return dynamic_cast<HMI_LocalFloating *>(page->children().last());
    }

private slots:
    // The page is shown and waited on until exposed, so isVisible and isHidden on the part reflect
    // real visibility. The project state is reset before and after each test.
    void init() {
        resetProjectState();
        page = new QWidget;
        page->setObjectName("userpage");
        page->resize(800, 200);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }
    void cleanup() {
        delete page;
        page = nullptr;
        resetProjectState();
    }

    // The speed code sits at bit 8 of the options. Codes 0, 1 and 2 give steps of 5, 20 and 60
    // pixels, and code 3 falls back to 5.
    void speedCodeSetsTheStep_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("step");
        QTest::newRow("0") << 0 << 5;
        QTest::newRow("1") << 1 << 20;
        QTest::newRow("2") << 2 << 60;
        QTest::newRow("3 takes the smallest step") << 3 << 5;
    }
    void speedCodeSetsTheStep() {
        QFETCH(int, code);
        QFETCH(int, step);
        TempCwd cwd;
        QVERIFY(writeComments());
        Floating f;
        f.width = 400;
        f.options = kDisplayAlways | kBitMode | uint32_t(code) << 8;
        f.entries = {onBit(10, 4)};
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        QCOMPARE(part->objectName(), QStringLiteral("localfloating"));
        setBit(10, true);
        QList<int> positions;
        // Six single ticks give positions 0, s, s, 2s, 2s, 3s: the first tick leaves the banner at
        // 0, and after that it moves on every second tick. For code 1 that is 0, 20, 20, 40, 40,
        // 60.
        for (int i = 0; i < 6; ++i) {
            send(part, PartTickEvent);
            positions << part->scrollPosition();
        }
        QCOMPARE(positions, (QList<int>{0, step, step, 2 * step, 2 * step, 3 * step}));
        QVERIFY(part->isVisible());
        send(part, PartRefreshEvent); // not the banner's event: nothing moves
        QCOMPARE(int(part->scrollPosition()), 3 * step);
    }

    void activeEntriesMakeOneRun() {
        TempCwd cwd;
        QVERIFY(writeComments());
        Floating f;
        f.options = kDisplayAlways | kBitMode;
        f.fontSize = 18;
        f.spaces = 4;
        // The entries watch HM10 to HM13. HM11 stays clear, so "Overheated" is left out and the
        // other three follow entry order. Each message gets the four spaces from f.spaces
        // appended.
        f.entries = {onBit(10, 1), onBit(11, 4), onBit(12, 2), onBit(13, 3)};
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        setBit(10, true);
        setBit(12, true);
        setBit(13, true);
        scan(part);
        QCOMPARE(part->messages(), (QStringList{"Pump    ", "Valve    ", "Motor    "}));
        QCOMPARE(part->messageColors()[0], colourOf(1));
        QCOMPARE(part->messageColors()[1], colourOf(2));
        QCOMPARE(part->messageColors()[2], colourOf(3));
        QCOMPARE(part->messageFontSizes()[0], 18u); // the part's size, as stored
        QCOMPARE(part->messageFontSizes()[1], 24u); // the comment's own
        // A condition that changes shows at the next scan.
        setBit(10, false);
        scan(part);
        QCOMPARE(part->messages(), (QStringList{"Valve    ", "Motor    "}));
    }

    void groupModeTakesTheGroupsTextAndColour() {
        TempCwd cwd;
        QVERIFY(writeComments());
        Floating f;
        // Bit 10 selects group mode, so the entry's row 1 is read from comment group 1: text
        // "Grouped" and colour 0x00ABCDEF instead of list row 1.
        f.options = kDisplayAlways | kBitMode | 1u << 10;
        f.group = 1;
        f.entries = {onBit(10, 1)};
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        setBit(10, true);
        scan(part);
        QCOMPARE(part->messages(), QStringList{"Grouped"});
        QCOMPARE(part->messageColors()[0], 0x00ABCDEFu);
    }

    void limitModeComparesTheValue() {
        TempCwd cwd;
        QVERIFY(writeComments());
        Floating f;
        f.options = kDisplayAlways; // limit mode, 16-bit signed
        FloatingEntry e;
        e.watched = partdev::hd(60);
        e.limit1 = -5;
        e.limit2 = 10;
        e.mode = 2; // value >= limit 1
        e.type = 2; // value <= limit 2
        e.row = 1;
        f.entries = {e};
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        // Read as 16-bit signed values, 0xFFFB is -5, which meets >= -5, and 0xFFFA is -6, which
        // is below it. 10 meets <= 10 and 11 does not.
        for (const auto &[value, active] :
             QList<QPair<int, bool>>{{0xFFFB, true}, {0xFFFA, false}, {10, true}, {11, false}}) {
            put(e.watched, value);
            scan(part);
            QCOMPARE(part->messages().size(), active ? 1 : 0);
        }
    }

    void lengthLimit_data() {
        QTest::addColumn<uint32_t>("option");
        QTest::addColumn<QString>("message");
        // With bit 15 set, "Overheated" is cut to maxLength 4, giving "Over", before the two
        // spaces are added. Without it the whole text is kept.
        QTest::newRow("bit 15 cuts to the maximum") << (1u << 15) << "Over  ";
        QTest::newRow("bit 15 clear shows it whole") << 0u << "Overheated  ";
    }
    void lengthLimit() {
        QFETCH(uint32_t, option);
        QFETCH(QString, message);
        TempCwd cwd;
        QVERIFY(writeComments());
        Floating f;
        f.options = kDisplayAlways | kBitMode | option;
        f.maxLength = 4;
        f.spaces = 2;
        f.entries = {onBit(10, 4)};
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        setBit(10, true);
        scan(part);
        QCOMPARE(part->messages(), QStringList{message});
    }

    void pauseRunsOnTheSteadyClockAcrossAMinute() {
        TempCwd cwd;
        QVERIFY(writeComments());
        // The run ends at second 58 with a 5-second pause. The clock is advanced 2000 ms past the
        // minute, then to 4999 ms, then to 5000 ms. Only the last scan moves the banner, by one
        // 60-pixel step, so the pause is timed in elapsed milliseconds across the minute wrap.
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 6), QTime(10, 0, 58)));
        Floating f;
        f.width = 100;
        f.options = kDisplayAlways | kBitMode | 2u << 8; // 60 pixels a scan
        f.pause = 5;
        f.entries = {onBit(10, 1)};
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        setBit(10, true);
        // Run to the end of the first pass at second 58.
        int scans = 0;
        // The scan loop is capped at 50 so a banner that never pauses fails the check below
        // instead of looping forever.
        while (!part->pausing() && scans++ < 50)
            scan(part);
        QVERIFY(part->pausing());
        const uint16_t held = part->scrollPosition();
        // Second 0 of the next minute is two seconds on: still pausing.
        clock.advance(2000);
        QCOMPARE(clock.current().time().second(), 0);
        scan(part);
        QCOMPARE(part->scrollPosition(), held);
        clock.advance(2999);
        scan(part);
        QCOMPARE(part->scrollPosition(), held);
        clock.advance(1); // five seconds after the run ended
        scan(part);
        QCOMPARE(int(part->scrollPosition()), held + 60);
        QVERIFY(!part->pausing());
    }

    void pauseOfSixtySecondsEnds() {
        TempCwd cwd;
        QVERIFY(writeComments());
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0)));
        Floating f;
        f.width = 100;
        f.options = kDisplayAlways | kBitMode | 2u << 8;
        f.pause = 60;
        f.entries = {onBit(10, 1)};
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        setBit(10, true);
        int scans = 0;
        while (!part->pausing() && scans++ < 50)
            scan(part);
        const uint16_t held = part->scrollPosition();
        // With a 60-second pause, 59999 ms still holds the banner and the next millisecond
        // releases it by one 60-pixel step.
        clock.advance(59999);
        scan(part);
        QCOMPARE(part->scrollPosition(), held);
        clock.advance(1);
        scan(part);
        QCOMPARE(int(part->scrollPosition()), held + 60);
    }

    void interlock_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepsRunning");
        // The interlock watches HM20. Mode 2 empties the messages, resets the position and hides
        // the banner. Mode 5 keeps the last composed messages running.
        QTest::newRow("mode 2 clears and hides") << 2 << false;
        QTest::newRow("mode 5 keeps the last messages running") << 5 << true;
    }
    void interlock() {
        QFETCH(int, mode);
        QFETCH(bool, keepsRunning);
        TempCwd cwd;
        QVERIFY(writeComments());
        Floating f;
        f.options = kBitMode | 1u << 8; // display mode 0
        f.interlock.mode = uint8_t(mode);
        f.interlock.limit.tag = partdev::hm(20);
        f.entries = {onBit(10, 1)};
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        setBit(10, true);
        // In mode 5 the rising edge of HM20 lets exactly one scan through, which raises the
        // banner. In mode 2 two scans first raise and then show it, and only after that does HM20
        // turn on.
        if (mode == 5) {
            // A rising edge lets one scan through, which raises the banner.
            setBit(20, true);
            scan(part);
            QVERIFY(part->raised());
        } else {
            scan(part);
            scan(part);
            QVERIFY(part->isVisible());
            setBit(20, true);
        }
        // HM10 is cleared after the interlock closes. In mode 5 the old "Pump" message keeps
        // moving one 20-pixel step; in mode 2 everything is cleared.
        const int before = part->scrollPosition();
        setBit(10, false); // the entry drops: only a composition would notice
        scan(part);
        if (keepsRunning) {
            QCOMPARE(part->messages(), QStringList{"Pump"});
            QVERIFY(part->isVisible());
            QCOMPARE(int(part->scrollPosition()), before + 20);
        } else {
            QVERIFY(part->messages().isEmpty());
            QCOMPARE(int(part->scrollPosition()), 0);
            QVERIFY(part->isHidden());
        }
    }

    // Without the always bit the banner stays hidden until an entry raises it. The raising scan
    // leaves it hidden at 0, and the next scan shows it and moves 20. Once the entry drops, one
    // scan hides it and lowers it.
    void displayModeZeroShowsOneScanAfterRaising() {
        TempCwd cwd;
        QVERIFY(writeComments());
        Floating f;
        f.options = kBitMode | 1u << 8;
        f.entries = {onBit(10, 1)};
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        QVERIFY(part->isHidden());
        scan(part);
        QVERIFY(part->isHidden());
        setBit(10, true);
        scan(part);
        QVERIFY(part->raised());
        QVERIFY(part->isHidden());
        QCOMPARE(int(part->scrollPosition()), 0);
        scan(part);
        QVERIFY(part->isVisible());
        QCOMPARE(int(part->scrollPosition()), 20);
        setBit(10, false);
        scan(part);
        QVERIFY(part->isHidden());
        QVERIFY(!part->raised());
    }

    // The part needs level 3 and the current level is 5, so three scans reach 60. Dropping to
    // level 1 shrinks the part to 0 by 0 and resets the position on refresh. Restoring level 5
    // gives back 300 by 40 with the run starting again from 0.
    void levelDropRestartsFromTheRight() {
        TempCwd cwd;
        QVERIFY(writeComments());
        Floating f;
        f.options = kDisplayAlways | kBitMode | 1u << 8;
        f.level = 3;
        f.entries = {onBit(10, 1)};
        securityStore.setCurrentLevel(5);
        HMI_LocalFloating *part = build(f);
        QVERIFY(part);
        setBit(10, true);
        for (int i = 0; i < 3; ++i)
            scan(part);
        QCOMPARE(int(part->scrollPosition()), 60);
        securityStore.setCurrentLevel(1);
        send(part, PartRefreshEvent);
        QCOMPARE(part->size(), QSize(0, 0));
        QCOMPARE(int(part->scrollPosition()), 0);
        securityStore.setCurrentLevel(5);
        send(part, PartRefreshEvent);
        QCOMPARE(part->size(), QSize(300, 40));
        QCOMPARE(int(part->scrollPosition()), 0);
        scan(part);
        QCOMPARE(int(part->scrollPosition()), 20);
    }
};

QTEST_MAIN(MovingMessageTest)
#include "test_movingmessage.moc"
