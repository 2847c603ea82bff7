/*
 * Runs the simple macro table. Each call of step takes one macro in turn, checks its security
 * level and its condition, then works through its steps in order. A step whose deviceStep is 0 is
 * a screen function: page and window requests go to the macro screen door, while the system menu,
 * previous page, text set and input activation are posted to the thread that owns m_guiContext.
 * Any other step acts on a device: a bit action sets, resets, pulses or toggles a bit, and a data
 * action writes a source plus a constant, an add or subtract step, or a constant shaped by
 * formula, shift and mask. allocMacros, setMacroHeader, allocSteps and setStep fill the table
 * before step is called.
 */
#include "macro/simplemacro.h"

#include "core/commentstore.h"
#include "core/iiwmask.h"
#include "core/maskedwrite.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/stationscreen.h"
#include "core/valuehelpers.h"
#include "macro/macroscreendoor.h"
#include "screen/hmi_errormsg.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Writer names given with each write: word-device and data writes use the first, bit and IIW
// writes use the second together with the page name, and add or subtract steps use the third.
const char *const kWordWriter = "SimpleMacro";
const char *const kBitWriter = "SIMPLE MACRO";
const char *const kStepWriter = "button";

// Values of a screen step's function field. A value outside 1..6 ends the rest of that macro's
// step list.
enum Function : uint16_t {
    kChangePage = 1,
    kWindow = 2,
    kSystemMenu = 3,
    kPreviousPage = 4,
    kTextBank = 5,
    kActivateInput = 6,
};

// Four bytes are compared, so the name must be "IIW" followed by its terminating zero; a longer
// name that starts with IIW does not match.
bool isBitWord(const DeviceTag &tag) {
    return std::memcmp(tag.name, "IIW", 4) == 0;
}

// floatOf and bitsOf move the 32 bits unchanged between an integer and a single, with no numeric
// conversion.
float floatOf(int32_t raw) {
    float f;
    std::memcpy(&f, &raw, 4);
    return f;
}
int32_t bitsOf(float f) {
    int32_t raw;
    std::memcpy(&raw, &f, 4);
    return raw;
}

// Toward zero through 64 bits; NaN gives 0 and values past the range saturate.
int64_t trunc64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}
// Keeps the low 32 bits as two's complement: 0x100000005 gives 5 and 0xFFFFFFFF gives -1.
int32_t low32(int64_t v) {
    return int32_t(uint32_t(uint64_t(v)));
}

// Every device write in this file passes through here with a writer name and optional text; the
// last argument is always 0.
void write(const DeviceTag &tag, int32_t value, const char *source, const QString &text = QString()) {
    plcAccess.writeDevice(tag, value, text, QLatin1StringView(source), 0);
}

// Text attached to bit writes; it is empty while no page is current.
QString pageName() {
    return currentPage ? currentPage->objectName() : QString();
}

// The sum of a source device and a step, in the target's data format; a target that is
// neither 16- nor 32-bit gets the source unchanged.
int32_t sourcePlusStep(const DeviceTag &target, int32_t source, double step) {
    // The source is taken as signed here, so for a 32-bit binary target a source of -1 plus a step
    // of 1 gives 0.
    const uint8_t width = target.width();
    // The float test comes before the width test, so a float target is summed as a single whatever
    // width it reports.
    if (target.format() == kFormatFloat) return bitsOf(float(double(floatOf(source)) + step));
    if (width != kWidthWord && width != kWidthDword) return source;
    if (target.format() == kFormatBcd) {
        int64_t sum = trunc64(double(ValueHelpers::bcdToBinary(source)) + step);
        // A 16-bit target keeps only the low word of the sum. For example 65535 + 1 = 65536
        // becomes 0, and 0 - 1 = -1 becomes 0xFFFF.
        if (width == kWidthWord) sum &= 0xFFFF;
        return ValueHelpers::binaryToBcd(low32(sum));
    }
    int64_t sum = trunc64(double(source) + step);
    if (width == kWidthWord) sum &= 0xFFFF;
    return low32(sum);
}
} // namespace

// The context object belongs to the constructing thread, so queued lambdas run on that thread's
// event loop.
SimpleMacroTable::SimpleMacroTable() : m_guiContext(std::make_unique<QObject>()) {}

SimpleMacroTable::~SimpleMacroTable() = default;

// Sends the turn back to the first macro. A count of zero or less leaves the table empty, and step
// then does nothing.
void SimpleMacroTable::allocMacros(int count) {
    m_macros.assign(std::size_t(count > 0 ? count : 0), Macro{});
    m_next = 0;
}

// Copies at most sizeof the header (524 bytes). A shorter record leaves the rest zero, a longer
// one is cut, and an index out of range is ignored.
void SimpleMacroTable::setMacroHeader(int i, const QByteArray &header) {
    if (i < 0 || i >= macroCount()) return;
    SimpleMacroHeader &h = m_macros[std::size_t(i)].header;
    h = {};
    std::memcpy(&h, header.constData(), std::min<std::size_t>(sizeof h, std::size_t(header.size())));
}

// The steps start zeroed and setStep fills them. A macro with no steps is still taken in its turn
// and does nothing.
void SimpleMacroTable::allocSteps(int i, int n) {
    if (i < 0 || i >= macroCount()) return;
    m_macros[std::size_t(i)].steps.assign(std::size_t(n > 0 ? n : 0), SimpleMacroStep{});
}

// Same copy rule as the header, at 383 bytes per step.
void SimpleMacroTable::setStep(int i, int j, const QByteArray &step) {
    if (i < 0 || i >= macroCount()) return;
    auto &steps = m_macros[std::size_t(i)].steps;
    if (j < 0 || j >= int(steps.size())) return;
    SimpleMacroStep &s = steps[std::size_t(j)];
    s = {};
    std::memcpy(&s, step.constData(), std::min<std::size_t>(sizeof s, std::size_t(step.size())));
}

void SimpleMacroTable::postToGui(std::function<void()> work) {
    // Queued, never blocking: a reset that waits for this thread cannot deadlock on it.
    QMetaObject::invokeMethod(m_guiContext.get(), std::move(work), Qt::QueuedConnection);
}

// Mode 1 runs only while the condition bit is 1, and mode 2 only while it is 0. Mode 3 blocks when
// the word condition reads false, and mode 4 blocks when the pattern check returns true. Any other
// mode lets the macro run.
bool SimpleMacroTable::conditionBlocked(SimpleMacroHeader &header) {
    ConditionBlock &c = header.condition;
    switch (c.mode()) {
    case 1:
        return ValueHelpers::conditionBit(c.limit) == 0;
    case 2:
        return ValueHelpers::conditionBit(c.limit) == 1;
    case 3:
        return !ValueHelpers::conditionWord(c.limit);
    case 4:
        return ValueHelpers::conditionPattern(c);
    default:
        return false;
    }
}

void SimpleMacroTable::step() {
    if (m_macros.empty()) return;
    // An index that no longer fits the table starts again at the first macro.
    if (m_next < 0 || m_next >= macroCount()) m_next = 0;
    Macro &macro = m_macros[std::size_t(m_next)];
    SimpleMacroHeader &header = macro.header;
    // The condition is consulted only for a nonzero mode. A refused macro still passes the turn
    // on.
    const bool refused = header.securityLevel > securityStore.currentLevel() ||
                         (header.condition.mode() != 0 && conditionBlocked(header));
    if (!refused) {
        for (const SimpleMacroStep &step : macro.steps) {
            if (step.deviceStep == 0) {
                // A screen step with an unknown function stops the whole macro, not just that
                // step.
                if (step.function < kChangePage || step.function > kActivateInput) break;
                runFunction(step);
                continue;
            }
            // The action is worked on a copy: nothing of a step's state is kept.
            SimpleMacroStep action = step;
            // The copy's target is read first, so bit, toggle and mask actions see the device's
            // current value in targetTag.value.
            plcAccess.readDevice(action.targetTag);
            // A value of 2 in deviceMode bits 0-1 selects a data action; 0, 1 and 3 all select a
            // bit action.
            if ((action.deviceMode & 0x03) == 2)
                runDataAction(action);
            else
                runBitAction(action);
        }
    }
    // With three macros, successive calls run 0, 1, 2, 0 and so on.
    m_next = m_next + 1 >= macroCount() ? 0 : m_next + 1;
}

void SimpleMacroTable::runFunction(const SimpleMacroStep &step) {
    MacroScreenDoor &door = macroscreen::door();
    const uint32_t target = step.target;
    switch (step.function) {
    case kChangePage:
        // Page numbers above 0xFFFF are ignored.
        if (target <= 0xFFFF) door.requestScreen(uint16_t(target), true);
        break;
    case kWindow: {
        // Example: windowSelector 0x21 gives slot 1 with operation 2. Slots 0-1 are overlap
        // windows 1-2 and slots 2-3 are sup windows 1-2. Slots 4-15 and operation 3 do nothing.
        const uint32_t operation = (step.windowSelector >> 4) & 0x03;
        if (target > 0xFFFF || operation > 2) break;
        const uint32_t slot = step.windowSelector & 0x0F;
        const uint16_t window = uint16_t(target);
        if (slot <= 1) {
            // Operation 0 sets open mode 1, operation 1 sets 0, and operation 2 inverts the door's
            // present mode. The overlap request always names the window.
            const uint8_t mode = operation == 0 ? 1 : operation == 1 ? 0 : (door.openMode() == 1 ? 0 : 1);
            door.setOpenMode(mode);
            door.requestOverlapWin(int(slot) + 1, window, true);
        } else if (slot <= 3) {
            const int supSlot = int(slot) - 1;
            // For a sup window a close also sends window 0. Example: slot 3, operation 2, open
            // mode 1 gives mode 0 and requestSupWin(2, 0).
            const bool close = operation == 1 || (operation == 2 && door.openMode() == 1);
            door.setOpenMode(close ? 0 : 1);
            door.requestSupWin(supSlot, close ? 0 : window, true);
        }
        break;
    }
    case kSystemMenu:
        // Posted because returnToSystemMenu hides and switches widgets, and it may run on the GUI
        // thread only.
        postToGui([] { returnToSystemMenu(); });
        break;
    case kPreviousPage:
        postToGui([] {
            const uint16_t page = currentPageNumber;
            // The previous page is cleared before the request, so running function 4 again finds 0
            // and does nothing.
            const uint16_t previous = screenLoader.previousScreen(page);
            screenLoader.setPreviousScreen(page, 0);
            if (previous != 0) macroscreen::door().requestScreen(previous, false);
        });
        break;
    case kTextBank: {
        // Any nonzero windowSelector means all screens; the set number is the low 16 bits of
        // target.
        const bool allScreens = step.windowSelector != 0;
        const uint16_t set = uint16_t(target);
        // The text-set numbers are the GUI thread's: the change is made there.
        postToGui([allScreens, set] {
            if (allScreens) {
                defaultCommentSet = set;
                pageCommentSet.fill(set);
            } else if (currentPageNumber < pageCommentSet.size()) {
                pageCommentSet[currentPageNumber] = set;
            }
            repaintAllParts = 1;
            textSetChanged = 1;
        });
        break;
    }
    case kActivateInput:
        postToGui([target] {
            if (!currentPage) return;
            // Only direct children of the page count. The matches are gathered first as QPointers,
            // so a field deleted by an earlier press becomes null and is skipped.
            std::vector<QPointer<QWidget>> inputs;
            for (QObject *child : currentPage->children()) {
                auto *widget = qobject_cast<QWidget *>(child);
                if (!widget) continue;
                const QString name = widget->objectName();
                if (!name.contains(QLatin1String("numinput")) && !name.contains(QLatin1String("asciiinput")))
                    continue;
                const QVariant id = widget->property("inputId");
                if (id.isValid() && id.toUInt() == target) inputs.emplace_back(widget);
            }
            for (const QPointer<QWidget> &input : inputs) {
                if (!input) continue;
                // A press is sent at the widget's centre; no release follows it.
                const QPointF centre = QRectF(input->rect()).center();
                QMouseEvent press(QEvent::MouseButtonPress, centre, input->mapToGlobal(centre),
                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(input, &press);
            }
        });
        break;
    default:
        break;
    }
}

void SimpleMacroTable::returnToSystemMenu() {
    systemMenuShown = 1;
    floatingBannerHideMark = 1;
    if (advanceAlarmPopup) advanceAlarmPopup->hide();
    if (floatingBanner) floatingBanner->hide();
    if (errorLine) errorLine->hide();
    clearCommErrorBlock();
    // The keypad's input is detached from the page before the keypad window is closed.
    if (isKeypadOpen()) {
        if (currentPage) currentPage->keypadDetachInput();
        closeKeypadWindow(currentPage ? currentPage->objectName() : QString());
    }
    const int row = stationRow();
    // The station row's two popup windows close through overlap slots 0 and 1; a field of 0 means
    // none is open.
    const uint16_t popup1 = stationScreenField(row, StationScreenField::PopupWindow1);
    if (popup1 != 0) screenLoader.closeOverlapWin(0, popup1);
    const uint16_t popup2 = stationScreenField(row, StationScreenField::PopupWindow2);
    if (popup2 != 0) screenLoader.closeOverlapWin(1, popup2);
    ScreenLoader::stopPageTimer();
    if (TopStack) TopStack->setCurrentIndex(0);
    // The page being left is saved in returnPageNumber before the current page becomes 0, both
    // globally and in the station row.
    returnPageNumber = currentPageNumber;
    currentPageNumber = 0;
    setStationScreenField(row, StationScreenField::CurrentPage, 0);
}

void SimpleMacroTable::runBitAction(SimpleMacroStep &action) {
    DeviceTag &target = action.targetTag;
    const uint8_t code = action.bitAction;
    // Codes above 3 write nothing.
    if (code > 3) return;
    if (target.kind == kKindWord) {
        // Example: bit 3 and a read value of 0x0001. Set writes 0x0009, reset writes 0x0001, and
        // toggle writes 0x0009.
        const uint32_t bit = 1u << target.bitNumber();
        const uint32_t value = uint32_t(target.value);
        switch (code) {
        case 0:
            write(target, int32_t(value | bit), kWordWriter);
            break;
        case 1:
            write(target, int32_t(value & ~bit), kWordWriter);
            break;
        case 2:
            // Both pulse writes come from the same read value, so the other bits of the word
            // return to what was read.
            write(target, int32_t(value | bit), kWordWriter);
            write(target, int32_t(value & ~bit), kWordWriter);
            break;
        default:
            write(target, int32_t(value ^ bit), kWordWriter);
            break;
        }
        return;
    }
    const QString text = pageName();
    if (isBitWord(target)) {
        // The bit number is the low four bits of the address (for example 0x25 gives bit 5). It is
        // stored in the low four bits of the flags before every write, and the value comes from
        // the iiw helpers.
        const uint8_t bit = uint8_t(uint32_t(target.address) & 15u);
        target.flags = uint16_t((target.flags & ~0x000Fu) | bit);
        switch (code) {
        case 0:
            write(target, int32_t(iiw::setBit(bit)), kBitWriter, text);
            break;
        case 1:
            write(target, int32_t(iiw::clearBit(bit)), kBitWriter, text);
            break;
        case 2:
            write(target, int32_t(iiw::setBit(bit)), kBitWriter, text);
            write(target, int32_t(iiw::clearBit(bit)), kBitWriter, text);
            break;
        default:
            write(target, int32_t(iiw::toggleBit(bit)), kBitWriter, text);
            break;
        }
        return;
    }
    switch (code) {
    case 0:
        // For a plain bit device, set writes the step's constant truncated, pulse writes 1 then 0,
        // and toggle writes the inverse of bit bitInByte of the value read.
        write(target, low32(trunc64(action.constant)), kBitWriter, text);
        break;
    case 1:
        write(target, 0, kBitWriter, text);
        break;
    case 2:
        write(target, 1, kBitWriter, text);
        write(target, 0, kBitWriter, text);
        break;
    default:
        write(target, ((uint32_t(target.value) >> target.bitInByte()) & 1u) ? 0 : 1, kBitWriter, text);
        break;
    }
}

void SimpleMacroTable::runDataAction(SimpleMacroStep &action) {
    DeviceTag &target = action.targetTag;
    const uint8_t format = target.format();
    const bool is32 = target.width() == kWidthDword;
    const uint32_t current = uint32_t(target.value);

    // The branches take precedence in order: bit 7 (source plus constant), then bit 5 (add or
    // subtract), then the constant path.
    if (action.deviceMode & 0x80) {
        DeviceTag source = action.sourceTag;
        plcAccess.readDevice(source);
        write(target, sourcePlusStep(target, source.value, action.constant), kWordWriter);
        return;
    }
    if (action.deviceMode & 0x20) {
        const bool adds = (action.deviceMode & 0x40) != 0;
        const double step = adds ? action.constant : -action.constant;
        // The target is read again into a copy, and the step applies to that fresh value. For
        // example, a binary target of 10 with constant 3 and bit 6 clear writes 7.
        DeviceTag now = target;
        plcAccess.readDevice(now);
        int32_t value;
        if (format == kFormatFloat)
            value = bitsOf(float(double(floatOf(now.value)) + step));
        else if (format == kFormatBcd)
            value = ValueHelpers::binaryToBcd(
                low32(trunc64(double(ValueHelpers::bcdToBinary(now.value)) + step)));
        else
            value = low32(trunc64(double(uint32_t(now.value)) + step));
        write(target, value, kStepWriter);
        return;
    }

    // The start value: the constant as a single's bits, or as the integer "%.0f" prints; a
    // BCD target reads that text's digits as hexadecimal once (12 becomes 0x12).
    uint32_t v;
    // Only a BCD target can fail here; the flag is checked after the formula, shift and mask have
    // run.
    bool bcdFits = true;
    if (format == kFormatFloat) {
        v = uint32_t(bitsOf(float(action.constant)));
    } else if (format == kFormatBcd) {
        v = 0;
        bcdFits = ValueHelpers::printedBcd(action.constant, is32, v);
    } else {
        v = uint32_t(ValueHelpers::printedInt32(action.constant));
    }

    const uint32_t word = action.operationWord;
    // Bits 16-19 select a formula, bits 4-7 a shift with bits 8-15 as its amount, and bits 0-3 a
    // mask mode. They are applied in that order. The formula section is copied from the step
    // starting at operationWord.
    if ((word >> 16) & 0x0F) {
        MacroFormulaSection section;
        std::memcpy(&section,
                    reinterpret_cast<const char *>(&action) + offsetof(SimpleMacroStep, operationWord),
                    sizeof section);
        // A float target's raw values are singles' bit patterns: the formula takes the numbers.
        auto operandOf = [format](uint32_t raw) {
            // For a float target the raw bits are read as a single, so 0x3F800000 enters the
            // formula as 1.0.
            return format == kFormatFloat ? double(floatOf(int32_t(raw))) : double(raw);
        };
        for (FormulaOperand &operand : section.operands) {
            if (operand.kind == 1) {
                // Kind 1 takes the start value and kind 3 reads its device; operands of other
                // kinds keep what the record holds.
                operand.value = operandOf(v);
            } else if (operand.kind == 3) {
                DeviceTag tag = operand.tag;
                plcAccess.readDevice(tag);
                operand.value = operandOf(uint32_t(tag.value));
            }
        }
        v = uint32_t(ValueHelpers::evalMacroFormula(section));
    }
    if ((word >> 4) & 0x0F)
        v = ValueHelpers::applyShift(v, uint8_t((word >> 4) & 0x0F), uint16_t((word >> 8) & 0xFF), is32);
    // The mask merges v into current, which is the target value read when the step began.
    if (word & 0x0F) v = writeThroughMask(v, current, action.mask, uint8_t(word & 0x0F));

    // A BCD pattern that does not fit the target writes nothing.
    if (format == kFormatBcd && !bcdFits) return;
    write(target, int32_t(v), kWordWriter);
}
