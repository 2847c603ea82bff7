#pragma once
// The part factory's entry for the history trend chart.
#include "screen/partrecord.h"

class QWidget;
struct FactoryLayer;

namespace charts {

// The new chart, a child of layer.parent; null without a parent or with a short payload.
QWidget *buildHistoryTrendChart(const PartRecord &record, const FactoryLayer &layer);

} // namespace charts
