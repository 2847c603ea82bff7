#pragma once
// Turns one walked part record into what it stands for on the layer being loaded: a part
// widget, or the page-level data records filed with the page or the pop-up window.
#include "screen/partrecord.h"

#include <cstdint>

class QWidget;
class PageScreenTarget;
class WindowScreenTarget;

// The layer a record lands on: at most one of page and window is set. Parts of an in-page
// window (slot 1 or 2) are named after the slot and window and shifted by the slot origin.
struct FactoryLayer {
    QWidget *parent = nullptr;
    PageScreenTarget *page = nullptr;
    WindowScreenTarget *window = nullptr;
    int slot = 0; // 0: the parent's own parts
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

private:
    static Outcome fileDataTable(const PartRecord &record, const FactoryLayer &layer);
    static Outcome fileDataAddress(const PartRecord &record, const FactoryLayer &layer);
};
