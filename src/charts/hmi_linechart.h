#pragma once
// The line chart: up to 255 lines, each through a fixed number of points spread across the plot
// width whose heights follow one device per point, so the chart shows a profile, not a history.
// A line of two-word points shows each point as a vertical span between its two words.
#include "charts/plotchart.h"

#include <QPoint>
#include <vector>

#pragma pack(push, 1)
struct LineChartLine {
    uint8_t flags; // bit 4 two-word points
    uint16_t points;
    uint32_t colour;
    uint8_t style;
    uint8_t width;
};
#pragma pack(pop)
static_assert(sizeof(LineChartLine) == 9);

class HMI_LineChart : public charts::PlotChart {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 805;

    HMI_LineChart(QWidget *parent, const char *payload);

    void setOptions(uint16_t options);
    void setRangeBlock(const char *block);
    // Carried with the record; nothing the chart shows depends on it.
    void setTriggerDevice(const char *tag);
    void allocateLines(uint32_t count, uint16_t recordSize);
    void setLineStyle(uint32_t line, const char *record);
    void allocateLinePoints(uint32_t line, uint32_t count);
    void setPointDevice(uint32_t line, uint32_t point, const char *tag);
    void allocatePointTables(uint32_t pointsPerLine, uint32_t lines);
    void preparePointDevices();
    void setConditionBlock(const char *block);

    // What the paint uses (tests, bench).
    int lineCount() const { return int(m_lines.size()); }
    int pointsPerLine() const { return m_pointsPerLine; }
    // Points of the line that have a device: at most the points per line.
    int pointsDrawn(int line) const;
    // Where point p of the line lies; second = the following word of a two-word point.
    QPoint point(int line, int p, bool second = false) const;
    double span() const { return m_span; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line {
        LineChartLine record{};
        std::vector<DeviceTag> devices; // as handed over
        bool twoWords() const { return record.flags & 0x10; }
    };
    // One table of lines x points per line; the second words of two-word lines alongside.
    struct PointState {
        DeviceTag tag{};
        uint32_t compared = 0;
        uint32_t drawn = 0;
    };

    void refresh();
    void readPoint(PointState &state);
    int pointX(int p) const;
    int valueY(uint32_t raw) const;
    bool firstLeft() const { return m_options & 0x100; }
    std::size_t at(int line, int p) const {
        return std::size_t(line) * std::size_t(m_pointsPerLine) + std::size_t(p);
    }

    charts::RangeBlock m_range{};
    double m_minimum = 0, m_maximum = 0, m_span = 0;
    double m_drawnMinimum = 0, m_drawnMaximum = 0;
    bool m_changed = false;
    DeviceTag m_trigger{};
    std::vector<Line> m_lines;
    int m_pointsPerLine = 0;
    std::vector<PointState> m_points;
    std::vector<PointState> m_following;
    ConditionBlock m_interlock{};
};
