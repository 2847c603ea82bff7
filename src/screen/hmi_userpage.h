#pragma once
// One page of the project as a widget: its parts, page data, in-page window slots, pop-up and
// keypad placement, the keypad edits of its inputs and the gesture that opens the system menu.
#include "screen/keypadedit.h"
#include "screen/pagedatagroup.h"
#include "screen/partevents.h"
#include "screen/screentarget.h"

#include <QWidget>
#include <array>
#include <cstdint>

class QEvent;

class HMI_UserPage : public QWidget, public PageScreenTarget {
    Q_OBJECT
public:
    // Capacities of the page's data groups: the page itself, in-page slots 1 and 2.
    static constexpr int kPageGroupCapacity = 30;
    static constexpr int kSlotGroupCapacity = 15;

    HMI_UserPage(uint16_t pageNumber, QWidget *parent);
    ~HMI_UserPage() override;

    // True when the user level reaches level; otherwise asks the login prompt for a password
    // (enterID(2)) and answers false.
    bool checkSecurity(uint8_t level);
    uint8_t securityLevel() const { return m_securityLevel; }
    uint16_t pageNumber() const { return m_pageNumber; }
    uint16_t screenFileNumber() const { return m_screenFileNumber; }

    // --- the loader's side
    QWidget *layerWidget() override { return this; }
    void setOverlapWinModes(uint32_t mode1, uint32_t mode2) override;
    void setOverlapWinPlaces(uint32_t code1, uint16_t x1, uint16_t y1, uint32_t code2, uint16_t x2,
                             uint16_t y2) override;
    void setSupWinModes(uint32_t mode1, uint32_t mode2) override;
    void setSupWinPlaces(uint32_t code1, uint16_t x1, uint16_t y1, uint32_t code2, uint16_t x2,
                         uint16_t y2) override;
    void setKeypadPlaceMode(uint32_t mode) override { m_keypadPlaceMode = uint8_t(mode); }
    void setKeypadPlace(uint32_t code, uint16_t x, uint16_t y) override;
    void setSecurityLevel(uint8_t level) override { m_securityLevel = level; }

    // --- page data; tables or entries past a group's capacity are refused
    void addPageDataTable(uint16_t id, uint16_t count) override { addDataTable(0, id, count); }
    void setPageDataTableValue(uint16_t id, uint16_t index, uint32_t value) override {
        setDataTableValue(0, id, index, value);
    }
    void addDataTable(int group, uint16_t id, uint16_t count) override;
    void setDataTableValue(int group, uint16_t id, uint16_t index, uint32_t value) override;
    uint32_t *dataTableValue(uint16_t id, uint16_t index, int group);
    void addDataAddress(uint16_t id, const char *entry, int group) override;
    const char *dataAddress(uint16_t id, int group) const;
    const PageDataGroup *dataGroup(int group) const;

    // --- in-page window slots
    void openSupWin(uint16_t slot, uint16_t window);
    void closeSupWin(uint16_t slot);
    void closeSupWinIfShown(uint16_t slot, uint16_t window);
    uint16_t supWin1Number() const;
    uint16_t supWin2Number() const;
    uint16_t supWinNumber(uint16_t slot) const { return slot == 1 ? supWin1Number() : supWin2Number(); }
    uint16_t supWin1X() const { return m_supWin1X; }
    uint16_t supWin1Y() const { return m_supWin1Y; }
    uint16_t supWin2X() const { return m_supWin2X; }
    uint16_t supWin2Y() const { return m_supWin2Y; }
    uint8_t supWin1Mode() const { return m_supWin1Mode; }
    uint8_t supWin2Mode() const { return m_supWin2Mode; }
    uint8_t supWin1Code() const { return m_supWin1Code; }
    uint8_t supWin2Code() const { return m_supWin2Code; }
    // The fixed positions the page header gave the slots.
    uint16_t supWinFixedX(int slot) const { return slot == 1 ? m_supWin1FixedX : m_supWin2FixedX; }
    uint16_t supWinFixedY(int slot) const { return slot == 1 ? m_supWin1FixedY : m_supWin2FixedY; }
    // Written by the placement step of the in-page loader.
    void setSupWinOrigin(int slot, uint16_t x, uint16_t y);

    // --- pop-up placement of this page's pop-up slots (0 "overlay1", 1 "overlay2")
    uint8_t popupMode(int slot) const { return slot == 0 ? m_popup1Mode : m_popup2Mode; }
    uint8_t popupCode(int slot) const { return slot == 0 ? m_popup1Code : m_popup2Code; }
    uint16_t popupX(int slot) const { return slot == 0 ? m_popup1X : m_popup2X; }
    uint16_t popupY(int slot) const { return slot == 0 ? m_popup1Y : m_popup2Y; }

    // --- keypad placement, read by the keypad window
    uint8_t keypadPlaceMode() const { return m_keypadPlaceMode; }
    uint8_t keypadPlaceCode() const { return m_keypadPlaceCode; }
    uint16_t keypadPlaceX() const { return m_keypadPlaceX; }
    uint16_t keypadPlaceY() const { return m_keypadPlaceY; }

    // --- keypad edits of this page's inputs
    void keypadSetInputInfo(const uint8_t *info) { m_keypad.setInputInfo(info); }
    void keypadAttachInput(QWidget *input) { m_keypad.attachInput(input); }
    void keypadDetachInput() { m_keypad.detachInput(); }
    void keypadInputChar(char ch) { m_keypad.inputChar(ch); }
    void keypadBackSpace() { m_keypad.backSpace(); }
    void keypadClear() { m_keypad.clear(); }
    void keypadClearInputText() { m_keypad.clearInputText(); }
    void keypadDecrement() { m_keypad.decrement(); }
    void keypadIncrement() { m_keypad.increment(); }
    void keypadToggleSign() { m_keypad.toggleSign(); }
    void keypadNegative() { m_keypad.negative(); }
    void keypadCancel() { m_keypad.cancel(); }
    void keypadEnter() { m_keypad.enter(); }
    QWidget *keypadInput() const { return m_keypad.input(); }
    QByteArray keypadBuffer() const { return m_keypad.buffer(); }
    KeypadEditState &keypadState() { return m_keypad; }

    // --- command forwarders: the caller owns the event
    void sendAlarmHistoryEvent(QEvent *event);
    void sendAlarmListEvent(QEvent *event);
    void sendDataListEvent(QEvent *event);
    void sendAdvanceAlarmTableEvent(QEvent *event);
    void sendHistoryTrendChartEvent(QEvent *event);
    void sendLoggingDataListEvent(QEvent *event);

    // Leaves the running screen for the system menu (the gesture's last step).
    void enterSystemMenu();
    uint8_t tapCount() const { return m_tapCount; }

    // Timing fields of the page tick; all zero when the page is made.
    uint32_t lastRefreshTime = 0;
    uint32_t lastSecondTime = 0;
    uint32_t lastHalfSecondTime = 0;
    uint32_t lastPageCycleTime = 0;
    uint32_t pageCycleInterval = 0;
    uint32_t lastSupWin1CycleTime = 0;
    uint32_t supWin1CycleInterval = 0;
    uint32_t lastSupWin2CycleTime = 0;
    uint32_t supWin2CycleInterval = 0;

signals:
    void enterID(int id);

protected:
    bool event(QEvent *event) override;
    // The page tick: everything the running panel does by itself.
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    PageDataGroup *group(int g);
    // Where this page's slot state lives: the shared table by screen file number, or the page
    // itself when the number lies past the table.
    uint8_t *slotState();
    const uint8_t *slotState() const;
    void setSupWinNumber(uint16_t slot, uint16_t window);
    void askLoginPrompt(int id);
    // The tick's timed steps, skipped while a keypad is open.
    void runTimedBlock(QEvent &refresh, QEvent &tick);

    uint16_t m_pageNumber = 0;
    uint16_t m_screenFileNumber = 0;
    uint8_t m_securityLevel = 0;
    uint8_t m_popup1Mode = 0;
    uint8_t m_popup2Mode = 0;
    uint8_t m_popup1Code = 0;
    uint8_t m_popup2Code = 0;
    uint16_t m_popup1X = 5;
    uint16_t m_popup1Y = 25;
    uint16_t m_popup2X = 5;
    uint16_t m_popup2Y = 25;
    uint8_t m_supWin1Mode = 0;
    uint8_t m_supWin2Mode = 0;
    uint8_t m_supWin1Code = 0;
    uint8_t m_supWin2Code = 0;
    uint16_t m_supWin1X = 0;
    uint16_t m_supWin1Y = 0;
    uint16_t m_supWin2X = 0;
    uint16_t m_supWin2Y = 0;
    uint16_t m_supWin1FixedX = 0;
    uint16_t m_supWin1FixedY = 0;
    uint16_t m_supWin2FixedX = 0;
    uint16_t m_supWin2FixedY = 0;
    uint8_t m_keypadPlaceMode = 0;
    uint8_t m_keypadPlaceCode = 0;
    uint16_t m_keypadPlaceX = 0;
    uint16_t m_keypadPlaceY = 0;
    KeypadEditState m_keypad;
    std::array<PageDataGroup, 3> m_groups;
    uint8_t m_tapCount = 0;
    qint64 m_firstTapTime = 0;
    qint64 m_lastTapTime = 0;
    std::array<uint8_t, 4> m_ownSlotState{};
    // The tick's receivers: refresh goes to all but static shapes, the periodic step to all
    // but static shapes and the advance alarm pop-up.
    PartRoster m_refreshParts{{QLatin1String(partevents::kStaticShapeName)}};
    PartRoster m_tickParts{{QLatin1String(partevents::kStaticShapeName), QStringLiteral("advalarmpopup")}};
};
