#pragma once
// What the panel meter and the level chart share: one value device read through the value
// operations under the interlock, its range with dynamic bounds, the repaint when something
// drawn changed, and the picture.
#include "charts/chartcommon.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QLabel>

namespace charts {

class ValueChart : public QLabel {
public:
    void setRangeBlock(const char *block);
    void setValueDevice(const char *tag);
    void setConditionBlock(const char *block);
    void setValueOperations(const char *block);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }

    double value() const { return m_value; }

protected:
    ValueChart(QWidget *parent, const char *payload, int securityAt);

    // Reads the device and follows the range; false while the interlock blocks the refresh.
    // replaced tells whether a dynamic bound was taken; crossed bounds keep the last usable span.
    bool readValue(bool &replaced);
    // The part (or its pop-up window) is repainted once something drawn changed.
    void repaintIfChanged();

    partframe::SecurityGate m_gate;
    DeviceTag m_tag{};
    uint8_t m_format = 0, m_size = 0;
    RangeBlock m_range{};
    double m_minimum = 0, m_maximum = 0, m_span = 0;
    double m_drawnMinimum = 0, m_drawnMaximum = 0;
    double m_value = 0;
    uint32_t m_lastRaw = 0;
    bool m_changed = false;
    ConditionBlock m_interlock{};
    ValueOperationBlock m_operations{};
    QByteArray m_picture;
};

} // namespace charts
