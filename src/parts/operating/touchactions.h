#pragma once
// TouchActionEngine owns what one touch does once accepted: the confirmation, the macros,
// the bit or word write of its DeviceActionBlock and the function of its TouchFunction, on
// the press side and on the release side, for a button or for a list of actions.
#include "core/devicetypes.h"
#include "parts/operating/presscontext.h"

#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <functional>

#pragma pack(push, 1)
struct TouchFunction {
    uint16_t group;
    uint16_t subcode;
    uint32_t slotMode;
    uint32_t target;
};

struct DeviceActionBlock {
    uint8_t wordFlags; // bit 7 source plus step, bit 5 increment or decrement, bit 6 add
    uint8_t reserved[2];
    DeviceTag target;
    DeviceTag source;
    double constant;    // bit: set value; word: value or step
    uint8_t actionCode; // 0 set, 1 reset, 2 momentary, 3 alternate

    bool sourcePlusStep() const { return wordFlags & 0x80; }
    bool stepping() const { return wordFlags & 0x20; }
    bool adds() const { return wordFlags & 0x40; }
};

// One action of a multi button, a bit-trigger list or the function-key table.
struct ButtonActionRecord {
    uint8_t unused;
    TouchFunction function;
    DeviceActionBlock device;
};
#pragma pack(pop)
static_assert(sizeof(TouchFunction) == 12);
static_assert(sizeof(DeviceActionBlock) == 54);
static_assert(sizeof(ButtonActionRecord) == 67);

// Writer name of every device write of a touch.
inline constexpr const char *kButtonWriter = "button";

class TouchActionEngine {
public:
    // lifeGuard: the object the engine lives in; when it goes while the confirmation dialog
    // runs, the action stops without touching the engine again.
    explicit TouchActionEngine(QObject *lifeGuard = nullptr);

    void loadAction(const ButtonActionRecord &record);
    void setFunction(uint16_t group, uint16_t subcode, uint32_t slotMode, uint32_t target);
    void setDeviceBlock(const DeviceActionBlock &block);

    // Each returns false when the engine's owner was deleted during the action.
    bool pressAction();
    bool releaseAction();
    // Runs each action of a list on one side, as a hidden executor would: executor mode is
    // on for the whole list and each record is loaded before its action runs.
    bool runList(const ButtonActionRecord *records, std::size_t count, ActionSide side);

    const TouchFunction &function() const { return m_function; }
    // The object the engine lives in (the button), or null.
    QObject *owner() const { return m_guard; }
    DeviceActionBlock &deviceBlock() { return m_device; }
    const DeviceActionBlock &deviceBlock() const { return m_device; }

    // The object whose objectName picks the screen of a command and names the writer's text
    // (a button's parent; a list's owner).
    QPointer<QObject> screenContext;

    bool executorMode = false;
    bool functionsOnPress = false;
    bool repeat = false;
    uint8_t modeByte = 0;
    struct {
        bool enabled = false;
        uint16_t autoRejectSeconds = 0;
        int32_t answer = 0;
    } confirmation;
    struct Macro {
        bool enabled = false;
        uint16_t number = 0;
    } pressMacro, releaseMacro;

    // The look of the button: ON or OFF, the watch that may drive it instead, and the timer
    // of a repeating command. Unset hooks do nothing.
    std::function<void(bool on)> setLook;
    std::function<bool()> lookWatchEnabled;
    std::function<void()> updateLookFromWatch;
    std::function<void()> armRepeat;

    // The command event of a list or chart group and subcode (0 when the group sends none),
    // and the objectName word of its receivers.
    static int commandEventType(uint16_t group, uint16_t subcode);
    static QString commandTag(uint16_t group);

private:
    bool alive() const { return !m_guarded || m_guard; }
    bool watching() const { return lookWatchEnabled && lookWatchEnabled(); }
    void look(bool on);
    // False when a BCD constant does not fit: the rest of the press action is skipped.
    bool pressDeviceAction();
    void pressBitAction(DeviceTag &target);
    bool pressWordAction(DeviceTag &target);
    void releaseMomentary(DeviceTag &target);
    void write(const DeviceTag &target, int32_t value);
    bool functionStep(ActionSide side);

    QPointer<QObject> m_guard;
    bool m_guarded = false;
    TouchFunction m_function{};
    DeviceActionBlock m_device{};
};
