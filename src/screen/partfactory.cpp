#include "screen/partfactory.h"

#include "screen/parttypelayout.h"
#include "screen/screentarget.h"

#include <QWidget>

#include <map>

namespace {
PartFactory::TestCreator testCreator;

// Filled by the part families and subsystems as the program starts, before the first screen loads.
std::map<uint16_t, PartFactory::TypeBuilder> &typeBuilders() {
    static std::map<uint16_t, PartFactory::TypeBuilder> builders;
    return builders;
}

PartFactory::Outcome buildInstalled(const PartRecord &record, const FactoryLayer &layer) {
    const auto it = typeBuilders().find(record.type);
    if (it == typeBuilders().end() || !it->second) return PartFactory::Outcome::NotCreatedYet;
    return it->second(record, layer) ? PartFactory::Outcome::Created : PartFactory::Outcome::NoPart;
}
} // namespace

void PartFactory::setTypeBuilder(uint16_t type, TypeBuilder builder) {
    typeBuilders()[type] = builder;
}

void PartFactory::setTestCreator(TestCreator creator) {
    testCreator = std::move(creator);
}

PartFactory::Outcome PartFactory::build(const PartRecord &record, const FactoryLayer &layer) {
    if (testCreator) {
        if (QWidget *part = testCreator(record, layer)) {
            // A test part is an ordinary box: name, shift and show it as the in-page rules say.
            if (layer.slot != 0) {
                part->setObjectName(QStringLiteral("sp%1_%2_%3")
                                        .arg(layer.slot)
                                        .arg(layer.windowIndex)
                                        .arg(part->objectName()));
                part->move(part->x() + layer.originX, part->y() + layer.originY);
                part->show();
            }
            return Outcome::Created;
        }
    }
    const auto installed = typeBuilders().find(record.type);
    if (installed != typeBuilders().end() && installed->second) return buildInstalled(record, layer);
    // Each type whose part class is still missing answers NotCreatedYet: its record has
    // been read in full, so adding the class only means registering its builder.
    switch (record.type) {
    case 1:  // HMI_Draw marker
    case 2:  // HMI_Draw line
    case 4:  // HMI_Draw polyline
    case 5:  // HMI_Draw arc
    case 6:  // HMI_Draw sector
    case 7:  // HMI_Draw tick scale
    case 8:  // HMI_Draw line scale
    case 9:  // HMI_Draw circular scale
    case 10: // HMI_Draw rectangle
    case 11: // HMI_Draw rounded rectangle
    case 12: // HMI_Draw ellipse
    case 13: // HMI_Draw polygon
    case 15: // HMI_Draw picture
    case 16: // HMI_Draw table
        return Outcome::NotCreatedYet;
    case 14: // HMI_Text
        return Outcome::NotCreatedYet;
    case 17: // HMI_Button
        return Outcome::NotCreatedYet;
    case 18: // HMI_MultiButton
        return Outcome::NotCreatedYet;
    case 19: // HMI_Lamp
        return Outcome::NotCreatedYet;
    case 20: // HMI_NumInput
        return Outcome::NotCreatedYet;
    case 21: // HMI_AsciiInput
        return Outcome::NotCreatedYet;
    case 22: // HMI_NumDisplay
        return Outcome::NotCreatedYet;
    case 23: // HMI_AsciiDisplay
        return Outcome::NotCreatedYet;
    case 24: // HMI_DataList
        return Outcome::NotCreatedYet;
    case 25: // HMI_WordComment
        return Outcome::NotCreatedYet;
    case 26: // HMI_AlarmList
        return buildInstalled(record, layer);
    case 27: // HMI_AlarmHistory
        return buildInstalled(record, layer);
    case 28: // HMI_LineChart
    case 29: // HMI_TrendChart
    case 30: // HMI_BarChart
    case 31: // HMI_XYPlaneChart
    case 32: // HMI_StatisticsPieChart
    case 33: // HMI_StatisticsBarChart
    case 34: // HMI_PanelMeter
    case 35: // HMI_LevelChart
        return buildInstalled(record, layer);
    case 36: // HMI_Clock
        return Outcome::NotCreatedYet;
    case 37: // HMI_BitPart
        return Outcome::NotCreatedYet;
    case 38: // HMI_WordPart
        return Outcome::NotCreatedYet;
    case 39: // HMI_KeypadButton
        return Outcome::NotCreatedYet;
    case 40: // HMI_ValueDisplay
        return Outcome::NotCreatedYet;
    case 41: // HMI_RangeDisplay
        return Outcome::NotCreatedYet;
    case 49: // HMI_HistoryTrendChart
        return buildInstalled(record, layer);
    case 50: // HMI_LocalFloating
        return Outcome::NotCreatedYet;
    case 52: // HMI_AdvanceAlarmTable
        return buildInstalled(record, layer);
    case kPartDataTableType:
        return fileDataTable(record, layer);
    case 54: // HMI_BitComment
        return Outcome::NotCreatedYet;
    case 55: // HMI_StateLamp
        return Outcome::NotCreatedYet;
    case 56: // HMI_StateButton
        return Outcome::NotCreatedYet;
    case 57: // HMI_DynamicLine
        return Outcome::NotCreatedYet;
    case 58: // HMI_DynamicRect
        return Outcome::NotCreatedYet;
    case 59: // HMI_DynamicEllipse
        return Outcome::NotCreatedYet;
    case kPartDataAddressType:
        return fileDataAddress(record, layer);
    case 62: // HMI_SliderSwitch
        return Outcome::NotCreatedYet;
    case 65: // HMI_ComboBox
        return Outcome::NotCreatedYet;
    case 67: // HMI_LoggingDataList
        return buildInstalled(record, layer);
    default:
        return Outcome::NoPart;
    }
}

PartFactory::Outcome PartFactory::fileDataTable(const PartRecord &record, const FactoryLayer &layer) {
    const uint16_t id = record.u16(1);
    const uint16_t count = record.u16(3);
    if (record.arrays.empty() || record.arrays.front().count != count)
        return Outcome::NoPart; // the walk always hands the whole value array
    const RecordArray &values = record.arrays.front();
    // An in-page window's tables go to its slot's group of the page.
    if (layer.window)
        layer.window->addDataTable(id, count);
    else if (layer.page && layer.slot)
        layer.page->addDataTable(layer.slot, id, count);
    else if (layer.page)
        layer.page->addPageDataTable(id, count);
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t value;
        std::memcpy(&value, values.entry(i).data, sizeof value);
        if (layer.window)
            layer.window->setDataTableValue(id, i, value);
        else if (layer.page && layer.slot)
            layer.page->setDataTableValue(layer.slot, id, i, value);
        else if (layer.page)
            layer.page->setPageDataTableValue(id, i, value);
    }
    return Outcome::PageRecord;
}

PartFactory::Outcome PartFactory::fileDataAddress(const PartRecord &record, const FactoryLayer &layer) {
    const uint16_t id = record.u16(0);
    if (layer.window)
        layer.window->addDataAddress(id, record.payload.data);
    else if (layer.page)
        layer.page->addDataAddress(id, record.payload.data, layer.slot);
    return Outcome::PageRecord;
}
