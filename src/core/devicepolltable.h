#pragma once
// The per-screen read lists of "device.dat", the PLC link they are read through, and one poll cycle.
#include "core/devicetypes.h"
#include "drivers/common/deviceranges.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class PlcLink;

class DevicePollTable {
public:
    // List slots of a screen, in the file's count order.
    enum ListSlot { ListCom1 = 0, ListCom2 = 1, ListCom3 = 2, ListEthernet = 3 };
    using ScreenLists = std::array<std::vector<ReadRequest>, 4>;

    DevicePollTable();
    ~DevicePollTable();
    DevicePollTable(const DevicePollTable &) = delete;
    DevicePollTable &operator=(const DevicePollTable &) = delete;

    // The poll cycle and the link give up waiting for the driver semaphore once this is set.
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }

    void init();
    void createLink();
    // Reads the project folder's "device.dat"; false (tables empty) when it is missing or damaged.
    bool load();
    bool loadFile(const QString &path);
    void poll();

    PlcLink *link() const { return m_link.get(); }
    // The lists filed under a page's or a window's poll index; null when there are none.
    const ScreenLists *pageLists(uint16_t pollIndex) const;
    const ScreenLists *windowLists(uint16_t pollIndex) const;
    bool hasBarcodeTarget() const { return m_barcodeTarget != nullptr; }
    // Entries the last load refused because they name no device of their channel's family.
    int refusedEntries() const { return m_refusedEntries; }
    // Whether a read of the request's run lies inside one area of a device of its channel's PLC
    // family, as the entries kept at load do; true where the family has no ranges here.
    bool runFits(const ReadRequest &request) const;

private:
    bool stopping() const { return m_stop && m_stop->load(); }
    void pollPage(int row, uint16_t page);
    void pollWindow(uint16_t window);
    void readList(const std::vector<ReadRequest> &list, int row, uint16_t pollIndex);
    void barcodeStep();

    std::map<uint16_t, ScreenLists> m_pages;
    std::map<uint16_t, ScreenLists> m_windows;
    std::unique_ptr<WriteRequest> m_barcodeTarget;
    std::unique_ptr<PlcLink> m_link;
    const std::atomic<bool> *m_stop = nullptr;
    int m_refusedEntries = 0;
    // The device ranges of the four lists' channels, from the project the last load was for.
    std::array<drv::ranges::Family, 4> m_families{};
};
