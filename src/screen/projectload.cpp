/*
 * Prepares a project's per-instance folder and loads the project into the screen runtime.
 * prepareProjectFolder creates the folders, opens the memory file and unpacks the archives.
 * loadProject then reads the project information, checks the keypad and page files, rebuilds the
 * screen tables from Pages.sys, and installs the start page while zeroing shared segments. The two
 * hooks are global and can be rebound by other code; resetProjectLoadHooks puts back their
 * defaults.
 */
#include "screen/projectload.h"

#include "core/archiveextractor.h"
#include "core/globals.h"
#include "core/pagetables.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "core/sramfile.h"
#include "core/stationscreen.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>

namespace {
// All four keypads must exist; the first missing one ends the check with false.
bool numberKeypadsExist() {
    for (const char *name : {"/number.pad", "/number2.pad", "/number8.pad", "/number16.pad"})
        if (!QFile::exists(ScreenLoader::projectFilePath(name))) return false;
    return true;
}

// A null segment writes nothing; otherwise each of the size bytes is set to 0.
void zeroSegment(uint8_t *data, std::size_t size) {
    if (!data) return;
    for (std::size_t i = 0; i < size; ++i)
        storeField<uint8_t>(data, i, 0);
}
} // namespace

// By default the keypad hook only checks for the files and the server hook is unbound.
std::function<bool()> loadDefaultKeypadsHook = numberKeypadsExist;
std::function<void()> multiStationServerHook;

void resetProjectLoadHooks() {
    loadDefaultKeypadsHook = numberKeypadsExist;
    multiStationServerHook = nullptr;
}

void prepareProjectFolder() {
    QDir().mkpath(projectFolder + QStringLiteral("/AlarmHistory"));
    QDir().mkpath(projectFolder + QStringLiteral("dev/"));
    // Emptied at every load: the memory file carries nothing from an earlier project or run.
    sram::open(projectFolder + QStringLiteral("dev/sram"));
    // Each row pairs an archive file with the folder it is unpacked into.
    static const char *const archives[][2] = {
        {"macro.zvc", "/macro"}, {"Parts.zvc", "/parts"}, {"pagemacro.zvc", "/pagemacro"}};
    for (const auto &archive : archives)
        extractArchive(projectFolder + QLatin1String(archive[0]), projectFolder + QLatin1String(archive[1]));
}

int loadProject() {
    // Any result other than 1 ends the load before any screen state is touched.
    if (loadProjectInfo(ScreenLoader::projectFilePath("/di200.ifo")) != 1) return 0;
    const ProjectInfo info = currentProjectInfo();
    returnPageNumber = info.startPage;
    // The bound is inclusive, so kPageTableEntries + 1 entries are reset to 0.
    for (int page = 0; page <= kPageTableEntries; ++page)
        screenLoader.setPreviousScreen(uint16_t(page), 0);
    // An unbound keypad hook counts as a failed load.
    if (!loadDefaultKeypadsHook || !loadDefaultKeypadsHook()) return 0;
    if (!QFile::exists(ScreenLoader::projectFilePath("/image1.pag"))) return 0;
    const QString pagesSys = ScreenLoader::projectFilePath("/Pages.sys");
    if (!QFile::exists(pagesSys)) return 0;

    activateStationRow(systemValues.stationNumber);
    // The tables are rebuilt only from a file that holds every record its counts announce.
    const PagesSysResult tables = readPagesSys(pagesSys);
    if (!tables.ok) return 0;
    // Sized to the largest screen file so that any screen the tables name fits in one buffer.
    screenLoader.allocateScreenBuffer(tables.largestScreenFile);

    // The start page becomes the only cache entry and is added to TopStack only when that stack
    // exists.
    auto *page = new HMI_UserPage(info.startPage, nullptr);
    screenLoader.pageCache.clear();
    screenLoader.pageCache.push_back(page);
    if (TopStack) TopStack->addWidget(page);
    currentPage = page;
    returnPageNumber = info.startPage;

    // Created fresh and zeroed; a failed creation leaves the segment null and zeroSegment then
    // does nothing.
    zeroSegment(createSegment(SegmentId::ErrMsg), segmentSpec(SegmentId::ErrMsg).size);
    currentPageNumber = 0;
    popupSlotNumber = {0, 0};
    zeroSegment(createSegment(SegmentId::ControlSignal), segmentSpec(SegmentId::ControlSignal).size);
    // Only the two u16 fields at bytes 152 and 154 are cleared, and only when the segment exists.
    if (uint8_t *plcWrite = segmentData(SegmentId::PlcWrite)) {
        storeField<uint16_t>(plcWrite, 152, 0);
        storeField<uint16_t>(plcWrite, 154, 0);
    }
    // The server starts only on station 1 and only when a hook is bound.
    if (systemValues.stationNumber == 1 && multiStationServerHook) multiStationServerHook();
    return 1;
}
