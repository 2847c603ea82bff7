// The page tick: the timer event of the shown page, which drives in a fixed order the alarm
// scans, the security level, the control byte, the part refresh, the timed services, the
// background macros, the recipes and screen control.
#include "screen/pagetick.h"

#include "core/clock.h"
#include "core/commentstore.h"
#include "core/historyhooks.h"
#include "core/memoryimages.h"
#include "core/pagetables.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "platform/beep.h"
#include "screen/alarmservices.h"
#include "screen/bittriggerservice.h"
#include "screen/hmi_errormsg.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/loggingservices.h"
#include "screen/macrorunner.h"
#include "screen/panelscreen.h"
#include "screen/partevents.h"
#include "screen/screencontrol.h"
#include "screen/screenstate.h"
#include "screen/timedservices.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <cstdlib>

uint8_t projectOpening = 0;
uint8_t buzzerLatched = 0;
uint8_t textSetChanged = 0;

// Puts all three tick flags back to zero, so the tick runs again, the next set buzzer bit beeps
// and no text-set change is pending.
void resetPageTickFlags() {
    projectOpening = 0;
    buzzerLatched = 0;
    textSetChanged = 0;
}

namespace {
constexpr uint32_t kSecondMs = 1000;
constexpr uint32_t kHalfSecondMs = 500;
constexpr int kBuzzerHz = 4000;
constexpr int kBuzzerMs = 150;

// Builds an unsigned word tag on the internal connection at the given image offset; a store writes
// value, and a read fills it in.
DeviceTag internalWord(std::size_t offset, int32_t value = 0) {
    DeviceTag tag{};
    tag.connection = ConnInternal;
    tag.kind = kKindWord;
    tag.offset = int32_t(offset);
    tag.flags = deviceFlags(kWidthWord, kFormatUnsigned);
    tag.value = value;
    return tag;
}

// Reads the control byte straight from the internal memory image; a missing image, or one too
// short to hold the byte, reads as 0 and turns every control option off.
uint8_t controlByte() {
    const ImageView image = images::view(ConnInternal);
    if (!image.data || image.size <= imem::kControlByte) return 0;
    return loadField<uint8_t>(image.data, imem::kControlByte);
}

// Both times are hour milliseconds; the count restarts every hour.
uint32_t elapsed(int now, uint32_t last) {
    // The absolute difference also counts a wrap at the hour as elapsed: last 3,599,500 and now
    // 200 give 3,599,300, which passes any one-second or half-second test.
    return uint32_t(std::llabs(int64_t(now) - int64_t(last)));
}

// Only stations 0 and 1 run the sound triggers, time actions, recipes and background macros.
bool serviceStation() {
    return systemValues.stationNumber < 2;
}

// Writes year, month, day, hour, minute, second and Qt's day of week (1 Monday to 7 Sunday), each
// as its own internal word with one store each.
void writeClockWords(const QDateTime &t) {
    const QDate d = t.date();
    const QTime time = t.time();
    const std::pair<std::size_t, int> words[] = {
        {imem::kYear, d.year()},           {imem::kMonth, d.month()},      {imem::kDay, d.day()},
        {imem::kHour, time.hour()},        {imem::kMinute, time.minute()}, {imem::kSecond, time.second()},
        {imem::kDayOfWeek, d.dayOfWeek()},
    };
    for (const auto &[offset, value] : words)
        plcAccess.storeDevice(internalWord(offset, value));
}

// The language word chooses the comment text set of every page and window.
void followLanguageWord() {
    DeviceTag word = internalWord(imem::kLanguageWord);
    plcAccess.readDevice(word);
    const uint16_t set = uint16_t(word.value);
    // Returns while the word still equals the current set, so texts are rebuilt and every part is
    // repainted only when the set changes.
    if (set == defaultCommentSet) return;
    defaultCommentSet = set;
    pageCommentSet.fill(set);
    windowCommentSet.fill(set);
    repaintAllParts = 1;
    textSetChanged = 1;
}

void runCyclicMacro(const MacroMap &programs, const ScreenMacroFlags &flags, uint16_t number, int now,
                    uint32_t &last, uint32_t &interval) {
    // Only bit 0 of the cyclic flags enables the program; the interval is converted from seconds
    // to milliseconds and stored for the caller on each call.
    if (!(flags.cyclicFlags & 1)) return;
    interval = uint32_t(flags.cyclicInterval) * kSecondMs;
    // With an interval of 0 the program runs on every call; last is stamped only after a run, so
    // the interval counts from the previous run.
    if (elapsed(now, last) < interval) return;
    const auto it = programs.find(number);
    // A number with no registered program passes an empty program to the runner.
    macroengine::runProgram(it == programs.end() ? QByteArray() : it->second);
    last = uint32_t(now);
}

// textSetChanged lasts exactly one tick, whichever way the tick ends.
struct TextSetChangeScope {
    ~TextSetChangeScope() { textSetChanged = 0; }
};
} // namespace

void HMI_UserPage::timerEvent(QTimerEvent *) {
    // Returns before any scan when the runtime is not running, the page is hidden or a project is
    // opening.
    if (runState() != RunRunning || !isVisible() || projectOpening) return;
    QEvent refresh(PartRefreshEvent);
    QEvent tick(PartTickEvent);

    // Advance alarms are scanned even when no page is set; everything after this needs a current
    // page.
    alarmservices::service().scanAdvanceAlarms();
    if (currentPageNumber == 0) return;
    // Made only after the page check: the early return above leaves textSetChanged as it is, and
    // from here on any return clears it.
    TextSetChangeScope textSetScope;

    if (securityStore.handlerConfigured()) securityStore.syncFromDevice();
    const uint8_t control = controlByte();
    if (control & imem::kCtlFollowLanguage) followLanguageWord();
    // The error line is refreshed unless the control byte switches it off.
    if (!(control & imem::kCtlNoErrorLine) && errorLine) QCoreApplication::sendEvent(errorLine, &refresh);
    alarmservices::service().monitorAlarmHistory();
    m_refreshParts.send(this, &refresh);
    // The flag lasts this tick only, so the pop-up windows' comment parts are refreshed while
    // it is set too; their own timers might not run before it is cleared.
    if (textSetChanged)
        for (std::size_t slot = 0; slot < popupSlotWindow.size(); ++slot)
            if (popupSlotNumber[slot] != 0 && popupSlotWindow[slot])
                sendToParts(popupSlotWindow[slot].data(), &refresh, QString());

    // While a keypad is open, the clock words, cyclic macros, periodic work and part ticks wait;
    // their stamps do not move, so each runs at the first tick after it closes once its time has
    // passed.
    if (!isKeypadOpen()) runTimedBlock(refresh, tick);

    BitTriggerService &bitTriggers = bittriggerservice::service();
    if (bitTriggers.hasActionLists()) {
        bitTriggers.scan();
        // Returns if the scan left the page hidden; the recipes, the busy flags and the screen
        // requests then wait for a later tick.
        if (!isVisible()) return;
    }
    if (serviceStation()) {
        LoggingTickService &logging = loggingservices::service();
        if (logging.hasRecipeTable()) logging.tickRecipeTable();
        if (logging.hasAdvanceRecipes()) logging.tickAdvanceRecipes();
    }
    popupRequestBusy = 0;
    supWinRequestBusy = 0;
    screenControl.manageRequests();
    // A full repaint queues an update on every child widget, repaints each open pop-up window at
    // once, and then clears the request.
    if (repaintAllParts) {
        for (QObject *child : children())
            if (child->isWidgetType()) static_cast<QWidget *>(child)->update();
        for (std::size_t slot = 0; slot < popupSlotWindow.size(); ++slot)
            if (popupSlotNumber[slot] != 0 && popupSlotWindow[slot]) popupSlotWindow[slot]->repaint();
        repaintAllParts = 0;
    }
    opshistory::refresh();
}

void HMI_UserPage::runTimedBlock(QEvent &refresh, QEvent &tick) {
    const QDateTime taken = clk::now();
    // Milliseconds within the current hour, the unit every last*Time stamp in this block is kept
    // in.
    const int now = clk::hourMillis(taken);
    const uint8_t control = controlByte();
    TimedTickService &timed = timedservices::service();

    // Each stamp is set to now rather than advanced by the period, so a late tick runs the work
    // once, not twice.
    if (elapsed(now, lastSecondTime) >= kSecondMs) {
        lastSecondTime = uint32_t(now);
        if (control & imem::kCtlClockUpdate) writeClockWords(taken);
        if (serviceStation()) timed.checkSoundTriggers();
    }
    if (elapsed(now, lastHalfSecondTime) >= kHalfSecondMs) {
        lastHalfSecondTime = uint32_t(now);
        if (serviceStation()) timed.checkTimeActions();
    }
    const uint16_t page = currentPageNumber;
    // Page and window numbers at or past kScreenMacroEntries have no macro flags and run no cyclic
    // program.
    if (page < kScreenMacroEntries)
        runCyclicMacro(pageCycleMacros, pageMacroFlags[page], page, now, lastPageCycleTime,
                       pageCycleInterval);
    // Each sub-window has its own stamp and interval, so the page and both windows time their
    // programs independently.
    const uint16_t window1 = supWin1Number();
    if (window1 < kScreenMacroEntries)
        runCyclicMacro(windowCycleMacros, windowMacroFlags[window1], window1, now, lastSupWin1CycleTime,
                       supWin1CycleInterval);
    const uint16_t window2 = supWin2Number();
    if (window2 < kScreenMacroEntries)
        runCyclicMacro(windowCycleMacros, windowMacroFlags[window2], window2, now, lastSupWin2CycleTime,
                       supWin2CycleInterval);

    // Being exactly at the period does not pass: with refreshPeriod 100, the refresh work runs
    // only once at least 101 ms have passed.
    if (elapsed(now, lastRefreshTime) <= refreshPeriod) return;
    if (serviceStation()) {
        timed.startPeriodicMacro();
        timed.startNextMacro();
    }
    // Read again: a cyclic or background macro of this tick may have set the buzzer bit.
    if (!(controlByte() & imem::kCtlBuzzer)) {
        buzzerLatched = 0;
    } else if (!buzzerLatched) {
        buzzerLatched = 1;
        if (systemValues.touchSound) platform::beep(kBuzzerHz, kBuzzerMs);
    }
    // Stamped with the time taken at the start of this block, not with the time after the parts'
    // work.
    lastRefreshTime = uint32_t(now);
    m_tickParts.send(this, &tick);
    if (advanceAlarmPopup) QCoreApplication::sendEvent(advanceAlarmPopup.data(), &refresh);
    if (floatingBanner) QCoreApplication::sendEvent(floatingBanner.data(), &tick);
    LoggingTickService &logging = loggingservices::service();
    // Sampling needs at least one logging block and runs at the refresh period on any station
    // number.
    if (logging.loggingBlockCount() > 0) logging.sampleLogging();
}
