/*
 * Turns one word device into a picture number, a page change or a pop-up window on each refresh
 * event, and blinks the part on each tick event. The setters fill the part from its payload before
 * any scan. scan reads the device, runs it through the value operations and checks its range. It
 * then takes the first matching rule, or the default action, to set the state number, colour and
 * blink period. Changes of matched rule, of a device-read limit, of position or, under action 0,
 * of state number raise m_repaintPending, which scan turns into a single repaint in picture modes.
 * paintEvent draws nothing before the first scan; after that it draws one picture, a stack of
 * recorded numbers, or a moving trail through paintMoving.
 */
#include "parts/display/hmi_wordpart.h"

#include "core/plcaccess.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "screen/partevents.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <optional>

using namespace partpicture;

namespace {
// Reads a T from any byte offset of a record by copying, so a rule's doubles and tags need no
// alignment.
template <typename T> T at(const uint8_t *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}
// A picture counts as present only when both sides are non-zero; a null QPixmap is 0×0.
bool present(const QPixmap &picture) {
    return picture.width() > 0 && picture.height() > 0;
}
} // namespace

HMI_WordPart::HMI_WordPart(QWidget *parent, const char *payload) : QWidget(parent) {
    setObjectName(QStringLiteral("wordpart"));
    // The part never takes mouse input, so clicks reach whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The screen size is copied once here; paintMoving uses it as the area the trail covers and as
    // the on-screen bound.
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
    // Byte 172 of the payload is the level the gate compares with the current security level; with
    // no payload the gate keeps its default.
    if (payload) m_gate.level = uint8_t(payload[172]);
}

HMI_WordPart::~HMI_WordPart() = default;

void HMI_WordPart::setDefaultNumber1(uint16_t number) {
    m_defaultNumber1 = number;
}

// The colour becomes both the default and the current colour. A rule's action 2 replaces only the
// current one, and a default action of 2 restores it.
void HMI_WordPart::setTint(uint32_t colourWord, uint16_t picture) {
    m_defaultColour = colourWord;
    m_colour = colourWord;
    m_tintPicture = picture;
}

void HMI_WordPart::setOptions(uint32_t optionWord, uint8_t optionByte, uint8_t movementFlag, uint8_t opacity,
                              uint16_t width, uint16_t height) {
    // Bit fields of the option word. For example 0x121 gives mode 1 (bits 0–3), stacking 2 (bits
    // 4–5), centring 0 (bits 6–7) and default action 1 (bits 8–11).
    m_mode = optionWord & 0x0F;
    m_stacking = (optionWord >> 4) & 0x03;
    m_centring = (optionWord >> 6) & 0x03;
    m_defaultAction = (optionWord >> 8) & 0x0F;
    m_defaultBlink = (optionWord >> 12) & 0x03;
    m_shiftWidth = (optionWord >> 16) & 0x03;
    m_storage = (optionWord >> 20) & 0x03;
    m_digits = (optionWord >> 26) & 0x0F;
    // The option byte holds the trail flag in bits 0–1 and the position source in bits 2–3.
    m_trailFlag = optionByte & 0x03;
    m_positionSource = (optionByte >> 2) & 0x03;
    m_movementFlag = movementFlag;
    m_opacity = opacity;
    m_designWidth = width;
    m_designHeight = height;
    // The widget's position at this call becomes the centring origin, so the part must already be
    // placed; centred paints move the widget around this point.
    m_originX = int16_t(x());
    m_originY = int16_t(y());
}

// Copies a whole DeviceTag byte for byte, so tag must point at least sizeof(DeviceTag) bytes.
void HMI_WordPart::setDevice(const char *tag) {
    std::memcpy(&m_device, tag, sizeof m_device);
}

void HMI_WordPart::setPictureFolder(uint16_t defaultNumber3, const char *folder, const char *prefix) {
    m_defaultNumber3 = defaultNumber3;
    m_folder = textOf(folder);
    m_prefix = textOf(prefix);
}

void HMI_WordPart::setPositionIds(uint16_t tableId, uint16_t addressId, uint16_t pointCount) {
    m_tableId = tableId;
    m_addressId = addressId;
    m_pointCount = pointCount;
}

void HMI_WordPart::setPositionRange(double end, double start) {
    m_end = end;
    m_start = start;
}

void HMI_WordPart::setPositionDevice(const char *tag) {
    std::memcpy(&m_positionTag, tag, sizeof m_positionTag);
}

void HMI_WordPart::setConditionBlock(const char *block) {
    std::memcpy(&m_condition, block, sizeof m_condition);
}

void HMI_WordPart::setValueOperations(const char *block) {
    std::memcpy(&m_operations, block, sizeof m_operations);
}

// Rules start zeroed. m_ruleCount, one past the last index, is what matchedRule reports when no
// rule matches.
void HMI_WordPart::allocateRules(uint16_t count) {
    m_rules.assign(count, Rule{});
    m_ruleCount = count;
}

void HMI_WordPart::setRule(uint16_t index, const char *rule) {
    // Indexes beyond the allocated rules are ignored; rule must hold kRuleSize (93) bytes.
    if (index < m_rules.size()) std::memcpy(m_rules[index].bytes, rule, kRuleSize);
}

void HMI_WordPart::setBlinkKind(uint8_t kind) {
    // Kinds above 3 blink at the slowest rate.
    m_blinkPeriod = kind == 0 ? 0 : kind == 2 ? 4 : kind == 3 ? 2 : 8;
}

bool HMI_WordPart::event(QEvent *event) {
    // The gate swallows the event on which it shrinks the part to 0×0 for too low a level; when
    // the level is met again it gives back the saved size.
    if (m_gate.consumes(*this)) return true;
    if (event->type() == PartRefreshEvent) {
        scan();
        return true;
    }
    if (event->type() == PartTickEvent) {
        blinkTick();
        return true;
    }
    return QWidget::event(event);
}

// A 16-bit device (width field up to 2) is compared as a 16-bit number, a 32-bit one as a
// 32-bit number; BCD and float values are compared as their raw unsigned word.
bool HMI_WordPart::inRange(uint32_t value, double &v) const {
    // Example: a signed 16-bit 0xFFFE gives v = 65534 − 65536 = −2, which is in range.
    const bool wide = m_device.width() == kWidthDword;
    const uint8_t format = m_device.format();
    v = double(value);
    if (format == kFormatSigned) {
        if (wide)
            v = double(int32_t(value));
        else if ((value & 0xFFFF) > 0x7FFF)
            v = double(value) - 65536.0;
        return wide || (v >= -32768 && v <= 32767);
    }
    if (format == kFormatUnsigned) return wide || value <= 0xFFFF;
    if (format == kFormatBcd) return value <= (wide ? 0x99999999u : 0x9999u);
    // Float and any other format always pass.
    return true;
}

// Flag bit 6 makes a range rule whose bounds are doubles at bytes 69 and 77. Each bound is
// replaced by a device read when its two source bits equal 1 (bits 0–1 for the lower, 2–3 for the
// upper). Otherwise the rule tests one bit of the device tagged at byte 2.
bool HMI_WordPart::ruleMatches(Rule &rule, double v) {
    uint8_t *r = rule.bytes;
    const uint8_t flags = r[1];
    if (flags & 0x40) {
        const uint16_t sources = at<uint16_t>(r, 23);
        const uint8_t size = m_device.width() == kWidthDword ? 3 : 0;
        const uint8_t format = m_device.format();
        double lower = at<double>(r, 69), upper = at<double>(r, 77);
        if ((sources & 0x03) == 1) {
            DeviceTag tag = at<DeviceTag>(r, 25);
            lower = ValueHelpers::readValue(format, size, tag);
            // The limits are kept once for the whole part, so a device bound that differs from the
            // last one read by any rule sets a repaint.
            if (lower != m_lowerLimit) {
                m_lowerLimit = lower;
                m_repaintPending = true;
            }
        }
        if (((sources >> 2) & 0x03) == 1) {
            DeviceTag tag = at<DeviceTag>(r, 46);
            upper = ValueHelpers::readValue(format, size, tag);
            if (upper != m_upperLimit) {
                m_upperLimit = upper;
                m_repaintPending = true;
            }
        }
        // compareWithLimits is true when v lies outside the bounds, so the rule matches inside
        // them; bytes 68 and 67 carry the comparison codes.
        return !ValueHelpers::compareWithLimits(v, upper, lower, r[68], r[67]);
    }
    DeviceTag tag = at<DeviceTag>(r, 2);
    plcAccess.readDevice(tag);
    // Word devices and devices named ISR use the full bit number; other devices use the bit within
    // their byte.
    const bool byNumber = tag.kind == kKindWord || std::strncmp(tag.name, "ISR", sizeof tag.name) == 0;
    const int n = byNumber ? tag.bitNumber() : tag.bitInByte();
    const uint32_t bit = (uint32_t(tag.value) >> n) & 1u;
    // Example: with flags 0x80 and the tested bit set, 1 equals 1 and the rule matches; flag bit 7
    // clear would match a cleared bit.
    return bit == ((flags >> 7) & 1u);
}

void HMI_WordPart::applyAction(uint8_t action, uint32_t value, uint16_t number1, uint16_t number3,
                               uint32_t colour) {
    // 0 takes the low 16 bits as a signed number (0xFFFF → −1); 1 and 3 take the given numbers; 2
    // shows the tint picture in the given colour; 4 leaves the state and only suppresses the next
    // repaint.
    switch (action) {
    case 0: {
        const auto number = int16_t(uint16_t(value & 0xFFFF));
        // Only action 0 flags a repaint on a state change; for the others scan relies on the
        // matched rule index changing.
        if (number != m_stateNumber) m_repaintPending = true;
        m_stateNumber = number;
        break;
    }
    case 1:
        m_stateNumber = int16_t(number1);
        break;
    case 2:
        m_stateNumber = int16_t(m_tintPicture);
        m_colour = colour;
        break;
    case 3:
        m_stateNumber = int16_t(number3);
        break;
    case 4:
        m_suppress = true;
        break;
    default:
        break;
    }
}

void HMI_WordPart::scan() {
    // Set before any early return, so paintEvent may draw the last state even when this scan stops
    // early.
    m_scanned = true;
    // A blocking condition leaves everything as it was: state, blink and position.
    if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) return;
    plcAccess.readDevice(m_device);
    uint32_t value = uint32_t(m_device.value);
    // Mask, shift and formula run on the raw value; a non-zero shift width asks for a 32-bit
    // shift.
    value = uint32_t(partframe::runValuePipeline(m_operations, value, kFormatUnsigned, m_shiftWidth != 0));
    // With none of flag bits 4–15 set, the result is cut to 16 bits, e.g. 0x12345 → 0x2345.
    if ((m_device.flags & 0xFFF0) == 0) value &= 0xFFFF;
    double v = 0;
    // An out-of-range value changes nothing on this scan, not even the blink or the position.
    if (!inRange(value, v)) return;

    bool matched = false;
    // Rules are tried in index order and the first one that matches wins.
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        Rule &rule = m_rules[i];
        if (!ruleMatches(rule, v)) continue;
        const uint8_t *r = rule.bytes;
        // The action is in the low nibble of byte 1, the numbers at bytes 85 and 87 and the colour
        // at byte 89.
        applyAction(r[1] & 0x0F, value, at<uint16_t>(r, 85), at<uint16_t>(r, 87), at<uint32_t>(r, 89));
        if (m_matchedRule != int32_t(i)) {
            m_matchedRule = int32_t(i);
            m_repaintPending = true;
        }
        // The blink kind comes from bits 4–5 of the flags, so it is 0–3.
        setBlinkKind((r[1] >> 4) & 0x03);
        matched = true;
        break;
    }
    if (!matched) {
        if (m_matchedRule != m_ruleCount) {
            m_matchedRule = m_ruleCount;
            m_repaintPending = true;
        }
        applyAction(m_defaultAction, value, m_defaultNumber1, m_defaultNumber3, m_defaultColour);
        setBlinkKind(m_defaultBlink);
    }
    // Runs after the action, so a moving trail records the number just chosen.
    if (m_movementFlag) positionStep();

    // Page and window requests go through only when the user's level reaches the gate level; a
    // refused scan leaves m_lastRequest unchanged.
    const bool allowed = m_gate.level <= securityStore.currentLevel();
    if (m_mode == 2) {
        if (allowed) {
            // repeat is true when the same number was asked for on the last allowed request.
            const bool repeat = m_lastRequest == m_stateNumber;
            m_lastRequest = m_stateNumber;
            navigation().changeScreen(uint16_t(m_stateNumber), repeat);
        }
    } else if (m_mode == 3) {
        if (allowed) {
            // State 0 closes the window this part last opened instead of opening one, and then
            // records 0 as the last window.
            if (m_stateNumber == 0) {
                navigation().closeWindow(m_lastWindow);
            } else {
                const bool repeat = m_lastRequest == m_stateNumber;
                navigation().openWindow(uint16_t(m_stateNumber), repeat);
            }
            m_lastRequest = m_stateNumber;
            m_lastWindow = uint16_t(m_stateNumber);
        }
    } else {
        // Modes 2 and 3 never repaint. A suppressing action skips this repaint but still clears
        // the pending flag, and the suppression lasts for one scan only.
        if (m_repaintPending) {
            m_repaintPending = false;
            if (!m_suppress) repaint();
        }
        m_suppress = false;
    }
}

// Period 0 keeps the part shown. Otherwise visibility flips once the counter reaches the period:
// with period 4 the counter reads 0, 1, 2, 3, 4, so the part flips on every fifth tick.
void HMI_WordPart::blinkTick() {
    if (m_blinkPeriod == 0) {
        show();
        return;
    }
    const uint32_t c = m_blinkCounter++;
    if (c >= m_blinkPeriod) {
        setVisible(isHidden());
        m_blinkCounter = 0;
    }
}

// motionPosition fills px and py from the source chosen by m_positionSource; when it fails, the
// last position stays.
void HMI_WordPart::positionStep() {
    int16_t px = 0, py = 0;
    const MotionSource source{m_positionSource, m_addressId, m_tableId, m_end, m_start, m_pointCount, false};
    if (!motionPosition(*this, m_positionTag, source, px, py)) return;
    // m_currentX and m_currentY start at −1, and any change from them sets a repaint.
    if (px != m_currentX || py != m_currentY) {
        m_currentX = px;
        m_currentY = py;
        m_repaintPending = true;
    }
    m_latestX = px;
    m_latestY = py;
}

// Mode 4 loads from storage by folder, prefix, number and digit count; the other modes load from
// the picture library. A picture asked for with asCurrent false comes back untinted.
QPixmap HMI_WordPart::pictureOf(uint16_t number, bool asCurrent) const {
    QPixmap picture =
        m_mode == 4 ? storagePicture(m_storage, m_folder, m_prefix, number, m_digits) : library(number);
    if (asCurrent && m_mode == 1 && present(picture)) picture = QPixmap::fromImage(tinted(picture, m_colour));
    return picture;
}

void HMI_WordPart::paintEvent(QPaintEvent *) {
    // Every paint is counted, including paints that draw nothing.
    ++m_paints;
    if (!m_scanned) return;
    if (m_movementFlag) {
        paintMoving();
        return;
    }
    // Opacity 0–255 maps to 0.0–1.0, e.g. 128 → about 0.50.
    const auto open = [this](QPainter &painter) { painter.setOpacity(m_opacity / 255.0); };
    // A single picture is drawn with no stacking, and also with stacking 1 in mode 1, because
    // tinted pictures are never stacked.
    if (m_stacking == 0 || (m_stacking == 1 && m_mode == 1)) {
        if (m_mode != 0 && m_mode != 1 && m_mode != 4) return;
        const QPixmap picture = pictureOf(uint16_t(m_stateNumber), true);
        if (picture.width() == 0 || picture.height() == 0) return;
        // Example: a 40×20 picture with centring at origin (100, 50) moves the widget to (80, 40).
        resize(picture.size());
        if (m_centring) move(m_originX - picture.width() / 2, m_originY - picture.height() / 2);
        QPainter painter(this);
        open(painter);
        painter.drawPixmap(rect(), picture);
        return;
    }
    // Only stacking 1 in modes 0 and 4 reaches the stack; other stacking values draw nothing.
    if (m_stacking != 1 || (m_mode != 0 && m_mode != 4)) return;
    // A new number is pushed once its picture exists; positions stay 0 because the stack is drawn
    // in place.
    if (m_stateNumber != m_recordedNumber) {
        if (present(pictureOf(uint16_t(m_stateNumber), false))) {
            m_recordedNumber = m_stateNumber;
            m_trail.append({0, 0, uint16_t(m_stateNumber), 0});
        }
    }
    std::vector<QPixmap> pictures;
    int boxWidth = 0, boxHeight = 0;
    // The box takes the largest width and the largest height over all stacked pictures.
    for (int i = 0; i < m_trail.count; ++i) {
        pictures.push_back(pictureOf(m_trail.entries[std::size_t(i)].number, false));
        boxWidth = std::max(boxWidth, pictures.back().width());
        boxHeight = std::max(boxHeight, pictures.back().height());
    }
    if (m_trail.count == 0) return;
    if (m_centring) move(m_originX - boxWidth / 2, m_originY - boxHeight / 2);
    resize(boxWidth, boxHeight);
    QPainter painter(this);
    open(painter);
    // Pictures are drawn in trail order, each one over those before it.
    for (const QPixmap &picture : pictures) {
        if (!present(picture)) continue;
        if (m_centring)
            painter.drawPixmap(boxWidth / 2 - picture.width() / 2, boxHeight / 2 - picture.height() / 2,
                               picture);
        else
            painter.drawPixmap(0, 0, picture);
    }
}

// The painter is opened only on first use, so paths that return early never start one; paintEvent
// ignores the result.
bool HMI_WordPart::paintMoving() {
    std::optional<QPainter> open;
    const auto painter = [&]() -> QPainter & {
        if (!open) {
            open.emplace(this);
            open->setOpacity(m_opacity / 255.0);
        }
        return *open;
    };
    const auto drawAt = [&](const TrailEntry &entry, const QPixmap &picture) {
        if (!present(picture)) return;
        if (m_centring)
            painter().drawPixmap(entry.x - picture.width() / 2, entry.y - picture.height() / 2, picture);
        else
            painter().drawPixmap(entry.x, entry.y, picture);
    };
    const bool onScreen = m_latestX < m_screenWidth && m_latestY < m_screenHeight;
    // With no trail, the widget itself moves to the latest position and draws a single picture.
    if (m_trailFlag == 0) {
        if (m_latestX > m_screenWidth || m_latestY > m_screenHeight) return false;
        if (m_mode != 0 && m_mode != 1 && m_mode != 4) return false;
        const QPixmap picture = pictureOf(uint16_t(m_stateNumber), true);
        if (picture.width() == 0 || picture.height() == 0) return false;
        resize(picture.size());
        move(m_centring ? QPoint(m_latestX - picture.width() / 2, m_latestY - picture.height() / 2)
                        : QPoint(m_latestX, m_latestY));
        painter().drawPixmap(rect(), picture);
        return true;
    }
    // In modes 0 and 4 the trail records the number with its position, while on screen, whenever
    // either changes. The widget covers the whole screen and each entry draws at its own point.
    if (m_mode == 0 || m_mode == 4) {
        if (onScreen &&
            (m_stateNumber != m_recordedNumber || m_latestX != m_recordedX || m_latestY != m_recordedY)) {
            if (present(pictureOf(uint16_t(m_stateNumber), false))) {
                m_recordedNumber = m_stateNumber;
                m_recordedX = m_latestX;
                m_recordedY = m_latestY;
                m_trail.append({m_latestX, m_latestY, uint16_t(m_stateNumber), 0});
            }
        }
        if (m_trail.count == 0) return false;
        setGeometry(0, 0, m_screenWidth, m_screenHeight);
        for (int i = 0; i < m_trail.count; ++i) {
            const TrailEntry &entry = m_trail.entries[std::size_t(i)];
            drawAt(entry, pictureOf(entry.number, false));
        }
        return true;
    }
    // In mode 1 the trail records colours instead of numbers, and every entry draws the current
    // picture tinted with its own colour.
    if (m_mode != 1) return false;
    setGeometry(0, 0, m_screenWidth, m_screenHeight);
    if (onScreen && (m_colour != m_recordedColour || m_latestX != m_recordedX || m_latestY != m_recordedY)) {
        m_recordedColour = m_colour;
        m_recordedX = m_latestX;
        m_recordedY = m_latestY;
        m_trail.append({m_latestX, m_latestY, 0, m_colour});
    }
    const QPixmap picture = library(uint16_t(m_stateNumber));
    if (!present(picture)) return false;
    for (int i = 0; i < m_trail.count; ++i) {
        const TrailEntry &entry = m_trail.entries[std::size_t(i)];
        drawAt(entry, QPixmap::fromImage(tinted(picture, entry.colour)));
    }
    return true;
}
