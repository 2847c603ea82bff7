/*
 * Copies the first 252 bytes of a screen file into a ScreenHeader, or gives nothing when fewer
 * bytes are present.
 */
#include "screen/screenheader.h"

#include "core/binreader.h"

std::optional<ScreenHeader> ScreenHeader::read(const char *data, qsizetype size) {
    ScreenHeader header;
    if (!BinReader(data, size).readInto(0, header)) return std::nullopt;
    return header;
}
