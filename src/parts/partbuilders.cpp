// The part families' builders, registered with the factory as the program starts, before any
// screen loads. The screen layer's factory knows the record types; the builders that make the
// widgets live here, above it.
#include "parts/datalistbuilder.h"
#include "parts/displaypartbuilder.h"
#include "parts/drawpartbuilder.h"
#include "parts/dynamicshapebuilder.h"
#include "parts/operating/bittriggeractions.h"
#include "parts/operatingpartbuilder.h"
#include "parts/valuepartbuilder.h"
#include "screen/partfactory.h"

namespace {

struct Entry {
    uint16_t type;
    PartFactory::TypeBuilder builder;
};

const Entry kBuilders[] = {
    {1, drawbuild::buildDraw},  // marker
    {2, drawbuild::buildDraw},  // line
    {4, drawbuild::buildDraw},  // polyline
    {5, drawbuild::buildDraw},  // arc
    {6, drawbuild::buildDraw},  // sector
    {7, drawbuild::buildDraw},  // tick scale
    {8, drawbuild::buildDraw},  // line scale
    {9, drawbuild::buildDraw},  // circular scale
    {10, drawbuild::buildDraw}, // rectangle
    {11, drawbuild::buildDraw}, // rounded rectangle
    {12, drawbuild::buildDraw}, // ellipse
    {13, drawbuild::buildDraw}, // polygon
    {15, drawbuild::buildDraw}, // picture
    {16, drawbuild::buildDraw}, // table
    {14, drawbuild::buildText},
    {17, displaybuild::buildButton},
    {18, operatingbuild::buildMultiButton},
    {19, displaybuild::buildLamp},
    {20, operatingbuild::buildNumInput},
    {21, valuebuild::buildAsciiInput},
    {22, displaybuild::buildNumDisplay},
    {23, valuebuild::buildAsciiDisplay},
    {24, datalistbuild::buildDataList},
    {25, displaybuild::buildWordComment},
    {36, drawbuild::buildClock},
    {37, displaybuild::buildBitPart},
    {38, displaybuild::buildWordPart},
    {39, operatingbuild::buildKeypadButton},
    {40, operatingbuild::buildValueDisplay},
    {41, operatingbuild::buildRangeDisplay},
    {50, displaybuild::buildLocalFloating},
    {54, displaybuild::buildBitComment},
    {55, displaybuild::buildStateLamp},
    {56, operatingbuild::buildStateButton},
    {57, dynamicbuild::buildDynamicShape},
    {58, dynamicbuild::buildDynamicShape},
    {59, dynamicbuild::buildDynamicShape},
    {62, valuebuild::buildSliderSwitch},
    {65, valuebuild::buildComboBox},
};

bool registerPartBuilders() {
    for (const Entry &entry : kBuilders)
        PartFactory::setTypeBuilder(entry.type, entry.builder);
    bittriggers::installService();
    return true;
}

const bool registered = registerPartBuilders();

} // namespace

// Named by the parts library's link options, so that every program linking the library keeps
// this file, and with it the registration above, even when it calls none of it directly.
extern "C" const bool panelsim_part_builders_registered = registered;
