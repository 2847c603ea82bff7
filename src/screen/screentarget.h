#pragma once
// What the screen loader asks of the layer it fills: a page takes the header's placement
// settings and its data records; a pop-up window takes its size and its own data records.
#include <QWidget>
#include <cstdint>

class ScreenTarget {
public:
    virtual ~ScreenTarget() = default;
    // The widget that gets the background colour, the fixed size and the parts as children.
    virtual QWidget *layerWidget() = 0;
};

// Implemented by the page widget.
class PageScreenTarget : public ScreenTarget {
public:
    virtual void setOverlapWinModes(uint32_t mode1, uint32_t mode2) = 0;
    virtual void setOverlapWinPlaces(uint32_t code1, uint16_t x1, uint16_t y1, uint32_t code2, uint16_t x2,
                                     uint16_t y2) = 0;
    virtual void setSupWinModes(uint32_t mode1, uint32_t mode2) = 0;
    virtual void setSupWinPlaces(uint32_t code1, uint16_t x1, uint16_t y1, uint32_t code2, uint16_t x2,
                                 uint16_t y2) = 0;
    virtual void setKeypadPlaceMode(uint32_t mode) = 0;
    virtual void setKeypadPlace(uint32_t code, uint16_t x, uint16_t y) = 0;
    virtual void setSecurityLevel(uint8_t level) = 0;
    virtual void addPageDataTable(uint16_t id, uint16_t count) = 0;
    virtual void setPageDataTableValue(uint16_t id, uint16_t index, uint32_t value) = 0;
    // entry: the 10-byte PartDataAddress record; group 0 is the page itself.
    virtual void addDataAddress(uint16_t id, const char *entry, int group) = 0;
    // The data tables of an in-page window slot (group 1 or 2).
    virtual void addDataTable(int group, uint16_t id, uint16_t count) {
        Q_UNUSED(group)
        Q_UNUSED(id)
        Q_UNUSED(count)
    }
    virtual void setDataTableValue(int group, uint16_t id, uint16_t index, uint32_t value) {
        Q_UNUSED(group)
        Q_UNUSED(id)
        Q_UNUSED(index)
        Q_UNUSED(value)
    }
};

// Implemented by the pop-up window.
class WindowScreenTarget : public ScreenTarget {
public:
    virtual void setWindowSize(uint16_t width, uint16_t height) = 0;
    virtual void addDataTable(uint16_t id, uint16_t count) = 0;
    virtual void setDataTableValue(uint16_t id, uint16_t index, uint32_t value) = 0;
    virtual void addDataAddress(uint16_t id, const char *entry) = 0;
};
