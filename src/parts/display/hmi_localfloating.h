#pragma once
// HMI_LocalFloating is a banner in which the messages of its active entries (a bit in a given
// state, or a value within two limits) scroll from right to left as one run, each in its
// comment's colour and size; after a run the banner pauses, then starts again at the right.
#include "core/conditions.h"
#include "core/devicetypes.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class HMI_LocalFloating : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 439;
    static constexpr int kEntrySize = 95;

    HMI_LocalFloating(QWidget *parent, const char *payload);
    ~HMI_LocalFloating() override;

    void setFontSize(uint16_t size, uint16_t spaces, uint16_t pauseSeconds);
    void setColors(uint32_t background, uint32_t kept, uint32_t frame);
    void setFrame(uint8_t style, uint8_t width);
    void setOptions(uint32_t options, uint8_t verticalPosition);
    void allocateEntries(uint16_t count);
    void setEntry(uint16_t index, const char *entry);
    void setPicture(const QPixmap &picture);

    void scan();

    // For tests.
    const QStringList &messages() const { return m_messages; }
    const std::vector<uint32_t> &messageColors() const { return m_colors; }
    const std::vector<uint32_t> &messageFontSizes() const { return m_fontSizes; }
    uint16_t scrollPosition() const { return m_scroll; }
    uint8_t step() const { return m_step; }
    bool raised() const { return m_raised; }
    bool pausing() const { return m_pause; }
    int maxLength() const { return m_maxLength; }
    // The width the whole run of messages takes, each in its own font.
    int runWidth() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    using Entry = std::array<uint8_t, kEntrySize>;

    bool pauseRunning() const;
    void compose();
    QFont messageFont(uint32_t pixelSize) const;

    std::array<uint16_t, 6> m_kept{};
    uint16_t m_savedWidth = 0;
    uint16_t m_savedHeight = 0;
    std::vector<uint32_t> m_colors;
    std::vector<uint32_t> m_fontSizes;
    qint64 m_passEnd = 0; // steady milliseconds at which the last run ended
    uint8_t m_level = 0;
    uint8_t m_frameWidth = 0;
    uint8_t m_verticalPosition = 0;
    Qt::PenStyle m_frameStyle = Qt::SolidLine;
    uint16_t m_entryCount = 0;
    uint16_t m_group = 0;
    int m_maxLength = -1;
    uint32_t m_options = 0;
    uint32_t m_tickCounter = 0;
    uint16_t m_scroll = 0;
    bool m_groupMode = false;
    uint8_t m_step = 5;
    bool m_raised = false;
    bool m_groupFromDevice = false;
    bool m_pause = false;
    bool m_rowOffsetFromDevice = false;
    bool m_lengthLimit = false;
    QStringList m_messages;
    std::vector<Entry> m_entries;
    DeviceTag m_groupTag{};
    DeviceTag m_rowOffsetTag{};
    DeviceTag m_keptTag{};
    bool m_pictureFlag = false;
    uint8_t m_displayMode = 0;
    bool m_frameFlag = false;
    QPixmap m_picture;
    uint8_t m_alpha = 0;
    ConditionBlock m_condition{};
    uint16_t m_fontSize = 0;
    uint16_t m_spaces = 0;
    uint16_t m_pauseSeconds = 0;
    uint32_t m_background = 0;
    uint32_t m_keptColor = 0;
    uint32_t m_frameColor = 0;
    // The font the next paint starts from: the last message's.
    QFont m_paintFont;
};
