// The device service: reads and stores by width, value and block writes with their driver
// calls and sram mirror, refusal of everything outside an image, and race-free image access.
#include "core/driverapi.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "core/sramfile.h"
#include "support/devicerecords.h"
#include "support/testenv.h"

#include "platform/serialline.h"
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Records every call the device service makes into a driver.
class RecordingDriver : public DriverApi {
public:
    // One record per driver call: the entry point name, the arguments copied by value, and whether
    // the driver semaphore was held during the call.
    struct Call {
        QByteArray entry;
        drv::DriverPort *port = nullptr;
        WriteRequest request{};
        int32_t value = 0;
        int32_t count = 0;
        uint8_t mode = 0;
        QByteArray text;
        QByteArray settings;
        bool semaphoreHeld = false;
    };
    std::vector<Call> calls;

    // Setup and read entry points do nothing; only the two write entry points are recorded.
    void Initial_Setting(int32_t, uint32_t, const char *) override {}
    void Initial_Setting(const char *, int32_t) override {}
    const char *OnReaddata(drv::DriverPort *, ReadRequest *, const char *) override { return ""; }
    int32_t OnWritedata(drv::DriverPort *port, WriteRequest *request, int32_t value, int32_t count,
                        uint8_t mode, const char *settings) override {
        // The request is copied here, so later changes to the caller's request cannot alter what
        // was recorded.
        calls.push_back({"OnWritedata", port, *request, value, count, mode, {}, settings, held()});
        return 1;
    }
    int32_t cOnWritedata(drv::DriverPort *port, WriteRequest *request, const char *text, uint16_t count,
                         const char *settings) override {
        // A block write promises 4 digits per word; a raw send `count` bytes. Read what was promised.
        const bool raw = request->tag.connection == 0 && request->tag.name[0] == 0;
        calls.push_back({"cOnWritedata", port, *request, 0, count, 0,
                         QByteArray(text, raw ? count : 4 * count), settings, held()});
        return 1;
    }
    // A fixed error text; none of these tests inspect it.
    const char *Communication_String() override { return "com1 station 0 : Communication error"; }

private:
    // When idle the semaphore has one permit (writeValueRules checks 1 after the call), so 0 means
    // it is taken while the driver runs.
    static bool held() { return driverSemaphore().available() == 0; }
};

// Turns a devrec description into a DeviceTag through its byte form, so tests use the same layout
// as stored device records.
DeviceTag tagOf(const devrec::Tag &t) {
    return devrec::as<DeviceTag>(devrec::tagBytes(t));
}

// Builds a tag on connection 0 whose image offset devrec works out from the device name and
// address. Tests read it back through tag.offset.
DeviceTag internalTag(const QByteArray &name, int address, uint16_t flags) {
    return tagOf(devrec::internal(name, address, flags));
}

// Builds a tag on a connection image. The defaults give device name "D", kind 2 and address 0.
DeviceTag plcTag(uint8_t connection, uint8_t station, int offset, uint16_t flags,
                 const QByteArray &name = "D", uint8_t kind = 2, int address = 0) {
    devrec::Tag t;
    t.connection = connection;
    t.name = name;
    t.station = station;
    t.offset = offset;
    t.flags = flags;
    t.kind = kind;
    t.address = address;
    return tagOf(t);
}

uint8_t *internalImage() {
    return segmentData(SegmentId::InternalImage);
}

// Yields null when the connection has no image, and optionally reports the segment's size in
// bytes.
uint8_t *connectionImage(uint8_t connection, std::size_t *size = nullptr) {
    return namedSegmentData(images::segmentName(connection), size);
}

} // namespace

// Each test starts from reset globals, a temporary folder with an emptied sram file, and images
// for connections 1 to 3. The recording driver and an unopened port are attached to connections 1
// to 4.
class PlcAccessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    RecordingDriver driver;
    platform::SerialLine port; // never opened: only its address is handed on

    // Reads the file on disk, so checks see only bytes that were actually written. The result is
    // empty if the file cannot be opened, and shorter when reading past its end.
    QByteArray sramBytes(int offset, int length) {
        QFile f(cwd->file("dev/sram"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        f.seek(offset);
        return f.read(length);
    }

    // The driver is called only when both conditions hold: on-line mode and an open port flag.
    void goOnline() {
        simulationMode = SimOnline;
        portOpenFlag = 1;
    }

private slots:
    void init() {
        resetCoreGlobals();
        createSharedSegments();
        cwd = std::make_unique<TempCwd>();
        QVERIFY(QDir().mkpath("dev"));
        // Opening the file empties it, so sram checks start from a zero-length file.
        QVERIFY(sram::open("dev/sram"));
        driver.calls.clear();
        // Connection images: COM1 area 1000 bytes, 4 stations; COM2 area 64, 2 stations; Ethernet 64, 1.
        plcAccess.createImages({0, 1000, 64, 64, 0}, {0, 4, 2, 1, 0});
        // Connection 4 has no image, but it still gets the driver and port, so raw sends to it
        // reach the driver.
        for (uint8_t c = 1; c <= 4; ++c) {
            plcAccess.setDriver(c, &driver);
            plcAccess.setPort(c, &port);
        }
        // The settings text the driver receives comes from this project info area. The raw-send
        // rows expect FX3U-settings on connection 1, ModbusRtuM on connection 4, and no call on
        // connection 2.
        uint8_t *info = segmentData(SegmentId::ProjectInfo);
        std::memcpy(info + 16, "MelFX", 5);
        std::memcpy(info + 48, "FX3U-settings", 13);
        std::memcpy(info + 80, "NONE", 4);
        std::memcpy(info + 144, "MODBUS", 6);
        std::memcpy(info + 176, "ModbusRtuM", 10);
    }
    // Globals are reset before the temporary folder is removed.
    void cleanup() {
        resetCoreGlobals();
        cwd.reset();
    }

    // Width 1 reads one signed byte, width 2 an unsigned little-endian word, width 3 a 32-bit
    // value, and width 0 gives 0. The trailing 0x11 shows nothing past the width is read.
    void readByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        QTest::newRow("byte 0x80 is -128") << 1 << QByteArray("\x80\x11", 2) << -128;
        QTest::newRow("byte 0xFF is -1") << 1 << QByteArray("\xff\x11", 2) << -1;
        QTest::newRow("word zero-extended") << 2 << QByteArray("\xff\xff\x11", 3) << 0xFFFF;
        QTest::newRow("word little-endian") << 2 << QByteArray("\x34\x12", 2) << 0x1234;
        QTest::newRow("double word") << 3 << QByteArray("\x78\x56\x34\x12", 4) << 0x12345678;
        QTest::newRow("width 0 reads 0") << 0 << QByteArray("\x78\x56\x34\x12", 4) << 0;
    }
    // Seeding 777 shows that width 0 overwrites the value with 0 rather than leaving it.
    void readByWidth() {
        QFETCH(int, width);
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        DeviceTag tag = internalTag("HD", 10, devrec::flags(width));
        std::memcpy(internalImage() + tag.offset, bytes.constData(), bytes.size());
        tag.value = 777;
        plcAccess.readDevice(tag);
        QCOMPARE(+tag.value, expected);
    }

    // 0x12345678 is stored low byte first: width 1 writes 78, width 2 writes 78 56, and width 3
    // writes 78 56 34 12. The 0xEE guard bytes show nothing spills beyond the width.
    void storeByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("byte") << 1 << QByteArray("\x78\xee\xee\xee\xee", 5);
        QTest::newRow("word") << 2 << QByteArray("\x78\x56\xee\xee\xee", 5);
        QTest::newRow("double word") << 3 << QByteArray("\x78\x56\x34\x12\xee", 5);
        QTest::newRow("width 0 stores nothing") << 0 << QByteArray("\xee\xee\xee\xee\xee", 5);
    }
    void storeByWidth() {
        QFETCH(int, width);
        QFETCH(QByteArray, expected);
        DeviceTag tag = internalTag("HD", 10, devrec::flags(width));
        std::memset(internalImage() + tag.offset, 0xEE, 5);
        tag.value = 0x12345678;
        // storeDevice reports failure for width 0 and success otherwise.
        QCOMPARE(plcAccess.storeDevice(tag), width != 0);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(internalImage()) + tag.offset, 5), expected);
    }

    void connectionImagesAreAddressedByStation() {
        std::size_t size = 0;
        uint8_t *com1 = connectionImage(1, &size);
        QVERIFY(com1);
        QCOMPARE(size, std::size_t(5 * 1000)); // stations 0 to the count of 4
        DeviceTag tag = plcTag(1, 3, 10, devrec::flags(2));
        tag.value = 0xBEEF;
        QVERIFY(plcAccess.storeDevice(tag));
        // Station 3 at offset 10 with an area size of 1000 gives 3 * 1000 + 10 = 3010. The low
        // byte 0xEF comes first.
        QCOMPARE(com1[3010], uint8_t(0xEF));
        QCOMPARE(com1[3011], uint8_t(0xBE));
        tag.value = 0;
        plcAccess.readDevice(tag);
        QCOMPARE(+tag.value, 0xBEEF);
        // Same offset, other connection: its own image.
        DeviceTag other = plcTag(2, 0, 10, devrec::flags(2));
        plcAccess.readDevice(other);
        QCOMPARE(+other.value, 0);
    }

    // Each row either reaches outside the image or names a connection with no image. Offset 999
    // with a word lies inside the image but crosses from station 0's area into station 1's, so an
    // access must fit within its own station's area.
    void accessOutsideAnImageIsRefused_data() {
        QTest::addColumn<int>("connection");
        QTest::addColumn<int>("station");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::newRow("internal word over the end") << 0 << 0 << 98877 << 2;
        QTest::newRow("internal double word over the end") << 0 << 0 << 98875 << 3;
        QTest::newRow("internal negative offset") << 0 << 0 << -1 << 1;
        QTest::newRow("internal huge offset") << 0 << 0 << 0x7FFFFFFF << 3;
        QTest::newRow("station above the count") << 1 << 5 << 0 << 2;
        QTest::newRow("station 255") << 1 << 255 << 0 << 1;
        QTest::newRow("offset past the area") << 1 << 0 << 999 << 2;
        QTest::newRow("offset past the last area") << 1 << 4 << 1000 << 1;
        QTest::newRow("image never created") << 4 << 0 << 0 << 2;
        QTest::newRow("connection 5") << 5 << 0 << 0 << 2;
    }
    // The store, the read, the value write and the block write must all leave every pattern byte
    // unchanged. The refused read must yield 0.
    void accessOutsideAnImageIsRefused() {
        QFETCH(int, connection);
        QFETCH(int, station);
        QFETCH(int, offset);
        QFETCH(int, width);
        // Fill every image with a pattern so any stray byte shows.
        std::memset(internalImage(), 0x5A, kInternalImageSize);
        for (uint8_t c = 1; c <= 3; ++c) {
            std::size_t size = 0;
            uint8_t *d = connectionImage(c, &size);
            std::memset(d, 0x5A, size);
        }
        DeviceTag tag = plcTag(uint8_t(connection), uint8_t(station), offset, devrec::flags(width));
        tag.value = 0x01020304;
        QVERIFY(!plcAccess.storeDevice(tag));
        plcAccess.readDevice(tag);
        QCOMPARE(+tag.value, 0);
        plcAccess.writeDevice(tag, 0x01020304, "", "numinput");
        plcAccess.writeBlock(tag, "01020304", 4);
        QVERIFY(std::all_of(internalImage(), internalImage() + kInternalImageSize,
                            [](uint8_t b) { return b == 0x5A; }));
        for (uint8_t c = 1; c <= 3; ++c) {
            std::size_t size = 0;
            uint8_t *d = connectionImage(c, &size);
            QVERIFY(std::all_of(d, d + size, [](uint8_t b) { return b == 0x5A; }));
        }
    }

    void imagesAreZeroedAtCreationAndGoneAfterDetach() {
        DeviceTag tag = plcTag(1, 0, 0, devrec::flags(2));
        tag.value = 5;
        plcAccess.storeDevice(tag);
        // Creating the images again gives zero-filled images, so the earlier 5 is gone.
        plcAccess.createImages({0, 1000, 0, 0, 0}, {0, 4, 0, 0, 0});
        plcAccess.readDevice(tag);
        QCOMPARE(+tag.value, 0);
        QVERIFY(!connectionImage(2)); // area size 0: no image
        plcAccess.detachImages();
        QVERIFY(!connectionImage(1));
        QVERIFY(!images::view(1).data);
        // With no image, stores are refused.
        QVERIFY(!plcAccess.storeDevice(tag));
        // A size from a file beyond the limit makes no image rather than a huge one.
        plcAccess.createImages({0, 0x7FFFFFFF, 0, 0, 0}, {0, 255, 0, 0, 0});
        QVERIFY(!connectionImage(1));
    }

    // An HB address maps to sram byte 8 + address / 8 and bit address % 8. For HB10 that is 8 + 1
    // = 9 and bit 2 (0x04); for HB17 it is byte 10 and bit 1; for HB7 it is byte 8 and bit 7. Only
    // the lowest bit of the value is used: 3 sets the bit and 2 clears it.
    void bitInsertWritesImageAndSram_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("sramByte");
        QTest::newRow("HB10 on") << 10 << 0x00 << 1 << 0x04 << 9;
        QTest::newRow("HB10 off") << 10 << 0xFF << 0 << 0xFB << 9;
        QTest::newRow("only the lowest bit counts") << 10 << 0x00 << 3 << 0x04 << 9;
        QTest::newRow("2 is off") << 10 << 0x04 << 2 << 0x00 << 9;
        QTest::newRow("HB17") << 17 << 0x00 << 1 << 0x02 << 10;
        QTest::newRow("HB7 top bit") << 7 << 0x00 << 1 << 0x80 << 8;
    }
    void bitInsertWritesImageAndSram() {
        QFETCH(int, address);
        QFETCH(int, before);
        QFETCH(int, value);
        QFETCH(int, after);
        QFETCH(int, sramByte);
        DeviceTag tag = internalTag("HB", address, devrec::flags(1, 0, 1));
        internalImage()[tag.offset] = uint8_t(before);
        plcAccess.writeDevice(tag, value, "", "button");
        QCOMPARE(int(internalImage()[tag.offset]), after);
        // The sram byte must equal the updated image byte, including the unchanged bits.
        QCOMPARE(sramBytes(sramByte, 1), QByteArray(1, char(after)));
    }

    // HW address a is mirrored at sram offset 8200 + 2a: HW5 at 8210, and HW8187 at 24574. A word
    // mirrors 2 bytes and a double word 4. From 24576 nothing is mirrored, and an access that
    // would cross 24576 is not mirrored at all.
    void hwMirrorFollowsTheWidth_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("sramOffset");
        QTest::addColumn<QByteArray>("expected"); // sram bytes from sramOffset, 6 of them
        QTest::newRow("HW5 word") << 5 << 2 << 8210 << QByteArray("\x34\x12\xaa\xaa\xaa\xaa", 6);
        QTest::newRow("HW5 double word") << 5 << 3 << 8210 << QByteArray("\x34\x12\x78\x56\xaa\xaa", 6);
        QTest::newRow("HW8187 last mirrored")
            << 8187 << 2 << 24574 << QByteArray("\x34\x12\xaa\xaa\xaa\xaa", 6);
        QTest::newRow("HW8188 in the logging region")
            << 8188 << 2 << 24576 << QByteArray("\xaa\xaa\xaa\xaa\xaa\xaa", 6);
        QTest::newRow("HW8187 double word would cross")
            << 8187 << 3 << 24574 << QByteArray("\xaa\xaa\xaa\xaa\xaa\xaa", 6);
    }
    void hwMirrorFollowsTheWidth() {
        QFETCH(int, address);
        QFETCH(int, width);
        QFETCH(int, sramOffset);
        QFETCH(QByteArray, expected);
        const QByteArray seed(6, char(0xAA));
        QVERIFY(sram::writeAt(sramOffset, seed.constData(), seed.size()));
        DeviceTag tag = internalTag("HW", address, devrec::flags(width));
        plcAccess.writeDevice(tag, 0x56781234);
        QCOMPARE(sramBytes(sramOffset, 6), expected);
        plcAccess.readDevice(tag);
        QCOMPARE(+tag.value, width == 2 ? 0x1234 : 0x56781234); // the device itself always works
    }

    void otherInternalDevicesAreNotMirrored() {
        DeviceTag tag = internalTag("HD", 0, devrec::flags(2));
        // HD 0 sits at internal image offset 8256. The sram file stays at its emptied size of 0.
        plcAccess.writeDevice(tag, 0x1234);
        QCOMPARE(QFileInfo(cwd->file("dev/sram")).size(), 0);
        QCOMPARE(internalImage()[8256], uint8_t(0x34));
    }

    // The write mode is read from bits 10 and 11 of the flags. A one-word cut masks 0x12345 to
    // 0x2345 for both the image and the driver. Mode 0 sends the new value to the driver but
    // leaves the image at 0x77.
    void writeValueRules_data() {
        QTest::addColumn<uint16_t>("flags");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("driverValue");
        QTest::newRow("cut to one word") << devrec::flags(3, 0, 2, 1) << 0 << 0x12345 << 0x2345 << 0x2345;
        QTest::newRow("two words keep all")
            << devrec::flags(3, 0, 2, 2) << 0 << 0x12345 << 0x12345 << 0x12345;
        QTest::newRow("mode 0 keeps the image") << devrec::flags(2, 0, 0) << 0x77 << 0x55 << 0x77 << 0x55;
        QTest::newRow("mode 1 on a word replaces") << devrec::flags(2, 0, 1) << 0x77 << 0x55 << 0x55 << 0x55;
        QTest::newRow("mode 3 replaces") << devrec::flags(2, 0, 3) << 0x77 << 0x55 << 0x55 << 0x55;
    }
    // The old value is stored first, so the tag reaches the driver carrying it. Exactly one driver
    // call must happen, with the semaphore held during the call and released afterwards.
    void writeValueRules() {
        QFETCH(uint16_t, flags);
        QFETCH(int, before);
        QFETCH(int, value);
        QFETCH(int, stored);
        QFETCH(int, driverValue);
        goOnline();
        DeviceTag tag = plcTag(1, 2, 100, flags);
        tag.value = before;
        plcAccess.storeDevice(tag);
        plcAccess.writeDevice(tag, value, "", "numinput");
        plcAccess.readDevice(tag);
        QCOMPARE(+tag.value, stored);
        QCOMPARE(driver.calls.size(), std::size_t(1));
        const auto &call = driver.calls[0];
        QCOMPARE(call.entry, QByteArray("OnWritedata"));
        QCOMPARE(call.value, driverValue);
        QCOMPARE(call.count, 1);
        QCOMPARE(int(call.mode), int((flags >> 10) & 3));
        QCOMPARE(int(call.request.writeMode), int((flags >> 10) & 3));
        QCOMPARE(+call.request.tag.value, before); // the tag carries the value read before the write
        QCOMPARE(call.port, &port);
        QCOMPARE(call.settings, QByteArray("FX3U-settings"));
        QVERIFY(call.semaphoreHeld);
        QCOMPARE(driverSemaphore().available(), 1);
    }

    void bitInsertOnAPlcBitDevice() {
        goOnline();
        DeviceTag tag = plcTag(1, 0, 4, devrec::flags(1, 0, 1), "M", 1, 13);
        plcAccess.writeDevice(tag, 5, "", "button");
        // Address 13 selects bit 13 % 8 = 5, so the byte becomes 0x20. The value 5 is odd, so the
        // driver receives 1.
        QCOMPARE(connectionImage(1)[4], uint8_t(1 << 5));
        QCOMPARE(driver.calls.at(0).value, 1);
    }

    // Only mode 2 with the port flag set calls the driver; modes 0, 1 and 3, or a closed port,
    // make no call.
    void driverIsCalledOnlyOnlineWithOpenPorts_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("portOpen");
        QTest::addColumn<bool>("called");
        QTest::newRow("off-line") << 0 << 1 << false;
        QTest::newRow("off-line stopped") << 1 << 1 << false;
        QTest::newRow("on-line") << 2 << 1 << true;
        QTest::newRow("on-line, port closed") << 2 << 0 << false;
        QTest::newRow("on-line stopped") << 3 << 1 << false;
    }
    void driverIsCalledOnlyOnlineWithOpenPorts() {
        QFETCH(int, mode);
        QFETCH(int, portOpen);
        QFETCH(bool, called);
        simulationMode = uint8_t(mode);
        portOpenFlag = uint8_t(portOpen);
        DeviceTag tag = plcTag(2, 0, 0, devrec::flags(2));
        plcAccess.writeDevice(tag, 42);
        QCOMPARE(driver.calls.size(), std::size_t(called ? 1 : 0));
        plcAccess.readDevice(tag);
        QCOMPARE(+tag.value, 42); // the image follows in every mode
    }

    void ethernetFillsTheWriteBlockInsteadOfADriver() {
        goOnline();
        // Connection 3 makes no driver call. The last argument, 1, puts the request into Ethernet
        // write slot 1 with state 1.
        plcAccess.writeDevice(plcTag(3, 0, 2, devrec::flags(2)), 99, "", "", 1);
        QVERIFY(driver.calls.empty());
        const auto &slot = plcAccess.ethernetWriteSlot(1);
        QCOMPARE(slot.state, uint8_t(1));
        QCOMPARE(slot.value, 99);
        QCOMPARE(+slot.request.tag.offset, 2);
        // Slot 0 stays idle.
        QCOMPARE(plcAccess.ethernetWriteSlot(0).state, uint8_t(0));
    }

    // A write to a station flagged in FaStations acts only while byte 0 is also set. Until then,
    // writes, block writes and the write recorder are all skipped, and the read gives 0.
    void disabledStationChangesNothing() {
        goOnline();
        int recorded = 0;
        plcAccess.setWriteRecorder(
            [&](const WriteRequest &, int32_t, QAnyStringView, QAnyStringView) { ++recorded; });
        uint8_t *stations = segmentData(SegmentId::FaStations);
        // Byte 1 + 128 + 1 = 130 is the flag for COM2 station 1.
        stations[1 + 128 + 1] = 1; // COM2 station 1
        DeviceTag tag = plcTag(2, 1, 0, devrec::flags(2));

        stations[0] = 1;
        plcAccess.writeDevice(tag, 7);
        plcAccess.writeBlock(plcTag(2, 1, 2, devrec::flags(2)), "0102", 2);
        plcAccess.readDevice(tag);
        QCOMPARE(+tag.value, 0);
        QVERIFY(driver.calls.empty());
        QCOMPARE(recorded, 0);

        // Another station of the same port, and the same station once the switch is off, are written.
        plcAccess.writeDevice(plcTag(2, 0, 0, devrec::flags(2)), 6);
        QCOMPARE(driver.calls.size(), std::size_t(1));
        stations[0] = 0;
        plcAccess.writeDevice(tag, 7);
        plcAccess.readDevice(tag);
        QCOMPARE(+tag.value, 7);
        // Two writes are recorded: the one to station 0 and the one to station 1 after byte 0 was
        // cleared.
        QCOMPARE(recorded, 2);
    }

    // The write recorder receives the value before the one-word cut (0x12345, not 0x2345) and a
    // request whose tag still holds the image value 9 read before the write.
    void recorderSeesTheRequestBeforeTheCut() {
        WriteRequest seen{};
        int32_t seenValue = 0;
        QString seenSource;
        plcAccess.setWriteRecorder(
            [&](const WriteRequest &r, int32_t v, QAnyStringView, QAnyStringView source) {
                seen = r;
                seenValue = v;
                seenSource = source.toString();
            });
        DeviceTag tag = internalTag("HD", 3, devrec::flags(2, 0, 2, 1));
        internalImage()[tag.offset] = 9;
        plcAccess.writeDevice(tag, 0x12345, "12345", "numinput");
        QCOMPARE(seenValue, 0x12345);
        QCOMPARE(+seen.tag.value, 9);
        QCOMPARE(seenSource, QString("numinput"));
    }

    // Text supplies 4 hex digits per word, and each word is stored low byte first. For "ABCDEF"
    // with 3 bytes, the words are ABCD and EF00, stored as cd ab 00 ef, with 2 words sent. A
    // single byte sends "AB00" to the driver but stores nothing.
    void blockWrite_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QByteArray>("image"); // 6 bytes from the tag's offset
        QTest::addColumn<int>("driverCount");
        QTest::addColumn<QByteArray>("driverText");
        QTest::newRow("odd count padded")
            << QByteArray("ABCDEF") << 3 << QByteArray("\xcd\xab\x00\xef\xee\xee", 6) << 2
            << QByteArray("ABCDEF00");
        QTest::newRow("even count") << QByteArray("12345678") << 4
                                    << QByteArray("\x34\x12\x78\x56\xee\xee", 6) << 2
                                    << QByteArray("12345678");
        QTest::newRow("one byte stores nothing")
            << QByteArray("AB") << 1 << QByteArray(6, char(0xEE)) << 1 << QByteArray("AB00");
        QTest::newRow("zero bytes") << QByteArray("") << 0 << QByteArray(6, char(0xEE)) << 0 << QByteArray();
        QTest::newRow("short text completed with zeros")
            << QByteArray("AB") << 4 << QByteArray("\x00\xab\x00\x00\xee\xee", 6) << 2
            << QByteArray("AB000000");
    }
    void blockWrite() {
        QFETCH(QByteArray, text);
        QFETCH(int, bytes);
        QFETCH(QByteArray, image);
        QFETCH(int, driverCount);
        QFETCH(QByteArray, driverText);
        goOnline();
        uint8_t *com1 = connectionImage(1);
        std::memset(com1 + 1010, 0xEE, 6);
        // Station 1 at offset 10 with an area size of 1000 starts at image byte 1010.
        plcAccess.writeBlock(plcTag(1, 1, 10, devrec::flags(2)), text, uint16_t(bytes));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(com1) + 1010, 6), image);
        QCOMPARE(driver.calls.size(), std::size_t(1));
        QCOMPARE(driver.calls[0].entry, QByteArray("cOnWritedata"));
        QCOMPARE(driver.calls[0].count, driverCount);
        QCOMPARE(driver.calls[0].text, driverText);
        QVERIFY(driver.calls[0].semaphoreHeld);
    }

    void blockWriteStaysInTheImageForHDevicesAndWhenStopped() {
        goOnline();
        plcAccess.writeBlock(internalTag("HD", 0, devrec::flags(2)), "1234", 2);
        QCOMPARE(internalImage()[8256], uint8_t(0x34));
        // Internal HD devices, and a tag named HR even on connection 1, are written only to the
        // image; neither calls the driver.
        plcAccess.writeBlock(plcTag(1, 0, 0, devrec::flags(2), "HR"), "1234", 2);
        QCOMPARE(connectionImage(1)[0], uint8_t(0x34));
        QVERIFY(driver.calls.empty());

        // Stopped: a block write changes nothing, a value write still updates the image.
        simulationMode = SimOnlineStopped;
        plcAccess.writeBlock(plcTag(1, 0, 20, devrec::flags(2)), "5678", 2);
        QCOMPARE(connectionImage(1)[20], uint8_t(0));
        plcAccess.writeDevice(plcTag(1, 0, 20, devrec::flags(2)), 0x5678);
        QCOMPARE(connectionImage(1)[20], uint8_t(0x78));
        QVERIFY(driver.calls.empty());
    }

    void rawSendGoesToSerialPlcPortsOnly_data() {
        QTest::addColumn<int>("connection");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("sent"); // empty: no call
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("COM1") << 1 << 3 << QByteArray("ABC") << QByteArray("FX3U-settings");
        // Connection 4 has no image but still sends, with its own settings text.
        QTest::newRow("COM3") << 4 << 5 << QByteArray("ABCDE") << QByteArray("ModbusRtuM");
        // A length of 200 reaches the driver as 6, the length of the text given.
        QTest::newRow("length cut to the buffer")
            << 1 << 200 << QByteArray("ABCDEF") << QByteArray("FX3U-settings");
        QTest::newRow("COM2 without PLC") << 2 << 3 << QByteArray() << QByteArray();
        QTest::newRow("Ethernet") << 3 << 3 << QByteArray() << QByteArray();
        QTest::newRow("internal") << 0 << 3 << QByteArray() << QByteArray();
    }
    void rawSendGoesToSerialPlcPortsOnly() {
        QFETCH(int, connection);
        QFETCH(int, length);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, settings);
        simulationMode = SimOfflineStopped; // the raw send ignores the mode
        plcAccess.sendRaw(uint8_t(connection), "ABCDEF", uint16_t(length));
        if (sent.isEmpty()) {
            QVERIFY(driver.calls.empty());
            return;
        }
        QCOMPARE(driver.calls.size(), std::size_t(1));
        const auto &c = driver.calls[0];
        QCOMPARE(c.text, sent);
        QCOMPARE(c.count, int(sent.size()));
        QCOMPARE(c.settings, settings);
        QVERIFY(c.semaphoreHeld);
        const WriteRequest zero{};
        // The driver must receive an all-zero request for a raw send.
        QCOMPARE(std::memcmp(&c.request, &zero, sizeof zero), 0);
    }

    void clearRetentiveFile() {
        const QByteArray ones(0x20000, char(1));
        QVERIFY(sram::writeAt(0, ones.constData(), ones.size()));
        // With false, byte 0x6009 keeps its 1 while 0x600A and the last byte 0x1FFFF become 0.
        // Only these bytes are checked.
        QVERIFY(plcAccess.clearRetentiveFile(false));
        QCOMPARE(sramBytes(0x6009, 2), QByteArray("\x01\x00", 2));
        QCOMPARE(sramBytes(0x1FFFF, 1), QByteArray(1, '\0'));
        QVERIFY(plcAccess.clearRetentiveFile(true));
        // With true, all 0x20000 bytes are zeroed.
        QCOMPARE(sramBytes(0, 0x20000), QByteArray(0x20000, '\0'));
        // Nothing is written beyond the file's layout.
        QVERIFY(!sram::writeAt(0x1FFFF, "ab", 2));
    }

    void sramIsEmptiedAtOpen() {
        QVERIFY(sram::writeAt(100, "x", 1));
        // Opening again truncates the file that the write had just extended.
        QVERIFY(sram::open("dev/sram"));
        QCOMPARE(QFileInfo(cwd->file("dev/sram")).size(), 0);
        sram::close();
        QVERIFY(!sram::writeAt(0, "x", 1));
        // A write with no file open still updates the image.
        plcAccess.writeDevice(internalTag("HW", 1, devrec::flags(2)), 3);
        // Each HW address takes 2 bytes from imem::kHW, so HW1 starts at kHW + 2.
        QCOMPARE(internalImage()[imem::kHW + 2], uint8_t(3));
    }

    void writerAndReaderThreadsShareAnImage() {
        // A poller storing replies while the GUI thread reads: every access is a whole atomic
        // field, so the sanitizers see no race and a reader never sees a torn 32-bit value.
        DeviceTag wide = plcTag(1, 1, 0, devrec::flags(3));
        DeviceTag narrow = plcTag(1, 1, 8, devrec::flags(2));
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            DeviceTag w = wide, n = narrow;
            for (int i = 0; i < 20000; ++i) {
                // Alternating 0 and -1 flips all 32 bits on every store, so any half-updated read
                // shows as some value other than 0 or -1.
                w.value = (i & 1) ? -1 : 0;
                n.value = i;
                plcAccess.storeDevice(w);
                plcAccess.storeDevice(n);
            }
            stop = true;
        });
        int torn = 0;
        while (!stop) {
            DeviceTag r = wide;
            plcAccess.readDevice(r);
            if (r.value != 0 && r.value != -1) ++torn;
            // Reading the narrow field as well exercises a second shared field while the writer
            // runs.
            DeviceTag q = narrow;
            plcAccess.readDevice(q);
        }
        writer.join();
        QCOMPARE(torn, 0);
    }
};

QTEST_GUILESS_MAIN(PlcAccessTest)
#include "test_plcaccess.moc"
