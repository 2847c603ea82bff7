/*
 * Holds what the project road shares: the two stand-by object pointers, the hook table, the
 * model-text-to-number mapping checked against the ZV_TYPE parameter, the default autorun, and a
 * reset that returns flag, timers and hooks to a fresh state.
 */
#include "shell/projectroad.h"

#include "core/pagetables.h"
#include "core/params.h"
#include "core/screengeometry.h"
#include "core/stationscreen.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "screen/standbytimer.h"

#include <QStackedWidget>

// projectOpening is defined with the page tick, which reads it on every tick.
QPointer<StandByTimer> projectStandByTimer;
QPointer<StandByTimer> projectWakeSleepTimer;

namespace {
constexpr int kRunPageTimerMs = 50;

// Model numbers by the first 12 characters of the model text; 15 and 16 are the compact model,
// told apart by the orientation of the model chosen in the options.
const char *const kModelRows[] = {
    "ZV-406-GS-00", "ZV-406-GS-11", "ZV-406-CT-00", "ZV-406-CT-11", "ZV-408-CT-00",
    "ZV-408-CT-11", "ZV-410-CT-00", "ZV-410-CT-11", "ZR-307-CT-00", "ZR-307-CT-11",
    "ZR-307-CT-0A", "ZR-308-CT-00", "ZR-308-CT-11", "ZR-310-CT-00", "ZR-310-CT-11",
};
constexpr int kCompactHorizontal = 15;
constexpr int kCompactVertical = 16;
} // namespace

// The first 12 characters are tested against the rows first: "ZV-408-CT-00…" gives row 4.
// "ZR-305…" is not in the rows and gives 15 or 16 by verticalModel. The two S variants give 17 and
// 18.
int projectModelNumber(const QString &modelText) {
    const QString head = modelText.left(12);
    for (int row = 0; row < int(std::size(kModelRows)); ++row)
        if (head == QLatin1String(kModelRows[row])) return row;
    if (modelText.left(6) == QLatin1String("ZR-305"))
        return verticalModel ? kCompactVertical : kCompactHorizontal;
    if (head == QLatin1String("ZR-307-CT-0S")) return 17;
    if (head == QLatin1String("ZR-307-CT-1S")) return 18;
    return 0;
}

bool projectModelMatches(const QString &modelText) {
    // ZV_TYPE holds the number as text, so it is parsed before the compare.
    return projectModelNumber(modelText) == atoiText(SystemParameters[ZV_TYPE].bytes());
}

ProjectRoadHooks &projectRoadHooks() {
    // A function-local static, built on the first call and shared by every binder.
    static ProjectRoadHooks hooks;
    return hooks;
}

void defaultMenuAutorun() {
    // Nothing switches without a current page and top stack, or when the page's own security check
    // refuses. requiredSecurityLevel is set before that check either way.
    if (!currentPage || !TopStack) return;
    requiredSecurityLevel = currentPage->securityLevel();
    if (!currentPage->checkSecurity(currentPage->securityLevel())) return;
    TopStack->setCurrentWidget(currentPage);
    // The running page timer is stopped before the page's 50 ms timer id is stored, so one page
    // timer runs at a time.
    ScreenLoader::stopPageTimer();
    pageTimerId = currentPage->startTimer(kRunPageTimerMs);
    currentPageNumber = returnPageNumber;
    setStationScreenField(stationRow(), StationScreenField::CurrentPage, currentPageNumber);
}

void resetProjectRoad() {
    projectOpening = 0;
    delete projectStandByTimer.data();
    delete projectWakeSleepTimer.data();
    // Assigning an empty struct unbinds every hook, so autorun falls back to defaultMenuAutorun.
    projectRoadHooks() = {};
}
