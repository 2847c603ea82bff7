/*
 * Runs a button's touch function by group and subcode. Group 0 changes pages, opens or closes
 * windows, enters the system menu, goes back a page, switches the text set or touches inputs.
 * Group 4 steps contrast or brightness, sets the buzzer, starts log-in, opens the setup page or
 * saves a capture. bind() installs run, forwardCommand and isKeypadOpen into pressContext, and
 * that is how the press engine reaches this code. A page request goes to a bound screen control if
 * there is one; otherwise it changes the page at once or waits in pendingPage for the page tick.
 * The screen that holds a part is chosen by whether its context's objectName contains "overlay1"
 * or "overlay2"; otherwise it is the current page.
 */
#include "parts/operating/touchfunctions.h"

#include "core/clock.h"
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/stationscreen.h"
#include "core/valuehelpers.h"
#include "parts/display/partframe.h"
#include "parts/operating/hmi_button.h"
#include "parts/operating/touchactions.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_errormsg.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/menuflags.h"
#include "screen/panelscreen.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <vector>

namespace touchfunctions {

namespace {

// The page left by a deferred request made while no screen control is bound. A later request
// overwrites an earlier one. 0 means nothing is pending, so a deferred request for page 0 is lost.
uint16_t pendingPage = 0;

// Screen functions (group 0) by subcode.
enum ScreenSubcode : uint16_t {
    // Compared with f.subcode only when the group is 0. Any subcode not listed here does nothing.
    kChangePage = 1,
    kWindow = 2,
    kSystemMenu = 3,
    kPreviousPage = 4,
    kTextSet = 5,
    kActivateInput = 6,
};

// System functions (group 4) by subcode.
enum SystemSubcode : uint16_t {
    // The missing numbers (2, 3, 9 to 14) fall to the default case and do nothing.
    kContrastUp = 0,
    kContrastDown = 1,
    kBrightnessUp = 4,
    kBrightnessDown = 5,
    kBuzzerOff = 6,
    kBuzzerOn = 7,
    kLogin = 8,
    kSetupScreen = 15,
    kCaptureUsb = 16,
    kCaptureSd = 17,
};

// The top level for both contrast and brightness. Contrast stops at 0 going down and brightness at
// 1.
constexpr int kMaxLevel = 9;
// The index in SystemStack that setupScreen shows. It is only used when the stack holds more pages
// than this index.
constexpr int kPowerSetupPage = 2;

// A null context gives an empty name. That name contains neither overlay marker, so every caller
// falls back to the current page.
QString nameOf(const QObject *context) {
    return context ? context->objectName() : QString();
}

// The screen that holds a part whose parent is context: pop-up window 1 or 2, else the page.
QWidget *holdingScreen(const QString &contextName) {
    if (contextName.contains(QLatin1String("overlay1"))) return popupSlotWindow[0];
    if (contextName.contains(QLatin1String("overlay2"))) return popupSlotWindow[1];
    return currentPage;
}

// The text-set entry that a set limited to the button's own screen changes.
uint16_t *ownTextSetEntry(const QString &contextName) {
    // A window or page number past the end of its table gives null, so setTextSet changes nothing
    // for it.
    auto entry = [](std::array<uint16_t, kCommentSetEntries> &map, uint32_t number) -> uint16_t * {
        return number < map.size() ? &map[number] : nullptr;
    };
    if (contextName.contains(QLatin1String("overlay1"))) return entry(windowCommentSet, popupSlotNumber[0]);
    if (contextName.contains(QLatin1String("overlay2"))) return entry(windowCommentSet, popupSlotNumber[1]);
    return entry(pageCommentSet, currentPageNumber);
}

// Writes value as a word device on connection 0, at the language word's offset. The word width
// goes in bits 4 and up of flags.
void storeLanguageWord(uint32_t value) {
    DeviceTag word{};
    word.connection = 0;
    word.kind = kKindWord;
    word.offset = int32_t(imem::kLanguageWord);
    word.flags = uint16_t(kWidthWord << 4);
    word.value = int32_t(value);
    plcAccess.storeDevice(word);
}

// With slotMode 0, only the text-set entry of the button's own screen changes. Any other mode sets
// the default, stores the language word and fills both tables. Either way both repaint flags are
// raised, even when no entry was found.
void setTextSet(const QString &contextName, uint32_t slotMode, uint32_t target) {
    if (slotMode == 0) {
        if (uint16_t *entry = ownTextSetEntry(contextName)) *entry = uint16_t(target);
    } else {
        defaultCommentSet = uint16_t(target);
        storeLanguageWord(target);
        pageCommentSet.fill(uint16_t(target));
        windowCommentSet.fill(uint16_t(target));
    }
    repaintAllParts = 1;
    textSetChanged = 1;
}

// The low nibble of slotMode is the slot and bits 4 and 5 are the operation; for example, 0x21
// gives slot 1 and operation 2. Slots 0 and 1 are the overlap windows. Any other slot needs
// screenContext, because its objectName tells the loader which screen owns the window.
void window(const TouchActionEngine &engine) {
    const TouchFunction &f = engine.function();
    const int slot = int(f.slotMode & 0x0F);
    const int operation = int((f.slotMode >> 4) & 0x03);
    const uint16_t number = uint16_t(f.target);
    if (f.target > 0xFFFF) return; // a number no window table holds
    if (slot == 0 || slot == 1) {
        screenLoader.requestOverlapWin(slot, operation, number);
        return;
    }
    if (!engine.screenContext) return;
    screenLoader.requestSupWin(slot, operation, number, engine.screenContext->objectName());
}

// Clears the stored previous page before changing, so a second press does not go back again to the
// same page. A stored 0 means there is no previous page and nothing happens.
void previousPage() {
    const uint16_t page = currentPageNumber;
    const uint16_t previous = screenLoader.previousScreen(page);
    screenLoader.setPreviousScreen(page, 0);
    if (previous != 0) changeScreen(previous);
}

// Every visible input of the screen with that id gets a touch.
void activateInput(const QString &contextName, uint32_t target) {
    touchInputs(holdingScreen(contextName), target, true);
}

void screenFunction(TouchActionEngine &engine, ActionSide side) {
    const TouchFunction &f = engine.function();
    const QString contextName = nameOf(engine.screenContext);
    switch (f.subcode) {
    // The press side only defers the change, which lands on the next page tick. The release side
    // changes the page at once.
    case kChangePage:
        if (side == ActionSide::Press)
            requestScreen(f.target, true);
        else
            changeScreen(f.target);
        break;
    case kWindow:
        window(engine);
        break;
    case kSystemMenu:
        goToSystemMenu();
        break;
    case kPreviousPage:
        previousPage();
        break;
    case kTextSet:
        setTextSet(contextName, f.slotMode, f.target);
        break;
    case kActivateInput:
        activateInput(contextName, f.target);
        break;
    default:
        break;
    }
}

// Runs the settings hook first, then flags the menu settings as changed.
void settingsChanged() {
    ValueHelpers::systemSettingsHook();
    menuSettingsChanged = 1;
}

// Overwrites only the first character with the digit, so value must be 0 to 9. It adds a
// terminator only when the text was empty. For example, an empty text with value 6 becomes "6",
// and a text "5" with value 6 becomes "6".
void setFirstDigit(ParamKey key, int value) {
    ParameterSlot &slot = SystemParameters[std::size_t(key)];
    const bool wasEmpty = slot.text[0] == '\0';
    slot.text[0] = char('0' + value);
    if (wasEmpty) slot.text[1] = '\0';
}

// Steps outside 0 to kMaxLevel are ignored. For example, at level 9 a step of +1 returns with
// nothing changed, while at level 3 a step of -1 stores 2 and the text's first digit becomes '2'.
void stepContrast(int step) {
    const int level = systemValues.contrastLevel;
    if ((step > 0 && level >= kMaxLevel) || (step < 0 && level <= 0)) return;
    systemValues.contrastLevel = uint16_t(level + step);
    setFirstDigit(CONTRAST_LEVEL, systemValues.contrastLevel);
    settingsChanged();
}

// Brightness is stored as the whole number's text, not a single digit. A step down from 1 is
// ignored.
void stepBrightness(int step) {
    const int level = systemValues.brightLevel;
    if ((step > 0 && level >= kMaxLevel) || (step < 0 && level <= 1)) return;
    systemValues.brightLevel = uint16_t(level + step);
    SystemParameters[BRIGHT_LEVEL].set(QByteArray::number(systemValues.brightLevel));
    settingsChanged();
}

void setBuzzer(bool on) {
    systemValues.touchSound = on ? 1 : 0;
    setFirstDigit(SOUND, systemValues.touchSound);
    settingsChanged();
}

// Does nothing for panels whose model name starts with that prefix. Otherwise it enters the system
// menu, marks that the power page should return to the user screens, and shows the setup page if
// the stack has it.
void setupScreen() {
    if (panelModelName.left(6) == QLatin1String("ZR-305")) return;
    goToSystemMenu();
    powerPageBackToUser = 1;
    if (SystemStack && SystemStack->count() > kPowerSetupPage) SystemStack->setCurrentIndex(kPowerSetupPage);
}

void systemFunction(TouchActionEngine &engine) {
    switch (engine.function().subcode) {
    case kContrastUp:
        stepContrast(1);
        break;
    case kContrastDown:
        stepContrast(-1);
        break;
    case kBrightnessUp:
        stepBrightness(1);
        break;
    case kBrightnessDown:
        stepBrightness(-1);
        break;
    case kBuzzerOff:
        setBuzzer(false);
        break;
    case kBuzzerOn:
        setBuzzer(true);
        break;
    case kLogin:
        // Log-in only starts when the engine's owner is an HMI_Button. Other owners ignore this
        // subcode.
        if (auto *button = qobject_cast<HMI_Button *>(engine.owner())) button->requestLogin();
        break;
    case kSetupScreen:
        setupScreen();
        break;
    case kCaptureUsb:
        captureScreen(true);
        break;
    case kCaptureSd:
        captureScreen(false);
        break;
    default:
        break;
    }
}

// A template so that the page and the pop-up window types can share one dispatch. A null screen,
// or a tag that matches none of the list and chart names, drops the event.
template <typename Screen> void forwardTo(Screen *screen, const QString &tag, QEvent &event) {
    using namespace partevents;
    if (!screen) return;
    if (tag == QLatin1String(kAlarmHistoryName))
        screen->sendAlarmHistoryEvent(&event);
    else if (tag == QLatin1String(kAlarmListName))
        screen->sendAlarmListEvent(&event);
    else if (tag == QLatin1String(kDataListName))
        screen->sendDataListEvent(&event);
    else if (tag == QLatin1String(kAdvanceAlarmTableName))
        screen->sendAdvanceAlarmTableEvent(&event);
    else if (tag == QLatin1String(kHistoryTrendChartName))
        screen->sendHistoryTrendChartEvent(&event);
    else if (tag == QLatin1String(kLoggingDataListName))
        screen->sendLoggingDataListEvent(&event);
}

} // namespace

// Looks only at screen's direct children whose objectName contains "numinput" or "asciiinput". The
// low 16 bits of their inputId must equal target; for example, inputId 0x10005 matches target 5,
// and a target above 0xFFFF matches nothing. The matches are collected as QPointers first, because
// a press may delete a widget before the loop reaches it, and a deleted one is then skipped.
void touchInputs(QWidget *screen, uint32_t target, bool visibleOnly) {
    if (!screen) return;
    std::vector<QPointer<QWidget>> inputs;
    for (QObject *child : screen->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || (visibleOnly && !widget->isVisibleTo(screen))) continue;
        const QString name = widget->objectName();
        if (!name.contains(QLatin1String("numinput")) && !name.contains(QLatin1String("asciiinput")))
            continue;
        const QVariant id = widget->property("inputId");
        if (id.isValid() && (id.toUInt() & 0xFFFFu) == target) inputs.emplace_back(widget);
    }
    for (const QPointer<QWidget> &input : inputs) {
        // A real mouse event: a receiver reads it as one, so a bare QEvent would not do.
        if (!input) continue;
        // A press at the widget's centre, in both local and global coordinates. Only the press is
        // sent, with no release.
        const QPointF centre = QRectF(input->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, input->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &press);
    }
}

// Must run before the press engine calls any of these hooks, or those calls have nothing to reach.
void bind() {
    pressContext.screenFunction = &run;
    pressContext.sendCommand = &forwardCommand;
    pressContext.keypadOpen = &isKeypadOpen;
}

// Only group 0 is told the side. Group 4 runs on whichever side calls it.
void run(TouchActionEngine &engine, ActionSide side) {
    switch (engine.function().group) {
    case 0:
        screenFunction(engine, side);
        break;
    case 4:
        systemFunction(engine);
        break;
    default:
        break;
    }
}

void forwardCommand(QObject *context, const QString &tag, QEvent &event) {
    const QString name = nameOf(context);
    if (name.contains(QLatin1String("overlay1")))
        forwardTo(popupSlotWindow[0].data(), tag, event);
    else if (name.contains(QLatin1String("overlay2")))
        forwardTo(popupSlotWindow[1].data(), tag, event);
    else
        forwardTo(currentPage, tag, event);
}

// Marks the system menu as shown and hides the alarm pop-up, the banner, the message box and the
// error line. It closes the keypad after detaching its input, closes the station's recorded pop-up
// windows, stops the page timer and shows stack index 0.
void goToSystemMenu(bool hideMessageBox) {
    systemMenuShown = 1;
    // The alarm pop-up is hidden and moved back under baseWindow.
    if (advanceAlarmPopup && advanceAlarmPopup->isVisible()) {
        advanceAlarmPopup->hide();
        advanceAlarmPopup->setParent(baseWindow);
    }
    // The banner stays where it is (a child of the main window), only hidden.
    if (floatingBanner) floatingBanner->hide();
    if (hideMessageBox && panelMessageBox) panelMessageBox->hide();
    if (errorLine) errorLine->hide();
    clearCommErrorBlock();
    if (isKeypadOpen()) {
        if (currentPage) currentPage->keypadDetachInput();
        closeKeypadWindow(currentPage ? currentPage->objectName() : QString());
    }
    const int row = stationRow();
    const uint16_t popup1 = stationScreenField(row, StationScreenField::PopupWindow1);
    if (popup1 != 0) screenLoader.closeOverlapWin(0, popup1);
    const uint16_t popup2 = stationScreenField(row, StationScreenField::PopupWindow2);
    if (popup2 != 0) screenLoader.closeOverlapWin(1, popup2);
    ScreenLoader::stopPageTimer();
    if (TopStack) TopStack->setCurrentIndex(0);
    // Must come before currentPageNumber is cleared, or the saved return page would be 0.
    returnPageNumber = currentPageNumber;
    currentPageNumber = 0;
    setStationScreenField(row, StationScreenField::CurrentPage, 0);
}

// A bound control gets numbers above 0xFFFF clamped; for example, 0x12345 is sent as 0xFFFF.
// Without a control, such a number is ignored.
void requestScreen(uint32_t page, bool deferred) {
    const auto &control = screenControlLink().requestScreen;
    if (control) {
        control(uint16_t(page > 0xFFFF ? 0xFFFF : page), deferred);
        return;
    }
    // A number past any page table changes nothing; it is not cut down to one that exists.
    if (page > 0xFFFF) return;
    if (deferred) {
        pendingPage = uint16_t(page);
        return;
    }
    screenLoader.changeScreen(uint16_t(page), 1);
}

void changeScreen(uint32_t page) {
    requestScreen(page, false);
}

uint16_t pendingPageRequest() {
    return pendingPage;
}

// Clears pendingPage before changing the page, so a request made during the change stays pending
// instead of being wiped.
void applyPendingPageRequest() {
    const uint16_t page = pendingPage;
    pendingPage = 0;
    if (page != 0) screenLoader.changeScreen(page, 1);
}

void resetPendingPageRequest() {
    pendingPage = 0;
}

// Returns an empty string when there is no page, no project folder, the directory cannot be made,
// the path does not resolve or saving fails.
QString captureScreen(bool usb) {
    QWidget *page = currentPage;
    if (!page || projectFolder.isEmpty()) return {};
    QPixmap picture(page->size());
    // Filling with white first makes the areas the page leaves unpainted come out white.
    picture.fill(Qt::white);
    page->render(&picture);
    const QString root = projectFolder + (usb ? QStringLiteral("usb/") : QStringLiteral("sd/"));
    if (!QDir().mkpath(root + QStringLiteral("savepage"))) return {};
    // The file name is the clock's year_month_day_hour_minute_second, so it only changes once a
    // second.
    const QString name = clk::now().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss")) + QStringLiteral(".png");
    const QString path = partframe::resolveInside(root, QStringLiteral("savepage/") + name);
    if (path.isEmpty() || !picture.save(path, "PNG")) return {};
    return path;
}

} // namespace touchfunctions
