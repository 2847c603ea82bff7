#pragma once
// The alarm list part: a fixed list of bit or word alarm definitions carried in its own record,
// showing the active ones a row each in one of four orders, with a cursor, paging, the alarm's
// message, a reset by device write and a touch action per row.
#include "alarms/levelshrink.h"
#include "core/conditions.h"
#include "core/devicetypes.h"

#include <QLabel>
#include <QPixmap>
#include <QVector>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

class HMI_AlarmList : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 459;
    static constexpr int kEntrySize = 103;
    using Entry = std::array<uint8_t, kEntrySize>;

    HMI_AlarmList(QWidget *parent, const uint8_t *payload);
    ~HMI_AlarmList() override;

    void allocateAlarms(uint16_t count);
    void setAlarm(uint16_t index, const uint8_t *entry);
    void setBackground(const QPixmap &picture) { m_picture = picture; }

    void refresh();
    void blink();

    // What the part shows (tests, the demo).
    int visibleRows() const { return m_visible; }
    int activeCount() const { return m_activeCount; }
    int filledRows() const { return m_filled; }
    bool cursorMode() const { return m_cursorMode; }
    int cursorRow() const { return m_cursorRow; }
    int scrollOffset() const { return m_scroll; }
    QLabel *rowLabel(int row) const;
    QString rowText(int row) const;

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
    template <typename T> static T entryField(const Entry &e, int offset) {
        T v{};
        std::memcpy(&v, e.data() + offset, sizeof v);
        return v;
    }
    static bool isActive(const Entry &e) { return e[84] & 0x10; }
    void setActive(Entry &e, bool on);
    int32_t readTag(int offset) const;
    bool singleLine() const { return at<uint8_t>(67) & 0x08; }
    bool frameShown() const { return at<uint8_t>(67) & 0x20; }
    int frameInset() const { return frameShown() ? at<uint8_t>(65) : 0; }
    QRect rowRect(int row) const;
    void scanBitAlarms();
    void scanWordAlarms();
    void sortEntries();
    void rebuildRows();
    void rebuildSingleLine();
    void fillLabel(QLabel *label, const Entry &e, int width);
    void applyCursor();
    // The n-th active entry (1-based) as the cursor and the touch count it; null when none.
    Entry *activeEntry(int n);
    bool command(int type);
    void showMessage(Entry &e, bool sizeButton);
    uint16_t actionNumber(const Entry &e) const;
    void resetAlarm();
    bool securityShrunk();

    std::array<uint8_t, kPayloadSize> m_record{};
    ConditionBlock m_condition{};
    std::vector<Entry> m_entries;
    QVector<QLabel *> m_rows;
    QLabel *m_single = nullptr;
    QPixmap m_picture;
    Qt::PenStyle m_frameStyle = Qt::SolidLine;
    int m_visible = 0;
    int m_activeCount = 0;
    int m_filled = 0;
    bool m_cursorMode = false;
    int m_cursorRow = 0;
    int m_scroll = 0;
    bool m_scrollChanged = false;
    bool m_changed = false;
    int32_t m_lastOffset = 0;
    int32_t m_lastGroup = 0;
    uint32_t m_ticks = 0;
    int m_blinkPeriod = 0;
    int64_t m_lastRefresh = 0;
    LevelShrink m_shrink;
};
