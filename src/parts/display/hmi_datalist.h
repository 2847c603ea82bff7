#pragma once
// HMI_DataList shows a table of word devices: one row per row record, a number column, a label
// column of comments and up to five data columns, each with its own number format and colour
// ranges. Every refresh reads and sorts all rows; the cells are child labels, the grid and the
// border are painted by the part, and a row cursor moves with the list command events.
#include "core/conditions.h"
#include "core/devicetypes.h"
#include "core/valuehelpers.h"
#include "parts/display/partframe.h"

#include <QLabel>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class HMI_DataList : public QLabel {
public:
    static constexpr int kPayloadSize = 588;
    static constexpr int kColumnSize = 357;
    static constexpr int kRowSize = 107;
    static constexpr int kMaxColumns = 6;     // the label column and five data columns
    static constexpr int kMaxDataColumns = 5; // one DeviceTag each in a row record

    HMI_DataList(QWidget *parent, const char *payload);
    ~HMI_DataList() override;

    // Factory setters, in the order the factory calls them.
    void setBorder(uint8_t style, uint8_t width);
    void setFontSize(uint16_t size);
    void setCellSizes(uint16_t rowHeight, uint16_t numberWidth, uint8_t kept, const char *widths);
    void setOptions(uint32_t options, uint8_t visibleRows);
    void setColors(uint32_t lineColor, uint32_t textColor);
    void setCommentGroup(const char *groupTag, uint16_t groupNumber);
    // dataColumns above five are cut to five.
    void createCells(int dataColumns);
    void setLabelTitle(const char *title, uint32_t color);
    void setColumn(int index, const char *column);
    void allocateRows(uint16_t count);
    void setRow(int index, const char *row);
    void allocateColorRanges(uint16_t count);
    void setColorRange(int index, const char *entry);
    void setConditionBlock(const char *block);

    void refresh();
    void blinkTick();
    // The text a value of data column k shows.
    QString formatValue(uint32_t value, int column) const;

    // For tests and the paint: the cell at visible row r (0 titles) and cell column j.
    QLabel *cell(int row, int column) const;
    int cursorRow() const { return m_cursorRow; }
    int firstShownRow() const { return m_firstRow; }
    bool cursorMode() const { return m_cursorMode; }
    bool repaintPending() const { return m_repaintPending; }
    int refreshCount() const { return m_refreshCount; }
    int paintCount() const { return m_paintCount; }
    // Row numbers of the records in their present order.
    std::vector<uint16_t> rowOrder() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Column {
        uint16_t flags = 0;
        QString title;
        uint8_t red = 0, green = 0, blue = 0;
        uint8_t digits = 0;
        uint8_t decimals = 0;
        uint8_t alignment = 0;
        ValueOperationBlock operations{};

        uint8_t displayFormat() const { return flags & 0x0F; }
        uint8_t dataFormat() const { return (flags >> 4) & 0x03; }
        bool is32Bit() const { return flags & 0x40; }
        bool wideInteger() const { return flags & 0xC0; }
        bool leadingZeros() const { return flags & 0x100; }
        uint8_t shiftWidth() const { return (flags >> 12) & 0x03; }
    };
    struct Row {
        uint16_t number = 0;
        std::array<DeviceTag, kMaxDataColumns> tags{};
    };
    using Range = std::array<uint8_t, partframe::kColorRangeEntrySize>;
    using Shown = std::array<uint32_t, kMaxDataColumns>;

    int dataColumns() const { return int(m_columns.size()); }
    bool labelFromGroup() const { return ((m_options >> 12) & 0x03) != 0; }
    bool groupFromDevice() const { return ((m_options >> 14) & 0x03) == 1; }
    uint8_t sortMode() const { return (m_options >> 8) & 0x03; }
    bool borderOn() const { return m_options & 0x800; }
    void processValues();
    bool compareShown();
    void sortRows();
    void showRows();
    void showLabel(QLabel &cell, uint16_t number);
    void applyColorRange(uint32_t value, int column, QLabel &cell);
    void placeCells();
    QColor partColor(uint32_t word) const { return partframe::colorWithAlpha(word, m_alpha); }

    partframe::SecurityGate m_gate;
    std::vector<std::vector<QLabel *>> m_cells; // [visible row 0..V][cell column 0..C]
    uint16_t m_fontSize = 0;
    uint16_t m_groupNumber = 0;
    DeviceTag m_groupTag{};
    uint16_t m_lastGroup = 0;
    uint32_t m_textColor = 0;
    uint32_t m_lineColor = 0;
    int m_alpha = 0;
    Qt::PenStyle m_borderStyle = Qt::SolidLine;
    uint8_t m_borderWidth = 0;
    uint16_t m_rowHeight = 0;
    uint16_t m_numberWidth = 0;
    uint8_t m_kept = 0;
    std::array<uint16_t, kMaxColumns> m_widths{};
    int m_visibleRows = 0;
    uint32_t m_options = 0;
    uint8_t m_indent = 0;
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::vector<Shown> m_shown; // per row position
    std::vector<Range> m_ranges;
    uint32_t m_labelColor = 0;
    uint32_t m_blinkCounter = 0;
    bool m_repaintPending = true;
    bool m_cursorMode = false;
    int m_cursorRow = 0;
    int m_firstRow = 0;
    qint64 m_lastThrottled = 0;
    double m_lastLower = 0.0;
    double m_lastUpper = 0.0;
    ConditionBlock m_condition{};
    int m_refreshCount = 0;
    int m_paintCount = 0;
};
