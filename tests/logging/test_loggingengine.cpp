// Logging engine: the buffer's life (restart, stop when full, clear), the sample triggers and
// period, the stored header and check bytes, bit channels, the near-full notice, the export
// triggers, the readers' re-reads, and what a configuration that does not fit does.
#include "support/loggingrig.h"

#include <QtTest>

using loggingrec::Block;
using partdev::put;

class LoggingEngineTest : public QObject {
    Q_OBJECT
private slots:
    // Each row loads a three-slot block with the given options; the columns give the count and
    // slot 0's value after four samples of 1, 2, 3 and 4. Restart wraps the fourth sample into
    // slot 0 (count 1, value 4), while either stop bit, 0x10 or 0x20, refuses it, so the count
    // stays 3 and slot 0 still holds 1.
    void bufferAtCapacity_data() {
        QTest::addColumn<uint16_t>("options");
        QTest::addColumn<int>("countAfterFour");
        QTest::addColumn<int32_t>("slot0AfterFour");
        QTest::newRow("restart") << uint16_t(1) << 1 << 4;
        QTest::newRow("stop when full (bit 4)") << uint16_t(1 | 0x10) << 3 << 1;
        QTest::newRow("stop when full (bit 5)") << uint16_t(1 | 0x20) << 3 << 1;
    }
    void bufferAtCapacity() {
        QFETCH(uint16_t, options);
        QFETCH(int, countAfterFour);
        QFETCH(int32_t, slot0AfterFour);
        LoggingRig rig;
        Block b = wordBlock(3);
        b.options = options | 0x80;
        // HM30 is the clear trigger on every row, so the second half can empty the buffer whether
        // it wrapped or stopped.
        b.clearTrigger = partdev::hm(30);
        rig.load({b});
        for (int i = 1; i <= 4; ++i) {
            // Each step takes one sample of HD100, so sample i holds the value i.
            put(partdev::hd(100), i);
            rig.steps(1);
            // Only the restart rows check this: right after the third sample fills the last of the
            // three slots the count already reads 0, one step before the fourth sample wraps into
            // slot 0.
            if (i == 3 && !(options & 0x30)) QCOMPARE(rig.count(), 0);
        }
        QCOMPARE(rig.count(), countAfterFour);
        QCOMPARE(rig.slotValue(0, 0, 0), slot0AfterFour);
        // The clear trigger restarts a stopped buffer; the step of the clear takes nothing.
        setBit(partdev::hm(30), 1);
        rig.steps(1);
        QCOMPARE(rig.count(), 0);
        // The engine resets the clear trigger itself after acting on it, so the bit is not still
        // ON on the next step.
        QCOMPARE(partdev::bit(partdev::hm(30)), 0);
        // The first sample after the clear lands in slot 0 on every row, including the stop rows
        // that had refused the fourth sample.
        put(partdev::hd(100), 9);
        rig.steps(1);
        QCOMPARE(rig.count(), 1);
        QCOMPARE(rig.slotValue(0, 0, 0), 9);
    }

    // Rows give the kind written to triggerWord, the period, the trigger bit before each step and
    // the steps that took a sample. The periodic kinds, 2 and 9 here, sample every period / 2
    // steps (10 gives 5, 10, 15; 6 gives 3, 6, 9; 1 gives every step). While ON and while OFF use
    // the same timer but take the sample only when the bit matches: with period 4 the timer fires
    // at steps 2, 4, 6 and 8, and the bit is ON at 2, 6 and 8 and OFF only at 4.
    void sampleTriggers_data() {
        QTest::addColumn<uint16_t>("kind");
        QTest::addColumn<uint16_t>("period");
        QTest::addColumn<QList<int>>("bitStates"); // the trigger bit before each step
        QTest::addColumn<QList<int>>("sampledSteps");
        // For the edge kinds the bit goes ON at step 1 (it starts OFF), OFF at step 7 and ON again
        // at step 8, so rising samples at 1 and 8 and falling at 7, whatever the period.
        const QList<int> held = {1, 1, 1, 1, 1, 1, 0, 1};
        QTest::newRow("rising edge held, period ignored")
            << uint16_t(0) << uint16_t(10) << held << QList<int>{1, 8};
        QTest::newRow("falling edge") << uint16_t(1) << uint16_t(10) << held << QList<int>{7};
        QTest::newRow("while ON") << uint16_t(3) << uint16_t(4) << QList<int>{1, 1, 0, 0, 1, 1, 0, 1}
                                  << QList<int>{2, 6, 8};
        QTest::newRow("while OFF") << uint16_t(4) << uint16_t(4) << QList<int>{1, 1, 0, 0, 1, 1, 0, 1}
                                   << QList<int>{4};
        QList<int> off(16, 0);
        QTest::newRow("periodic 10") << uint16_t(2) << uint16_t(10) << off << QList<int>{5, 10, 15};
        QTest::newRow("periodic, other kind")
            << uint16_t(9) << uint16_t(6) << off << QList<int>{3, 6, 9, 12, 15};
        QTest::newRow("half period 0 is every step")
            << uint16_t(2) << uint16_t(1) << QList<int>(4, 0) << QList<int>{1, 2, 3, 4};
    }
    void sampleTriggers() {
        QFETCH(uint16_t, kind);
        QFETCH(uint16_t, period);
        QFETCH(QList<int>, bitStates);
        QFETCH(QList<int>, sampledSteps);
        LoggingRig rig;
        // A hundred slots keep the buffer from wrapping within sixteen steps, so each change of
        // the count across a step is one sample.
        Block b = wordBlock(100);
        b.triggerWord = kind;
        b.samplingPeriod = period;
        b.sampleTrigger = partdev::hm(20);
        rig.load({b});
        QList<int> sampled;
        for (int step = 1; step <= bitStates.size(); ++step) {
            setBit(partdev::hm(20), bitStates[step - 1]);
            const int before = rig.count();
            rig.steps(1);
            if (rig.count() != before) sampled.append(step);
        }
        QCOMPARE(sampled, sampledSteps);
    }

    // One ten-slot block with a counter word, a clear trigger, a clear-done bit and three
    // channels; the first two channels' check bytes below follow checkByte's kinds 2 and 1, and
    // the third is a bit.
    void storedHeaderAndValues() {
        LoggingRig rig;
        Block b = wordBlock(10);
        b.options = 1 | 0x80 | 0x800 | 0x100;
        b.clearTrigger = partdev::hm(30);
        b.counterWord = partdev::hd(200);
        b.clearDoneBit = partdev::hm(31);
        b.channels = {
            {2 << 2, partdev::hd(110, 0, 2, 2)}, {1 << 2, partdev::hd(100, 0, 2, 1)}, {0, partdev::hm(40)}};
        put(partdev::hd(200), 77);
        rig.load({b});
        QCOMPARE(partdev::get(partdev::hd(200)), 0); // the counter starts at 0 with the load
        put(partdev::hd(110, 0, 2, 2), 0x01020304);
        put(partdev::hd(100), 0x0102);
        for (int k = 1; k <= 4; ++k) {
            rig.steps(1);
            // The stored header lags the samples by one: after k steps its count reads k - 1, and
            // its index stays 0 while the buffer has not wrapped.
            QCOMPARE(rig.stored().count, uint16_t(k - 1));
            QCOMPARE(rig.stored().index, uint16_t(0));
        }
        // The counter word follows every sample and reaches 4 after four steps, while the stored
        // count is 3.
        QCOMPARE(partdev::get(partdev::hd(200)), 4);
        QCOMPARE(rig.slotValue(0, 0, 0), 0x01020304);
        // The check bytes follow checkBytes: 0x01020304 sums bytes 0x04, 0x02 and 0x01 (byte 1
        // skipped) to 0x07, and 0x0102 sums 0x02 and 0x01 to 0x03.
        QCOMPARE(rig.slotCheck(0, 0, 0), uint8_t(0x07));
        QCOMPARE(rig.slotCheck(0, 0, 1), uint8_t(0x03));
        int64_t time = 0;
        // The eight bytes 15 past the start of slot 3, the fourth sample's slot, hold its time as
        // seconds since the epoch, which must match the rig clock.
        sram::readAt(rig.slotStart(0, 3) + 15, &time, 8);
        QCOMPARE(time, rig.clock.current().toSecsSinceEpoch());

        // The clear empties the stored header, zeroes the counter word, pulses the clear-done bit
        // 1 then 0 through the "Logging" writer, and sets the flags read for block id 1: cleared
        // set, no new sample, and a clear generation of 1.
        setBit(partdev::hm(30), 1);
        rig.steps(1);
        QCOMPARE(rig.stored().count, uint16_t(0));
        QCOMPARE(partdev::get(partdev::hd(200)), 0);
        QCOMPARE(rig.writesTo(partdev::hm(31), "Logging"), (QList<int32_t>{1, 0}));
        QVERIFY(loggingEngine.clearedFlag(1));
        QVERIFY(!loggingEngine.newSampleFlag(1));
        QCOMPARE(loggingEngine.clearGeneration(1), 1u);
    }

    // Kind 2 sums bytes 0, 2 and 3 of the value, kind 1 sums bytes 0 and 1, and any other kind
    // gives 0xFF. Only the low byte of the sum is kept: for 0xFF00FFFF, 0xFF + 0x00 + 0xFF =
    // 0x1FE, stored as 0xFE.
    void checkBytes_data() {
        QTest::addColumn<int32_t>("value");
        QTest::addColumn<uint8_t>("kind");
        QTest::addColumn<uint8_t>("check");
        QTest::newRow("32-bit skips byte 1") << int32_t(0x01020304) << uint8_t(2) << uint8_t(0x07);
        QTest::newRow("16-bit") << int32_t(0x0102) << uint8_t(1) << uint8_t(0x03);
        QTest::newRow("bit") << int32_t(0x1FF) << uint8_t(0) << uint8_t(0xFF);
        QTest::newRow("other kind") << int32_t(0x1FF) << uint8_t(3) << uint8_t(0xFF);
        QTest::newRow("sum wraps") << int32_t(0xFF00FFFF) << uint8_t(2) << uint8_t(0xFE);
    }
    void checkBytes() {
        QFETCH(int32_t, value);
        QFETCH(uint8_t, kind);
        QFETCH(uint8_t, check);
        QCOMPARE(LoggingEngine::checkByte(value, kind), check);
    }

    // A bit channel stores 1 or 0 for its own bit alone: HM41 gives 1 although HM40 and HM43 are
    // also ON, HM42 gives 0 although its byte is not zero, and bit 3 of HD120 gives 1 from 0x0108
    // without bit 8 changing it.
    void bitChannelsStoreZeroOrOne() {
        LoggingRig rig;
        Block b = wordBlock(10);
        // HM41 on a byte with several bits set, HM42 off in the same byte; a bit of a word.
        b.channels = {{0, partdev::hm(41)}, {0, partdev::hm(42)}, {0, partdev::hd(120, 0, 2, 0, 3)}};
        rig.load({b});
        setBit(partdev::hm(40), 1);
        setBit(partdev::hm(41), 1);
        setBit(partdev::hm(43), 1);
        put(partdev::hd(120), 0x0008 | 0x0100);
        rig.steps(1);
        QCOMPARE(rig.slotValue(0, 0, 0), 1);
        QCOMPARE(rig.slotValue(0, 0, 1), 0);
        QCOMPARE(rig.slotValue(0, 0, 2), 1);
    }

    // With 100 slots and a margin of 10, the near-full bit is written once when slot 90 fills (the
    // 91st sample) and not again until that slot fills on the next pass: the first write comes at
    // step 91, none from step 92 to 190, the second at step 191.
    void nearFullOncePerFilling() {
        LoggingRig rig;
        Block b = wordBlock(100);
        b.options = 1 | 0x40;
        b.nearFullMargin = 10;
        b.nearFullBit = partdev::hm(50);
        rig.load({b});
        rig.steps(90);
        QVERIFY(rig.writesTo(b.nearFullBit).isEmpty());
        rig.steps(1); // fills slot 90
        QCOMPARE(rig.writesTo(b.nearFullBit, "LOGGING"), QList<int32_t>{1});
        rig.steps(99);
        QCOMPARE(rig.writesTo(b.nearFullBit).size(), 1);
        rig.steps(1);
        QCOMPARE(rig.writesTo(b.nearFullBit).size(), 2);
    }

    // The low bits 2 make sampling periodic, and the export kind sits from bit 4 up. With export
    // period 1 exports come at steps 300 and 600, with period 2 only at 600, and with period 0
    // never. The while-ON row holds HM60 at 1, the while-OFF row at 0, and the periodic rows leave
    // it at 0.
    void exportTriggers_data() {
        QTest::addColumn<uint16_t>("kind");
        QTest::addColumn<uint16_t>("exportPeriod");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QList<int>>("exportSteps");
        QTest::newRow("while ON, period 1") << uint16_t(4) << uint16_t(1) << 1 << QList<int>{300, 600};
        QTest::newRow("while OFF, period 1") << uint16_t(5) << uint16_t(1) << 0 << QList<int>{300, 600};
        QTest::newRow("periodic, period 2") << uint16_t(3) << uint16_t(2) << 0 << QList<int>{600};
        QTest::newRow("while ON, period 0") << uint16_t(4) << uint16_t(0) << 1 << QList<int>{};
        QTest::newRow("periodic, period 0") << uint16_t(3) << uint16_t(0) << 0 << QList<int>{};
    }
    void exportTriggers() {
        QFETCH(uint16_t, kind);
        QFETCH(uint16_t, exportPeriod);
        QFETCH(int, bit);
        QFETCH(QList<int>, exportSteps);
        LoggingRig rig;
        Block b = wordBlock(1000);
        b.triggerWord = uint16_t(2 | kind << 4 | 0x400);
        b.exportPeriod = exportPeriod;
        b.exportTrigger = partdev::hm(60);
        b.savingBit = partdev::hm(61);
        rig.load({b});
        setBit(partdev::hm(60), bit);
        QList<int> exports;
        for (int step = 1; step <= 650; ++step) {
            // An export shows as new writes to the saving bit during the step.
            const qsizetype before = rig.writesTo(b.savingBit).size();
            rig.steps(1);
            if (rig.writesTo(b.savingBit).size() != before) exports.append(step);
        }
        QCOMPARE(exports, exportSteps);
        if (!exportSteps.isEmpty()) {
            // The export file for block 1 opens with a 32-bit sample count; a sample is taken
            // every step, so after the last export at step 600 it reads 600.
            QFile file(projectFolder + "Logging/blk/base_1");
            QVERIFY(file.open(QIODevice::ReadOnly));
            uint32_t samples = 0;
            file.read(reinterpret_cast<char *>(&samples), 4);
            QCOMPARE(samples, uint32_t(exportSteps.last()));
        }
    }

    // Kind 1 exports on each change of HM60 from OFF to ON: once on the first step (the bit starts
    // OFF) and once when it returns after two OFF steps. Each export writes the saving bit 1 then
    // 0.
    void edgeExportTriggers() {
        LoggingRig rig;
        Block b = wordBlock(100);
        b.triggerWord = uint16_t(2 | 1 << 4 | 0x400);
        b.exportTrigger = partdev::hm(60);
        b.savingBit = partdev::hm(61);
        rig.load({b});
        setBit(partdev::hm(60), 1);
        rig.steps(3);
        setBit(partdev::hm(60), 0);
        rig.steps(2);
        setBit(partdev::hm(60), 1);
        rig.steps(1);
        QCOMPARE(rig.writesTo(b.savingBit), (QList<int32_t>{1, 0, 1, 0}));
    }

    void readersReReadCorruptedValues() {
        LoggingRig rig;
        rig.load({wordBlock(4)});
        put(partdev::hd(100), 0x1234);
        rig.steps(2);
        const int64_t value0 = rig.slotStart(0, 0);
        // The first read of slot 0's value comes back torn; the check byte catches it.
        int torn = 1;
        // The hook stands in for the engine's memory reads until it is reset with an empty
        // function below; torn counts down, so only the first read of slot 0's value is spoiled,
        // and the engine must read it again to get 0x1234.
        loggingEngine.setSramReader([&](int64_t offset, void *data, std::size_t length) {
            const bool ok = sram::readAt(offset, data, length);
            if (ok && offset == value0 && torn-- > 0) *static_cast<int32_t *>(data) = 0x9999;
            return ok;
        });
        LoggingSampleTable table;
        table.resize(4, 1);
        loggingEngine.readSamples(table, 1);
        QCOMPARE(table.value(0, 0), 0x1234);
        QCOMPARE(table.value(1, 0), 0x1234);
        // Slot 1's time is the rig clock's seconds since the epoch.
        QCOMPARE(table.times[1], rig.clock.current().toSecsSinceEpoch());
        loggingEngine.setSramReader({});

        // A bad check byte with two agreeing re-reads keeps the value.
        const uint8_t bad = 0;
        // The check byte sits four bytes after the value, so every read of slot 0 now fails its
        // check, and only the agreement of the re-reads keeps 0x1234.
        sram::writeAt(value0 + 4, &bad, 1);
        LoggingSampleTable one;
        one.resize(4, 1);
        // With n = 1, readSample fills row 0 from slot n - 1 alone, so row 1 stays 0; the header's
        // count is 1, one less than the two samples taken.
        loggingEngine.readSample(one, 1, 1);
        QCOMPARE(one.value(0, 0), 0x1234);
        QCOMPARE(one.value(1, 0), 0); // only slot n-1
        QCOMPARE(loggingEngine.readHeader(1).count, uint16_t(1));
    }

    // The header is the six bytes before block 0's data, with the count two bytes in. The hook
    // answers the first header read with a count of 7, and the engine reads the header again and
    // returns the true count of 2; reads shows there were exactly two.
    void readHeaderReReadsAnUnlikelyCount() {
        LoggingRig rig;
        rig.load({wordBlock(10)});
        rig.steps(3); // stored 2, in memory 3
        const int64_t at = sram::kLoggingRegion + loggingEngine.blockDataOffset(0) - 6 + 2;
        int reads = 0;
        loggingEngine.setSramReader([&](int64_t offset, void *data, std::size_t length) {
            const bool ok = sram::readAt(offset, data, length);
            if (ok && offset == at - 2 && reads++ == 0) static_cast<uint16_t *>(data)[1] = 7;
            return ok;
        });
        QCOMPARE(loggingEngine.readHeader(1).count, uint16_t(2));
        QCOMPARE(reads, 2);
    }

    // Block 0 fits and samples. Block 1, with 4500 slots, would reach the advance-alarm region and
    // is not laid out, and block 2 after it is not laid out either, although it has only five
    // slots. Blocks that are not laid out still count in blockCount but take no samples.
    void configurationBounds() {
        LoggingRig rig;
        // The second block would run into the advance-alarm region: it is not laid out.
        Block big = wordBlock(4500, 100, 2);
        Block small = wordBlock(5, 101, 3);
        rig.load({wordBlock(5), big, small});
        QCOMPARE(loggingEngine.blockCount(), 3);
        QVERIFY(loggingEngine.blocks()[0].laidOut);
        QVERIFY(!loggingEngine.blocks()[1].laidOut);
        QVERIFY(!loggingEngine.blocks()[2].laidOut);
        rig.steps(2);
        QCOMPARE(rig.count(0), 2);
        QCOMPARE(rig.count(1), 0);
        QCOMPARE(rig.count(2), 0);
        // Unknown ids answer nothing.
        QVERIFY(!loggingEngine.blockRecord(99));
        LoggingSampleTable table;
        table.resize(5, 1);
        // For an unknown id, readSamples leaves the table at zeros and readHeader gives a count of
        // 0.
        loggingEngine.readSamples(table, 99);
        QCOMPARE(table.value(0, 0), 0);
        QCOMPARE(loggingEngine.readHeader(99).count, uint16_t(0));
    }

    // Cutting ten bytes leaves the second block incomplete; the load keeps the first block and
    // still counts as loaded. A file built with loggingDat's second argument false, or no file at
    // all, leaves the engine unloaded, and with no file the block count drops to 0.
    void truncatedOrAbsentFiles() {
        LoggingRig rig;
        QByteArray bytes = loggingrec::loggingDat({wordBlock(5), wordBlock(5, 100, 2)});
        bytes.chop(10); // the second block's channel is cut short
        rig.cwd.write(projectFolder + "Logging.dat", bytes);
        loggingEngine.load();
        QVERIFY(loggingEngine.isLoaded());
        QCOMPARE(loggingEngine.blockCount(), 1);

        rig.cwd.write(projectFolder + "Logging.dat", loggingrec::loggingDat({wordBlock(5)}, false));
        loggingEngine.load();
        QVERIFY(!loggingEngine.isLoaded());
        QFile::remove(projectFolder + "Logging.dat");
        loggingEngine.load();
        QVERIFY(!loggingEngine.isLoaded());
        QCOMPARE(loggingEngine.blockCount(), 0);
    }

    // Reloading keeps the stored header that is already in memory, so after four samples the count
    // read after load() is 3; clear() then unloads the engine and sets its tick back to 0.
    void loadKeepsStoredHeadersAndClearForgets() {
        LoggingRig rig;
        rig.load({wordBlock(10)});
        rig.steps(4);
        loggingEngine.load(); // a seeded file: the stored count comes back
        QCOMPARE(rig.count(), 3);
        loggingEngine.clear();
        QVERIFY(!loggingEngine.isLoaded());
        QCOMPARE(loggingEngine.tick(), 0u);
    }

    // A seeded file's stored count is taken only below the capacity (the stored count is the
    // one before the latest sample); otherwise the next sample would land past the block.
    void seededStoredCount_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("slot"); // where the next sample lands
        QTest::newRow("capacity - 1") << 9 << 9 << 9;
        QTest::newRow("capacity") << 10 << 0 << 0;
        QTest::newRow("above the capacity") << 11 << 0 << 0;
    }
    void seededStoredCount() {
        QFETCH(int, stored);
        QFETCH(int, loaded);
        QFETCH(int, slot);
        LoggingRig rig;
        rig.load({wordBlock(10), wordBlock(10, 101, 2)});
        // One step gives both blocks a stored header; block 1's is kept so the test can check that
        // the seeded write to block 0 leaves it alone.
        rig.steps(1);
        const LoggingBlockHeader nextHeader = rig.stored(1);
        const LoggingBlockHeader seeded{0, uint16_t(stored), 0};
        // The seeded header, with index 0 and the chosen count, goes into the six bytes just
        // before block 0's data.
        sram::writeAt(sram::kLoggingRegion + loggingEngine.blockDataOffset(0) - 6, &seeded, sizeof seeded);
        loggingEngine.load();
        QCOMPARE(rig.count(), loaded);
        put(partdev::hd(100), 77);
        rig.steps(1);
        QCOMPARE(rig.slotValue(0, slot, 0), 77);
        // The second block's header is where the first block ends: it stays its own.
        QCOMPARE(rig.stored(1).index, nextHeader.index);
        QCOMPARE(rig.stored(1).count, nextHeader.count);
    }
};

QTEST_GUILESS_MAIN(LoggingEngineTest)
#include "test_loggingengine.moc"
