#pragma once
// A page for the screen loader that takes its header settings and data tables without keeping
// them: for tests and benchmarks that only care about the parts a screen file makes.
#include "screen/screentarget.h"

#include <QWidget>

class SilentPage : public QWidget, public PageScreenTarget {
public:
    QWidget *layerWidget() override { return this; }
    void setOverlapWinModes(uint32_t, uint32_t) override {}
    void setOverlapWinPlaces(uint32_t, uint16_t, uint16_t, uint32_t, uint16_t, uint16_t) override {}
    void setSupWinModes(uint32_t, uint32_t) override {}
    void setSupWinPlaces(uint32_t, uint16_t, uint16_t, uint32_t, uint16_t, uint16_t) override {}
    void setKeypadPlaceMode(uint32_t) override {}
    void setKeypadPlace(uint32_t, uint16_t, uint16_t) override {}
    void setSecurityLevel(uint8_t) override {}
    void addPageDataTable(uint16_t, uint16_t) override {}
    void setPageDataTableValue(uint16_t, uint16_t, uint32_t) override {}
    void addDataAddress(uint16_t, const char *, int) override {}
};
