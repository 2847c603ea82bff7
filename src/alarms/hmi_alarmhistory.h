#pragma once
// The alarm history part: one alarm history group of the manager as a table with a header row,
// paged and scrolled with a cursor, with check, reset, delete, clear, CSV export and the
// archived-day view driven by the list commands, and a touch action per row.
#include "alarms/alarmhistoryrecords.h"
#include "alarms/levelshrink.h"

#include <QByteArray>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

#pragma pack(push, 1)
struct AlarmHistoryColumnBlock {
    uint32_t flags; // bits 8-11 display mode (3 = fixed text); bit 18 column shown
    uint16_t title[128];
    uint16_t titleComment;
    uint16_t fixedText[128];
    uint32_t colour;
    char format[30];
    uint16_t unused;

    uint8_t displayMode() const { return (flags >> 8) & 0xF; }
    bool shown() const { return (flags >> 18) & 1; }
};
#pragma pack(pop)
static_assert(sizeof(AlarmHistoryColumnBlock) == 554);

// Where the touch actions and the message box lead; unset members reach the screen runtime.
struct AlarmHistoryScreenHooks {
    std::function<void(uint16_t window)> openPopup1;
    std::function<void(uint16_t window)> closePopup1;
    std::function<void(uint16_t page)> changePage;
    // The screen scale factors (width / 320, height / 320) for the message box button.
    std::function<QPointF()> screenScale;
};
AlarmHistoryScreenHooks &alarmHistoryScreenHooks();

class HMI_AlarmHistory : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = AlarmHistoryGroupRecord::kSize;
    enum Column { OccurColumn, MessageColumn, RestoreColumn, CheckColumn, AccumulatedColumn, CountColumn };

    HMI_AlarmHistory(QWidget *parent, const AlarmHistoryGroupRecord &record);

    void setBackground(const QByteArray &picture);

    // What the part shows and where its cursor stands (tests, the demo).
    int rows() const { return m_rows; }
    int shownColumnCount() const { return int(m_shownColumns.size()); }
    // The text of a cell; row 0 is the header, column is the shown column's place.
    QString cellText(int row, int column) const;
    bool cellFilled(int row, int column) const;
    bool cellVisible(int row, int column) const;
    bool cursorMode() const { return m_cursorMode; }
    int cursorRow() const { return m_cursorRow; }
    int top() const { return m_top; }
    uint16_t group() const { return m_group; }
    QString storedDate() const { return m_storedDate; }

    // The CSV export (command 11610 and the export trigger bit).
    void exportCsv();
    // The export file of the moment; empty when the names or the storage allow no export.
    QString exportFilePath(const QString &date = {}) const;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setColumns();
    void rebuild();
    bool command(int type);
    bool resetRecord(AlarmHistoryRecord *record);
    void readArchiveDate();
    void showMessage(const AlarmHistoryRecord &record, bool setButtonSize);
    uint16_t actionNumber(const AlarmHistoryRecord &record) const;
    void updateTitlesFromComments();
    void blink();
    QColor withAlpha(uint32_t rgb) const;
    QString formatTime(int column, int64_t seconds) const;
    QString utf16Text(int offset, int units) const;
    int32_t readTag(int offset) const;
    QLabel *cell(int row, int column) const;
    int frameOffset() const;

    // CSV export and trigger bits.
    void exportDatedCsv();
    bool writeCsv(const QString &path);
    void checkTriggers();
    void deleteExports();
    QString exportFolder() const;
    QString csvName() const;
    QString folderName() const;

    AlarmHistoryGroupRecord m_record;
    AlarmHistoryColumnBlock m_columns[6]{};
    ConditionBlock m_condition{};
    uint32_t m_optionA = 0;
    uint32_t m_optionB = 0;
    uint16_t m_group = 0;
    uint16_t m_rows = 0;
    uint16_t m_rowHeight = 0;
    uint16_t m_interval = 0;
    uint16_t m_fontSize = 0;
    uint8_t m_securityLevel = 0;
    uint8_t m_frameWidth = 0;
    Qt::PenStyle m_frameStyle = Qt::SolidLine;
    uint32_t m_frameColour = 0;
    uint32_t m_headerColour = 0;
    QPixmap m_picture;

    QVector<int> m_shownColumns; // column numbers, left to right
    QVector<QLabel *> m_cells;   // (rows + 1) x shown columns

    bool m_cursorMode = false;
    int m_cursorRow = 0;
    int m_top = 0;
    int m_lastRebuild = 0;
    QString m_storedDate;
    QString m_archiveDate;
    int m_tickCount = 0;
    int m_blinkPeriod = 8;
    bool m_deleteLatch = false;
    bool m_exportLatch = false;
    LevelShrink m_shrink;
    bool m_shrunk = false;
};
