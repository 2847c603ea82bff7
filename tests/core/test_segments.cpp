// Per-instance segments: exact names, sizes, initial contents and the run-state word.
#include "core/globals.h"
#include "core/segments.h"
#include "support/testenv.h"

#include <QtTest>
#include <thread>

class SegmentsTest : public QObject {
    Q_OBJECT
private slots:
    // Every test starts from 4242 as the instance identity, which is why each key below is the
    // segment name with "4242" appended.
    void init() { resetCoreGlobals(4242); }

    // Only the startup set exists after createSharedSegments; each entry is looked up by its bare
    // name and must have exactly the listed byte size.
    void startupSegmentsHaveExactNamesAndSizes() {
        createSharedSegments();
        const struct {
            const char *name;
            std::size_t size;
        } expected[] = {{"sharedAppProcessId", 40},   {"key_sharedM2005", 98878},
                        {"sharedPlc_Write4003", 312}, {"sharedProjectIfo4010", 359},
                        {"sharedFa_stations", 513},   {"sharedBaseTable4005", 3072},
                        {"sharedZvPage2015", 108},    {"sharedModuleSetting", 8}};
        for (const auto &e : expected) {
            std::size_t size = 0;
            QVERIFY2(namedSegmentData(e.name, &size), e.name);
            QCOMPARE(size, e.size);
            // segmentKey joins name and identity with no separator: "sharedModuleSetting" becomes
            // "sharedModuleSetting4242".
            QCOMPARE(segmentKey(e.name), QString::fromLatin1(e.name) + "4242");
        }
        // The project-load segments do not exist before a project is loaded.
        QVERIFY(!segmentData(SegmentId::WinTable));
        // Name lookup finds nothing for the error-message segment until
        // createSegment(SegmentId::ErrMsg) is called, yet segmentSpec already reports its size.
        QVERIFY(!namedSegmentData("sharedErrMsg2100"));
        QCOMPARE(segmentSpec(SegmentId::WinTable).size, std::size_t(2050));
        QCOMPARE(segmentSpec(SegmentId::ErrMsg).size, std::size_t(577));
        QCOMPARE(segmentSpec(SegmentId::ControlSignal).size, std::size_t(12));
    }

    void initialContents() {
        createSharedSegments();
        // The process-id segment starts with the identity, stored as a 64-bit field at offset 0.
        QCOMPARE(loadField<int64_t>(segmentData(SegmentId::AppProcessId), 0), int64_t(4242));
        QCOMPARE(runState(), 0);
        QCOMPARE(deviceMonitorWord(), 0);
        const uint8_t *image = segmentData(SegmentId::InternalImage);
        // 98878 is the size checked for key_sharedM2005 above, so the whole internal image is
        // scanned.
        QVERIFY(std::all_of(image, image + 98878, [](uint8_t b) { return b == 0; }));
    }

    // A second createSharedSegments under the same identity leaves PlcWrite and ZvPage bytes in
    // place but zeroes the two 16-bit fields at 152 and 154 and the whole internal image.
    void recreateKeepsOrClearsAsTheTableSays() {
        createSharedSegments();
        uint8_t *plc = segmentData(SegmentId::PlcWrite);
        uint8_t *zv = segmentData(SegmentId::ZvPage);
        uint8_t *image = segmentData(SegmentId::InternalImage);
        plc[0] = 0x11;
        // 0xBEEF is written so that a zero afterwards can only come from the recreate, not from
        // the initial fill.
        storeField<uint16_t>(plc, 152, 0xBEEF);
        storeField<uint16_t>(plc, 154, 0xBEEF);
        plc[200] = 0x22; // slot 2
        zv[5] = 0x33;
        image[100] = 0x44;
        createSharedSegments();
        QCOMPARE(segmentData(SegmentId::PlcWrite)[0], uint8_t(0x11));
        QCOMPARE(loadField<uint16_t>(segmentData(SegmentId::PlcWrite), 152), uint16_t(0));
        QCOMPARE(loadField<uint16_t>(segmentData(SegmentId::PlcWrite), 154), uint16_t(0));
        QCOMPARE(segmentData(SegmentId::PlcWrite)[200], uint8_t(0x22));
        QCOMPARE(segmentData(SegmentId::ZvPage)[5], uint8_t(0x33));
        QCOMPARE(segmentData(SegmentId::InternalImage)[100], uint8_t(0));
    }

    // Each identity gets its own key, so a different identity starts from a zero run state and an
    // empty image.
    void twoInstancesShareNothing() {
        setInstanceIdentity(1001);
        createSharedSegments();
        setRunState(RunRunning);
        segmentData(SegmentId::InternalImage)[10] = 7;
        setInstanceIdentity(1002);
        createSharedSegments();
        QCOMPARE(runState(), 0);
        QCOMPARE(segmentData(SegmentId::InternalImage)[10], uint8_t(0));
        // For identity 1002 the key must not be the 1001 key "key_sharedM2005" + "1001".
        QVERIFY(segmentKey(SegmentId::InternalImage) != QString("key_sharedM20051001"));
        std::size_t size = 0;
        // The first instance's buffers are still there, untouched.
        setInstanceIdentity(1001);
        // After setInstanceIdentity(1001), name lookup resolves to the first instance's key again,
        // so byte 10 must still hold the 7 written earlier.
        uint8_t *first = namedSegmentData("key_sharedM2005", &size);
        QVERIFY(first);
        QCOMPARE(first[10], uint8_t(7));
    }

    // A repeated createSegment returns the same buffer with its contents zeroed, and detachSegment
    // makes segmentData return null.
    void projectLoadSegmentsAreReusedAndCleared() {
        createSharedSegments();
        uint8_t *err = createSegment(SegmentId::ErrMsg);
        // Offset 513 lies inside the 577-byte ErrMsg segment.
        err[513] = 'x';
        uint8_t *again = createSegment(SegmentId::ErrMsg);
        QCOMPARE(again, err);
        QCOMPARE(again[513], uint8_t(0));
        detachSegment(SegmentId::ErrMsg);
        QVERIFY(!segmentData(SegmentId::ErrMsg));
    }

    // Fields are little-endian at any byte offset: 0xA1B2C3D4 at offset 3 puts 0xD4 in buf[3] and
    // 0xA1 in buf[6].
    void unalignedFieldsRoundTrip() {
        uint8_t buf[16] = {};
        storeField<uint32_t>(buf, 3, 0xA1B2C3D4u);
        QCOMPARE(buf[3], uint8_t(0xD4));
        QCOMPARE(buf[6], uint8_t(0xA1));
        QCOMPARE(loadField<uint32_t>(buf, 3), 0xA1B2C3D4u);
        // An odd offset with a negative value: -2 is stored as 0xFFFE and must read back as -2.
        storeField<int16_t>(buf, 9, int16_t(-2));
        QCOMPARE(loadField<int16_t>(buf, 9), int16_t(-2));
    }

    void runStateSeenAcrossThreads() {
        createSharedSegments();
        std::thread writer([] {
            // The writer toggles the state 1000 times and always finishes on RunRunning, so the
            // final value after join is known.
            for (int i = 0; i < 1000; ++i)
                setRunState(i % 2 ? RunRunning : RunStopped);
            setRunState(RunRunning);
        });
        int seen = 0;
        // Each read sets bit (1 << state) in seen, for example bit 2 for a read of 2.
        for (int i = 0; i < 1000; ++i)
            seen |= 1 << runState();
        writer.join();
        // RunRunning must read back as 2 once the writer has joined.
        QCOMPARE(runState(), 2);
        // Passes if at least one read returned 0, 1 or 2.
        QVERIFY(seen & ((1 << 0) | (1 << 1) | (1 << 2)));
    }
};

QTEST_GUILESS_MAIN(SegmentsTest)
#include "test_segments.moc"
