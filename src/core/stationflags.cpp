// The station-disable files of ValueHelpers: one text file per serial port beside the
// instance folder, one "n=1" line per disabled station.
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/segments.h"
#include "core/valuehelpers.h"

#include <QFile>

namespace {

// The station table holds 128 stations per connection; numbers beyond it are not kept.
constexpr int kTableStations = 128;

// Index into the FaStations segment: one leading byte, then 128 bytes per port. For example, port
// 2, station 5 gives 1 + 128 + 5 = 134.
std::size_t tableIndex(int port, int station) {
    return 1 + std::size_t(port - 1) * kTableStations + station;
}

} // namespace

// Relative path built from the process id and port, e.g. process 7, port 1 gives
// "project/7COM1_flag".
QString ValueHelpers::stationFlagFile(int port) {
    return QStringLiteral("project/") + QString::number(processId) + QStringLiteral("COM") +
           QString::number(port) + QStringLiteral("_flag");
}

// For each port with a nonzero station count, writes one "n=1" line per nonzero byte in that
// port's table slice. A missing segment writes nothing.
void ValueHelpers::saveStationFlags(const std::array<uint8_t, 2> &stationCounts) {
    const uint8_t *stations = segmentData(SegmentId::FaStations);
    if (!stations) return;
    for (int port = 1; port <= 2; ++port) {
        const int count = stationCounts[port - 1];
        if (count == 0) continue;
        QFile file(stationFlagFile(port));
        // An open or write failure ends the whole save, so after a COM1 failure COM2's file is
        // left untouched.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        QByteArray text;
        // Counts above 128 are clipped so the loop never reads into the next port's slice.
        for (int n = 0; n < std::min(count, kTableStations); ++n)
            if (loadField<uint8_t>(stations, tableIndex(port, n)) != 0)
                text += QByteArray::number(n) + "=1\n";
        if (file.write(text) != text.size()) return;
    }
}

// Clears the disabled-station bytes of the internal image, then rebuilds the bitmask and sets
// station table bytes from each port's file. Table bytes for stations absent from the file are not
// cleared here.
void ValueHelpers::loadStationFlags(const std::array<uint8_t, 2> &stationCounts) {
    uint8_t *image = segmentData(SegmentId::InternalImage);
    uint8_t *stations = segmentData(SegmentId::FaStations);
    if (!image || !stations) return;
    for (std::size_t i = 0; i < imem::kDisabledStationBytes; ++i)
        storeField<uint8_t>(image, imem::kDisabledStationBase + i, 0);
    for (int port = 1; port <= 2; ++port) {
        if (stationCounts[port - 1] == 0) continue;
        QFile file(stationFlagFile(port));
        // A missing file ends the load, skipping any remaining port.
        if (!file.open(QIODevice::ReadOnly)) return;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine(256);
            const qsizetype eq = line.indexOf('=');
            // Lines without '=' are skipped. The text after '=' is never read, so "5=0" still
            // disables station 5.
            if (eq < 0) continue;
            bool ok = false;
            const int n = line.left(eq).trimmed().toInt(&ok);
            if (!ok || n < 0 || n >= kTableStations) continue;
            storeField<uint8_t>(stations, tableIndex(port, n), 1);
            // One bit per station, 32 per 32-bit word, with ports kStationErrorStride bytes apart.
            // For example, port 1, station 37 sets bit 5 of the word at base + 4.
            const std::size_t word =
                imem::kDisabledStationBase + imem::kStationErrorStride * (port - 1) + 4 * (n / 32);
            storeField<uint32_t>(image, word, loadField<uint32_t>(image, word) | (1u << (n % 32)));
        }
    }
}
