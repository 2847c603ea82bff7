#pragma once
// The background macro scheduler: the scheduled macros of "macro.dat", the device-address
// tables of "DeviceAddress.dat" and the background interpreter, run one macro per start on a
// thread of its own. The page tick asks it to start the next periodic or round-robin macro.
#include "core/conditions.h"
#include "macro/macrooperand.h"
#include "macro/macrovm.h"

#include <QByteArray>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#pragma pack(push, 1)
// One 340-byte record of "macro.dat".
struct MacroRecord {
    int32_t id;
    uint8_t unused1[65];
    uint8_t subMacro;     // non-zero: sub-macro table, never scheduled
    uint8_t noRoundRobin; // non-zero: left out of the round robin
    uint8_t unused2;
    ConditionBlock condition;
    uint8_t periodic; // non-zero: periodic scan; 1 also keeps it out of the round robin
    uint16_t periodSeconds;
};
#pragma pack(pop)
static_assert(sizeof(MacroRecord) == 340);

class HMI_Script : public QThread {
    Q_OBJECT
public:
    // Creates the background interpreter, then loads "macro.dat" into it and into the two
    // given interpreters (either may be null) and reads "DeviceAddress.dat".
    HMI_Script(MacroVm *buttonVm, MacroVm *pageVm, QObject *parent = nullptr);
    // Stops a running macro at its next jump and waits for the thread.
    ~HMI_Script() override;

    void loadMacroTable();
    void loadDeviceAddressTable();

    bool startPeriodicMacro();
    bool startNextMacro();
    bool startSimpleMacroStep();
    void setPendingMacro(int id, bool fromRoundRobin);

    bool makeDeviceTag(DeviceTag &tag, const MacroDeviceOperand &operand) const {
        return m_devices.makeDeviceTag(tag, operand);
    }
    bool resolveDeviceOffset(DeviceTag &tag, bool wordAccess) const {
        return m_devices.resolveDeviceOffset(tag, wordAccess);
    }
    const MacroDeviceTable &deviceTable() const { return m_devices; }
    MacroVm &backgroundVm() { return m_vm; }

    // One step of the simple macros, run on this thread after the macro of a start; unset
    // while the project has none.
    std::function<void()> simpleMacroStep;

    // Asks a running macro to end at its next taken jump (a delay ends at once); the thread
    // then finishes.
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }

    // --- the built-ins' device, delay and text methods (any interpreter's thread)
    static constexpr int kTextBufferSize = 256;
    // Formatted numbers longer than this append nothing.
    static constexpr int kMaxNumberText = 15;

    // Bit of a word device, a bit device, or the "IIW" mask bit (address AND 15).
    void setBit(const MacroDeviceOperand &device);
    void resetBit(const MacroDeviceOperand &device);
    void toggleBit(const MacroDeviceOperand &device);
    void fillDevices(int16_t value, const MacroDeviceOperand &first, uint16_t count);
    void copyDevices(const MacroDeviceOperand &source, const MacroDeviceOperand &destination, uint16_t count);
    // Sleeps the calling thread; with a stop flag the wait ends as soon as it is raised.
    void sleepMs(uint32_t ms, const std::atomic_bool *stop);
    void readSevenWords(const MacroDeviceOperand &device);
    void sendTextBuffer(uint16_t connection);
    void sendAndClearTextBuffer(uint16_t connection);
    void appendPresetString(uint16_t number);
    void appendDeviceText(const MacroDeviceOperand &first, uint16_t length, uint16_t order);
    void appendInteger(int32_t value);
    void appendFixed(double value, uint16_t decimals);
    void clearTextBuffer();
    void appendDeviceFixed(int32_t value, uint16_t decimals);
    // A copy of the used bytes.
    QByteArray textBuffer() const;

    // Replaces the real sleep of sleepMs when set (tests).
    std::function<void(uint32_t ms)> sleeper;

    uint16_t macroCount() const { return uint16_t(m_records.size()); }
    const MacroRecord &record(int index) const { return m_records[std::size_t(index)]; }
    int roundRobinCursor() const { return m_roundRobinCursor; }
    int periodicCursor() const { return m_periodicCursor; }

protected:
    void run() override;

private:
    bool blocked(MacroRecord &record);
    void startThread();
    enum class BitOp { Set, Reset, Toggle };
    void changeBit(const MacroDeviceOperand &device, BitOp op, const char *source);
    // Appends the bytes whole, or nothing when they would pass the buffer's end.
    void appendBytes(const char *bytes, qsizetype count);

    MacroVm m_vm;
    MacroVm *m_buttonVm;
    MacroVm *m_pageVm;
    MacroDeviceTable m_devices;
    std::vector<MacroRecord> m_records;
    std::vector<int32_t> m_lastRun;
    int m_roundRobinCursor = 0;
    int m_periodicCursor = 0;
    int m_pendingId = 0;
    bool m_pendingRoundRobin = false;
    bool m_pendingPeriodic = false;
    // Set when the periodic scan started the thread: the round robin of the same refresh
    // then starts nothing, even when that macro already ended.
    bool m_periodicJustStarted = false;
    std::atomic_bool m_stop{false};
    std::mutex m_stopMutex;
    std::condition_variable m_stopSignal;

    // The serial text buffer, shared by the GUI and scheduler threads.
    mutable std::mutex m_textMutex;
    char m_text[kTextBufferSize] = {};
    int16_t m_textLength = 0;
};
