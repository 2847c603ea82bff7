#pragma once
// Turns one walked part record into what it stands for on the layer being loaded: a part
// widget, or the page-level data records filed with the page or the pop-up window.
#include "screen/partrecord.h"

#include <cstdint>
#include <functional>

class QWidget;
class PageScreenTarget;
class WindowScreenTarget;

// The layer a record lands on: at most one of page and window is set. Parts of an in-page
// window (slot 1 or 2) are named after the slot and window and shifted by the slot origin.
struct FactoryLayer {
    QWidget *parent = nullptr;
    PageScreenTarget *page = nullptr;
    WindowScreenTarget *window = nullptr;
    // An in-page window's slot (1 or 2; 0 for the parent's own parts), its window number and
    // its origin on the page. The factory names ("sp<slot>_<window>_<name>"), shifts by the origin
    // and shows every part it makes for an in-page window: some types shift only part of their
    // geometry, so the shift cannot be applied from outside.
    int slot = 0;
    int windowIndex = 0;
    int16_t originX = 0;
    int16_t originY = 0;
};

class PartFactory {
public:
    enum class Outcome {
        Created,       // a part widget was made as a child of the layer
        PageRecord,    // a data table or data address was filed with the layer
        NotCreatedYet, // the record was read in full; its part class does not exist yet
        NoPart,        // the type makes nothing
    };

    static Outcome build(const PartRecord &record, const FactoryLayer &layer);

    // Tests only: a constructor asked before the type dispatch; a part widget it returns
    // counts as created, null leaves the record to the dispatch. Empty: none.
    using TestCreator = std::function<QWidget *(const PartRecord &record, const FactoryLayer &layer)>;
    static void setTestCreator(TestCreator creator);

    // Part types whose classes live above the screen runtime (the part families, the
    // subsystems): each installs its types' builders at start-up; until then a type answers
    // NotCreatedYet. A builder returns its new part, a child of layer.parent, or null when the
    // record makes none.
    using TypeBuilder = QWidget *(*)(const PartRecord &record, const FactoryLayer &layer);
    static void setTypeBuilder(uint16_t type, TypeBuilder builder);

private:
    static Outcome fileDataTable(const PartRecord &record, const FactoryLayer &layer);
    static Outcome fileDataAddress(const PartRecord &record, const FactoryLayer &layer);
};
