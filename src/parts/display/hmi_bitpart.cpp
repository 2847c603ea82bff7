/*
 * Shows one bit device as a picture, a tinted picture or a stored picture, or turns the bit into a
 * page or window request. The setters copy the configuration and split the option word into
 * fields. On each refresh event, scan reads the bit, picks the state, colour or request, may
 * update a moving position, and repaints only when something changed. Tick events drive blinkStep,
 * which toggles visibility on the period setBlinkCode chose. paintEvent draws nothing until scan
 * has run once; it then draws the current state or a two-entry history, or hands moving parts to
 * paintMoving.
 */
#include "parts/display/hmi_bitpart.h"

#include "core/plcaccess.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "screen/partevents.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <optional>

using namespace partpicture;

// Mouse events pass through this widget to whatever lies beneath it. The screen size is captured
// once, here, from the global screen geometry.
HMI_BitPart::HMI_BitPart(QWidget *parent, const char *payload) : QWidget(parent) {
    setObjectName(QStringLiteral("bitpart"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
    if (payload) m_gate.level = uint8_t(payload[180]);
}

HMI_BitPart::~HMI_BitPart() = default;

void HMI_BitPart::setStateNumbers(uint16_t on, uint16_t off) {
    m_onNumber = on;
    m_offNumber = off;
}

void HMI_BitPart::setStateColors(uint32_t on, uint32_t off, uint16_t colourPicture) {
    m_onColour = on;
    m_offColour = off;
    m_colourPicture = colourPicture;
}

// Example: optionWord 0x412 gives mode 2, history 1, centring 0, OFF blink 0 and ON blink 1. Bits
// 12 and 13 are not read. The anchor is taken from the widget's current position, so the widget
// must already be placed when this runs.
void HMI_BitPart::setOptions(uint32_t optionWord, uint8_t motionOptions, uint8_t motionFlag, uint8_t opacity,
                             uint16_t width, uint16_t height) {
    m_optionWord = optionWord;
    m_mode = optionWord & 0x0F;
    m_history = (optionWord >> 4) & 0x03;
    m_centring = (optionWord >> 6) & 0x03;
    m_offBlink = (optionWord >> 8) & 0x03;
    m_onBlink = (optionWord >> 10) & 0x03;
    m_storage = (optionWord >> 14) & 0x03;
    m_keptNibble = (optionWord >> 16) & 0x0F;
    m_storageDigits = (optionWord >> 20) & 0x0F;
    m_motionOptions = motionOptions;
    m_trailCode = motionOptions & 0x03;
    m_motionSource = (motionOptions >> 2) & 0x03;
    m_motionFlag = motionFlag;
    m_opacity = opacity;
    m_editorWidth = width;
    m_editorHeight = height;
    m_anchorX = int16_t(x());
    m_anchorY = int16_t(y());
}

// Copies the raw tag bytes, so tag must point to at least sizeof(DeviceTag) bytes.
void HMI_BitPart::setBitDevice(const char *tag) {
    std::memcpy(&m_bitTag, tag, sizeof m_bitTag);
}

void HMI_BitPart::setStoragePicture(uint16_t onFile, uint16_t offFile, const char *folder,
                                    const char *prefix) {
    m_onFile = onFile;
    m_offFile = offFile;
    m_folder = textOf(folder);
    m_prefix = textOf(prefix);
}

void HMI_BitPart::setMotionTables(uint16_t tableId, uint16_t lineId, uint16_t pointCount) {
    m_tableId = tableId;
    m_lineId = lineId;
    m_pointCount = pointCount;
}

void HMI_BitPart::setMotionRange(double maximum, double minimum) {
    m_lineMaximum = maximum;
    m_lineMinimum = minimum;
}

void HMI_BitPart::setMotionDevice(const char *tag) {
    std::memcpy(&m_motionTag, tag, sizeof m_motionTag);
}

void HMI_BitPart::setConditionBlock(const char *block) {
    std::memcpy(&m_condition, block, sizeof m_condition);
}

// Only the low two bits count: code 1 blinks every 8 ticks, 2 every 4, 3 every 2, and 0 stops
// blinking.
void HMI_BitPart::setBlinkCode(uint8_t code) {
    static constexpr uint8_t kPeriods[4] = {0, 8, 4, 2};
    m_blinkPeriod = kPeriods[code & 0x03];
}

QList<int> HMI_BitPart::history() const {
    QList<int> states;
    for (int i = 0; i < m_historyCount; ++i)
        states << m_historyStates[i];
    return states;
}

// When the security gate takes the event, nothing else runs, not even refresh or blink.
bool HMI_BitPart::event(QEvent *event) {
    if (m_gate.consumes(*this)) return true;
    if (event->type() == PartRefreshEvent) {
        scan();
        return true;
    }
    if (event->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    return QWidget::event(event);
}

void HMI_BitPart::scan() {
    // A blocked condition skips the whole scan, m_scanned included, so the part paints nothing
    // until the condition first lets a scan through.
    if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) return;
    m_scanned = 1;
    plcAccess.readDevice(m_bitTag);
    const uint8_t bit = ValueHelpers::bitEquals(m_bitTag, 1) ? 1 : 0;
    // m_lastBit starts at a value that is neither 0 nor 1, so the first scan always asks for a
    // repaint.
    if (bit != m_lastBit) {
        m_lastBit = bit;
        m_repaintPending = true;
    }
    const bool allowed = securityStore.currentLevel() >= m_gate.level;
    const uint16_t number = bit ? m_onNumber : m_offNumber;
    switch (m_mode) {
    case 0:
    case 4:
        // Mode 1 never touches m_state; it only swaps the colour. Modes 2 and 3 keep whatever
        // blink period was last set.
        m_state = bit;
        setBlinkCode(bit ? m_onBlink : m_offBlink);
        break;
    case 1:
        m_colour = bit ? m_onColour : m_offColour;
        setBlinkCode(bit ? m_onBlink : m_offBlink);
        break;
    case 2:
    case 3:
        // While the level allows it, the request goes out on every scan, not only when the bit
        // changes; repeat is true when the number equals the previous request.
        if (allowed) {
            const bool repeat = m_lastRequest == number;
            m_lastRequest = number;
            if (m_mode == 2)
                navigation().changeScreen(number, repeat);
            else
                navigation().openWindow(number, repeat);
        }
        break;
    default:
        break;
    }
    // The position update runs before the repaint check, so a move and a state change share one
    // repaint.
    if (m_motionFlag) updatePosition();
    if (m_repaintPending) {
        m_repaintPending = false;
        repaint();
    }
}

void HMI_BitPart::updatePosition() {
    int16_t px = 0, py = 0;
    const MotionSource source{m_motionSource, m_lineId,     m_tableId, m_lineMaximum,
                              m_lineMinimum,  m_pointCount, true};
    // If no position can be had, the old position stays and m_positionKnown is left as it was.
    if (!motionPosition(*this, m_motionTag, source, px, py)) return;
    if (px != m_lastX || py != m_lastY) {
        m_lastX = px;
        m_lastY = py;
        m_repaintPending = true;
    }
    m_x = px;
    m_y = py;
    m_positionKnown = true;
}

void HMI_BitPart::blinkStep() {
    // A part with no bit device configured never blinks or shows itself here.
    if (m_bitTag.kind == 0) return;
    if (m_blinkPeriod == 0) {
        show();
        return;
    }
    // The counter runs 0 up to the period before toggling. With a period of 4 the toggle comes on
    // the fifth tick, after which the count restarts at 0.
    const uint32_t c = m_blinkCounter++;
    if (c >= m_blinkPeriod) {
        setVisible(isHidden());
        m_blinkCounter = 0;
    }
}

QPixmap HMI_BitPart::pictureOf(int state) const {
    return library(state ? m_onNumber : m_offNumber);
}

QPixmap HMI_BitPart::storedOf(int state) const {
    return storagePicture(m_storage, m_folder, m_prefix, state ? m_onFile : m_offFile, m_storageDigits);
}

// Mode 1 ignores the state and tints its single colour picture. Modes 2 and 3 and unknown modes
// get a null pixmap.
QPixmap HMI_BitPart::statePicture(int state, uint32_t colour) const {
    switch (m_mode) {
    case 0:
        return pictureOf(state);
    case 1: {
        const QPixmap picture = library(m_colourPicture);
        if (picture.width() == 0 || picture.height() == 0) return {};
        return QPixmap::fromImage(tinted(picture, colour));
    }
    case 4:
        return storedOf(state);
    default:
        return {};
    }
}

void HMI_BitPart::placeAt(int ax, int ay, int width, int height) {
    resize(width, height);
    // Without centring only the size changes and the widget stays where it is.
    if (m_centring) move(ax - width / 2, ay - height / 2);
}

void HMI_BitPart::paintEvent(QPaintEvent *) {
    // Every call is counted, including those that draw nothing.
    ++m_paints;
    if (!m_scanned) return;
    if (m_motionFlag) {
        if (m_positionKnown) paintMoving();
        return;
    }
    if (m_mode != 0 && m_mode != 1 && m_mode != 4) return;
    // History 0, and history 1 in colour mode, draw only the current state's picture.
    if (m_history == 0 || (m_history == 1 && m_mode == 1)) {
        const QPixmap picture = statePicture(m_state, m_colour);
        if (picture.width() == 0 || picture.height() == 0) return;
        placeAt(m_anchorX, m_anchorY, picture.width(), picture.height());
        QPainter painter(this);
        painter.setOpacity(m_opacity / 255.0);
        painter.drawPixmap(rect(), picture);
        return;
    }
    if (m_history != 1) return;
    // A state is recorded only when it differs from the last one recorded and its picture is not
    // empty. Only the two most recent are kept: states 0, 1, 0 give [0] then [0,1] then [1,0].
    if (m_state != m_recordedState) {
        const QPixmap picture = statePicture(m_state, m_colour);
        if (picture.width() != 0 && picture.height() != 0) {
            m_recordedState = m_state;
            if (m_historyCount == 2) {
                m_historyStates[0] = m_historyStates[1];
                m_historyStates[1] = m_state;
            } else {
                m_historyStates[m_historyCount++] = m_state;
            }
        }
    }
    // The box takes the largest width and height among the recorded pictures. They are drawn over
    // each other, and the newer one is drawn last.
    QPixmap pictures[2];
    int boxWidth = 0, boxHeight = 0;
    for (int i = 0; i < m_historyCount; ++i) {
        pictures[i] = statePicture(m_historyStates[i], m_colour);
        boxWidth = std::max(boxWidth, pictures[i].width());
        boxHeight = std::max(boxHeight, pictures[i].height());
    }
    if (m_historyCount == 0) return;
    if (m_centring) move(m_anchorX - boxWidth / 2, m_anchorY - boxHeight / 2);
    resize(boxWidth, boxHeight);
    QPainter painter(this);
    painter.setOpacity(m_opacity / 255.0);
    for (int i = 0; i < m_historyCount; ++i) {
        const QPixmap &picture = pictures[i];
        if (picture.isNull()) continue;
        if (m_centring)
            painter.drawPixmap(boxWidth / 2 - picture.width() / 2, boxHeight / 2 - picture.height() / 2,
                               picture);
        else
            painter.drawPixmap(0, 0, picture);
    }
}

void HMI_BitPart::paintMoving() {
    if (m_mode != 0 && m_mode != 1 && m_mode != 4) return;
    // The painter opens once the geometry is settled.
    std::optional<QPainter> open;
    const auto painter = [&]() -> QPainter & {
        if (!open) {
            open.emplace(this);
            open->setOpacity(m_opacity / 255.0);
        }
        return *open;
    };
    // Trail code 0 draws just the current picture. It is skipped once the position lies beyond the
    // screen size.
    if (m_trailCode == 0) {
        if (m_x > m_screenWidth || m_y > m_screenHeight) return;
        const QPixmap picture = statePicture(m_state, m_colour);
        if (picture.width() == 0 || picture.height() == 0) return;
        resize(picture.size());
        move(m_centring ? QPoint(m_x - picture.width() / 2, m_y - picture.height() / 2) : QPoint(m_x, m_y));
        painter().drawPixmap(rect(), picture);
        return;
    }
    const bool onScreen = m_x < m_screenWidth && m_y < m_screenHeight;
    const auto drawAt = [&](const TrailEntry &entry, const QPixmap &picture) {
        if (picture.width() == 0 || picture.height() == 0) return;
        if (m_centring)
            painter().drawPixmap(entry.x - picture.width() / 2, entry.y - picture.height() / 2, picture);
        else
            painter().drawPixmap(entry.x, entry.y, picture);
    };
    // In colour mode the widget covers the whole screen so trail entries draw at screen
    // coordinates. A new entry is added only for an on-screen position whose colour or place
    // changed, and each entry is tinted with its own colour.
    if (m_mode == 1) {
        setGeometry(0, 0, m_screenWidth, m_screenHeight);
        if (onScreen && (m_colour != m_recordedColour || m_x != m_recordedX || m_y != m_recordedY)) {
            m_trail.append({m_x, m_y, 0, m_colour});
            m_recordedColour = m_colour;
            m_recordedX = m_x;
            m_recordedY = m_y;
        }
        const QPixmap picture = library(m_colourPicture);
        if (picture.width() == 0 || picture.height() == 0) return;
        for (int i = 0; i < m_trail.count; ++i)
            drawAt(m_trail.entries[std::size_t(i)],
                   QPixmap::fromImage(tinted(picture, m_trail.entries[std::size_t(i)].colour)));
        return;
    }
    // Other modes record the state in the entry instead of a colour. The colour argument is unused
    // outside mode 1.
    if (onScreen && (m_state != m_recordedState || m_x != m_recordedX || m_y != m_recordedY)) {
        m_trail.append({m_x, m_y, uint16_t(m_state), 0});
        m_recordedState = m_state;
        m_recordedX = m_x;
        m_recordedY = m_y;
    }
    // With no trail recorded the geometry is left alone and nothing is drawn.
    if (m_trail.count == 0) return;
    setGeometry(0, 0, m_screenWidth, m_screenHeight);
    for (int i = 0; i < m_trail.count; ++i) {
        const TrailEntry &entry = m_trail.entries[std::size_t(i)];
        drawAt(entry, statePicture(entry.number, 0));
    }
}
