#pragma once
// The history trend chart: one logging block's samples as one trace per pen. Live it follows
// the block through the logging engine; on hold it freezes a snapshot that the operator browses
// with a cursor, scrolls, pages, zooms, or replaces with a day's log file, and writes the shown
// times and per-pen statistics to PLC devices.
#include "charts/chartcommon.h"
#include "logging/loggingengine.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QDateTime>
#include <QLabel>
#include <QPoint>
#include <array>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct HistoryTrendPen {
    uint16_t flags; // bit 4 cursor, 5 maximum, 6 minimum, 7 average written; bit 8 steps
    DeviceTag statistics;
    int16_t channel;
    uint32_t lineColour;
    uint8_t lineStyle;
    uint8_t lineWidth;
    uint32_t markerColour;
    uint8_t markerShape;
    uint8_t markerSize;
    ValueOperationBlock operations;
};

// Three reference lines at fixed values or values read from devices.
struct ReferenceLineBlock {
    uint32_t bits; // styles and widths by nibble, show bits 24-26, from-device bits 27-29
    uint32_t colours[3];
    DeviceTag tags[3];
    double values[3];
};
#pragma pack(pop)
static_assert(sizeof(HistoryTrendPen) == 353);
static_assert(sizeof(ReferenceLineBlock) == 103);

class QPainter;

class HMI_HistoryTrendChart : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 412;

    enum Command {
        Hold = 11800,
        Release,
        CursorBack,
        CursorForward,
        Step,
        StepBack,
        Page,
        PageBack,
        ZoomIn,
        ZoomOut,
        LoadLogFile,
    };

    HMI_HistoryTrendChart(QWidget *parent, const char *payload);

    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height);
    void setLoggingBlock(uint16_t id) { m_blockId = id; }
    void setOptions(uint32_t options) { m_options = options; }
    void setColors(uint32_t fill, uint32_t frame, uint32_t cursor, uint32_t verticalGrid,
                   uint32_t horizontalGrid);
    void setLineStyles(uint8_t frameStyle, uint8_t frameWidth, uint8_t cursorStyle, uint8_t cursorWidth,
                       uint8_t verticalGrid, uint8_t horizontalGrid, uint16_t points, uint16_t pens);
    void setTimeOutputDevices(const char *cursor, const char *start, const char *end);
    void setDisplayCondition(const char *block);
    void setScaleBlock(const char *block);
    void setRangeBlock(const char *block);
    void setFileSelectDevice(const char *tag);
    void allocatePens(uint16_t count, uint16_t recordSize);
    void setPen(uint16_t index, const char *record);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }

    // The state the paint and the outputs use (tests, bench).
    struct View {
        bool hold = false;
        bool zoomed = false;
        int total = 0; // T
        int count = 0; // N
        bool full = false;
        int start = 0;     // S
        int end = 0;       // E
        int pageCount = 0; // A
        int pageEnd = 0;   // B
        int cursor = 0;    // c
        int shown = 0;     // P'
    };
    View view() const;
    int liveCount() const { return m_live; }
    int pageFill() const { return m_fill; }
    bool liveWindowFull() const { return m_windowFull; }
    // The value row of pen p at row i of the live buffer or the snapshot; 0 outside.
    int32_t liveValue(int row, int pen) const;
    int32_t snapshotValue(int row, int pen) const;
    int64_t snapshotTime(int row) const;
    // Time position k (zoomed: of the zoomed table); the plot edge outside the table.
    int timePosition(int k, bool zoomed = false) const;
    QString fileSelector() const { return m_selector; }
    // The point of every drawn row of pen p in the current state, oldest row first.
    std::vector<QPoint> tracePoints(int pen) const;

    // Weekday word of a time output: 1 Monday .. 6 Saturday, 0 Sunday.
    static int weekdayNumber(const QDate &date);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void clearLive();
    void placeSlot(const LoggingSampleTable &table, int slot);
    void copySlot(const LoggingSampleTable &table, int slot, int row);
    void computeValueRows();
    void followDevices();
    void takeSnapshot();
    void releaseSnapshot();
    void command(int type);
    void cursorBack();
    void cursorForward();
    void windowStep(bool older);
    void windowPage(bool older);
    void zoomIn();
    void zoomOut();
    void computeZoomPositions();
    void fillPositions(std::vector<int> &table, int points) const;
    QString buildFileSelector();
    void loadLogFile();
    void writeOutputs();
    void writeTimes();
    void writeStatistics();
    int cursorRow() const;
    void shownRows(int &first, int &count) const;
    int rowCount(bool snapshot) const { return snapshot ? m_total : m_live; }

    // Paint helpers.
    void makePen(uint8_t code, int width, uint32_t colour, QPen &pen) const;
    void drawMarker(int x, int y, int size, uint8_t shape, uint32_t colour, QPainter &painter) const;
    void drawScale(QPainter &painter, QPen &pen) const;
    void drawTraces(QPainter &painter, QPen &pen) const;
    int valueCoordinate(int32_t raw) const;
    bool horizontalTime() const { return direction() >= 2; }

    uint8_t dataFormat() const { return m_options & 0x3; }
    uint8_t sizeField() const { return (m_options >> 2) & 0x3; }
    uint8_t drawing() const { return (m_options >> 4) & 0x3; }
    bool pageMode() const { return (m_options >> 8) & 0x3; }
    uint8_t direction() const { return (m_options >> 10) & 0x3; }
    bool penValid(int pen, bool snapshot) const;

    // Record.
    partframe::SecurityGate m_gate;
    int m_plotX = 0, m_plotY = 0, m_plotW = 0, m_plotH = 0;
    uint16_t m_blockId = 0;
    uint32_t m_options = 0;
    uint32_t m_fillColour = 0, m_frameColour = 0, m_cursorColour = 0, m_vGridColour = 0, m_hGridColour = 0;
    int m_alpha = 255;
    uint8_t m_frameStyle = 0, m_frameWidth = 0, m_cursorStyle = 0, m_cursorWidth = 0;
    uint8_t m_vGrid = 0, m_hGrid = 0;
    int m_points = 0; // P
    int m_penCount = 0;
    std::array<DeviceTag, 3> m_timeTags{}; // cursor, start, end
    ReferenceLineBlock m_reference{};
    std::array<double, 3> m_referenceValues{};
    charts::ScaleBlock46 m_scale{};
    charts::RangeBlock m_range{};
    double m_minimum = 0, m_maximum = 0, m_span = 0;
    DeviceTag m_fileSelect{};
    std::vector<HistoryTrendPen> m_pens;
    std::vector<int> m_positions;     // P time positions
    std::vector<int> m_zoomPositions; // P' time positions while zoomed
    QByteArray m_picture;

    // Live state.
    int m_divider = 0;
    int m_ticks = 0;
    bool m_allocated = false;
    int m_capacity = 0;
    int m_channels = 0;
    std::vector<int32_t> m_raw;    // capacity x pens, oldest first
    std::vector<int32_t> m_values; // capacity x pens, after the formulas and the BCD check
    std::vector<int64_t> m_times;  // capacity
    int m_live = 0;                // L
    bool m_wrapped = false;
    bool m_readOnce = false;
    bool m_stopped = false;
    int m_lastN = 0;
    bool m_windowFull = false;
    int m_fill = 0; // F
    uint32_t m_clearGeneration = 0;
    LoggingSampleTable m_table; // the ring as last read

    // Hold state.
    bool m_hold = false;
    std::vector<int32_t> m_snapValues; // rows x pens
    std::vector<int64_t> m_snapTimes;
    std::vector<bool> m_snapPenValid; // pens whose channel the snapshot holds
    int m_total = 0, m_count = 0;
    bool m_full = false;
    int m_start = 0, m_end = 0, m_pageCount = 0, m_pageEnd = 0, m_cursor = 0;
    int m_shown = 0; // P'
    bool m_zoomed = false, m_zoomArmed = false;
    int m_before = 0, m_after = 0;
    QString m_selector;
};
