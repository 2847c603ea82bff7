// Interlock conditions with their edge and hold state, limit comparisons, bit tests and
// the station-disable files.
#include "core/clock.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/valuehelpers.h"
#include "support/devicerecords.h"
#include "support/testenv.h"

#include <QtTest>

namespace {

// Points at the internal-memory segment, which exists only after createSharedSegments has run in
// init.
uint8_t *internalImage() {
    return segmentData(SegmentId::InternalImage);
}

// The watched bit of the condition tests: HB3 (byte 74302, bit 3).
const devrec::Tag hb3 = devrec::internal("HB", 3, devrec::flags(1, 0, 1));

// Changes only bit 3 (mask 0x08) of the HB byte and leaves its other bits as they were.
void setHb3(bool on) {
    uint8_t &b = internalImage()[imem::kHB];
    b = on ? (b | 0x08) : (b & ~0x08);
}

// Builds a Condition on one device with the given mode and delay, encodes it to record bytes and
// reads them back as the ConditionBlock the code under test takes.
ConditionBlock conditionOn(const devrec::Tag &tag, int mode, int delay = 0) {
    devrec::Condition c;
    c.mode = uint8_t(mode);
    c.delay = uint16_t(delay);
    c.limit.tag = tag;
    return devrec::as<ConditionBlock>(devrec::conditionBytes(c));
}

// Writes a 16-bit value at a byte offset in the internal image; HD n sits at kHD + 2n.
void storeWord(std::size_t offset, uint16_t v) {
    storeField<uint16_t>(internalImage(), offset, v);
}

} // namespace

class ConditionsTest : public QObject {
    Q_OBJECT
private slots:
    // Resets the globals and creates the shared segments before each slot, so memory set by one
    // slot does not carry into the next.
    void init() {
        resetCoreGlobals();
        createSharedSegments();
    }

    // The rows use codes 1 for strict and 2 for non-strict bounds, 0 for an exact match with no
    // second test, 3 for "not equal" and 4 and 9 as unknown codes, which always fail.
    void compareWithLimits_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<bool>("holds");
        QTest::newRow("0 in [0,100)") << 0.0 << 2 << 1 << 0.0 << 100.0 << true;
        // The value is rounded before comparing: 99.999994 stays below 100, while 99.999996 counts
        // as 100 and fails the strict upper bound.
        QTest::newRow("99.999994 rounds below") << 99.999994 << 2 << 1 << 0.0 << 100.0 << true;
        QTest::newRow("99.999996 rounds to 100") << 99.999996 << 2 << 1 << 0.0 << 100.0 << false;
        QTest::newRow("100") << 100.0 << 2 << 1 << 0.0 << 100.0 << false;
        QTest::newRow("-0.000001 rounds to 0") << -0.000001 << 2 << 1 << 0.0 << 100.0 << true;
        QTest::newRow("lower less is strict") << 0.0 << 1 << 1 << 0.0 << 100.0 << false;
        QTest::newRow("upper less or equal") << 100.0 << 2 << 2 << 0.0 << 100.0 << true;
        QTest::newRow("equal, no second") << 5.0 << 0 << 0 << 5.0 << -1.0 << true;
        QTest::newRow("not equal") << 5.0 << 3 << 3 << 4.0 << 6.0 << true;
        QTest::newRow("not equal fails") << 5.0 << 3 << 0 << 5.0 << 0.0 << false;
        QTest::newRow("unknown first code") << 5.0 << 4 << 0 << 0.0 << 0.0 << false;
        QTest::newRow("unknown second code") << 5.0 << 2 << 9 << 0.0 << 10.0 << false;
    }
    void compareWithLimits() {
        QFETCH(double, value);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(bool, holds);
        // compareWithLimits takes upper before lower and the second code before the first, and
        // returns true when the value fails, which is the opposite of holds.
        QCOMPARE(ValueHelpers::compareWithLimits(value, upper, lower, uint8_t(second), uint8_t(first)),
                 !holds);
        devrec::Limit l;
        l.firstCode = uint8_t(first);
        l.secondCode = uint8_t(second);
        l.lowerConstant = lower;
        l.upperConstant = upper;
        // The same row is checked again through a LimitBlock built from record bytes.
        auto block = devrec::as<LimitBlock>(devrec::limitBytes(l));
        QCOMPARE(ValueHelpers::checkLimitsValue(block, value), holds);
    }

    // checkLimits uses the value already held in the tag and converts it by the tag flags before
    // comparing with lower ≤ value < upper.
    void checkLimitsConvertsTheHeldValue_data() {
        QTest::addColumn<uint16_t>("flags");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<bool>("holds");
        // Read as signed 16, 0xFFFF is -1, which lies in [-5, 0); read as unsigned it is 65535 and
        // fails.
        QTest::newRow("signed 16: 0xFFFF is -1") << devrec::flags(2, 0) << 0xFFFF << -5.0 << 0.0 << true;
        QTest::newRow("signed 32 by words") << devrec::flags(3, 0, 2, 2) << 0xFFFF << 0.0 << 70000.0 << true;
        QTest::newRow("unsigned 16: 0xFFFF is 65535")
            << devrec::flags(2, 1) << 0xFFFF << -5.0 << 0.0 << false;
        QTest::newRow("unsigned 16 cuts the high word")
            << devrec::flags(2, 1) << 0x10005 << 0.0 << 10.0 << true;
        QTest::newRow("unsigned 32") << devrec::flags(3, 1) << 0x10005 << 0.0 << 10.0 << false;
        // BCD 0x0250 is 250, inside [200, 300).
        QTest::newRow("bcd") << devrec::flags(2, 2) << 0x0250 << 200.0 << 300.0 << true;
        QTest::newRow("float") << devrec::flags(3, 3) << 0x3FC00000 << 1.0 << 2.0 << true;
    }
    void checkLimitsConvertsTheHeldValue() {
        QFETCH(uint16_t, flags);
        QFETCH(int, value);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(bool, holds);
        devrec::Limit l;
        l.tag.flags = flags;
        l.tag.value = value;
        l.firstCode = 2;
        l.secondCode = 1;
        l.lowerConstant = lower;
        l.upperConstant = upper;
        auto block = devrec::as<LimitBlock>(devrec::limitBytes(l));
        QCOMPARE(ValueHelpers::checkLimits(block), holds);
    }

    void limitDevicesFollowTheBlockTag_data() {
        QTest::addColumn<uint16_t>("flags");
        QTest::addColumn<bool>("holds");
        // value -1 (HD2), lower HD0 holding 0xFFFE, upper HD1 holding 10
        QTest::newRow("signed 16 lower is -2") << devrec::flags(2, 0) << true;
        QTest::newRow("unsigned lower is 65534") << devrec::flags(2, 1) << false;
    }
    void limitDevicesFollowTheBlockTag() {
        QFETCH(uint16_t, flags);
        QFETCH(bool, holds);
        // HD0 holds 0xFFFE and HD1 holds 10; the limit devices are read with the block tag's
        // flags, not with the flags stored on their own tags.
        storeWord(imem::kHD + 0, 0xFFFE);
        storeWord(imem::kHD + 2, 10);
        devrec::Limit l;
        l.tag = devrec::internal("HD", 2, flags);
        // Bits 0 and 2 make both limits come from devices, so the constants are ignored.
        l.sources = 1 | 1 << 2;
        l.lower = devrec::internal("HD", 0, devrec::flags(2));
        l.upper = devrec::internal("HD", 1, devrec::flags(2));
        l.firstCode = 2;
        l.secondCode = 1;
        l.lowerConstant = 1000; // not used: the limits are devices
        auto block = devrec::as<LimitBlock>(devrec::limitBytes(l));
        // With signed flags the lower limit is -2 and -2 ≤ -1 < 10 holds; with unsigned flags it
        // is 65534 and -1 is below it.
        QCOMPARE(ValueHelpers::checkLimitsValue(block, -1), holds);
    }

    void wordConditionMode3_data() {
        QTest::addColumn<uint16_t>("flags");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("blocked");
        // limits: lower HD10 (device), upper 0 (constant); lower <= value < upper
        QTest::newRow("signed 16: -1 in [-2,0)") << devrec::flags(2, 0) << 0xFFFF << false;
        QTest::newRow("unsigned 16: 65535 not below 0") << devrec::flags(2, 1) << 0xFFFF << true;
        QTest::newRow("bcd 0x0250 is 250") << devrec::flags(2, 2) << 0x0250 << true;
        QTest::newRow("signed 32 by width") << devrec::flags(3, 0) << 0x0000FFFF << true;
    }
    void wordConditionMode3() {
        QFETCH(uint16_t, flags);
        QFETCH(int, stored);
        QFETCH(bool, blocked);
        // HD2 is written as 32 bits so that the signed-32 row sees 0x0000FFFF while the 16-bit
        // rows see 0xFFFF.
        storeField<uint32_t>(internalImage(), imem::kHD + 4, uint32_t(stored));
        storeField<uint32_t>(internalImage(), imem::kHD + 20, 0xFFFFFFFE); // HD10: -2 read as 16 or 32 bits
        devrec::Condition c;
        c.mode = 3;
        c.limit.tag = devrec::internal("HD", 2, flags);
        // Bit 0 only: the lower limit comes from HD10, the upper one is the constant 0.
        c.limit.sources = 1;
        c.limit.lower = devrec::internal("HD", 10, flags);
        c.limit.firstCode = 2;
        c.limit.secondCode = 1;
        c.limit.upperConstant = 0;
        auto block = devrec::as<ConditionBlock>(devrec::conditionBytes(c));
        // In mode 3 the condition is blocked when the limit test fails: unsigned 65535, BCD 250
        // and signed-32 65535 are all not below 0.
        QCOMPARE(ValueHelpers::conditionBlocked(block), blocked);
    }

    void bitModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("wordBit");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("1, bit device ON") << 1 << false << true << false;
        QTest::newRow("1, bit device OFF") << 1 << false << false << true;
        QTest::newRow("2, bit device ON") << 2 << false << true << true;
        QTest::newRow("2, bit device OFF") << 2 << false << false << false;
        QTest::newRow("1, word bit ON") << 1 << true << true << false;
        QTest::newRow("1, word bit OFF") << 1 << true << false << true;
        // Mode 0 and unknown modes such as 10 block whatever the bit is.
        QTest::newRow("no condition mode 0") << 0 << false << true << true;
        QTest::newRow("mode 10") << 10 << false << true << true;
    }
    void bitModes() {
        QFETCH(int, mode);
        QFETCH(bool, wordBit);
        QFETCH(bool, on);
        QFETCH(bool, blocked);
        devrec::Tag tag = hb3;
        if (wordBit) {
            tag = devrec::internal("HW", 0, devrec::flags(2, 0, 2, 0, 9));
            // 0x0200 sets only bit 9 and 0xFDFF sets every bit except 9, so neighbouring bits
            // cannot change the result.
            storeWord(imem::kHW, on ? 0x0200 : 0xFDFF);
        } else {
            // 0x08 is only bit 3 and 0xF7 is every bit except 3.
            internalImage()[imem::kHB] = on ? 0x08 : 0xF7;
        }
        auto block = conditionOn(tag, mode);
        QCOMPARE(ValueHelpers::conditionBlocked(block), blocked);
    }

    void patternMode4_data() {
        QTest::addColumn<int>("states"); // bit i: device i ON
        QTest::addColumn<bool>("anyMatch");
        QTest::addColumn<bool>("blocked");
        // pattern 101 over HB0, HB1, HB2
        QTest::newRow("all match") << 0b101 << false << false;
        QTest::newRow("middle differs") << 0b111 << false << true;
        QTest::newRow("first differs") << 0b100 << false << true;
        QTest::newRow("none match") << 0b010 << false << true;
        // With anyMatch one device matching its pattern bit is enough: HB0 is ON and the pattern
        // wants it ON.
        QTest::newRow("any: first matches") << 0b111 << true << false;
        QTest::newRow("any: only the last matches") << 0b110 << true << false;
        QTest::newRow("any: none match") << 0b010 << true << true;
    }
    void patternMode4() {
        QFETCH(int, states);
        QFETCH(bool, anyMatch);
        QFETCH(bool, blocked);
        internalImage()[imem::kHB] = uint8_t(states);
        devrec::Condition c;
        c.mode = 4;
        c.patternCount = 3;
        c.anyMatch = anyMatch;
        c.patternBits = 0b101;
        for (int i = 0; i < 3; ++i)
            c.patternTags[i] = devrec::internal("HB", i, devrec::flags(1));
        auto block = devrec::as<ConditionBlock>(devrec::conditionBytes(c));
        QCOMPARE(ValueHelpers::conditionBlocked(block), blocked);
    }

    void patternCountIsBoundedByTheRecord() {
        devrec::Condition c;
        c.mode = 4;
        c.patternCount = 200; // only eight devices exist in the record
        c.patternBits = 0xFF;
        for (int i = 0; i < 8; ++i)
            c.patternTags[i] = devrec::internal("HB", i, devrec::flags(1));
        internalImage()[imem::kHB] = 0xFF;
        auto block = devrec::as<ConditionBlock>(devrec::conditionBytes(c));
        // The count is clipped to the eight devices in the record; all eight are ON and the
        // pattern wants all ON, so the condition is not blocked.
        QCOMPARE(ValueHelpers::conditionBlocked(block), false);
    }

    void edgeModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("bits");
        QTest::addColumn<QList<int>>("blocked");
        QTest::addColumn<QList<int>>("memory"); // edge memory after each test
        // Mode 5 passes only on a rise from OFF to ON and remembers the last state as 0 or 1; mode
        // 6 passes only on a fall and remembers OFF as 2.
        QTest::newRow("5 rising") << 5 << QList<int>{0, 1, 1, 0, 1} << QList<int>{1, 0, 1, 1, 0}
                                  << QList<int>{0, 1, 1, 0, 1};
        QTest::newRow("6 falling") << 6 << QList<int>{1, 0, 0, 1, 0} << QList<int>{1, 0, 1, 1, 0}
                                   << QList<int>{0, 2, 2, 0, 2};
    }
    void edgeModes() {
        QFETCH(int, mode);
        QFETCH(QList<int>, bits);
        QFETCH(QList<int>, blocked);
        QFETCH(QList<int>, memory);
        auto block = conditionOn(hb3, mode);
        // The same block is used at every step because its patternBits keeps the edge memory
        // between calls.
        for (int i = 0; i < bits.size(); ++i) {
            setHb3(bits[i]);
            QCOMPARE(int(ValueHelpers::conditionBlocked(block)), blocked[i]);
            QCOMPARE(int(block.patternBits), memory[i]);
        }
    }

    void timedModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QList<int>>("seconds");
        QTest::addColumn<QList<int>>("bits");
        QTest::addColumn<QList<int>>("blocked");
        // Mode 7 passes once the delay has passed since the last pass: 0 passes, 3 is too soon, 6
        // passes (6 ≥ 5), 8 is too soon, 11 passes (11 − 6 = 5).
        QTest::newRow("7 at most once per 5 s")
            << 7 << 5 << QList<int>{0, 3, 6, 8, 11} << QList<int>{0, 0, 0, 0, 0} << QList<int>{0, 1, 0, 1, 0};
        // Mode 8 passes only after the bit has been ON for 2 s; going OFF at second 3 restarts the
        // wait, so after it turns ON again at 4 it passes only at 6.
        QTest::newRow("8 ON held 2 s")
            << 8 << 2 << QList<int>{0, 1, 2, 3, 3, 4, 5, 6} << QList<int>{1, 1, 1, 1, 0, 1, 1, 1}
            << QList<int>{1, 1, 0, 0, 1, 1, 1, 0};
        QTest::newRow("9 OFF held 2 s")
            << 9 << 2 << QList<int>{0, 1, 2, 3, 3, 4, 5, 6} << QList<int>{0, 0, 0, 0, 1, 0, 0, 0}
            << QList<int>{1, 1, 0, 0, 1, 1, 1, 0};
    }
    void timedModes() {
        QFETCH(int, mode);
        QFETCH(int, delay);
        QFETCH(QList<int>, seconds);
        QFETCH(QList<int>, bits);
        QFETCH(QList<int>, blocked);
        const QDateTime start(QDate(2024, 3, 1), QTime(12, 0, 0), Qt::UTC);
        // Each step moves this clock to the start time plus the listed seconds, so the timed modes
        // see exact intervals.
        clk::ManualClock clock(start);
        auto block = conditionOn(hb3, mode, delay);
        for (int i = 0; i < seconds.size(); ++i) {
            clock.set(start.addSecs(seconds[i]));
            setHb3(bits[i]);
            QVERIFY2(int(ValueHelpers::conditionBlocked(block)) == blocked[i],
                     qPrintable(QString("step %1 at %2 s").arg(i).arg(seconds[i])));
        }
    }

    void bitHelpers() {
        internalImage()[imem::kHB] = 0x08;
        DeviceTag tag = devrec::as<DeviceTag>(devrec::tagBytes(hb3));
        QCOMPARE(ValueHelpers::readBit(tag), 1);
        // readBit stores the byte as read, 0x08, back into the tag.
        QCOMPARE(+tag.value, 0x08); // readBit keeps the value as read
        QVERIFY(ValueHelpers::bitEquals(tag, 1));
        QCOMPARE(ValueHelpers::readBitAt(tag, 0), 1);
        QCOMPARE(+tag.value, 0x01);                    // readBitAt leaves a bit device's value shifted
        // The held value is now 0x01, so testing bit 3 of it gives 0.
        QVERIFY(ValueHelpers::bitStateEquals(tag, 0)); // bit 3 of the held (shifted) value

        storeWord(imem::kHW, 0x0200);
        DeviceTag word =
            devrec::as<DeviceTag>(devrec::tagBytes(devrec::internal("HW", 0, devrec::flags(2, 0, 2, 0, 9))));
        QCOMPARE(ValueHelpers::readBitAt(word, 9), 1);
        // 40 wraps to bit 8 (40 − 32), and bit 8 of 0x0200 is 0.
        QCOMPARE(ValueHelpers::readBitAt(word, 40), 0); // bit numbers wrap inside 32 bits
        QCOMPARE(ValueHelpers::readBit(word), 1);

        devrec::Tag other;
        other.kind = 7;
        other.value = 1;
        WriteRequest request{};
        request.tag = devrec::as<DeviceTag>(devrec::tagBytes(other));
        // For a tag of another kind, requestBitEquals tests bit 0 of the held value.
        QVERIFY(ValueHelpers::requestBitEquals(request, 1)); // other kinds: bit 0 of the value
        DeviceTag otherTag = request.tag;
        QCOMPARE(ValueHelpers::readBit(otherTag), 0);
    }

    void floatCondition() {
        storeField<uint32_t>(internalImage(), imem::kHD, 0x3FC00000); // 1.5f
        devrec::Condition c;
        c.mode = 3;
        c.limit.tag = devrec::internal("HD", 0, devrec::flags(3, 3));
        c.limit.firstCode = 1;
        c.limit.secondCode = 1;
        c.limit.lowerConstant = 1.0;
        c.limit.upperConstant = 2.0;
        auto block = devrec::as<ConditionBlock>(devrec::conditionBytes(c));
        // With codes 1 and 1, 1.0 < 1.5 < 2.0 holds, so the condition is not blocked.
        QVERIFY(!ValueHelpers::conditionBlocked(block));
    }

    void stationFlagsRoundTrip() {
        TempCwd cwd;
        QVERIFY(QDir().mkpath("project"));
        uint8_t *stations = segmentData(SegmentId::FaStations);
        // A station's flag is at byte 1 + station for COM1 and at byte 1 + 128 + station for COM2.
        stations[1 + 5] = 1;         // COM1 station 5
        stations[1 + 40] = 1;        // COM1 station 40
        stations[1 + 128 + 0] = 1;   // COM2 station 0
        stations[1 + 128 + 127] = 1; // COM2 station 127
        // The two numbers are the station counts of COM1 and COM2; each file gets one "station=1"
        // line per set flag, in ascending order.
        ValueHelpers::saveStationFlags({50, 200});
        QCOMPARE(cwd.read("project/4242COM1_flag"), QByteArray("5=1\n40=1\n"));
        QCOMPARE(cwd.read("project/4242COM2_flag"), QByteArray("0=1\n127=1\n"));

        std::memset(stations, 0, 513);
        // Every disabled-station bit is set and a 0x77 marker is placed just past them, so the
        // load has to clear the old bits and must not write beyond them.
        std::memset(internalImage() + imem::kDisabledStationBase, 0xFF, imem::kDisabledStationBytes);
        internalImage()[imem::kDisabledStationBase + imem::kDisabledStationBytes] = 0x77;
        ValueHelpers::loadStationFlags({50, 200});
        QCOMPARE(stations[1 + 5], uint8_t(1));
        QCOMPARE(stations[1 + 40], uint8_t(1));
        QCOMPARE(stations[1 + 128], uint8_t(1));
        QCOMPARE(stations[1 + 128 + 127], uint8_t(1));
        QCOMPARE(int(std::count(stations, stations + 513, 1)), 4);
        const uint8_t *image = internalImage();
        // COM1's words start at 73856: station 5 is bit 5 of word 0 and station 40 is bit 8 of
        // word 1 (40 = 32 + 8).
        QCOMPARE(loadField<uint32_t>(image, 73856), uint32_t(1) << 5);
        QCOMPARE(loadField<uint32_t>(image, 73856 + 4), uint32_t(1) << 8);
        QCOMPARE(loadField<uint32_t>(image, 73874), uint32_t(1));
        // COM2's words start at 73874: station 127 is bit 31 of word 3, at offset 12.
        QCOMPARE(loadField<uint32_t>(image, 73874 + 12), uint32_t(1) << 31);
        QCOMPARE(image[73856 + 54], uint8_t(0x77)); // the cleared words end where they should
        int setBits = 0;
        for (std::size_t i = 0; i < imem::kDisabledStationBytes; ++i)
            setBits += __builtin_popcount(image[imem::kDisabledStationBase + i]);
        QCOMPARE(setBits, 4);
    }

    void stationFlagFilesAreOutsideInput() {
        TempCwd cwd;
        // Numbers the station table cannot hold and lines without a number are passed over.
        QVERIFY(
            cwd.write("project/4242COM2_flag", "3=1\r\n128=1\n-1=1\n999999999999=1\nx=1\nnoequals\n 7 =1\n"));
        ValueHelpers::loadStationFlags({0, 10}); // no COM1 stations: its file is not needed
        const uint8_t *stations = segmentData(SegmentId::FaStations);
        QCOMPARE(int(std::count(stations, stations + 513, 1)), 2);
        QCOMPARE(stations[1 + 128 + 3], uint8_t(1));
        QCOMPARE(stations[1 + 128 + 7], uint8_t(1));

        // A missing COM1 file ends the load before COM2.
        std::memset(segmentData(SegmentId::FaStations), 0, 513);
        // COM1 now has four stations, but its file does not exist, so the load stops before
        // reading COM2's file and no flag is set.
        ValueHelpers::loadStationFlags({4, 10});
        QCOMPARE(int(std::count(stations, stations + 513, 1)), 0);
    }
};

QTEST_GUILESS_MAIN(ConditionsTest)
#include "test_conditions.moc"
