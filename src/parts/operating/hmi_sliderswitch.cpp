/*
 * Maps one device's value onto a knob position between a minimum and a maximum, which are either
 * constants or values read from further devices. Setup goes through the constructor's payload,
 * then setDirection, setRange, setDevice and setCondition. Touch and drag events turn the touched
 * point into a target value, write at most one step towards it and re-place the knob from a fresh
 * device read. Refresh events re-read the value and any device limits, and re-place and repaint
 * the knob only when something changed. Painting draws the track, the filled part from the minimum
 * end to the knob, and the knob.
 */
#include "parts/operating/hmi_sliderswitch.h"

#include "core/params.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "parts/operating/payloadfield.h"
#include "parts/operating/presscontext.h"
#include "parts/operating/valuewrite.h"
#include "platform/beep.h"
#include "screen/partevents.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

using payloadfield::at;

// Reads geometry, levels, direction, colours, track thickness and knob length from fixed payload
// offsets; a null payload leaves every field at its zero default and the widget unsized.
HMI_SliderSwitch::HMI_SliderSwitch(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("sliderswitch"));
    if (!payload) return;
    m_width = at<uint16_t>(payload, 78);
    m_height = at<uint16_t>(payload, 80);
    resize(m_width, m_height);
    m_gate.level = uint8_t(payload[75]);
    m_operateLevel = uint8_t(payload[76]);
    m_direction = uint8_t(payload[77]) & 0x03;
    m_trackColor = at<uint32_t>(payload, 178);
    m_fillColor = at<uint32_t>(payload, 182);
    m_knobColor = at<uint32_t>(payload, 186);
    const int t = at<int16_t>(payload, 190);
    m_knobLength = at<int16_t>(payload, 192);
    // Directions 0 and 1 are vertical: the track is centred across the width, for example width 40
    // and thickness 10 give x 15, and the knob spans the full width.
    if (m_direction <= 1) {
        m_track = QRect((m_width - t) / 2, 0, t, m_height);
        m_knobWidth = m_width;
        m_knobHeight = m_knobLength;
    } else {
        m_track = QRect(0, (m_height - t) / 2, m_width, t);
        m_knobWidth = m_knobLength;
        m_knobHeight = m_height;
    }
}

HMI_SliderSwitch::~HMI_SliderSwitch() = default;

// Replaces the payload's direction and sets the largest change one touch event may write.
void HMI_SliderSwitch::setDirection(uint8_t direction, double stepLimit, double unused) {
    m_direction = direction & 0x03;
    m_step = stepLimit;
    m_unused = unused;
}

// Reads a limit device using the slider device's format and word width, not the limit tag's own.
double HMI_SliderSwitch::limitValue(DeviceTag tag) const {
    return ValueHelpers::readValue(m_tag.format(), m_tag.wordsPerValue() > 1 ? 1 : 0, tag);
}

// A null block keeps the stored range block but still recomputes the limits and span from it. When
// the maximum is below the minimum the span comes out negative.
void HMI_SliderSwitch::setRange(const char *block) {
    if (block) std::memcpy(&m_range, block, sizeof m_range);
    m_minimum = (m_range.flags & 0x10) ? limitValue(m_range.minimumTag) : m_range.minimum;
    m_maximum = (m_range.flags & 0x20) ? limitValue(m_range.maximumTag) : m_range.maximum;
    m_span = m_maximum - m_minimum;
}

void HMI_SliderSwitch::setDevice(const char *tag) {
    if (tag) std::memcpy(&m_tag, tag, sizeof m_tag);
}

void HMI_SliderSwitch::setCondition(const char *block) {
    if (block) std::memcpy(&m_condition, block, sizeof m_condition);
}

// Reads into a copy so that m_tag itself is left as configured.
double HMI_SliderSwitch::deviceValue() {
    DeviceTag tag = m_tag;
    plcAccess.readDevice(tag);
    return ValueHelpers::toDouble(m_tag.format(), m_tag.wordsPerValue() == 2 ? 1 : 0, tag.value);
}

void HMI_SliderSwitch::readValue() {
    placeKnob();
    update();
}

bool HMI_SliderSwitch::blocked() {
    return m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition);
}

// p is the value's fraction of the span; directions 0 and 2 put the minimum at the bottom or right
// end. Example: height 100, knob 20, limits 0 to 100, value 25 gives travel 80, p 0.25, and in
// direction 0 a knob top of 60.
void HMI_SliderSwitch::placeKnob() {
    const double v = deviceValue();
    m_current = v;
    const double p = m_span != 0 ? (v - m_minimum) / m_span : 0.0;
    const bool vertical = m_direction <= 1;
    const double travel = vertical ? m_height - m_knobLength : m_width - m_knobLength;
    double position = 0;
    switch (m_direction) {
    case 0:
    case 2:
        position = travel - p * travel;
        break;
    default:
        position = p * travel;
        break;
    }
    // With a zero span p is 0, which would place a direction 0 or 2 knob at the far end; this pins
    // it to the start instead.
    if (m_span == 0) position = 0;
    // A value outside the limits pins the knob at the nearer end.
    position = std::clamp(position, 0.0, std::max(0.0, travel));
    if (vertical) {
        m_knobX = 0;
        m_knobY = position;
    } else {
        m_knobX = position;
        m_knobY = 0;
    }
}

// Direction 0 measures from the bottom edge: height 100, limits 0 to 100 and a touch at y 30 give
// a target of 70. With the value at 50 and a step of 5, the value written is 55.
void HMI_SliderSwitch::moveTowards(const QPoint &point) {
    const double x = point.x();
    const double y = point.y();
    switch (m_direction) {
    case 0:
        m_target = m_minimum + (m_height - y) * m_span / m_height;
        break;
    case 1:
        m_target = m_minimum + y * m_span / m_height;
        break;
    case 2:
        m_target = m_minimum + (m_width - x) * m_span / m_width;
        break;
    default:
        m_target = m_minimum + x * m_span / m_width;
        break;
    }
    double value = m_current;
    // A step of 0 never moves the value.
    if (m_current < m_target)
        value = std::min(m_target, m_current + m_step);
    else
        value = std::max(m_target, m_current - m_step);
    // Even a full step never writes past either limit.
    if (value > m_maximum) value = m_maximum;
    if (value < m_minimum) value = m_minimum;
    const uint32_t raw = valuewrite::rawFor(m_tag.format() == 3 ? 3 : 0, value);
    // The knob is then placed from a fresh device read, so it shows what the device reports, not
    // the value just written.
    plcAccess.writeDevice(m_tag, int32_t(raw), {}, objectName(), 0);
    placeKnob();
    update();
}

// A user below the operate level gets a level request and no write.
void HMI_SliderSwitch::mousePressEvent(QMouseEvent *event) {
    if (securityStore.currentLevel() < m_operateLevel) {
        presshooks::requestLevel(*this, m_operateLevel);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (blocked() || !QRect(0, 0, m_width, m_height).contains(point)) return;
    m_pressed = true;
    if (systemValues.touchSound != 0) platform::beep(4000, 150);
    // The size guard keeps moveTowards from dividing by a zero width or height.
    if (m_width <= 0 || m_height <= 0) return;
    moveTowards(point);
}

void HMI_SliderSwitch::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed || blocked()) return;
    // Each drag event steps from the device's present value, so a value changed elsewhere is
    // followed rather than overwritten.
    m_current = deviceValue();
    if (systemValues.touchSound != 0) platform::beep(4000, 150);
    if (m_width <= 0 || m_height <= 0) return;
    moveTowards(event->position().toPoint());
}

void HMI_SliderSwitch::mouseReleaseEvent(QMouseEvent *) {
    m_pressed = false;
}

// m_lastMinimum and m_lastMaximum start at 0, so the first refresh with non-zero limits counts as
// a change and places the knob.
void HMI_SliderSwitch::refresh() {
    if (blocked()) return;
    const double v = deviceValue();
    if (v != m_current) {
        m_current = v;
        m_changed = true;
    }
    if (m_range.flags & 0x10) {
        const double lower = limitValue(m_range.minimumTag);
        if (lower != m_minimum) m_minimum = lower;
    }
    if (m_range.flags & 0x20) {
        const double upper = limitValue(m_range.maximumTag);
        if (upper != m_maximum) m_maximum = upper;
    }
    if (m_maximum != m_lastMaximum || m_minimum != m_lastMinimum) {
        m_changed = true;
        m_lastMaximum = m_maximum;
        m_lastMinimum = m_minimum;
        // Crossed device limits keep the span the slider had.
        if (m_minimum < m_maximum) m_span = m_maximum - m_minimum;
    }
    if (m_changed) {
        placeKnob();
        m_changed = false;
        // A zero or negative span skips the repaint, although the knob position is still updated.
        if (m_span > 0) update();
    }
}

bool HMI_SliderSwitch::event(QEvent *e) {
    // The security gate sees every event first and can swallow it.
    if (m_gate.consumes(*this)) return true;
    if (e->type() == PartRefreshEvent) {
        refresh();
        return true;
    }
    return QLabel::event(e);
}

void HMI_SliderSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    const int kx = int(m_knobX);
    const int ky = int(m_knobY);
    const int k = m_knobLength;
    p.setBrush(partframe::colorWithAlpha(m_trackColor, partframe::alphaOf(m_trackColor)));
    p.drawRect(m_track);
    QRect fill;
    switch (m_direction) {
    case 0:
        // In direction 0 the fill runs from the knob's lower edge to the bottom: a knob top of 60
        // and length 20 in a height of 100 give a fill from y 80 with height 20.
        fill = QRect(m_track.x(), ky + k, m_track.width(), m_height - (ky + k));
        break;
    case 1:
        fill = QRect(m_track.x(), 0, m_track.width(), ky);
        break;
    case 2:
        fill = QRect(kx + k, m_track.y(), m_width - (kx + k), m_track.height());
        break;
    default:
        fill = QRect(0, m_track.y(), kx, m_track.height());
        break;
    }
    p.setBrush(partframe::colorWithAlpha(m_fillColor, partframe::alphaOf(m_fillColor)));
    p.drawRect(fill);
    p.setBrush(partframe::colorWithAlpha(m_knobColor, partframe::alphaOf(m_knobColor)));
    p.drawRect(QRect(kx, ky, m_knobWidth, m_knobHeight));
}
