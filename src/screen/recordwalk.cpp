/*
 * Walks the part records of one screen file in order. The constructor reads and checks the
 * 252-byte header. Each next call reads the record frame at the current position, looks up the
 * type's layout, hands out the fixed payload and then the trailing arrays, pictures and skipped
 * runs that the layout's steps list. Each extent is checked against the file size before the
 * position moves past it. The first failure stops the walk, and every later call returns that same
 * status. Records hold pointers into data, so the bytes must stay unchanged while records are
 * used.
 */
#include "screen/recordwalk.h"

#include "core/binreader.h"
#include "screen/parttypelayout.h"
#include "screen/recordsizes.h"

// A negative size is clamped to 0, so the header read sees no bytes and the walk starts as
// BadHeader.
RecordWalk::RecordWalk(const char *data, qsizetype size)
    : m_data(data), m_size(size < 0 ? 0 : size), m_header(ScreenHeader::read(data, m_size)) {
    // On a bad header m_position stays at 0. Otherwise the first record begins right after the
    // 252-byte header.
    if (!m_header || m_header->partCount > kMaxPartCount)
        m_status = Status::BadHeader;
    else
        m_position = recsize::kScreenHeader;
}

// Keeps the final status, so status() and every later next call report it.
RecordWalk::Status RecordWalk::stop(Status status) {
    m_status = status;
    return status;
}

// A frame is a u32, a u16 type at +4 and a u16 name length at +6, then the name, then 5 more
// bytes. For example, a name length of 10 at start 252 puts the payload at 252 + 8 + 10 + 5 = 275.
RecordWalk::Status RecordWalk::next(PartRecord &out) {
    out.clear();
    if (m_status != Status::Record) return m_status;
    if (m_read >= m_header->partCount) return stop(Status::End);

    const BinReader in(m_data, m_size);
    const qsizetype start = m_position;
    const auto type = in.u16(start + 4);
    const auto nameLength = in.u16(start + 6);
    // Fails when either u16 lies past the end of the data.
    if (!type || !nameLength) return stop(Status::Truncated);
    const PartTypeLayout *layout = partTypeLayout(*type);
    // Without a layout the record's length cannot be known, so the walk cannot go on to the next
    // record.
    if (!layout) return stop(Status::UnknownType);

    const qsizetype payloadAt = start + recsize::kFrameLead + *nameLength + recsize::kFrameTail;
    if (!in.has(payloadAt, layout->payloadSize)) return stop(Status::Truncated);
    out.type = *type;
    out.offset = start;
    out.payloadOffset = payloadAt;
    out.payload = {m_data + payloadAt, layout->payloadSize};
    // The trailing steps take their bytes from m_position, so it must already stand past the
    // payload.
    m_position = payloadAt + layout->payloadSize;

    for (int i = 0; i < layout->stepCount; ++i) {
        if (!readTrailing(layout->steps[i], out)) {
            // The position goes back to the record start and out is emptied. position() then names
            // the record that failed, and no partial record is returned.
            m_position = start;
            out.clear();
            return stop(Status::Truncated);
        }
    }
    out.endOffset = m_position;
    // Only complete records are counted.
    ++m_read;
    return Status::Record;
}

// Reads the step's count field from the payload (1, 2 or 4 bytes wide), then takes the trailing
// bytes that the step kind asks for at m_position.
bool RecordWalk::readTrailing(const TrailingStep &step, PartRecord &out) {
    const uint32_t field = step.width == 1   ? out.u8(step.offset)
                           : step.width == 2 ? out.u16(step.offset)
                                             : out.u32(step.offset);
    switch (step.kind) {
    case TrailingKind::Array:
        return takeArray(field, step.size, out);
    case TrailingKind::ArrayLessOne:
        // Zero stays 0 instead of wrapping. For example, a field of 3 takes 2 entries.
        return takeArray(field == 0 ? 0 : field - 1, step.size, out);
    case TrailingKind::Picture:
        return takePicture(out);
    case TrailingKind::SkipByField:
        return takeSkip(field, out);
    case TrailingKind::FixedSkip:
        return takeSkip(step.size, out);
    case TrailingKind::TableGrid: {
        // Columns sit in bits 0..7 and rows in bits 10..17. For example, field 0x0C05 gives 5
        // columns and 3 rows: 10 bytes of widths, 6 of heights, then 5 * (5 + 3) = 40 skipped
        // bytes.
        const uint32_t columns = field & 0xFF;
        const uint32_t rows = (field >> 10) & 0xFF;
        return takeArray(columns, recsize::kTableSize, out) && takeArray(rows, recsize::kTableSize, out) &&
               takeSkip(qsizetype(recsize::kTableCellPerLine) * (columns + rows), out);
    }
    case TrailingKind::LineChartLines:
        // Each line is a 9-byte entry whose u16 at byte 1 counts the 21-byte device tags that
        // follow it.
        for (uint32_t line = 0; line < field; ++line) {
            if (!takeArray(1, recsize::kLineChartLine, out)) return false;
            const auto points = BinReader(out.arrays.back().data, recsize::kLineChartLine).u16(1);
            if (!takeArray(*points, recsize::kDeviceTag, out)) return false;
        }
        return true;
    case TrailingKind::StatePictures:
        // One length-prefixed picture per state.
        for (uint32_t state = 0; state < field; ++state) {
            if (!takePicture(out)) return false;
        }
        return true;
    }
    // A kind outside the switch fails the step, which stops the walk as Truncated.
    return false;
}

// The count is widened to qsizetype before it is multiplied. The view is recorded first, then the
// position advances past it.
bool RecordWalk::takeArray(uint32_t count, uint32_t entrySize, PartRecord &out) {
    const qsizetype length = qsizetype(count) * entrySize;
    if (!BinReader(m_data, m_size).has(m_position, length)) return false;
    out.arrays.push_back({m_data + m_position, count, entrySize});
    m_position += length;
    return true;
}

bool RecordWalk::takePicture(PartRecord &out) {
    const BinReader in(m_data, m_size);
    const auto length = in.u32(m_position);
    // A zero length or one that runs past the data is refused, and the position does not move.
    if (!length || !in.has(m_position + recsize::kPictureLength, *length)) return false;
    m_position += recsize::kPictureLength;
    out.pictures.push_back({m_data + m_position, qsizetype(*length)});
    m_position += *length;
    return true;
}

// Skipped bytes are still recorded as a view, so callers can reach them.
bool RecordWalk::takeSkip(qsizetype length, PartRecord &out) {
    if (!BinReader(m_data, m_size).has(m_position, length)) return false;
    out.skipped.push_back({m_data + m_position, length});
    m_position += length;
    return true;
}
