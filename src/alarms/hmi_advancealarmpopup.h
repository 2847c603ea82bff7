#pragma once
// The advance alarm popup: a strip along the bottom of the panel showing the active advance
// alarms of the groups chosen for it, one at a time or all as one scrolling line, with touch
// actions and a touch write block.
#include "alarms/advancealarmblockwrite.h"
#include "alarms/advancealarmmanager.h"

#include <QLabel>
#include <QTimer>
#include <QVector>
#include <array>
#include <cstdint>
#include <cstring>

class HMI_AdvanceAlarmPopup : public QLabel {
    Q_OBJECT
public:
    static constexpr int kRecordSize = 1332;

    explicit HMI_AdvanceAlarmPopup(QWidget *parent);

    void setPopupRecord(const uint8_t *record);
    void setGroupCount(uint16_t count) { m_groupCount = count; }

    // What the popup shows (tests, the demo).
    QString alarmText() const { return m_text; }
    bool hasShownAlarm() const { return m_hasShown; }
    uint16_t shownGroup() const { return m_shownGroup; }
    uint16_t shownPosition() const { return m_shownPosition; }
    uint8_t displayedMessage() const { return m_displayed; }
    // The texts of list mode, in their order, with the range each was last painted at.
    struct ListEntry {
        QString text;
        QColor colour;
        uint16_t group = 0;
        uint16_t position = 0;
        AdvanceAlarmRecord record{};
        int startX = 0;
        int width = 0;
    };
    const QVector<ListEntry> &listEntries() const { return m_list; }
    int scrollOffset() const { return m_scroll; }
    // The single-shot timer that brings the text after the blank half of a blink.
    const QTimer &blinkTimer() const { return m_blinkTimer; }
    // Whether the last paint drew the text.
    bool textDrawn() const { return m_textDrawn; }

public slots:
    void showPopup();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    template <typename T> T at(int offset) const {
        T v{};
        std::memcpy(&v, m_record.data() + offset, sizeof v);
        return v;
    }
    bool deviceOn(int k) const { return m_deviceFlags & (1u << k); }
    int32_t readDeviceValue(int k) const;
    uint8_t readDisplayedMessage();
    bool groupShown(uint16_t g) const;
    uint16_t groupLimit() const;
    bool passes(const AdvanceAlarmItem &item, bool listMode) const;
    uint16_t commentGroup(uint16_t g, int message) const;
    QString buildText(uint16_t g, const AdvanceAlarmRecord &record, const AdvanceAlarmItem &item) const;
    QColor penFor(uint16_t g, const AdvanceAlarmRecord &record, const AdvanceAlarmItem &item) const;
    void takeAlarm(uint16_t g, uint16_t position, const AdvanceAlarmRecord &record);
    void showOnPage();
    void itemTouchAction();
    void writeBlock();

    std::array<uint8_t, kRecordSize> m_record{};
    uint32_t m_option = 0;
    uint32_t m_textTypes = 0;
    uint8_t m_deviceFlags = 0;
    uint16_t m_groupCount = 0;
    uint8_t m_displayed = 0;

    uint16_t m_groupPos = 0;
    uint16_t m_recordPos = 0;
    bool m_hasShown = false;
    uint16_t m_shownGroup = 0;
    uint16_t m_shownPosition = 0;
    AdvanceAlarmRecord m_shownRecord{};
    AdvanceAlarmItem m_shownItem{};
    QString m_text;
    QVector<ListEntry> m_list;
    int32_t m_levelFilter = 0;
    int32_t m_groupFilter = 0;
    std::array<int32_t, 3> m_messageOffsets{};
    int m_scroll = 0;
    int64_t m_lastRefresh = 0;
    bool m_refreshed = false;
    // false: the next paint is the blank half of the blink.
    bool m_textPhase = false;
    bool m_textDrawn = false;
    QTimer m_blinkTimer;
};

namespace advancealarmpopup {
// Makes the popup from the tables the core read out of "/AdvanceAlarm.dat" when they hold a
// popup record: a hidden child of the base window that the page tick refreshes. Any popup of
// an earlier load goes first.
void createFromCoreTables();
} // namespace advancealarmpopup
