/*
 * Keeps the project information block in its segment: loads it from a file, reads single fields or
 * the whole block back, and resets it. loadProjectInfo copies the file into the segment, creating
 * the segment when absent. It then checks the screen direction and sets refreshPeriod from the
 * version. Last it runs the image hook, initialises the comment store and runs the station-flag
 * hook in that order, skipping any hook left unset.
 */
#include "core/projectinfo.h"

#include "core/commentstore.h"
#include "core/globals.h"
#include "core/notify.h"
#include "core/screengeometry.h"
#include "core/segments.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>

// The default, replaced on each load according to the project version and restored by
// resetProjectInfo.
uint32_t refreshPeriod = 100;

namespace {
uint8_t *projectInfoSegment() {
    uint8_t *seg = segmentData(SegmentId::ProjectInfo);
    return seg ? seg : createSegment(SegmentId::ProjectInfo);
}

// The compact model's screen can be turned; its project must have been made for the same turn.
void checkDirection(uint16_t projectDirection) {
    // Only the compact model, matched by its name prefix, is checked.
    if (!panelModelName.startsWith(QLatin1String("ZR-305"))) return;
    if (projectDirection == verticalModel) return;
    notify::warning(QStringLiteral("Application"), QStringLiteral("Project's Direction is Error!"));
    // On a mismatch the quit hook runs if set, otherwise the application is asked to exit; either
    // way loading goes on to its end.
    auto &quit = projectInfoHooks().quit;
    if (quit)
        quit(0);
    else
        QCoreApplication::exit(0);
}
} // namespace

// Returns zero when the segment is missing or the field would run past the block, such as a
// uint16_t at the block's last byte. Only the three types instantiated below link.
template <typename T> T projectInfoField(std::size_t offset) {
    const uint8_t *seg = segmentData(SegmentId::ProjectInfo);
    if (!seg || offset + sizeof(T) > sizeof(ProjectInfo)) return T{};
    return loadField<T>(seg, offset);
}
template uint8_t projectInfoField<uint8_t>(std::size_t);
template uint16_t projectInfoField<uint16_t>(std::size_t);
template int32_t projectInfoField<int32_t>(std::size_t);

ProjectInfo currentProjectInfo() {
    ProjectInfo info;
    std::memset(&info, 0, sizeof info);
    const uint8_t *seg = segmentData(SegmentId::ProjectInfo);
    if (!seg) return info;
    auto *out = reinterpret_cast<uint8_t *>(&info);
    for (std::size_t i = 0; i < sizeof info; ++i)
        out[i] = loadField<uint8_t>(seg, i);
    return info;
}

ProjectInfoHooks &projectInfoHooks() {
    static ProjectInfoHooks hooks;
    return hooks;
}

int loadProjectInfo(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // Never more than the block: a longer file's surplus is not ours to read.
    const QByteArray data = file.read(sizeof(ProjectInfo));
    file.close();

    // A shorter file leaves the rest of the block as it was (zero after a reset).
    uint8_t *seg = projectInfoSegment();
    for (qsizetype i = 0; i < data.size(); ++i)
        storeField<uint8_t>(seg, static_cast<std::size_t>(i), static_cast<uint8_t>(data[i]));

    const ProjectInfo info = currentProjectInfo();
    checkDirection(info.direction);
    // Version 8 and later get 160; older projects get 100.
    refreshPeriod = info.version >= 8 ? 160 : 100;

    if (projectInfoHooks().createImages) projectInfoHooks().createImages();
    commentStore.init();
    if (projectInfoHooks().loadStationFlags) projectInfoHooks().loadStationFlags();
    return 1;
}

// Zeroes the block only when its segment exists and never creates one.
void resetProjectInfo() {
    if (uint8_t *seg = segmentData(SegmentId::ProjectInfo))
        for (std::size_t i = 0; i < sizeof(ProjectInfo); ++i)
            storeField<uint8_t>(seg, i, 0);
    refreshPeriod = 100;
}
