#include "core/devicepolltable.h"

#include "core/driverbinding.h"
#include "core/globals.h"
#include "core/pagetables.h"
#include "core/plclink.h"
#include "core/projectinfo.h"
#include "core/stationscreen.h"
#include "drivers/common/deviceranges.h"

#include <QFile>
#include <QThread>
#include <cstring>

namespace {

constexpr std::size_t kBlockHeader = 12;

// The list a connection byte files its entry under, or -1 (entry dropped).
int listFor(uint8_t connection) {
    switch (connection) {
    case ConnCom1:
        return DevicePollTable::ListCom1;
    case ConnCom2:
        return DevicePollTable::ListCom2;
    case ConnCom3:
        return DevicePollTable::ListCom3;
    case ConnEthernet:
        return DevicePollTable::ListEthernet;
    default:
        return -1;
    }
}

uint16_t u16At(const QByteArray &data, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(data[qsizetype(at)]) |
                                 static_cast<uint8_t>(data[qsizetype(at + 1)]) << 8);
}

// The device families of the four lists, from the libraries the project names for the channels
// and the CPU models their settings choose (a family's memory map can depend on the model).
using ListFamilies = std::array<drv::ranges::Family, 4>;

ListFamilies listFamilies() {
    const ProjectInfo info = currentProjectInfo();
    const QStringList names = driverLibraryNames(info);
    const QList<QByteArray> settings = driverSettingsTexts(info);
    ListFamilies families;
    for (int l = 0; l < 4 && l < names.size() && l < settings.size(); ++l)
        families[l] = drv::ranges::familyFor(names[l].toStdString(), settings[l].toStdString());
    return families;
}

// An entry whose device run cannot lie inside a device of its channel's family (a damaged or
// hand-made file) would reach the driver with an address it may not be able to frame safely.
// A family this program has no ranges for leaves the check to its driver.
bool entryFits(const drv::ranges::Family &family, const ReadRequest &request) {
    return !family.known() ||
           drv::ranges::readInRange(family, request.name, request.address, request.kind, request.count);
}

// Reads one section (pages or windows) at `pos`; false when the file ends inside it. The lists
// are filed under the screen's poll index; a list holds no more entries than its count announced.
template <typename IndexOf>
bool readSection(const QByteArray &data, std::size_t &pos,
                 std::map<uint16_t, DevicePollTable::ScreenLists> &into, IndexOf pollIndexOf,
                 const ListFamilies &families, int &refused) {
    const std::size_t size = static_cast<std::size_t>(data.size());
    if (pos + 2 > size) return false;
    const uint16_t blocks = u16At(data, pos);
    pos += 2;
    for (uint16_t b = 0; b < blocks; ++b) {
        if (pos + kBlockHeader > size) return false;
        const uint16_t number = u16At(data, pos);
        const uint16_t entries = u16At(data, pos + 2);
        const std::array<uint16_t, 4> counts = {u16At(data, pos + 4), u16At(data, pos + 6),
                                                u16At(data, pos + 8), u16At(data, pos + 10)};
        pos += kBlockHeader;
        if (pos + std::size_t(entries) * sizeof(ReadRequest) > size) return false;
        DevicePollTable::ScreenLists lists;
        for (int l = 0; l < 4; ++l)
            lists[l].reserve(counts[l]);
        for (uint16_t e = 0; e < entries; ++e) {
            ReadRequest request;
            std::memcpy(&request, data.constData() + pos, sizeof request);
            pos += sizeof request;
            const int list = listFor(request.connection);
            if (list < 0 || lists[list].size() >= counts[list]) continue;
            if (!entryFits(families[list], request)) {
                ++refused;
                continue;
            }
            lists[list].push_back(request);
        }
        const uint16_t index = pollIndexOf(number);
        if (index != 0) into[index] = std::move(lists);
    }
    return true;
}

} // namespace

DevicePollTable::DevicePollTable() = default;
DevicePollTable::~DevicePollTable() = default;

void DevicePollTable::init() {
    createLink();
    load();
}

void DevicePollTable::createLink() {
    if (projectInfoField<uint8_t>(offsetof(ProjectInfo, barcodeEnabled)) != 0) {
        m_barcodeTarget = std::make_unique<WriteRequest>();
        m_barcodeTarget->writeMode = 2;
        const ProjectInfo info = currentProjectInfo();
        std::memcpy(&m_barcodeTarget->tag, info.barcodeTag, sizeof m_barcodeTarget->tag);
    }
    m_link = std::make_unique<PlcLink>();
    m_link->setStopFlag(m_stop);
    m_link->readComSettings();
    // The ports are registered for the writers and opened inside the semaphore, so no writer
    // uses a port while it is being opened.
    if (!m_link->lock()) return;
    m_link->openPorts();
    m_link->unlock();
}

bool DevicePollTable::load() {
    return loadFile(QStringLiteral("project/") + QString::number(processId) + QStringLiteral("/device.dat"));
}

bool DevicePollTable::loadFile(const QString &path) {
    m_pages.clear();
    m_windows.clear();
    m_refusedEntries = 0;
    m_families = listFamilies();
    const ListFamilies &families = m_families;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    std::map<uint16_t, ScreenLists> pages;
    std::map<uint16_t, ScreenLists> windows;
    std::size_t pos = 0;
    int refused = 0;
    // A damaged file is not used at all, so no screen polls half a list.
    if (!readSection(
            data, pos, pages, [](uint16_t n) { return pageFileNumber(n); }, families, refused) ||
        !readSection(
            data, pos, windows, [](uint16_t n) { return windowFileNumber(n); }, families, refused))
        return false;
    m_refusedEntries = refused;
    if (refused > 0)
        qWarning("device.dat: %d entries name no device of their channel's PLC family; they are not polled",
                 refused);
    m_pages = std::move(pages);
    m_windows = std::move(windows);
    return true;
}

bool DevicePollTable::runFits(const ReadRequest &request) const {
    const int list = listFor(request.connection);
    return list < 0 || entryFits(m_families[list], request);
}

const DevicePollTable::ScreenLists *DevicePollTable::pageLists(uint16_t pollIndex) const {
    const auto it = m_pages.find(pollIndex);
    return it == m_pages.end() ? nullptr : &it->second;
}

const DevicePollTable::ScreenLists *DevicePollTable::windowLists(uint16_t pollIndex) const {
    const auto it = m_windows.find(pollIndex);
    return it == m_windows.end() ? nullptr : &it->second;
}

void DevicePollTable::readList(const std::vector<ReadRequest> &list, int row, uint16_t pollIndex) {
    for (const ReadRequest &entry : list) {
        if (stopping()) return;
        // The GUI may change the shown page at any time: the rest of an old page's list is dropped.
        if (row >= 0 && pageFileNumber(stationScreenField(row, StationScreenField::CurrentPage)) != pollIndex)
            return;
        ReadRequest request = entry;
        m_link->readRequest(request);
        QThread::msleep(1);
    }
}

void DevicePollTable::barcodeStep() {
    if (m_barcodeTarget && !stopping()) m_link->readBarcode(*m_barcodeTarget);
}

void DevicePollTable::pollPage(int row, uint16_t page) {
    const uint16_t index = pageFileNumber(page);
    if (index == 0) return;
    if (const ScreenLists *lists = pageLists(index))
        for (int l : {ListCom1, ListCom2, ListCom3})
            readList((*lists)[l], row, index);
    if (page != 0) barcodeStep();
}

void DevicePollTable::pollWindow(uint16_t window) {
    const uint16_t index = windowFileNumber(window);
    if (index != 0)
        if (const ScreenLists *lists = windowLists(index))
            for (int l : {ListCom1, ListCom2, ListCom3})
                readList((*lists)[l], -1, index);
    if (window != 0) barcodeStep();
}

void DevicePollTable::poll() {
    if (!m_link) return;
    for (int row = 0; row < kStationScreenRows && !stopping(); ++row) {
        const StationScreenState state = stationScreenState(row);
        if (state.active == 0) continue;
        pollPage(row, state.currentPage);
        pollWindow(state.popupWindow1);
        pollWindow(state.popupWindow2);
        for (uint16_t inPage : {state.inPageWindow1, state.inPageWindow2})
            if (inPage != state.popupWindow1 && inPage != state.popupWindow2) pollWindow(inPage);
    }
}
