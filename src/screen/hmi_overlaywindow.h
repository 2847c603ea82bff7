/*
 * Declares the pop-up window as both a QWidget and a WindowScreenTarget. The screen loader sets
 * its size and fills its one data group through the override hooks. Each keypad call is passed on
 * to a KeypadEditState bound to this window, and the six forwarders route commands to kinds of
 * parts. The three timing fields are public and start at zero; timerEvent reads and rewrites them.
 */
#pragma once
// One pop-up window over the page: the parts of a window file, its own data records and keypad
// edits, and the 25 ms timer that refreshes its parts while its slot shows it.
#include "screen/keypadedit.h"
#include "screen/pagedatagroup.h"
#include "screen/screentarget.h"

#include <QWidget>
#include <cstdint>

class HMI_OverlayWindow : public QWidget, public WindowScreenTarget {
    Q_OBJECT
public:
    // Capacity given to the window's single PageDataGroup.
    static constexpr int kGroupCapacity = 15;
    // Period of the Qt timer started on the first show.
    static constexpr int kTimerIntervalMs = 25;
    // Exclusive minimum gap between part ticks, in clk::hourMillis units.
    static constexpr int kTickIntervalMs = 150;

    HMI_OverlayWindow(uint16_t window, QWidget *parent);
    ~HMI_OverlayWindow() override;

    // The same check as the page's.
    bool checkSecurity(uint8_t level);
    uint16_t windowNumber() const { return m_windowNumber; }

    // --- the loader's side
    QWidget *layerWidget() override { return this; }
    // Only the size is taken; the position is fixed.
    void setWindowSize(uint16_t width, uint16_t height) override;
    void addDataTable(uint16_t id, uint16_t count) override { m_data.addTable(id, count); }
    void setDataTableValue(uint16_t id, uint16_t index, uint32_t value) override {
        m_data.setTableValue(id, index, value);
    }
    // Hands back PageDataGroup::tableValue's pointer as it is, with no check here.
    uint32_t *dataTableValue(uint16_t id, uint16_t index) { return m_data.tableValue(id, index); }
    void addDataAddress(uint16_t id, const char *entry) override { m_data.addAddress(id, entry); }
    const char *dataAddress(uint16_t id) const { return m_data.address(id); }
    const PageDataGroup &dataGroup() const { return m_data; }

    // --- keypad edits of this window's inputs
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
    // Null after detachInput.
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

    // 0 until the window is first shown.
    int popupTimerId() const { return m_popupTimerId; }
    // Time of the last part tick, in clk::hourMillis units.
    uint32_t lastTickTime = 0;
    // Time the cyclic macro last ran.
    uint32_t lastCycleTime = 0;
    // Cyclic macro interval in ms, rewritten from the window's flags on each tick that checks it.
    uint32_t cycleInterval = 0;

signals:
    // Reaches the login prompt only during checkSecurity, which connects and disconnects around
    // the emit.
    void enterID(int id);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    uint16_t m_windowNumber;
    // 0 means no timer is running.
    int m_popupTimerId = 0;
    // Built with Host::Window, which changes how detachInput, clear, clearInputText and negative
    // behave compared with a page.
    KeypadEditState m_keypad;
    PageDataGroup m_data;
};
