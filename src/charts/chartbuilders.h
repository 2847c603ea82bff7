#pragma once
// The part factory's entries for the chart parts, installed by the charts room.
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace charts {

// Installs the chart types' builders in the part factory; calling it again changes nothing.
void installPartBuilders();

// The new chart, a child of layer.parent; null without a parent or with a short payload.
QWidget *buildTrendChart(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildBarChart(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildLineChart(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildXYPlaneChart(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildStatisticsBarChart(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildStatisticsPieChart(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildPanelMeter(const PartRecord &record, const FactoryLayer &layer);
QWidget *buildLevelChart(const PartRecord &record, const FactoryLayer &layer);

} // namespace charts
