// The walk over screen-file records: every type steps over exactly its own bytes, unknown
// types and cut or lying files stop the walk cleanly with the records before them kept.
#include "screen/recordwalk.h"
#include "support/screenwriter.h"

#include <QtTest>
#include <memory>

using namespace screenfile;

namespace {

// An exactly sized heap copy, so a read one byte past the data trips the address sanitizer.
struct ExactBuffer {
    // Size defaults to the whole array; a smaller size copies only that prefix, which is how
    // cutAnywhereStopsCleanly builds cut files. At least one byte is allocated, so a cut of 0
    // still gives a real pointer. The copy takes this->size bytes, so a given size must not exceed
    // bytes.size().
    explicit ExactBuffer(const QByteArray &bytes, qsizetype size = -1)
        : size(size < 0 ? bytes.size() : size), data(new char[std::max<qsizetype>(this->size, 1)]) {
        std::memcpy(data.get(), bytes.constData(), this->size);
    }
    qsizetype size;
    std::unique_ptr<char[]> data;
};

// The marker's first payload word is 0xBEEF and its word at offset 8 is 4. Finding both at the
// expected offset shows that the walk stepped over the record before it by exactly the right
// length.
QByteArray marker() {
    return dataAddressRecord(0xBEEF, 1, 2, 3, 4);
}

} // namespace

class RecordWalkTest : public QObject {
    Q_OBJECT
private slots:
    // Each known type gets two rows: one with its trailing data filled and one with none. Both the
    // populated path and the zero-count path of each type's trailing step are walked.
    void everyTypeStepsOverItsTrailingData_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("rich");
        for (uint16_t type : knownTypes()) {
            QTest::addRow("type %d with data", type) << int(type) << true;
            QTest::addRow("type %d empty", type) << int(type) << false;
        }
    }
    // The sample comes first and the marker second. If the walk misjudged the sample's length by
    // even one byte, the second record would not start at the sample's end or would not read back
    // the marker's values.
    void everyTypeStepsOverItsTrailingData() {
        QFETCH(int, type);
        QFETCH(bool, rich);
        const SampleRecord sample = sampleRecord(uint16_t(type), rich);
        const QByteArray file = ScreenFileWriter().add(sample.bytes).add(marker()).bytes();
        ExactBuffer buffer(file);
        RecordWalk walk(buffer.data.get(), buffer.size);

        PartRecord record;
        QCOMPARE(walk.next(record), RecordWalk::Status::Record);
        QCOMPARE(int(record.type), type);
        // The first record starts right after the file header at offset 252. Its endOffset must be
        // 252 plus the sample's whole byte length.
        QCOMPARE(record.offset, qsizetype(252));
        QCOMPARE(record.payload.size, sample.payloadSize);
        QCOMPARE(record.endOffset, 252 + sample.bytes.size());
        // The bytes from the end of the payload up to endOffset must be exactly the trailing data
        // the writer appended after the payload.
        QCOMPARE(record.endOffset - record.payloadOffset - record.payload.size, sample.trailingSize);
        QCOMPARE(int(record.arrays.size()), sample.arrays);
        QCOMPARE(int(record.pictures.size()), sample.pictures);
        QCOMPARE(int(record.skipped.size()), sample.skips);
        if (sample.pictures > 0) {
            const ByteView &first = record.pictures.front();
            QCOMPARE(QByteArray(first.data, first.size), sample.firstPicture);
        }
        // Types 28, 55 and 56 are left out of the fill-pattern check.
        if (rich && type != 28 && type != 55 && type != 56) {
            // The writer fills array k with the byte 0xA0 + k: each array holds its own bytes.
            for (int k = 0; k < int(record.arrays.size()); ++k) {
                const RecordArray &a = record.arrays[k];
                // An array's byte length is count times entrySize. The count is widened to
                // qsizetype before multiplying, so a large count cannot overflow int.
                const QByteArray all(a.data, qsizetype(a.count) * a.entrySize);
                QCOMPARE(all, QByteArray(all.size(), char(0xA0 + k)));
            }
        }

        QCOMPARE(walk.next(record), RecordWalk::Status::Record);
        QCOMPARE(int(record.type), 60);
        QCOMPARE(record.offset, 252 + sample.bytes.size());
        QCOMPARE(record.u16(0), uint16_t(0xBEEF));
        QCOMPARE(record.i16(8), int16_t(4));
        // After the marker the walk reports End. Its position is exactly the file size, and both
        // records are counted.
        QCOMPARE(walk.next(record), RecordWalk::Status::End);
        QCOMPARE(walk.position(), qsizetype(file.size()));
        QCOMPARE(walk.recordsRead(), 2u);
    }

    void trailingEntriesAreHandedOverInFileOrder() {
        // A line chart: line 0 with two point tags, line 1 with one; a state lamp's entries
        // pair each StateRecord with its own block.
        const SampleRecord chart = sampleRecord(28, true);
        const SampleRecord lamp = sampleRecord(55, true);
        const QByteArray file = ScreenFileWriter().add(chart.bytes).add(lamp.bytes).bytes();
        ExactBuffer buffer(file);
        RecordWalk walk(buffer.data.get(), buffer.size);
        PartRecord r;
        QCOMPARE(walk.next(r), RecordWalk::Status::Record);
        QCOMPARE(r.arrays.size(), size_t(4));
        QCOMPARE(r.arrays[0].entrySize, 9u);
        QCOMPARE(r.arrays[1].count, 2u);
        QCOMPARE(r.arrays[1].entrySize, 21u);
        QCOMPARE(r.arrays[3].count, 1u);
        QCOMPARE(walk.next(r), RecordWalk::Status::Record);
        QCOMPARE(r.arrays.front().count, 2u);
        // Bytes 0 and 566 of the second entry carry different writer fills. This shows that
        // entry(1) starts at its own boundary and that its view reaches both parts the writer laid
        // down for that entry.
        const ByteView second = r.arrays.front().entry(1);
        QCOMPARE(uint8_t(second.data[0]), uint8_t(0xB1));
        QCOMPARE(uint8_t(second.data[566]), uint8_t(0xC1));
        QCOMPARE(r.pictures.size(), size_t(2));
        // An empty picture is still kept as an empty view rather than dropped, so there are two
        // picture slots.
        QVERIFY(r.pictures[1].empty());
        QCOMPARE(r.skipped.back().size, qsizetype(4));
    }

    void nameLengthZeroAndEmptyFile() {
        // A type-60 record with a 10-byte payload and an empty name.
        PartRecordWriter plain(60, 10, QByteArray());
        plain.payload().u16(0, 7);
        const QByteArray file = ScreenFileWriter().add(plain.bytes()).bytes();
        ExactBuffer buffer(file);
        RecordWalk walk(buffer.data.get(), buffer.size);
        PartRecord r;
        QCOMPARE(walk.next(r), RecordWalk::Status::Record);
        // With a zero-length name the payload starts 13 bytes after the record's start, so nothing
        // of the name lies between the fixed head and the payload.
        QCOMPARE(r.payloadOffset, qsizetype(252 + 13));
        QCOMPARE(r.u16(0), uint16_t(7));
        QCOMPARE(walk.next(r), RecordWalk::Status::End);

        // A file holding only the header still exposes its header fields. Its first next() reports
        // End, not an error.
        const QByteArray empty = ScreenFileWriter().size(320, 240).bytes();
        ExactBuffer e(empty);
        RecordWalk none(e.data.get(), e.size);
        QCOMPARE(uint16_t(none.header()->width), uint16_t(320));
        QCOMPARE(none.next(r), RecordWalk::Status::End);
    }

    void unknownTypeEndsTheWalk_data() {
        QTest::addColumn<int>("type");
        for (int type : {0, 3, 42, 43, 44, 45, 46, 47, 48, 51, 61, 63, 64, 66, 68, 200, 0xFFFF})
            QTest::addRow("type %d", type) << type;
    }
    // The unknown record sits between a good data-table record and the marker, so the test shows
    // both what is kept before it and that nothing after it is reached.
    void unknownTypeEndsTheWalk() {
        QFETCH(int, type);
        const QByteArray unknown = PartRecordWriter(uint16_t(type), 10).bytes();
        const QByteArray file =
            ScreenFileWriter().add(dataTableRecord(5, {1, 2})).add(unknown).add(marker()).bytes();
        ExactBuffer buffer(file);
        RecordWalk walk(buffer.data.get(), buffer.size);
        PartRecord r;
        QCOMPARE(walk.next(r), RecordWalk::Status::Record);
        QCOMPARE(r.type, uint16_t(53));
        // An unknown type is not stepped over, because its length cannot be known. The walk
        // reports UnknownType and stops.
        QCOMPARE(walk.next(r), RecordWalk::Status::UnknownType);
        QCOMPARE(walk.next(r), RecordWalk::Status::UnknownType); // stays stopped
        QCOMPARE(walk.recordsRead(), 1u);
        // The position stays at the end of the last good record, which is the start of the unknown
        // one.
        QCOMPARE(walk.position(), 252 + dataTableRecord(5, {1, 2}).size());
    }

    void cutAnywhereStopsCleanly() {
        // Records whose ends are known, so the number that must survive each cut is clear.
        const QList<QByteArray> records = {sampleRecord(14, true).bytes, sampleRecord(4, true).bytes,
                                           sampleRecord(55, true).bytes, marker()};
        ScreenFileWriter writer;
        QList<qsizetype> ends;
        // Records begin after the 252-byte header. Each value in ends is the offset just past one
        // record, so a cut at or beyond it leaves that record whole.
        qsizetype at = 252;
        for (const QByteArray &r : records) {
            writer.add(r);
            at += r.size();
            ends.append(at);
        }
        const QByteArray file = writer.bytes();
        // Every prefix is tried, from no bytes up to one byte short of the full file.
        for (qsizetype cut = 0; cut < file.size(); ++cut) {
            ExactBuffer buffer(file, cut);
            RecordWalk walk(buffer.data.get(), buffer.size);
            PartRecord r;
            uint32_t read = 0;
            RecordWalk::Status status;
            while ((status = walk.next(r)) == RecordWalk::Status::Record) {
                // No reported record may extend past the cut, which proves that the walk never
                // reads beyond the prefix it was given.
                QVERIFY(r.endOffset <= cut);
                ++read;
            }
            // The expected count is the number of records that end at or before the cut. For
            // example, if the first record were 300 bytes it would end at 552: a cut of 551 keeps
            // no records and a cut of 552 keeps one.
            const auto expected =
                uint32_t(std::count_if(ends.begin(), ends.end(), [&](qsizetype e) { return e <= cut; }));
            // Below 252 bytes the header itself is incomplete, so the walk reports BadHeader with
            // no records. Any longer prefix is still short of the full file, so it ends in
            // Truncated.
            QCOMPARE(status, cut < 252 ? RecordWalk::Status::BadHeader : RecordWalk::Status::Truncated);
            QCOMPARE(read, cut < 252 ? 0u : expected);
        }
    }

    void countsLargerThanTheFileAreRefused_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("partCount");
        QTest::addColumn<int>("expected"); // RecordWalk::Status
        // Builds a record of the type's usual payload size and overwrites one 1-, 2- or 4-byte
        // payload field with a large value. It then appends a small picture block and 64 zero
        // bytes, so the record is not simply short and only the inflated field can push reading
        // past the end.
        auto withField = [](uint16_t type, qsizetype at, int width, uint32_t value) {
            PartRecordWriter r(type, payloadSize(type));
            if (width == 1)
                r.payload().u8(at, uint8_t(value));
            else if (width == 2)
                r.payload().u16(at, uint16_t(value));
            else
                r.payload().u32(at, value);
            r.trail(pictureBlock("abc")).trail(QByteArray(64, '\0'));
            return r.bytes();
        };
        const int truncated = int(RecordWalk::Status::Truncated);
        QTest::newRow("point count") << withField(4, 7, 2, 0xFFFF) << 1 << truncated;
        QTest::newRow("text skip run") << withField(14, 120, 2, 0xFFFF) << 1 << truncated;
        // The value puts 0xFF into bits 0–7 and bits 10–17 of one 32-bit field.
        QTest::newRow("table grid") << withField(16, 8, 4, 0xFF | (0xFF << 10)) << 1 << truncated;
        QTest::newRow("state count") << withField(56, 493, 2, 3) << 1 << truncated;
        QTest::newRow("chart lines") << withField(28, 804, 1, 200) << 1 << truncated;
        QTest::newRow("data list columns") << withField(24, 70, 1, 255) << 1 << truncated;
        PartRecordWriter picture(15, 89);
        // The picture block's first four bytes are overwritten with 0xFF.
        picture.trail(pictureBlock("x").replace(0, 4, QByteArray("\xff\xff\xff\xff", 4)));
        QTest::newRow("picture length") << picture.bytes() << 1 << truncated;
        PartRecordWriter name(60, 10, "n");
        QByteArray longName = name.bytes();
        // Bytes 6 and 7 of the record are set to 0xFF, for the row named after the name length.
        longName[6] = char(0xFF);
        longName[7] = char(0xFF);
        QTest::newRow("name length") << longName << 1 << truncated;
        // The header claims 40000 parts while holding one record. The marker is read, and the walk
        // then reports Truncated instead of running off the end.
        QTest::newRow("part count past the records") << marker() << 40000 << truncated;
        // A part count of 0x10000 does not fit in 16 bits, so the header is refused before any
        // record is read.
        QTest::newRow("part count beyond 16 bits")
            << marker() << 0x10000 << int(RecordWalk::Status::BadHeader);
    }
    void countsLargerThanTheFileAreRefused() {
        QFETCH(QByteArray, record);
        QFETCH(int, partCount);
        QFETCH(int, expected);
        const QByteArray file = ScreenFileWriter().add(record).partCount(uint32_t(partCount)).bytes();
        ExactBuffer buffer(file);
        RecordWalk walk(buffer.data.get(), buffer.size);
        PartRecord r;
        RecordWalk::Status status;
        uint32_t read = 0;
        while ((status = walk.next(r)) == RecordWalk::Status::Record)
            ++read;
        QCOMPARE(int(status), expected);
        // Only the 40000-part row reads its one record. Every other row stops before its first
        // record.
        QCOMPARE(read, partCount == 40000 ? 1u : 0u);
        // Even after refusing a count, the walk's position never passes the end of the buffer.
        QVERIFY(walk.position() <= buffer.size);
    }
};

QTEST_GUILESS_MAIN(RecordWalkTest)
#include "test_recordwalk.moc"
