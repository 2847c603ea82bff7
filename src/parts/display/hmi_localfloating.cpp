/*
 * Runs a scrolling message banner from a fixed-layout payload plus per-entry records that setEntry
 * adds. On every second tick event, scan checks the interlock, rebuilds the message list through
 * compose, handles raising, hiding and the pause between runs, repaints at once and advances the
 * scroll offset. paintEvent draws all messages as one run that starts at the right edge minus that
 * offset. Once the run has passed the left edge, it resets the offset and starts the pause. The
 * messages, their colour and font-size vectors, the offset and the pause flag are the state that
 * scan and paintEvent share.
 */
#include "parts/display/hmi_localfloating.h"

#include "core/clock.h"
#include "core/commentstore.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "parts/display/partframe.h"
#include "screen/partevents.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstring>

namespace {
template <typename T> T at(const void *base, int offset) {
    T value;
    std::memcpy(&value, static_cast<const char *>(base) + offset, sizeof value);
    return value;
}

DeviceTag tagAt(const uint8_t *base, int offset) {
    DeviceTag tag;
    std::memcpy(&tag, base + offset, sizeof tag);
    return tag;
}
} // namespace

HMI_LocalFloating::HMI_LocalFloating(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("localfloating"));
    m_scroll = 0;
    // With no payload the banner keeps its defaults and has no entries, so compose finds no
    // messages.
    if (!payload) return;
    resize(at<uint16_t>(payload, 433), at<uint16_t>(payload, 435));
    setAutoFillBackground(false);
    m_level = uint8_t(payload[139]);
    setFontSize(at<uint16_t>(payload, 55), at<uint16_t>(payload, 129), at<uint16_t>(payload, 131));
    setColors(at<uint32_t>(payload, 35), at<uint32_t>(payload, 39), at<uint32_t>(payload, 133));
    setFrame(uint8_t(payload[137]), uint8_t(payload[138]));
    // Read before setOptions, which overwrites it with -1 when the length-limit bit is clear.
    m_maxLength = at<uint16_t>(payload, 127);
    m_group = at<uint16_t>(payload, 125);
    std::memcpy(&m_groupTag, payload + 62, sizeof m_groupTag);
    std::memcpy(&m_rowOffsetTag, payload + 83, sizeof m_rowOffsetTag);
    std::memcpy(&m_keptTag, payload + 104, sizeof m_keptTag);
    std::memcpy(&m_condition, payload + 140, sizeof m_condition);
    allocateEntries(at<uint16_t>(payload, 437));
    for (int i = 0; i < 6; ++i)
        m_kept[std::size_t(i)] = at<uint16_t>(payload, 43 + 2 * i);
    m_tickCounter = 0;
    setOptions(at<uint32_t>(payload, 58), uint8_t(payload[57]));
    // Display mode 0 shows the banner only while it has messages, so it starts hidden.
    if (m_displayMode == 0) hide();
}

HMI_LocalFloating::~HMI_LocalFloating() = default;

QFont HMI_LocalFloating::messageFont(uint32_t pixelSize) const {
    QFont font(QString::fromLatin1(partframe::kPanelFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    if (pixelSize > 0) font.setPixelSize(int(pixelSize));
    return font;
}

void HMI_LocalFloating::setFontSize(uint16_t size, uint16_t spaces, uint16_t pauseSeconds) {
    m_fontSize = size;
    m_spaces = spaces;
    m_pauseSeconds = pauseSeconds;
    m_pause = false;
    m_passEnd = 0;
    // The paint font starts at the banner's own size; compose may give single messages a size of
    // their own.
    m_paintFont = messageFont(uint32_t(partframe::scaledFontPixels(size)));
    setFont(m_paintFont);
}

void HMI_LocalFloating::setColors(uint32_t background, uint32_t kept, uint32_t frame) {
    m_background = background;
    m_keptColor = kept;
    m_frameColor = frame;
    // Only the frame colour's alpha is kept. paintEvent applies it to the background, frame and
    // message colours, while the palette uses those colours opaque.
    m_alpha = uint8_t(partframe::alphaOf(frame));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, partframe::colorWithAlpha(background, 255));
    pal.setColor(QPalette::WindowText, partframe::colorWithAlpha(frame, 255));
    setPalette(pal);
}

void HMI_LocalFloating::setFrame(uint8_t style, uint8_t width) {
    // A style code without a line style of its own draws solid.
    partframe::mapBorderStyle(style, m_frameStyle);
    m_frameWidth = width;
}

void HMI_LocalFloating::setOptions(uint32_t options, uint8_t verticalPosition) {
    m_options = options;
    m_verticalPosition = verticalPosition;
    // Speed code 3 has no step of its own: it takes the smallest one.
    static constexpr uint8_t steps[] = {5, 20, 60, 5};
    // Bits 8-9 pick the pixels moved per scan; for example, code 1 moves the text 20 pixels every
    // second tick.
    m_step = steps[(options >> 8) & 0x03];
    m_groupMode = options & (1u << 10);
    m_groupFromDevice = options & (1u << 11);
    m_rowOffsetFromDevice = options & (1u << 13);
    m_lengthLimit = options & (1u << 15);
    m_pictureFlag = options & (1u << 16);
    m_frameFlag = options & (1u << 17);
    // Bits 18-19: mode 0 hides the banner while it is empty, and any other mode paints the
    // background, picture and frame even without messages.
    m_displayMode = uint8_t((options >> 18) & 0x03);
    if (!m_lengthLimit) m_maxLength = -1;
}

void HMI_LocalFloating::allocateEntries(uint16_t count) {
    m_entryCount = count;
    // Every entry starts zeroed, and setEntry then fills each index; an index beyond the count or
    // null data is ignored.
    m_entries.assign(count, Entry{});
    m_colors.assign(count, 0);
    m_fontSizes.assign(count, 0);
}

void HMI_LocalFloating::setEntry(uint16_t index, const char *entry) {
    if (index >= m_entries.size() || !entry) return;
    std::memcpy(m_entries[index].data(), entry, kEntrySize);
}

void HMI_LocalFloating::setPicture(const QPixmap &picture) {
    m_picture = picture;
}

bool HMI_LocalFloating::pauseRunning() const {
    // Measured on the steady clock: a wall-clock change or a minute boundary neither shortens
    // nor stretches the pause.
    return m_pause && clk::steadyMs() - m_passEnd < qint64(m_pauseSeconds) * 1000;
}

void HMI_LocalFloating::compose() {
    m_messages.clear();
    const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
    // Bits 4-5 equal to 1 select bit mode. Bits 2-3 give the value format, and bits 0-1 equal to 2
    // mean a double-word value.
    const bool bitMode = ((m_options >> 4) & 0x03) == 1;
    const uint8_t format = (m_options >> 2) & 0x03;
    const bool wide = (m_options & 0x03) == 2;
    for (Entry &e : m_entries) {
        DeviceTag watched = tagAt(e.data(), 0);
        plcAccess.readDevice(watched);
        bool active;
        if (bitMode) {
            // In bit mode an entry is active when its watched bit equals the state byte at offset
            // 83.
            active = ValueHelpers::bitEquals(watched, e[83]);
        } else {
            const double value = ValueHelpers::readValue(format, wide ? 1 : 0, watched);
            // For each limit, source bits equal to 1 read a device instead of the stored constant.
            // Device limits are read in the watched tag's own format and width.
            const uint16_t sources = at<uint16_t>(e.data(), 21);
            const uint8_t limitFormat = watched.format();
            const uint8_t limitWide = watched.width() == kWidthDword ? 1 : 0;
            double limit1 = at<double>(e.data(), 67);
            double limit2 = at<double>(e.data(), 75);
            if ((sources & 0x03) == 1) {
                DeviceTag t = tagAt(e.data(), 23);
                limit1 = ValueHelpers::readValue(limitFormat, limitWide, t);
            }
            if (((sources >> 2) & 0x03) == 1) {
                DeviceTag t = tagAt(e.data(), 44);
                limit2 = ValueHelpers::readValue(limitFormat, limitWide, t);
            }
            // The second limit goes in first, together with the condition bytes at 66 and 65. The
            // entry is active when the comparison reports false.
            active = !ValueHelpers::compareWithLimits(value, limit2, limit1, e[66], e[65]);
        }
        if (!active) continue;

        // Without the row-offset bit, the offset tag's value from the payload is used unchanged.
        if (m_rowOffsetFromDevice) plcAccess.readDevice(m_rowOffsetTag);
        // Example: entry row 3 with an offset value of 10 shows comment 13; the sum wraps at 16
        // bits.
        const uint16_t row = uint16_t(at<uint16_t>(e.data(), 85) + m_rowOffsetTag.value);
        int ownSize = 0;
        QString text;
        uint32_t color;
        if (m_groupMode) {
            if (m_groupFromDevice) {
                plcAccess.readDevice(m_groupTag);
                m_group = uint16_t(m_groupTag.value);
            }
            // A positive font size from the comment replaces the banner's. The message colour is
            // the 32-bit value at byte 2 of the comment entry.
            text = commentStore.text(parentName, m_group, row, &ownSize);
            color = at<uint32_t>(commentStore.groupEntryAt(m_group, row)->data(), 2);
        } else {
            text = commentStore.listText(row, &ownSize);
            color = at<uint32_t>(commentStore.entryAt(row)->data(), 2);
        }
        if (m_maxLength >= 0) text.truncate(m_maxLength);
        // The trailing spaces keep a gap before the next message in the run.
        text += QString(m_spaces, QLatin1Char(' '));
        // Colours and sizes are indexed by message position, not by entry index, because inactive
        // entries are skipped.
        const std::size_t n = std::size_t(m_messages.size());
        if (n >= m_colors.size()) {
            m_colors.resize(n + 1);
            m_fontSizes.resize(n + 1);
        }
        m_colors[n] = color;
        m_fontSizes[n] = ownSize > 0 ? uint32_t(ownSize) : m_fontSize;
        m_messages << text;
    }
}

void HMI_LocalFloating::scan() {
    const uint8_t mode = m_condition.mode();
    // While blocked, condition modes 1 to 4 clear the run and restart it at the right edge.
    const bool blocked = mode != 0 && ValueHelpers::conditionBlocked(m_condition);
    if (blocked && mode <= 4) {
        m_scroll = 0;
        m_messages.clear();
        if (isVisible() && m_displayMode == 0) hide();
        return;
    }
    // An interlock of the edge and timed kinds keeps the messages running as they are.
    if (!blocked) compose();

    if (m_messages.isEmpty() && m_displayMode == 0) {
        lower();
        m_raised = false;
        hide();
        return;
    }
    // The first scan that finds messages only raises the banner above its siblings; drawing starts
    // on the next scan.
    if (!m_messages.isEmpty() && m_displayMode == 0 && !m_raised) {
        raise();
        m_raised = true;
        return;
    }
    // During the pause nothing is repainted and the offset does not move.
    if (pauseRunning()) return;
    if (isHidden()) show();
    // A synchronous repaint, so the end-of-run check in paintEvent has already run before the
    // offset moves on.
    repaint();
    m_scroll = uint16_t(m_scroll + m_step);
}

bool HMI_LocalFloating::event(QEvent *event) {
    // The security gate; hiding or bringing the banner back restarts the run at the right edge.
    const bool low = securityStore.currentLevel() < m_level;
    // The size is saved only while both saved values are zero, so repeated events under a low
    // level keep the first size.
    if (low && m_savedWidth == 0 && m_savedHeight == 0) {
        m_savedWidth = uint16_t(width());
        m_savedHeight = uint16_t(height());
        m_scroll = 0;
        resize(0, 0);
        return true;
    }
    if (!low && m_savedWidth != 0 && m_savedHeight != 0) {
        const QSize size(m_savedWidth, m_savedHeight);
        m_savedWidth = m_savedHeight = 0;
        m_scroll = 0;
        resize(size);
    }
    if (m_step == 0) return QLabel::event(event);
    if (event->type() == PartTickEvent) {
        // Scans run on every second tick.
        if (++m_tickCounter >= 2) {
            m_tickCounter = 0;
            scan();
        }
        return true;
    }
    return QLabel::event(event);
}

int HMI_LocalFloating::runWidth() const {
    int total = 0;
    for (int i = 0; i < m_messages.size(); ++i)
        total += QFontMetrics(messageFont(m_fontSizes[std::size_t(i)])).horizontalAdvance(m_messages[i]);
    return total;
}

void HMI_LocalFloating::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(m_paintFont);
    const QRect outer = rect();
    const int fw = m_frameWidth;
    const QRect inner(fw, fw, width() - 2 * fw, height() - 2 * fw);
    auto drawPicture = [&] {
        if (m_pictureFlag && !m_picture.isNull()) p.drawPixmap(m_frameFlag ? inner : outer, m_picture);
    };
    auto drawFrame = [&] {
        if (!m_frameFlag) return;
        QPen pen(partframe::colorWithAlpha(m_frameColor, m_alpha));
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setStyle(m_frameStyle);
        pen.setWidth(fw);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner);
    };

    if (m_messages.isEmpty()) {
        // With nothing to show, the run restarts from the right edge and any pause ends.
        m_scroll = 0;
        if (m_displayMode != 0) {
            p.fillRect(outer, partframe::colorWithAlpha(m_background, m_alpha));
            drawPicture();
            drawFrame();
        } else {
            setAutoFillBackground(false);
        }
        m_pause = false;
        return;
    }

    drawPicture();
    // While the pause runs only the picture is drawn, which leaves the text area blank.
    if (pauseRunning()) return;
    m_pause = false;

    // The metrics come from the previous paint's last message font, so the baseline follows that
    // message's size.
    const QFontMetrics metrics(m_paintFont);
    int baseline;
    // Position 0 puts the baseline one line below the top, and 3 puts it near the middle. Any
    // other value puts it at the bottom. Top and bottom keep inside the frame when it is drawn.
    if (m_verticalPosition == 0)
        baseline = metrics.height() + (m_frameFlag ? fw : 0);
    else if (m_verticalPosition == 3)
        baseline = height() / 2 + metrics.height() / 4;
    else
        baseline = height() - (m_frameFlag ? fw : 0);

    // Offset 0 starts the run at the right edge, and growing offsets move it left.
    int x = width() - int(m_scroll);
    int total = 0;
    for (int i = 0; i < m_messages.size(); ++i) {
        const QFont font = messageFont(m_fontSizes[std::size_t(i)]);
        m_paintFont = font;
        p.setFont(font);
        p.setPen(partframe::colorWithAlpha(m_colors[std::size_t(i)], m_alpha));
        p.drawText(x, baseline, m_messages[i]);
        const int advance = QFontMetrics(font).horizontalAdvance(m_messages[i]);
        x += advance;
        total += advance;
    }
    drawFrame();

    // Example: width 200 and a 300-pixel run end the pass once the offset exceeds 500, which with
    // step 5 happens at 505.
    if (int(m_scroll) > width() + total) {
        m_scroll = 0;
        m_pause = true;
        m_passEnd = clk::steadyMs();
    }
}
