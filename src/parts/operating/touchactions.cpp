/*
 * Runs one accepted touch. pressAction asks for confirmation, runs the press macro, refreshes and
 * writes the target device, then runs the function step; releaseAction runs the release macro,
 * undoes a momentary bit and runs the function step unless it already ran on press. Bit writes
 * handle three target shapes (a bit inside a word, an IIW word, a plain bit); word writes set a
 * constant or add a step to the target or to a source. Each step that can run outside code
 * re-checks the owner's guard and returns false once the owner is gone.
 */
#include "parts/operating/touchactions.h"

#include "core/iiwmask.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "parts/valuecast.h"
#include "screen/hmi_messageboxdialog.h"
#include "screen/partevents.h"

#include <QEvent>
#include <cmath>
#include <cstring>

namespace {

// Reinterprets a 32-bit device value as an IEEE float without conversion; bitsOf is the reverse.
float floatOf(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int32_t bitsOf(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Keeps the low 32 bits and wraps: 0x100000005 gives 5.
int32_t low32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// True only for a tag named exactly "IIW".
bool isBitWord(const DeviceTag &tag) {
    return tag.name[0] == 'I' && tag.name[1] == 'I' && tag.name[2] == 'W' && tag.name[3] == '\0';
}

uint32_t withBit(uint32_t value, uint8_t bit, bool on) {
    // The bit number is taken modulo 16, so bit 17 acts on bit 1.
    const uint32_t m = 1u << (bit & 15u);
    return on ? (value | m) : (value & ~m);
}

void storeBitNumber(DeviceTag &tag, uint8_t bit) {
    // The bit number lives in the low nibble of the tag's flags; the other flag bits stay as they
    // are.
    tag.flags = uint16_t((tag.flags & ~0x000Fu) | (bit & 0x0Fu));
}

} // namespace

TouchActionEngine::TouchActionEngine(QObject *lifeGuard)
    : m_guard(lifeGuard), m_guarded(lifeGuard != nullptr) {}

void TouchActionEngine::loadAction(const ButtonActionRecord &record) {
    m_function = record.function;
    m_device = record.device;
    // modeByte starts as the record's action code; a set press clears it, a momentary press makes
    // it 2, and each release clears it.
    modeByte = record.device.actionCode;
}

void TouchActionEngine::setFunction(uint16_t group, uint16_t subcode, uint32_t slotMode, uint32_t target) {
    m_function = TouchFunction{group, subcode, slotMode, target};
}

void TouchActionEngine::setDeviceBlock(const DeviceActionBlock &block) {
    m_device = block;
}

void TouchActionEngine::look(bool on) {
    if (setLook) setLook(on);
}

void TouchActionEngine::write(const DeviceTag &target, int32_t value) {
    // The writer text is the screen context's objectName, or empty when there is no context.
    const QByteArray text = screenContext ? screenContext->objectName().toLatin1() : QByteArray();
    plcAccess.writeDevice(target, value, QLatin1StringView(text), QLatin1StringView(kButtonWriter), 0);
}

bool TouchActionEngine::pressAction() {
    // Copies: the engine may be gone after a nested event loop or a macro.
    const QPointer<QObject> guard = m_guard;
    const bool guarded = m_guarded;
    // gone is true only when a guard was given and its object has since been deleted; an unguarded
    // engine never stops this way.
    const auto gone = [&guard, guarded] { return guarded && !guard; };

    // A repeating press skips the confirmation, the macro and the device write, and only resends
    // the function.
    if (!repeat) {
        if (confirmation.enabled) {
            int answer = 0;
            if (HMI_MessageBoxDialog *dialog = globalMessageBoxDialog.data()) {
                dialog->setText(QStringLiteral("continue?"), true);
                dialog->setAutoRejectSeconds(confirmation.autoRejectSeconds);
                answer = dialog->exec();
                if (gone()) return false;
            }
            // Without a dialog to ask, nothing is confirmed.
            confirmation.answer = answer;
            // A declined confirmation ends the action but still reports the owner as alive.
            if (answer == 0) return true;
        }
        if (pressMacro.enabled) {
            presshooks::runMacro(pressMacro.number);
            if (gone()) return false;
        }
        // Refreshes the target's value first, since the bit and step writes read target.value.
        plcAccess.readDevice(m_device.target);
        if (!watching() && !executorMode) look(true);
        // A BCD constant that does not fit stops the press before the look update and the
        // function.
        if (!pressDeviceAction()) return true;
        if (watching() && updateLookFromWatch) updateLookFromWatch();
    }
    if (!functionsOnPress) return true;
    return functionStep(ActionSide::Press);
}

bool TouchActionEngine::releaseAction() {
    const QPointer<QObject> guard = m_guard;
    const bool guarded = m_guarded;

    if (releaseMacro.enabled) {
        presshooks::runMacro(releaseMacro.number);
        if (guarded && !guard) return false;
    }
    DeviceTag &target = m_device.target;
    plcAccess.readDevice(target);
    modeByte = 0;
    if (!watching() && !executorMode) look(false);
    // Only a bit target whose record action is momentary (code 2) is written back on release.
    if (target.writeMode() == 1 && m_device.actionCode == 2) releaseMomentary(target);
    if (watching() && updateLookFromWatch) updateLookFromWatch();
    // When the functions ran on press, the release does not run them again.
    if (functionsOnPress) return true;
    return functionStep(ActionSide::Release);
}

bool TouchActionEngine::runList(const ButtonActionRecord *records, std::size_t count, ActionSide side) {
    if (!records) return true;
    // Every record replaces the engine's function and device block, so after the list they hold
    // the last record.
    const bool wasExecutor = executorMode;
    executorMode = true;
    for (std::size_t i = 0; i < count; ++i) {
        loadAction(records[i]);
        const bool alive = side == ActionSide::Press ? pressAction() : releaseAction();
        // A record whose owner vanished stops the list at once.
        if (!alive) return false;
    }
    executorMode = wasExecutor;
    return true;
}

bool TouchActionEngine::pressDeviceAction() {
    DeviceTag &target = m_device.target;
    // Write mode 1 is a bit write and 2 a word write; any other mode writes nothing and lets the
    // action go on.
    switch (target.writeMode()) {
    case 1:
        pressBitAction(target);
        return true;
    case 2:
        return pressWordAction(target);
    default:
        return true;
    }
}

void TouchActionEngine::pressBitAction(DeviceTag &target) {
    const uint8_t code = m_device.actionCode;
    const double constant = m_device.constant;
    // A bit inside a word is a read-modify-write of the value the press just read. Set and
    // momentary make the bit equal to whether the constant is non-zero, reset clears it, and
    // alternate flips it.
    if (target.kind == kKindWord) {
        const uint8_t bit = target.bitNumber();
        uint32_t value = uint32_t(target.value);
        switch (code) {
        case 0:
            value = withBit(value, bit, constant != 0.0);
            modeByte = 0;
            break;
        case 1:
            value = withBit(value, bit, false);
            break;
        case 2:
            value = withBit(value, bit, constant != 0.0);
            modeByte = 2;
            break;
        case 3:
            value ^= 1u << bit;
            break;
        default:
            break;
        }
        write(target, int32_t(value));
        return;
    }
    // For an IIW word the bit is the low four address bits; it is stored in the tag's flags, and
    // the written value is the mask iiw builds for it.
    if (isBitWord(target)) {
        const uint8_t bit = uint8_t(uint32_t(target.address) & 15u);
        storeBitNumber(target, bit);
        uint32_t mask;
        switch (code) {
        case 0:
            mask = iiw::setBit(bit);
            break;
        case 1:
            mask = iiw::clearBit(bit);
            break;
        case 2:
            mask = iiw::setBit(bit);
            modeByte = 2;
            break;
        case 3:
            mask = iiw::toggleBit(bit);
            break;
        default:
            mask = iiw::value();
            break;
        }
        write(target, int32_t(mask));
        return;
    }
    // A plain bit takes the constant truncated to an integer for set and momentary, 0 for reset,
    // and the inverse of its current bit for alternate.
    switch (code) {
    case 0:
        write(target, valuecast::truncToInt32(constant));
        break;
    case 1:
        write(target, 0);
        break;
    case 2:
        write(target, valuecast::truncToInt32(constant));
        modeByte = 2;
        break;
    case 3:
        write(target, ((uint32_t(target.value) >> target.bitInByte()) & 1u) == 0 ? 1 : 0);
        break;
    default:
        break;
    }
}

bool TouchActionEngine::pressWordAction(DeviceTag &target) {
    const uint8_t format = target.format();
    const bool is32 = target.width() == kWidthDword;
    const double step = m_device.constant;
    int32_t value = 0;
    // Source plus step reads the source device and writes source + constant into the target. For
    // BCD, a 16-bit source 0x0099 with step 1 decodes to 99, becomes 100 and encodes as 0x0100;
    // for binary, a 16-bit 65535 + 1 is masked to 0.
    if (m_device.sourcePlusStep()) {
        plcAccess.readDevice(m_device.source);
        const int32_t source = m_device.source.value;
        if (format == kFormatFloat) {
            value = bitsOf(float(double(floatOf(source)) + step));
        } else if (format == kFormatBcd) {
            int64_t sum = valuecast::truncTo64(double(ValueHelpers::bcdToBinary(source)) + step);
            if (!is32) sum &= 0xFFFF;
            value = ValueHelpers::binaryToBcd(low32(sum));
        } else {
            int64_t sum = valuecast::truncTo64(double(source) + step);
            if (!is32) sum &= 0xFFFF;
            value = low32(sum);
        }
    } else if (m_device.stepping()) {
        const bool adds = m_device.adds();
        const int32_t current = target.value;
        if (format == kFormatFloat) {
            const double f = floatOf(current);
            value = bitsOf(float(adds ? f + step : f - step));
        } else if (format == kFormatBcd) {
            const double b = ValueHelpers::bcdToBinary(current);
            value = ValueHelpers::binaryToBcd(low32(valuecast::truncTo64(adds ? b + step : b - step)));
        } else {
            const int64_t s = valuecast::truncTo64(step);
            int64_t result = adds ? int64_t(current) + s : int64_t(current) - s;
            // A sum goes whole; the write service stores only the target's width.
            if (!adds && !is32) result &= 0xFFFF;
            value = low32(result);
        }
    } else if (format == kFormatFloat) {
        value = bitsOf(float(m_device.constant));
    } else if (format == kFormatBcd) {
        // The constant's decimal digits become the BCD nibbles; a pattern that does not fit
        // the target (or a negative constant) writes nothing.
        uint32_t pattern = 0;
        if (!ValueHelpers::printedBcd(m_device.constant, is32, pattern)) return false;
        value = int32_t(pattern);
    } else {
        value = ValueHelpers::printedInt32(m_device.constant);
    }
    write(target, value);
    return true;
}

void TouchActionEngine::releaseMomentary(DeviceTag &target) {
    const double constant = m_device.constant;
    if (target.kind == kKindWord) {
        // The momentary bit is set to the inverse of what the press wrote: a constant of 0 sets
        // it, and any other constant clears it.
        write(target, int32_t(withBit(uint32_t(target.value), target.bitNumber(), constant == 0.0)));
        return;
    }
    if (isBitWord(target)) {
        // The bit the press used, also when the record was loaded again for the release.
        const uint8_t bit = uint8_t(uint32_t(target.address) & 15u);
        storeBitNumber(target, bit);
        write(target, int32_t(iiw::clearBit(bit)));
        return;
    }
    // A plain bit gets 0 when the constant is exactly 1.0, and 1 otherwise.
    write(target, constant != 1.0 ? 1 : 0);
}

int TouchActionEngine::commandEventType(uint16_t group, uint16_t subcode) {
    using namespace partevents;
    const auto within = [subcode](int first, int count) {
        // A subcode from 1 to count maps to first + subcode, and any other subcode maps to first
        // itself: with a count of 5, subcode 3 gives first + 3 and subcode 6 gives first.
        return subcode >= 1 && subcode <= count ? first + subcode : first;
    };
    switch (group) {
    case 1:
        return within(kListCommandFirst, kListCommandLast - kListCommandFirst);
    case 2:
        // Subcodes 6 and 7 of group 2 map to the fixed offsets 9 and 11, outside the range that
        // the other subcodes use.
        if (subcode == 6) return kListCommandFirst + 9;
        if (subcode == 7) return kListCommandFirst + 11;
        return within(kListCommandFirst, kListPageDown - kListCommandFirst);
    case 3:
        return within(kListCommandFirst, kListPageDown - kListCommandFirst);
    case 5:
        return within(kAdvanceAlarmTableCommandFirst,
                      kAdvanceAlarmTableCommandLast - kAdvanceAlarmTableCommandFirst);
    case 6:
        return within(kHistoryTrendCommandFirst, kHistoryTrendCommandLast - kHistoryTrendCommandFirst);
    case 7:
        // Subcode 1 gives the down event; every other subcode gives the up event.
        return subcode == 1 ? kLoggingListDown : kLoggingListUp;
    default:
        return 0;
    }
}

QString TouchActionEngine::commandTag(uint16_t group) {
    using namespace partevents;
    switch (group) {
    case 1:
        return QLatin1String(kAlarmHistoryName);
    case 2:
        return QLatin1String(kAlarmListName);
    case 3:
        return QLatin1String(kDataListName);
    case 5:
        return QLatin1String(kAdvanceAlarmTableName);
    case 6:
        return QLatin1String(kHistoryTrendChartName);
    case 7:
        return QLatin1String(kLoggingDataListName);
    default:
        return {};
    }
}

bool TouchActionEngine::functionStep(ActionSide side) {
    const QPointer<QObject> guard = m_guard;
    const bool guarded = m_guarded;
    const uint16_t group = m_function.group;
    // Groups 0 and 4 go to the bound screen function along with the engine itself; with none bound
    // nothing happens, and the result only reports whether the owner survived.
    if (group == 0 || group == 4) {
        if (pressContext.screenFunction) pressContext.screenFunction(*this, side);
        return !(guarded && !guard);
    }
    const int type = commandEventType(group, m_function.subcode);
    // A group with no command event (type 0) sends nothing and counts as alive.
    if (type == 0) return true;
    // On press, subcodes 2 and 3 of group 6 set repeat, so later presses only resend this command.
    if (side == ActionSide::Press && group == 6 && (m_function.subcode == 2 || m_function.subcode == 3))
        repeat = true;
    QEvent command(static_cast<QEvent::Type>(type));
    presshooks::sendCommand(screenContext, commandTag(group), command);
    if (guarded && !guard) return false;
    // The repeat timer is armed only after the command has gone out and the owner is still there.
    if (side == ActionSide::Press && repeat && armRepeat) armRepeat();
    return true;
}
