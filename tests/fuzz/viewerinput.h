#pragma once
// The viewer harness's input: which reader takes the picture stream (the viewer program's
// connection or the system menu's remote screen page), how the bytes arrive, then the stream.
// With it, the picture message as a panel sends it, written from its layout: a count of 5, then
// the byte count, width, height, bytes per line and format, each a big-endian u32, then the
// pixels.
#include "fuzzinput.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

namespace fuzzviewer {

enum Target : std::uint8_t { Viewer = 0, Page = 1, kTargetCount };

#pragma pack(push, 1)
struct Header {
    std::uint8_t target = Viewer;
    std::uint8_t chunk = 0; // bytes per arrival; 0: all at once
};
#pragma pack(pop)
static_assert(sizeof(Header) == 2);

struct Picture {
    quint32 width = 0;
    quint32 height = 0;
    quint32 bytesPerLine = 0;
    quint32 format = 0;
    QByteArray pixels;
    quint32 count = 5;
};

inline QByteArray pictureMessage(const Picture &picture) {
    QByteArray message(24, '\0');
    const quint32 values[] = {picture.count,  quint32(picture.pixels.size()), picture.width,
                              picture.height, picture.bytesPerLine,           picture.format};
    for (int i = 0; i < 6; ++i)
        qToBigEndian<quint32>(values[i], message.data() + 4 * i);
    return message + picture.pixels;
}

} // namespace fuzzviewer
