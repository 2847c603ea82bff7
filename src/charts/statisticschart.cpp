/*
 * Implements the shared base of the statistics charts: setters copy options, scale, channels,
 * interlock and value operations, and the event handler, past the security gate, refreshes the
 * channels and asks for a repaint only when they report a change.
 */
#include "charts/statisticschart.h"

#include "screen/partevents.h"

#include <cstring>

namespace charts {

StatisticsChart::StatisticsChart(QWidget *parent, const char *payload, const QString &name, int securityAt)
    : QLabel(parent) {
    setObjectName(name);
    applyPayloadHead(*this, m_gate, payload, securityAt);
}

void StatisticsChart::setOptions(uint16_t options) {
    m_options = options;
}

void StatisticsChart::setScaleBlock(const char *block) {
    std::memcpy(&m_scale, block, sizeof m_scale);
}

// The record size is ignored; each record is copied as one ChartChannel.
void StatisticsChart::allocateChannels(uint32_t count, uint16_t) {
    m_shares.allocate(count);
}

void StatisticsChart::setChannel(uint32_t index, const char *record) {
    m_shares.set(index, record);
}

void StatisticsChart::setConditionBlock(const char *block) {
    std::memcpy(&m_shares.interlock, block, sizeof m_shares.interlock);
}

void StatisticsChart::setValueOperations(const char *block) {
    std::memcpy(&m_shares.operations, block, sizeof m_shares.operations);
}

void StatisticsChart::allocatePictureData(uint32_t length) {
    m_picture = QByteArray(qsizetype(length), '\0');
}

bool StatisticsChart::event(QEvent *e) {
    if (m_gate.consumes(*this)) return true;
    if (e->type() == partevents::PartRefreshEvent) {
        // Options bits 0-1 give the data format and bits 2-3 the size.
        if (m_shares.refresh(dataFormat(), sizeField())) requestRepaint(*this);
        return true;
    }
    return QLabel::event(e);
}

} // namespace charts
