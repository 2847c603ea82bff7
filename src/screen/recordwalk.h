#pragma once
// Steps through the part records of one screen file, bounds-checked against the bytes
// present. Shared by every reader of screen files (the screen loaders and the device lister).
#include "screen/partrecord.h"
#include "screen/parttypelayout.h"
#include "screen/screenheader.h"

#include <optional>

class RecordWalk {
public:
    enum class Status {
        Record,      // out holds the next record
        End,         // all partCount records were read
        UnknownType, // a type with no layout; the records before it stand
        Truncated,   // a field or a count reaches past the data; the records before it stand
        BadHeader,   // the file is shorter than its header or its count cannot be walked
    };

    // The part count is walked with a 16-bit counter; more cannot be real.
    static constexpr uint32_t kMaxPartCount = 0xFFFF;

    // data holds the whole file, header included; it must outlive the walk.
    RecordWalk(const char *data, qsizetype size);

    const std::optional<ScreenHeader> &header() const { return m_header; }
    Status next(PartRecord &out);
    // How the walk stopped (Record while it is under way).
    Status status() const { return m_status; }
    qsizetype position() const { return m_position; }
    uint32_t recordsRead() const { return m_read; }

private:
    bool readTrailing(const TrailingStep &step, PartRecord &out);
    bool takeArray(uint32_t count, uint32_t entrySize, PartRecord &out);
    bool takePicture(PartRecord &out);
    bool takeSkip(qsizetype length, PartRecord &out);
    Status stop(Status status);

    const char *m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
    uint32_t m_read = 0;
    std::optional<ScreenHeader> m_header;
    Status m_status = Status::Record;
};
