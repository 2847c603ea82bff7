#pragma once
// Screen and window requests and the PLC devices that drive the screens: the control option
// record, the stored open and close requests, and their application by the page tick.
#include "core/devicetypes.h"

#include <array>
#include <cstdint>

#pragma pack(push, 1)
// The control option record as system.alm stores it.
struct ScreenControlOptions {
    uint8_t pageControl;
    uint8_t popup1Control;
    uint8_t popup2Control;
    uint8_t supWin1Control;
    uint8_t supWin2Control;
    uint8_t keypadControl;
    uint8_t unused6;
    DeviceTag pageDevice;
    DeviceTag popup1Device;
    DeviceTag popup2Device;
    DeviceTag supWin1Device;
    DeviceTag supWin2Device;
    DeviceTag keypadDevice;
    uint16_t simpleMacroCount; // read by the system.alm loader, not by screen control
};
#pragma pack(pop)
static_assert(sizeof(ScreenControlOptions) == 135);

class ScreenControl {
public:
    static constexpr int kRecordSize = 135;
    // Request words: open page, pop-up 1, pop-up 2, in-page 1, in-page 2 at 1..5; the close
    // words of the same targets at 7..11.
    static constexpr int kOpenPage = 1;
    static constexpr int kClosePage = 7;
    static constexpr int kCloseOffset = 6;

    // Copies the 135 bytes; null clears the record.
    void setControlOptions(const uint8_t *record);
    ScreenControlOptions controlOptions() const { return m_options; }

    void setOpenMode(uint8_t mode) { m_openMode = mode; }
    uint8_t openMode() const { return m_openMode; }
    uint8_t applyPending() const { return m_applyPending; }
    uint16_t requestWord(int index) const;

    // The low 16 bits of the keypad device's value.
    uint16_t readKeypadNumber();

    void requestScreen(uint16_t page, bool deferred);
    void changeScreen(uint16_t page) { requestScreen(page, false); }
    // slot 1 or 2.
    void requestOverlapWin(int slot, uint16_t window, bool deferred);
    void changeOverlapWin(int slot, uint16_t window) { requestOverlapWin(slot, window, false); }
    void requestSupWin(int slot, uint16_t window, bool deferred);
    void changeSupWin(int slot, uint16_t window) { requestSupWin(slot, window, false); }

    // Applies the stored requests and follows the control devices.
    void manageRequests();

    // A fresh program's state: no record, no requests, open mode 0.
    void reset();

private:
    void managePage();
    void managePopup(int slot);
    void manageSupWin(int slot);
    void storeRequest(int target, uint16_t number);
    void writeControlDevice(const DeviceTag &device, uint16_t value);
    bool controlled(int target) const;
    DeviceTag &device(int target);

    std::array<uint16_t, 12> m_requests{};
    uint8_t m_openMode = 0;
    uint8_t m_applyPending = 0;
    ScreenControlOptions m_options{};
};

extern ScreenControl screenControl;

// Routes the screen loader's requests and write-backs to screenControl.
void bindScreenControl();
// screenControl back to a fresh state, bound again.
void resetScreenControl();
