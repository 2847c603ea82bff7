/*
 * Loads the project's function key file into a table of eight key records and runs the keys
 * through one hidden button. parse() reads a three-byte header and, when the header's third byte
 * is non-zero, eight fixed-size records, each followed by its action records. handleKey() tracks
 * one press at a time: a press starts the clock, then the security level and the condition are
 * checked. Once the press delay and the further delay have passed, the press side runs once. A
 * release runs the press side if it has not yet run, then the release side. Key 0 runs a built-in
 * action instead of its list.
 */
#include "shell/functionkeytable.h"

#include "core/clock.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "parts/operating/hmi_button.h"
#include "screen/panelscreen.h"
#include "screen/screenloader.h"

#include <QFile>
#include <QStackedWidget>
#include <cstring>

// Created by loadFunctionKeys() and freed by deleteFunctionKeys(); stays null when the file is
// absent.
FunctionKeyTable *functionKeyTable = nullptr;

namespace {
constexpr int kPressDelayOffset = 1;
constexpr int kFurtherDelayOffset = 3;
constexpr int kLevelOffset = 5;
constexpr int kConditionOffset = 6;
constexpr int kActionCountOffset = 271;
// The condition block must fill exactly the bytes between its offset and the action count, so any
// change in ConditionBlock's size stops the build.
static_assert(kConditionOffset + sizeof(ConditionBlock) == kActionCountOffset);

// Copies bytes rather than casting, so the read works at any alignment; values are taken in the
// host's byte order.
template <typename T> T readAt(const char *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

qint64 nowSeconds() {
    return clk::now().toSecsSinceEpoch();
}
} // namespace

FunctionKeyTable::FunctionKeyTable(QWidget *buttonParent) {
    // The executor is a plain button built from an all-zero record: no look, no own action.
    const QByteArray zeroRecord(HMI_Button::kPayloadSize, '\0');
    m_button = new HMI_Button(buttonParent, zeroRecord.constData());
    m_button->setObjectName(QStringLiteral("functionKeyButton"));
    // The button stays hidden; it only carries security levels and runs actions.
    m_button->hide();
}

FunctionKeyTable::~FunctionKeyTable() {
    delete m_button.data();
}

bool FunctionKeyTable::parse(const QByteArray &data) {
    // All keys are cleared first, so after a failed parse the keys not yet reached are zero.
    m_keys = {};
    if (data.size() < kHeaderSize) return false;
    if (data[2] == 0) return true; // no keys present: all eight stay all zero
    qsizetype pos = kHeaderSize;
    for (KeyRecord &key : m_keys) {
        // A record shorter than the fixed size ends the parse, and the remaining keys stay zero.
        if (data.size() - pos < kKeyRecordSize) return false;
        const char *record = data.constData() + pos;
        key.pressDelay = readAt<uint16_t>(record, kPressDelayOffset);
        key.furtherDelay = readAt<uint16_t>(record, kFurtherDelayOffset);
        key.securityLevel = uint8_t(record[kLevelOffset]);
        std::memcpy(&key.condition, record + kConditionOffset, sizeof key.condition);
        const int count = uint8_t(record[kActionCountOffset]);
        pos += kKeyRecordSize;
        // Only whole action records are copied: with 3 announced and room for 2, the key keeps 2
        // and parse returns false.
        const qsizetype available = (data.size() - pos) / qsizetype(sizeof(ButtonActionRecord));
        const int whole = int(qMin<qsizetype>(count, available));
        key.actions.resize(std::size_t(whole));
        if (whole > 0)
            std::memcpy(key.actions.data(), data.constData() + pos,
                        std::size_t(whole) * sizeof(ButtonActionRecord));
        if (whole < count) return false;
        pos += qsizetype(count) * qsizetype(sizeof(ButtonActionRecord));
    }
    return true;
}

// Returns true when the key's condition holds it back. Mode 1 blocks while the bit is 0, mode 2
// while it is 1, mode 3 while the word test fails, and mode 4 while the pattern test fails.
bool FunctionKeyTable::conditionBlocks(int key) {
    ConditionBlock &block = m_keys[std::size_t(key)].condition;
    switch (block.mode()) {
    case 1:
        return ValueHelpers::conditionBit(block.limit) == 0;
    case 2:
        return ValueHelpers::conditionBit(block.limit) == 1;
    case 3:
        return !ValueHelpers::conditionWord(block.limit);
    case 4:
        return !ValueHelpers::conditionPattern(block);
    default:
        return false; // modes 0 and 5..15 never hold a function key back
    }
}

// Resets the press state so the next press starts a new cycle; the delays and the current key are
// kept.
void FunctionKeyTable::clearTiming() {
    m_pressed = 0;
    m_fired = 0;
    m_delayPassed = 0;
    m_furtherDelayPassed = 0;
}

void FunctionKeyTable::handleKey(int code) {
    // Keys act on the user page only, never over the system menu.
    if (!TopStack || TopStack->currentIndex() <= 0 || !m_button) return;
    // Only the low four bits pick the key, so index values 8 to 15 are dropped.
    const int k = code & kKeyIndexMask;
    if (k >= kKeyCount) return;
    const bool press = code & kPressedBit;
    const qint64 now = nowSeconds();
    // The press time and delays are taken at the first press of a cycle. Later press codes, even
    // for other keys, keep them, though they still change the current key.
    if (press && !m_pressed) {
        m_pressed = 1;
        m_pressTime = now;
        m_pressDelay = m_keys[std::size_t(k)].pressDelay;
        m_furtherDelay = m_keys[std::size_t(k)].furtherDelay;
    }
    // A release with no press in progress is ignored.
    if (!m_pressed) return;

    const qint64 held = now - m_pressTime;
    // The further delay counts after the press delay, from the press time: delays of 2 and 3
    // seconds mean the key must be held 5 seconds.
    auto furtherPassed = [&] {
        return m_furtherDelay == 0 || held >= qint64(m_pressDelay) + qint64(m_furtherDelay);
    };
    if (press) {
        m_currentKey = k;
        const KeyRecord &key = m_keys[std::size_t(k)];
        // A required level above the current one makes the hidden button ask for an operate level,
        // and the key does nothing on this press.
        if (key.securityLevel > securityStore.currentLevel()) {
            m_button->setSecurityLevels(key.securityLevel, 0);
            m_button->requestOperateLevel();
            return;
        }
        if (conditionBlocks(k)) return;
        // Time is counted in whole seconds, so a 1-second delay can pass anywhere from just after
        // the press to one second later, depending on where the second boundary falls.
        m_delayPassed = (m_pressDelay == 0 || held >= m_pressDelay) ? 1 : 0;
        if (!m_delayPassed) return;
        m_furtherDelayPassed = furtherPassed() ? 1 : 0;
        if (!m_furtherDelayPassed) return;
        // m_fired limits the press side to one run per cycle while press codes keep arriving.
        if (!m_fired) {
            m_fired = 1;
            runPressSide(k);
        }
        return;
    }

    // Released before the press delay: the cycle is dropped and nothing runs.
    if (!m_delayPassed) {
        clearTiming();
        return;
    }
    if (!m_furtherDelayPassed) {
        // Released between the two delays: the press stays pending for the next click.
        m_furtherDelayPassed = furtherPassed() ? 1 : 0;
        return;
    }
    const int current = m_currentKey;
    // With no key recorded, the cycle just ends.
    if (current < 0) return clearTiming();
    if (!m_fired) {
        m_fired = 1;
        // If the press side ran at release and the button went away, the table may be gone too, so
        // nothing more is touched.
        if (!runPressSide(current)) return;
    }
    clearTiming();
    // m_currentKey is reset only after a release side that kept the button.
    if (!runReleaseSide(current)) return;
    m_currentKey = -1;
}

// Builds the fixed action that key 0 runs on both sides in place of its own list.
ButtonActionRecord FunctionKeyTable::builtInAction() {
    ButtonActionRecord record{};
    record.function = TouchFunction{0, 3, 0, 0};
    record.device.target.kind = 1;
    record.device.target.flags = 32;
    return record;
}

bool FunctionKeyTable::runPressSide(int key) {
    const KeyRecord &rec = m_keys[std::size_t(key)];
    const QPointer<HMI_Button> button = m_button;
    // The press side runs with no delay or hold time; the release side sets the key's delays on
    // the button instead.
    button->setDelaySeconds(0);
    button->setHoldSeconds(0);
    button->setSecurityLevels(rec.securityLevel, 0);
    if (key == 0) {
        const ButtonActionRecord action = builtInAction();
        button->loadAction(&action);
        button->pressAction();
        // Reports whether the hidden button survived the action.
        return !button.isNull();
    }
    // The list may lead to this table being freed: nothing of it is touched afterwards.
    const std::vector<ButtonActionRecord> actions = rec.actions;
    // The result needs both runList's success and the button still existing.
    return button->engine().runList(actions.data(), actions.size(), ActionSide::Press) && button;
}

bool FunctionKeyTable::runReleaseSide(int key) {
    const KeyRecord &rec = m_keys[std::size_t(key)];
    const QPointer<HMI_Button> button = m_button;
    // The key's further delay becomes the button's delay time and its press delay the button's
    // hold time.
    button->setDelaySeconds(rec.furtherDelay);
    button->setHoldSeconds(rec.pressDelay);
    if (key == 0) {
        // Only key 0 sets the security levels again here; other keys keep the levels the press
        // side set.
        button->setSecurityLevels(rec.securityLevel, 0);
        const ButtonActionRecord action = builtInAction();
        button->loadAction(&action);
        button->releaseAction();
        return !button.isNull();
    }
    const std::vector<ButtonActionRecord> actions = rec.actions;
    return button->engine().runList(actions.data(), actions.size(), ActionSide::Release) && button;
}

void loadFunctionKeys() {
    // Any earlier table is freed first, so a reload never leaves two hidden buttons.
    deleteFunctionKeys();
    QFile file(ScreenLoader::projectFilePath("/FunctionKey.dat"));
    // With no file, no table is made and functionKeyTable stays null.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    functionKeyTable = new FunctionKeyTable(mainCentralWidget);
    // A file cut short keeps the keys read whole; the rest do nothing.
    functionKeyTable->parse(file.readAll());
}

// Also works with no table loaded, since deleting a null pointer does nothing.
void deleteFunctionKeys() {
    delete functionKeyTable;
    functionKeyTable = nullptr;
}
