// Screen control: the option record, PLC devices driving the page, the pop-ups and the
// in-page slots, write-back of changes made on the panel, and the stored requests.
#include "core/memoryimages.h"
#include "core/pagetables.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/stationscreen.h"
#include "screen/hmi_userpage.h"
#include "screen/pagetick.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/devicerecords.h"
#include "support/screenfixture.h"

#include <QtTest>

using namespace screenfile;

namespace {
// Control devices: page HD100, pop-up 1 HD101, pop-up 2 HD102, in-page 1 HD103,
// in-page 2 HD104, keypad HD105 (unsigned 16-bit words, whole-value writes).
constexpr int kPageDevice = 100;

// Builds the 135-byte option record. Bytes 0–4 hold the page, two pop-up and two in-page flags,
// byte 5 the keypad flag and byte 6 is set to 0xEE. Six 21-byte device tags follow from offset 7,
// ending at 133, and the last two bytes at 133 hold 0x5A5A.
QByteArray controlRecord(uint8_t page, uint8_t popup1, uint8_t popup2, uint8_t supWin1, uint8_t supWin2,
                         uint8_t keypad = 0) {
    BinWriter r(135);
    r.u8(0, page).u8(1, popup1).u8(2, popup2).u8(3, supWin1).u8(4, supWin2).u8(5, keypad).u8(6, 0xEE);
    // The tags land at offsets 7, 28, 49, 70, 91 and 112 and address HD100 to HD105 in the order
    // listed above.
    for (int i = 0; i < 6; ++i)
        r.bytes(7 + 21 * i, devrec::tagBytes(devrec::internal("HD", kPageDevice + i, devrec::flags(2, 1))));
    r.u16(133, 0x5A5A);
    return r.data();
}

// Word n of the HD area lives 2n bytes past kHD in the internal memory image. For example, HD101
// is at kHD + 202.
uint16_t hd(int address) {
    return loadField<uint16_t>(images::view(ConnInternal).data, imem::kHD + 2 * std::size_t(address));
}
void setHd(int address, uint16_t value) {
    storeField<uint16_t>(images::view(ConnInternal).data, imem::kHD + 2 * std::size_t(address), value);
}

// Pages 1, 2, 5, 6 and 3 (no screen file); windows 12 and 13 with macros; page 1 is shown.
bool start(ScreenFixture &f, const QByteArray &record, bool windows = true) {
    // Both resets run first because control and tick state are globals shared by every test
    // function. Without them, a device or request from one test would act in the next.
    resetScreenControl();
    resetPageTickFlags();
    for (uint16_t p : {1, 2, 5, 6}) {
        f.project.page({p, p, 1, 0, 0, 0});
        f.project.writeScreenMacro("openp", p, "openp" + QByteArray::number(p));
        f.writePage(p, ScreenFileWriter().size(800, 600).slot1(10, 10).slot2(400, 10));
    }
    f.project.page({3, 0, 0, 0, 0, 0});
    if (windows) {
        for (uint16_t w : {12, 13}) {
            f.project.window({w, w, 1, 1, 0, 0});
            f.project.writeScreenMacro("openw", w, "openw" + QByteArray::number(w));
            f.project.writeScreenMacro("closew", w, "closew" + QByteArray::number(w));
            f.writeWindow(w, ScreenFileWriter().size(100, 50));
        }
    }
    if (!f.load()) return false;
    // The record is handed over as raw bytes once the project has loaded. A null pointer clears
    // the options again, as recordFieldsAtTheirOffsets checks.
    screenControl.setControlOptions(reinterpret_cast<const uint8_t *>(record.constData()));
    if (!screenLoader.changeScreen(1, 0)) return false;
    // The page timer is stopped, so only tick() advances the page and each test decides exactly
    // when a tick happens.
    ScreenLoader::stopPageTimer();
    // Showing the page and its ancestors makes the page count as visible. The tick does nothing on
    // a hidden page.
    for (QWidget *w = currentPage; w; w = w->parentWidget())
        w->show();
    setRunState(RunRunning);
    // Clearing the macro log drops the open macro of page 1, so a test sees only the macros its
    // own steps caused.
    f.macros.clear();
    return true;
}

// Sends a timer event straight to the current page, so the page takes the same path as a timer
// tick, synchronously.
void tick() {
    QTimerEvent e(1);
    QCoreApplication::sendEvent(currentPage, &e);
}
} // namespace

class ScreenControlTest : public QObject {
    Q_OBJECT
private slots:
    void recordFieldsAtTheirOffsets() {
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(1, 0, 1, 0, 1, 1)));
        const QByteArray record = controlRecord(1, 0, 1, 0, 1, 1);
        screenControl.setControlOptions(reinterpret_cast<const uint8_t *>(record.constData()));
        const ScreenControlOptions o = screenControl.controlOptions();
        // The first 135 bytes of the options struct equal the record, so the struct has the
        // record's layout byte for byte.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&o), 135), record);
        QCOMPARE(int(o.pageControl), 1);
        QCOMPARE(int(o.popup1Control), 0);
        QCOMPARE(int(o.supWin2Control), 1);
        QCOMPARE(int(o.keypadControl), 1);
        QCOMPARE(int32_t(o.pageDevice.address), kPageDevice);
        QCOMPARE(int32_t(o.popup2Device.address), kPageDevice + 2);
        QCOMPARE(int32_t(o.keypadDevice.address), kPageDevice + 5);
        QCOMPARE(uint16_t(o.simpleMacroCount), uint16_t(0x5A5A));
        // The keypad number is read from the sixth device, HD105.
        setHd(kPageDevice + 5, 7);
        QCOMPARE(screenControl.readKeypadNumber(), uint16_t(7));
        screenControl.setControlOptions(nullptr);
        QCOMPARE(int(screenControl.controlOptions().pageControl), 0);
    }

    void plcPageDeviceIsFollowedWithinOneTick() {
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(1, 0, 0, 0, 0)));
        setHd(kPageDevice, 5);
        tick();
        QCOMPARE(currentPageNumber, uint16_t(5));
        // The page shown before page 5 is recorded as page 1.
        QCOMPARE(screenLoader.previousScreen(5), uint16_t(1));
        QCOMPARE(f.macros, QStringList{"openp5"});
        // A second tick with the device still at 5 runs no macro again. The device is acted on
        // only when it names a page other than the current one.
        tick();
        QCOMPARE(f.macros, QStringList{"openp5"});
    }

    void invalidPageNumbersAreIgnored_data() {
        QTest::addColumn<int>("value");
        QTest::newRow("0") << 0;
        QTest::newRow("page without a screen file") << 3;
        QTest::newRow("page not in the project") << 9;
        QTest::newRow("past the page table") << 1024;
        QTest::newRow("largest word") << 65535;
    }
    void invalidPageNumbersAreIgnored() {
        QFETCH(int, value);
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(1, 0, 0, 0, 0)));
        setHd(kPageDevice, uint16_t(value));
        tick();
        QCOMPARE(currentPageNumber, uint16_t(1));
        QVERIFY(f.macros.isEmpty());
    }

    // The system menu shows page number 0, and manageRequests leaves it there even though the page
    // device names page 5.
    void systemMenuDoesNotFollowThePageDevice() {
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(1, 0, 0, 0, 0)));
        currentPage->enterSystemMenu();
        setHd(kPageDevice, 5);
        screenControl.manageRequests();
        QCOMPARE(currentPageNumber, uint16_t(0));
    }

    void panelChangeIsWrittenBackAndMadeOnce() {
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(1, 0, 0, 0, 0)));
        QList<WriteRequest> writes;
        QStringList sources;
        plcAccess.setWriteRecorder(
            [&](const WriteRequest &r, int32_t, QAnyStringView, QAnyStringView source) {
                writes << r;
                sources << source.toString();
            });
        // A change made on the panel writes the new page into HD100 and shows it with its open
        // macro. It issues exactly one whole-value write, to address 100, from the DeviceMonitor
        // source.
        screenControl.changeScreen(6);
        plcAccess.setWriteRecorder({});
        QCOMPARE(hd(kPageDevice), uint16_t(6));
        QCOMPARE(currentPageNumber, uint16_t(6));
        QCOMPARE(f.macros, QStringList{"openp6"});
        QCOMPARE(writes.size(), 1);
        QCOMPARE(int(writes[0].writeMode), 2);
        QCOMPARE(int(writes[0].reserved[1]), 1);
        QCOMPARE(int32_t(writes[0].tag.address), kPageDevice);
        QCOMPARE(sources, QStringList{"DeviceMonitor"});
        // A page change made by the loader reaches the device too.
        QVERIFY(screenLoader.changeScreen(2, 0));
        QCOMPARE(hd(kPageDevice), uint16_t(2));
        tick();
        QCOMPARE(currentPageNumber, uint16_t(2));
    }

    void plcPopupDevicesOpenAndClose() {
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(0, 1, 1, 0, 0)));
        setHd(kPageDevice + 1, 12);
        setHd(kPageDevice + 2, 13);
        tick();
        QCOMPARE(popupSlotNumber[0], uint16_t(12));
        QCOMPARE(popupSlotNumber[1], uint16_t(13));
        setHd(kPageDevice + 1, 0);
        setHd(kPageDevice + 2, 99); // no window: ignored
        tick();
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
        QCOMPARE(popupSlotNumber[1], uint16_t(13));
        // Only the two opens and the close of 12 run macros; the request for window 99 runs none.
        QCOMPARE(f.macros, (QStringList{"openw12", "openw13", "closew12"}));
        // A window closed on the panel writes 0 back.
        QCOMPARE(screenLoader.closeOverlapWin(1, 13), 1);
        QCOMPARE(hd(kPageDevice + 2), uint16_t(0));
    }

    void popupControlWithoutWindowsReadsNothing() {
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(0, 1, 0, 0, 0), false));
        setHd(kPageDevice + 1, 12);
        tick();
        // With no windows in the project, the pop-up 1 device is not read, so its value stays 0
        // and no pop-up opens.
        QCOMPARE(int32_t(screenControl.controlOptions().popup1Device.value), 0);
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
    }

    void plcInPageDevices() {
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(0, 0, 0, 1, 1)));
        setHd(kPageDevice + 3, 12);
        setHd(kPageDevice + 4, 13);
        tick();
        QCOMPARE(currentPage->supWinNumber(1), uint16_t(12));
        QCOMPARE(currentPage->supWinNumber(2), uint16_t(13));
        setHd(kPageDevice + 3, 13);
        setHd(kPageDevice + 4, 0);
        tick();
        QCOMPARE(currentPage->supWinNumber(1), uint16_t(13));
        QCOMPARE(currentPage->supWinNumber(2), uint16_t(0));
    }

    void storedRequestsOfOneTick_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("requests");
        QTest::addColumn<int>("shown");
        QTest::newRow("the later open wins") << 1 << QList<int>{12, 13} << 13;
        QTest::newRow("window without a file is not stored") << 1 << QList<int>{12, 14} << 12;
        QTest::newRow("past the window table") << 1 << QList<int>{12, 1025} << 12;
    }
    // The open mode is set before each request. Requests are only stored until the tick, when the
    // stored state decides which window opens.
    void storedRequestsOfOneTick() {
        QFETCH(int, mode);
        QFETCH(QList<int>, requests);
        QFETCH(int, shown);
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(0, 0, 0, 0, 0)));
        for (int w : requests) {
            screenControl.setOpenMode(uint8_t(mode));
            screenControl.requestOverlapWin(1, uint16_t(w), true);
        }
        QCOMPARE(popupSlotNumber[0], uint16_t(0)); // nothing before the tick
        tick();
        QCOMPARE(popupSlotNumber[0], uint16_t(shown));
        QCOMPARE(f.macros, QStringList{QStringLiteral("openw%1").arg(shown)});
    }

    void loaderRequestsWaitForTheTick() {
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(0, 0, 0, 0, 0)));
        // The loader's open requests and its in-page request are stored like the others and
        // nothing shows until the tick. The later overlap request, 13, replaces 12.
        screenLoader.requestOverlapWin(0, 0, 12);
        screenLoader.requestOverlapWin(0, 0, 13);
        QVERIFY(screenLoader.requestSupWin(2, 0, 12, "page_1"));
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
        tick();
        QCOMPARE(popupSlotNumber[0], uint16_t(13));
        QCOMPARE(currentPage->supWinNumber(1), uint16_t(12));
        // Close operations leave the open mode at close: the next request closes.
        screenLoader.requestOverlapWin(0, 1, 13);
        QCOMPARE(screenControl.openMode(), uint8_t(0));
        QCOMPARE(screenControl.requestWord(ScreenControl::kCloseOffset + 2), uint16_t(13));
        tick();
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
    }

    void immediateRequestAppliesAtOnceAndSkipsThePageStep() {
        ScreenFixture f;
        QVERIFY(start(f, controlRecord(0, 0, 0, 0, 0)));
        screenControl.setOpenMode(1);
        screenControl.requestScreen(2, true);
        screenControl.changeOverlapWin(1, 12); // not busy: applied now, page step skipped once
        QCOMPARE(popupSlotNumber[0], uint16_t(12));
        QCOMPARE(currentPageNumber, uint16_t(1));
        // applyPending returns 0 here while the request for page 2 is still held; that request is
        // applied by the next tick.
        QCOMPARE(screenControl.applyPending(), uint8_t(0));
        tick();
        QCOMPARE(currentPageNumber, uint16_t(2));
        // While a request was taken in this tick, another one waits for the next tick.
        popupRequestBusy = 1;
        screenControl.changeOverlapWin(2, 13);
        QCOMPARE(popupSlotNumber[1], uint16_t(0));
        tick();
        QCOMPARE(popupSlotNumber[1], uint16_t(13));
    }
};

QTEST_MAIN(ScreenControlTest)
#include "test_screencontrol.moc"
