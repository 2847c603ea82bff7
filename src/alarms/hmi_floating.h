#pragma once
// The floating alarm banner: one strip over the screen that scrolls the comment texts of the
// active entries of "system.alm", right to left, with a pause after every pass.
#include "core/devicetypes.h"

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>
#include <vector>

class HMI_Floating : public QLabel {
    Q_OBJECT
public:
    static constexpr int kHeaderSize = 87;
    static constexpr int kEntrySize = 95;
    using Entry = std::array<uint8_t, kEntrySize>;

    explicit HMI_Floating(QWidget *parent);

    // Where the banner goes on the panel screen: (0, 0) is the screen's top-left corner, which
    // sits inside the bezel drawn on the main window.
    void setScreenGeometry(const QRect &rect);
    QRect screenGeometry() const { return m_screenRect; }
    // Places the banner again over the panel screen, after a model change moved or resized it.
    void followPanelScreen();
    void setFontSize(uint16_t size, uint16_t gap, uint16_t pause);
    void setOptions(uint32_t options, uint16_t fixedWidth);
    void allocEntries(uint16_t count);
    void setGroupDevice(const DeviceTag &tag, uint16_t fixedGroup);
    void setOffsetDevice(const DeviceTag &tag);
    void setThirdDevice(const DeviceTag &tag);
    void setPause(uint16_t pause);
    void setEntry(int index, const uint8_t *entry);

    void scan();
    bool isEntryActive(int index) const;

    // What the banner shows (tests, the demo).
    const QStringList &messages() const { return m_texts; }
    int scrollPosition() const { return m_scroll; }
    int step() const { return m_step; }
    bool paused() const { return m_paused; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString cut(const QString &message) const;

    uint32_t m_options = 0;
    // The geometry the loader gave, in panel-screen coordinates.
    QRect m_screenRect;
    uint16_t m_fixedWidth = 0;
    uint16_t m_fontSize = 0;
    uint16_t m_gap = 0;
    uint16_t m_pause = 0;
    int m_step = 5;
    DeviceTag m_groupDevice{};
    DeviceTag m_offsetDevice{};
    DeviceTag m_thirdDevice{};
    uint16_t m_group = 0;
    std::vector<Entry> m_entries;
    QStringList m_texts;
    QVector<QColor> m_colours;
    QVector<int> m_sizes;
    int m_scroll = 0;
    int m_ticks = 0;
    bool m_paused = false;
    // Milliseconds on the steady clock at which the pause began: a clock change cannot stretch it.
    qint64 m_pauseStart = 0;
};

namespace floatingbanner {
// Makes the banner from the "system.alm" records the core kept, as a hidden child of the main
// window that the page tick drives; any banner of an earlier load goes first.
void createFromCoreTables();
// Puts the project's banner, when there is one, back over the panel screen; the shell calls it
// whenever it places the screen in the bezel.
void followPanelScreen();
} // namespace floatingbanner
