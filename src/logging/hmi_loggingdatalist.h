#pragma once
// The logging data list: a table of one logging block's samples, following the block through
// the logging engine with its own copy of the samples, each column formatted by its record.
#include "core/devicetypes.h"
#include "core/valuehelpers.h"

#include <QByteArray>
#include <QDateTime>
#include <QTableWidget>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct LoggingListColumn {
    int32_t channel;
    uint16_t format;
    uint8_t digits;
    uint8_t decimals;
    uint16_t title[16];
    uint32_t colour;
    uint16_t width;
    uint16_t commentNumber;
    ValueOperationBlock operations;

    uint8_t displayKind() const { return format & 0xF; }
    uint8_t dataFormat() const { return (format >> 4) & 0x3; }
    bool wide() const { return format & 0x40; }
    uint8_t sizeBits() const { return (format >> 6) & 0x3; }
    uint8_t alignment() const { return (format >> 8) & 0x3; }
    bool zeroFill() const { return format & 0x400; }
};
#pragma pack(pop)
static_assert(sizeof(LoggingListColumn) == 364);

class HMI_LoggingDataList : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 110;

    HMI_LoggingDataList(QWidget *parent, const char *payload);

    void setLoggingBlock(uint16_t blockId) { m_blockId = blockId; }
    void setOptions(uint32_t options, int16_t dx, int16_t dy);
    void allocateColumns(uint16_t count, uint16_t recordSize);
    void setColumn(uint16_t index, const char *record);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }
    void buildTable();

    void refreshRows();
    QString formatValue(int32_t raw, int row, int column) const;

    // What the rows show: the copy's sample count and its raw values (tests, the factory).
    int heldSamples() const { return m_held; }
    uint16_t blockId() const { return m_blockId; }

public slots:
    void sliderSound();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor withAlpha(uint32_t rgb) const;
    Qt::Alignment columnAlignment(int column) const;
    void setTitles();
    void fillCopy(const struct LoggingSampleTable &table, int first, int count);
    void putSlot(const struct LoggingSampleTable &table, int slot);
    bool acknowledgeClear();
    void showRows();
    void clearCells();

    // The part record.
    int16_t m_x = 0, m_y = 0;
    uint16_t m_width = 0, m_height = 0;
    uint32_t m_tableColour = 0;
    uint16_t m_fontSize = 0;
    uint16_t m_rowHeight = 0;
    uint32_t m_highlightColour = 0;
    uint8_t m_securityLevel = 0;
    uint16_t m_rows = 0;
    uint8_t m_columnCount = 0;
    uint16_t m_commentGroup = 0;
    DeviceTag m_groupTag{};
    uint16_t m_blockId = 0;
    uint32_t m_options = 0;
    int16_t m_dx = 0, m_dy = 0;
    std::vector<LoggingListColumn> m_columns;
    QByteArray m_picture;

    // Run-time state.
    int m_divisor = 0;
    int m_tickCount = 0;
    int m_savedWidth = 0, m_savedHeight = 0;
    int m_capacity = 0;
    int m_channels = 0;
    std::vector<int32_t> m_raw;   // capacity x channels, oldest first
    std::vector<int64_t> m_times; // capacity
    std::vector<int32_t> m_shown; // capacity x columns, after the cut and the formulas
    int m_held = 0;
    bool m_allocated = false;
    bool m_initialised = false;
    bool m_full = false;
    bool m_stopped = false;
    int m_lastN = 0;
    uint32_t m_clearGeneration = 0;
};
