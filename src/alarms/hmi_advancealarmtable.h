#pragma once
// The advance alarm table part: the records of one advance alarm group as rows of configurable
// columns, sorted, filtered and coloured, with a cursor and the table commands (cursor, paging,
// delete, group reset, acknowledge, Detail message, CSV export, reset at the source).
#include "alarms/advancealarmblockwrite.h"
#include "alarms/advancealarmmanager.h"
#include "alarms/levelshrink.h"

#include <QLabel>
#include <QVector>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

class FloatLabel;

// The displayed message, the sort key and the sort direction are one for all advance alarm
// tables: every table's build sets them, and devices 0 and 3 and the message switch change them.
namespace advancealarmtable {
extern uint8_t displayedMessage;
extern uint8_t sortKey;
extern uint8_t sortDirection;
} // namespace advancealarmtable

class HMI_AdvanceAlarmTable : public QLabel {
    Q_OBJECT
public:
    static constexpr int kRecordSize = 1407;
    static constexpr int kColumnSize = 71;
    using Record = std::array<uint8_t, kRecordSize>;
    using Column = std::array<uint8_t, kColumnSize>;

    HMI_AdvanceAlarmTable(QWidget *parent, const uint8_t *record);
    ~HMI_AdvanceAlarmTable() override;

    void allocateColumns(int count);
    void setColumn(int index, const uint8_t *entry);
    void buildTable();

    // What the table shows (tests, the demo): row 0 holds the titles.
    int rows() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    FloatLabel *cell(int row, int column) const;
    QString cellText(int row, int column) const;
    bool cursorOn() const { return m_cursorOn; }
    int cursorRow() const { return m_cursorRow; }
    int top() const { return m_top; }
    int listCount() const { return m_listCount; }

    // The less-than of the shared sort key and direction.
    static bool lessThan(const AdvanceAlarmRecord &a, const AdvanceAlarmRecord &b, uint16_t group);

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
    DeviceTag tagAt(int offset) const { return at<DeviceTag>(offset); }
    bool deviceOn(int k) const { return m_deviceFlags & (1u << k); }
    int32_t readDeviceValue(int k) const;
    QColor colourAt(int offset, bool opaque = false) const;
    QColor tableColour(uint32_t index) const;
    QColor rowColour(const AdvanceAlarmRecord &record) const;
    QFont cellFont() const;
    int frameInset() const;

    // The group to show: false when the rebuild stops there.
    bool resolveGroup();
    void readDevices();
    void collect();
    void rebuild(bool gated);
    void fillRow(int row, const AdvanceAlarmRecord *record);
    QString cellTextFor(int column, const AdvanceAlarmRecord &record, const AdvanceAlarmItem &item,
                        int *size) const;
    void setTitles(bool fromComments);
    bool command(int type);
    uint16_t commandCount() const;
    const AdvanceAlarmRecord *selected() const;
    void writeSelection(const AdvanceAlarmRecord *record);
    void itemTouchAction(const AdvanceAlarmRecord &record);
    bool resetAtSource(const AdvanceAlarmRecord &record);
    bool securityShrunk();

    Record m_record{};
    std::vector<Column> m_columns;
    QVector<FloatLabel *> m_cells;
    uint32_t m_option = 0;
    uint16_t m_layout = 0;
    uint16_t m_rows = 0;
    uint16_t m_rowHeight = 0;
    uint16_t m_fontSize = 0;
    uint8_t m_frameWidth = 0;
    Qt::PenStyle m_frameStyle = Qt::SolidLine;
    Qt::PenStyle m_separatorStyle = Qt::SolidLine;
    uint8_t m_deviceFlags = 0;
    uint16_t m_writeFlags = 0;
    bool m_built = false;

    // The group of the last resolve: its index + 1 (0: none), the id it was found by.
    uint16_t m_groupNumber = 0;
    uint16_t m_groupId = 0;
    bool m_groupMissing = false;
    int32_t m_groupDevice = 0;
    int32_t m_levelFilter = 0;
    int32_t m_alarmGroupFilter = 0;
    std::array<int32_t, 3> m_messageOffsets{};
    std::vector<AdvanceAlarmRecord> m_list;
    int m_listCount = 0;

    bool m_cursorOn = false;
    int m_cursorRow = 0;
    int m_top = 0;
    AdvanceAlarmRecord m_selected{};
    int64_t m_lastRebuild = 0;
    LevelShrink m_shrink;
};
