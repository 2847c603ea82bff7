/*
 * Drives a scrolling message banner that createFromCoreTables builds over the main window from the
 * core tables. On every second tick event, scan checks each entry, either as a bit or against
 * limits, and collects the comment text, colour and size of the active ones. It then advances the
 * scroll by the step and shows or repaints the banner, hiding it when nothing is active.
 * paintEvent draws the texts one after another starting from the right edge less the scroll, and
 * once all have passed the left edge the scroll restarts after a pause. Geometry is kept in
 * panel-screen coordinates and shifted onto the bezel's screen origin, so followPanelScreen can
 * place it again.
 */
#include "alarms/hmi_floating.h"

#include "core/clock.h"
#include "core/commentstore.h"
#include "core/coretables.h"
#include "core/plcaccess.h"
#include "core/screengeometry.h"
#include "core/valuehelpers.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/screenstate.h"

#include <QPainter>
#include <cmath>
#include <cstring>

namespace {

constexpr const char *kFontFamily = "AR HeiU20 Medium";
// Option bit 16 keeps the geometry from the header; without it the banner takes the default strip.
constexpr uint32_t kKeepGeometry = 1u << 16;

template <typename T> T field(const uint8_t *bytes, int at) {
    T v{};
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
}

// Takes the comment colour at byte 2 with red in the low byte, then green, then blue, ignoring the
// top byte; with no entry the text is black.
QColor opaque(const CommentEntry *entry) {
    if (!entry) return Qt::black;
    const uint32_t v = field<uint32_t>(entry->data(), 2);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QFont bannerFont(int pixelSize) {
    QFont f(QString::fromLatin1(kFontFamily));
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    f.setPixelSize(std::max(1, pixelSize));
    return f;
}

// The panel screen's top-left corner in `parent`: the screen sits at the bezel's screen position
// on the main window's central widget.
QPoint panelScreenOrigin(const QWidget *parent) {
    const QPoint inBezel(screenX, screenY);
    if (mainCentralWidget && parent && parent->isAncestorOf(mainCentralWidget))
        return mainCentralWidget->mapTo(parent, inBezel);
    return inBezel;
}

// The strip a banner takes when the project does not keep its own geometry.
QRect defaultScreenRect() {
    return screenWidth == 800 ? QRect(0, 0, 800, 60) : QRect(0, 0, 320, 30);
}

} // namespace

// A frameless, top-most label with a filled black background, hidden until a scan finds an active
// entry.
HMI_Floating::HMI_Floating(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("floating"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    hide();
}

void HMI_Floating::setScreenGeometry(const QRect &rect) {
    // The unshifted rect is kept so followPanelScreen can place the banner again after the panel
    // screen moves.
    m_screenRect = rect;
    setGeometry(rect.translated(panelScreenOrigin(parentWidget())));
}

void HMI_Floating::followPanelScreen() {
    setScreenGeometry((m_options & kKeepGeometry) ? m_screenRect : defaultScreenRect());
}

void HMI_Floating::setFontSize(uint16_t size, uint16_t gap, uint16_t pause) {
    m_fontSize = size;
    m_gap = gap;
    m_pause = pause;
    // The font is 1.105 times the given size, rounded, so 20 gives 22. gap is the number of spaces
    // after each message, and pause is the seconds between passes.
    setFont(bannerFont(int(std::lround(size * 1.105))));
}

void HMI_Floating::setOptions(uint32_t options, uint16_t fixedWidth) {
    m_options = options;
    m_fixedWidth = fixedWidth;
    static const int kSteps[] = {5, 20, 60, 5};
    // Option bits 8 to 9 pick the pixels moved per scan: 5, 20, 60, or 5 again for value 3.
    m_step = kSteps[(options >> 8) & 0x3];
    // Without bit 16 this replaces any geometry set earlier, so a project geometry survives only
    // when the bit is set.
    if (!(options & kKeepGeometry)) setScreenGeometry(defaultScreenRect());
}

void HMI_Floating::allocEntries(uint16_t count) {
    m_entries.assign(count, Entry{});
}

void HMI_Floating::setGroupDevice(const DeviceTag &tag, uint16_t fixedGroup) {
    m_groupDevice = tag;
    m_group = fixedGroup;
}

void HMI_Floating::setOffsetDevice(const DeviceTag &tag) {
    m_offsetDevice = tag;
}

void HMI_Floating::setThirdDevice(const DeviceTag &tag) {
    m_thirdDevice = tag;
}

void HMI_Floating::setPause(uint16_t pause) {
    m_pause = pause;
    m_paused = false;
}

void HMI_Floating::setEntry(int index, const uint8_t *entry) {
    // Indexes outside the allocated entries are dropped.
    if (index < 0 || std::size_t(index) >= m_entries.size()) return;
    std::memcpy(m_entries[std::size_t(index)].data(), entry, kEntrySize);
}

bool HMI_Floating::isEntryActive(int index) const {
    const uint8_t *e = m_entries[std::size_t(index)].data();
    DeviceTag tag = field<DeviceTag>(e, 0);
    // Option bits 2 to 3 give the value format, and bits 0 to 1 equal to 2 select size 1. Limits
    // read from devices use each device's own format and width instead.
    const uint8_t format = uint8_t((m_options >> 2) & 0x3);
    const uint8_t size = ((m_options & 0x3) == 2) ? 1 : 0;
    const double value = ValueHelpers::readValue(format, size, tag);
    double limitA = field<double>(e, 67);
    double limitB = field<double>(e, 75);
    const uint16_t sources = field<uint16_t>(e, 21);
    if ((sources & 0x3) == 1) {
        DeviceTag t = field<DeviceTag>(e, 23);
        limitA = ValueHelpers::readValue(t.format(), t.width() == kWidthDword ? 1 : 0, t);
    }
    if (((sources >> 2) & 0x3) == 1) {
        DeviceTag t = field<DeviceTag>(e, 44);
        limitB = ValueHelpers::readValue(t.format(), t.width() == kWidthDword ? 1 : 0, t);
    }
    // The entry is active when compareWithLimits reports false; the second limit is passed first.
    return !ValueHelpers::compareWithLimits(value, limitB, limitA, e[66], e[65]);
}

void HMI_Floating::scan() {
    // The lists are rebuilt on every scan, so a message disappears as soon as its entry is
    // inactive.
    m_texts.clear();
    m_colours.clear();
    m_sizes.clear();
    // Option bits 4 to 5 equal to 1 test each entry's bit against byte 83; any other value
    // compares word values with limits.
    const bool bitEntries = ((m_options >> 4) & 0x3) == 1;
    const QString gap(int(m_gap), QLatin1Char(' '));
    const QString pageName = currentPage ? currentPage->objectName() : QString();
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const uint8_t *e = m_entries[std::size_t(i)].data();
        bool active;
        if (bitEntries) {
            DeviceTag tag = field<DeviceTag>(e, 0);
            plcAccess.readDevice(tag);
            active = ValueHelpers::bitEquals(tag, e[83]);
        } else {
            active = isEntryActive(i);
        }
        if (!active) continue;
        int n = field<uint16_t>(e, 85);
        // Option bit 13 adds the offset device's value to the message number.
        if (m_options & (1u << 13)) {
            DeviceTag t = m_offsetDevice;
            plcAccess.readDevice(t);
            n += t.value;
        }
        int size = 0;
        QString text;
        QColor colour;
        if (m_options & (1u << 10)) {
            // Option bit 10 uses group comments; bit 11 reads the group device on each scan and
            // stores its value in m_group.
            if (m_options & (1u << 11)) {
                DeviceTag t = m_groupDevice;
                plcAccess.readDevice(t);
                m_group = uint16_t(t.value);
            }
            text = commentStore.text(pageName, m_group, n, &size);
            colour = opaque(commentStore.groupEntryAt(m_group, n));
        } else {
            text = commentStore.listText(n, &size);
            colour = opaque(commentStore.entryAt(n));
        }
        m_texts.append(text + gap);
        m_colours.append(colour);
        // A size from the comment store wins over the set font size, which is used here unscaled.
        m_sizes.append(size > 0 ? size : int(m_fontSize));
    }
    if (!m_texts.isEmpty()) {
        // The scroll moves only while something is active.
        m_scroll += m_step;
        if (isVisible())
            update();
        else
            show();
    } else if (isVisible()) {
        hide();
    }
    // A set hide mark hides the banner once and is then cleared; the next scan with an active
    // message shows the banner again.
    if (floatingBannerHideMark && isVisible()) {
        floatingBannerHideMark = 0;
        hide();
    }
}

bool HMI_Floating::event(QEvent *e) {
    if (e->type() == partevents::PartTickEvent) {
        // Scans on every second tick.
        if (++m_ticks >= 2) {
            m_ticks = 0;
            scan();
        }
        return true;
    }
    return QLabel::event(e);
}

QString HMI_Floating::cut(const QString &message) const {
    // Option bit 15 cuts each message to m_fixedWidth characters and appends the gap spaces again.
    if (!(m_options & (1u << 15))) return message;
    return message.left(m_fixedWidth) + QString(int(m_gap), QLatin1Char(' '));
}

void HMI_Floating::paintEvent(QPaintEvent *e) {
    QLabel::paintEvent(e);
    if (m_paused) {
        // During the pause only the base label is drawn; the pause is timed on the steady clock.
        if (clk::steadyMs() - m_pauseStart < qint64(m_pause) * 1000) return;
        m_paused = false;
    }
    QPainter painter(this);
    int total = 0;
    for (int i = 0; i < m_texts.size(); ++i) {
        const QFont f = bannerFont(m_sizes[i]);
        painter.setFont(f);
        painter.setPen(m_colours[i]);
        const QString text = cut(m_texts[i]);
        const QFontMetrics metrics(f);
        // Each text starts where the previous one ended, counted from the right edge less the
        // scroll: width 320 and scroll 100 put the first text at x 220.
        painter.drawText(width() + total - m_scroll, height() / 2 + metrics.height() / 4, text);
        total += metrics.horizontalAdvance(text);
    }
    if (m_options & (1u << 17)) painter.drawRect(0, 0, width() - 1, height() - 1);
    // The scroll restarts once the end of the last text has passed the left edge: with width 320
    // and a total of 500, that happens at scroll 821 or more.
    if (width() + total < m_scroll) {
        m_scroll = 0;
        m_paused = true;
        m_pauseStart = clk::steadyMs();
    }
}

void HMI_Floating::hideEvent(QHideEvent *e) {
    // Resets the scroll and pause so the next show starts again from the right edge.
    m_ticks = 0;
    m_scroll = 0;
    m_paused = false;
    QLabel::hideEvent(e);
}

namespace floatingbanner {

void createFromCoreTables() {
    // Any earlier banner is hidden and deleted later before a new one is built.
    if (floatingBanner) {
        floatingBanner->hide();
        floatingBanner->deleteLater();
        floatingBanner = nullptr;
    }
    const FloatingBannerTable &table = floatingBannerTable;
    // The banner lives inside the main window: without one it is not made at all.
    QWidget *mainWindow = mainCentralWidget ? mainCentralWidget->window() : nullptr;
    if (!floatingBannerPresent || table.record.size() != HMI_Floating::kHeaderSize || !mainWindow) return;
    const auto *h = reinterpret_cast<const uint8_t *>(table.record.constData());
    auto *banner = new HMI_Floating(mainWindow);
    // The geometry must be set before setOptions, which replaces it with the default strip unless
    // option bit 16 is set.
    banner->setScreenGeometry(
        QRect(field<int16_t>(h, 69), field<int16_t>(h, 71), field<uint16_t>(h, 73), field<uint16_t>(h, 75)));
    banner->setFontSize(field<uint16_t>(h, 79), field<uint16_t>(h, 81), field<uint16_t>(h, 83));
    banner->setOptions(field<uint32_t>(h, 0), field<uint16_t>(h, 77));
    banner->allocEntries(uint16_t(table.messages.size()));
    banner->setGroupDevice(field<DeviceTag>(h, 4), field<uint16_t>(h, 67));
    banner->setOffsetDevice(field<DeviceTag>(h, 25));
    banner->setThirdDevice(field<DeviceTag>(h, 46));
    // Reads again the pause at offset 83 that setFontSize already received, and clears any pause
    // in progress.
    banner->setPause(field<uint16_t>(h, 83));
    // Message records of any size other than kEntrySize are skipped and stay zeroed.
    for (std::size_t i = 0; i < table.messages.size(); ++i)
        if (table.messages[i].size() == HMI_Floating::kEntrySize)
            banner->setEntry(int(i), reinterpret_cast<const uint8_t *>(table.messages[i].constData()));
    floatingBanner = banner;
}

void followPanelScreen() {
    // Does nothing unless a banner exists and is an HMI_Floating.
    if (auto *banner = qobject_cast<HMI_Floating *>(floatingBanner.data())) banner->followPanelScreen();
}

} // namespace floatingbanner
