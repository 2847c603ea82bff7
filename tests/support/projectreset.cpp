/*
 * Resets the core globals for pid and recreates the shared segments first. It then empties project
 * info, page tables, comment sets, the comment store and the security store, and clears the hooks
 * and sources those stores call out through.
 */
#include "support/projectreset.h"

#include "core/commentstore.h"
#include "core/pagetables.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "support/testenv.h"

void resetProjectState(qint64 pid) {
    resetCoreGlobals(pid);
    createSharedSegments();
    resetProjectInfo();
    projectInfoHooks() = {};
    resetPageTables();
    resetCommentSets();
    commentStore.reset();
    commentStore.setShownScreensSource({});
    commentStore.setAlarmHistoryLoader({});
    securityStore.resetAll();
    securityStore.setDeviceAccess({});
    resetScreenGeometry();
}
