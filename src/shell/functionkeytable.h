#pragma once
// FunctionKeyTable owns the project's eight bezel function keys: their records from
// "/FunctionKey.dat", their action lists, the press timing and the hidden button that acts.
#include "core/conditions.h"
#include "parts/operating/hmi_button.h"

#include <QByteArray>
#include <QPointer>
#include <array>
#include <cstdint>
#include <vector>

class QWidget;

class FunctionKeyTable {
public:
    static constexpr int kKeyCount = 8;
    static constexpr int kKeyRecordSize = 272;
    static constexpr int kHeaderSize = 3;
    static constexpr int kPressedBit = 0x80;
    static constexpr int kKeyIndexMask = 0x0F;

    // One key record as the file holds it.
    struct KeyRecord {
        uint16_t pressDelay = 0;   // seconds
        uint16_t furtherDelay = 0; // seconds after the press delay
        uint8_t securityLevel = 0;
        ConditionBlock condition{};
        std::vector<ButtonActionRecord> actions;
    };

    // buttonParent: the panel screen's parent widget, which holds the hidden button.
    explicit FunctionKeyTable(QWidget *buttonParent);
    ~FunctionKeyTable();
    FunctionKeyTable(const FunctionKeyTable &) = delete;
    FunctionKeyTable &operator=(const FunctionKeyTable &) = delete;

    // Fills the eight keys from the file's bytes. A file cut short keeps the keys read whole
    // before the cut (a key loses the actions that are cut); the others stay all zero.
    // Returns false when the data was cut short.
    bool parse(const QByteArray &data);

    // Bits 0-3 the key index, bit 7 pressed (set) or released (clear).
    void handleKey(int code);

    const KeyRecord &key(int index) const { return m_keys[std::size_t(index)]; }
    int currentKey() const { return m_currentKey; }
    bool pressPending() const { return m_pressed != 0; }
    HMI_Button *hiddenButton() const { return m_button.data(); }

private:
    // Each returns false when the button went away during the actions (the table is gone too).
    bool runPressSide(int key);
    bool runReleaseSide(int key);
    bool conditionBlocks(int key);
    void clearTiming();
    static ButtonActionRecord builtInAction();

    std::array<KeyRecord, kKeyCount> m_keys{};
    int m_currentKey = -1;
    QPointer<HMI_Button> m_button;
    uint8_t m_pressed = 0;
    uint8_t m_fired = 0;
    qint64 m_pressTime = 0;
    uint16_t m_pressDelay = 0;
    uint16_t m_furtherDelay = 0;
    uint8_t m_delayPassed = 0;
    uint8_t m_furtherDelayPassed = 0;
};

// The loaded project's table; null when the project has no "FunctionKey.dat".
extern FunctionKeyTable *functionKeyTable;

// Creates the table from the project folder's "/FunctionKey.dat" when the file exists.
void loadFunctionKeys();
// Frees the table (project reset, shut-down, tests).
void deleteFunctionKeys();
