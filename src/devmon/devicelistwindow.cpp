/*
 * Builds one device list of the device monitor, writes its devices to the project's
 * device-information files and keeps its screen selector in step with the panel. subWinCreat runs
 * once per list. It loads the per-screen device lists (or reads the common objects), lets
 * manageSubWinDevInfo write the file and fill the selector, then shows the first screen or the
 * hidden state and ties the list to the shared refresh timer. baseWinSelect and overlap1WinSelect
 * serve both the user's picks and, through updateDevListWinInf with m_following set, the panel's
 * own changes; only a user pick may switch screens or windows on the panel.
 */
#include "devmon/devicelistwindow.h"

#include "core/devicetypes.h"
#include "core/globals.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "core/coretables.h"
#include "devmon/commondevices.h"
#include "devmon/devicemonitorwin.h"
#include "devmon/devmonstate.h"
#include "devmon/screendevices.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Operation codes that overlap1WinSelect passes to the screen loader's window operations.
constexpr uint8_t kOpen = 0, kClose = 1;

// Writes the records grouped by device name and connection, first appearance first.
bool writeGrouped(QFile &file, std::vector<WriteRequest> records) {
    QByteArray out;
    // The header is the total record count, truncated to 16 bits and written in the machine's byte
    // order; the groups that follow add up to exactly that many records, because every record is
    // written in exactly one pass.
    const uint16_t count = uint16_t(records.size());
    out.append(reinterpret_cast<const char *>(&count), 2);
    // Each pass takes the first remaining record's name and connection, writes every record
    // sharing both in their existing order, and carries the others into the next pass. Example:
    // records A1, B1, A2 by name come out as A1, A2, B1.
    while (!records.empty()) {
        const DeviceTag first = records.front().tag;
        std::vector<WriteRequest> rest;
        for (const WriteRequest &r : records) {
            if (r.tag.connection != first.connection ||
                std::memcmp(r.tag.name, first.name, sizeof first.name) != 0) {
                rest.push_back(r);
                continue;
            }
            ReadRequest d{};
            d.connection = r.tag.connection;
            std::memcpy(d.name, r.tag.name, sizeof d.name);
            d.address = r.tag.address;
            d.station = r.tag.station;
            d.kind = r.tag.kind;
            // A value taking two words is read as two words; anything else is read as one.
            d.count = r.tag.wordsPerValue() == 2 ? 2 : 1;
            d.offset = r.tag.offset;
            out.append(reinterpret_cast<const char *>(&d), sizeof d);
        }
        records.swap(rest);
    }
    // True only when every byte of the buffer reached the file.
    return file.write(out) == out.size();
}

} // namespace

DeviceListWindow::DeviceListWindow(QWidget *parent, Qt::WindowFlags flags) : DevListBaseInf(parent, flags) {
    m_label = new QLabel(this);
    m_selector = new QComboBox(this);
    auto *row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addSpacing(10);
    row->addWidget(m_selector);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(tableView());
}

DeviceListWindow::~DeviceListWindow() = default;

QString DeviceListWindow::deviceInfoFileName(int listType) {
    if (listType == BaseScreens) return QStringLiteral("basePageDeviceInf.dat");
    if (listType == Common) return QStringLiteral("commonDeviceInf.dat");
    return QStringLiteral("overlap1PageDeviceInf.dat");
}

// In the window lists the hide item is appended after the screen numbers, so it sits at the last
// index.
int DeviceListWindow::hideIndex() const {
    return m_selector->count() - 1;
}

void DeviceListWindow::setTextInf() {
    m_label->setText(tr("Screen NO."));
    // m_listKind holds the list type plus one, so this matches only the common list, whose object
    // column names a function instead of a part.
    if (m_listKind == Common + 1) model()->setHeaderData(ObjectCol, Qt::Horizontal, tr("Function"));
}

void DeviceListWindow::subWinCreat(int subWinType) {
    // Stored as type plus one, so the member's default of 0 stands for a list that has not been
    // created yet.
    m_listKind = uint8_t(subWinType + 1);
    QTimer *timer = devmon::refreshTimer().data();
    if (subWinType == BaseScreens) {
        // The per-screen lists must be loaded before manageSubWinDevInfo, which writes them to the
        // file and adds one selector item per screen; the table is disabled while it fills and
        // clears records screen by screen.
        readScreenDevInf(kScreenKindPages, m_screenDevLists);
        tableView()->setEnabled(false);
        manageSubWinDevInfo(subWinType);
        tableView()->setEnabled(true);
        // Drops the records left by the last screen written, before screen 1 is shown.
        clearRecords();
        // With the stored selection still 0, this goes straight to addScreenRows for screen 1
        // without asking the panel for a page.
        baseWinSelect(0);
        if (timer) connect(timer, &QTimer::timeout, this, &DevListBaseInf::getDevice);
        connect(m_selector, &QComboBox::activated, this, &DeviceListWindow::baseWinSelect);
    } else if (subWinType >= Overlap1 && subWinType <= Superimpose2) {
        readScreenDevInf(kScreenKindWindows, m_screenDevLists);
        tableView()->setEnabled(false);
        manageSubWinDevInfo(subWinType);
        tableView()->setEnabled(true);
        clearRecords();
        if (timer) connect(timer, &QTimer::timeout, this, &DevListBaseInf::getDevice);
        // The hide item goes after the numbers that manageSubWinDevInfo added and starts selected,
        // so a window list shows no rows until a window is chosen.
        m_selector->addItem(QStringLiteral("hide"));
        m_selector->setCurrentIndex(hideIndex());
        m_storedSelection = hideIndex();
        connect(m_selector, &QComboBox::activated, this,
                qOverload<int>(&DeviceListWindow::overlap1WinSelect));
    } else if (subWinType == Common) {
        // Must run before manageSubWinDevInfo, which splits the rows by the recipe range that this
        // call sets.
        readCommonDevices();
        manageSubWinDevInfo(subWinType);
        tableView()->setColumnHidden(PositionCol, true);
        m_label->hide();
        m_selector->hide();
        if (timer) connect(timer, &QTimer::timeout, this, &DevListBaseInf::getDevice);
        fillRowTexts(0);
    }
    // Runs once now and again on each language change.
    setTextInf();
    connect(this, &DevListBaseInf::changeLanguage, this, &DeviceListWindow::setTextInf);
    connect(this, &DevListBaseInf::updateDevListInf, this, &DeviceListWindow::updateDevListWinInf);
}

namespace {

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    // An empty path, or a file that cannot be opened, yields empty data, and each reader then
    // lists nothing.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace

void DeviceListWindow::readCommonDevices() {
    ScreenDevList entries;
    commondev::listSystemAlarm(fileBytes(ScreenLoader::projectFilePath("/system.alm")), entries);
    commondev::listLogging(fileBytes(projectFolder + QStringLiteral("Logging.dat")), entries);
    commondev::listAdvanceAlarm(fileBytes(ScreenLoader::projectFilePath("/AdvanceAlarm.dat")), entries);
    for (const DeviceListEntry &entry : entries) addDeviceRow(entry);
    // Without a recipe table the recipe range keeps its values, 0 and 0 at first, so
    // manageSubWinDevInfo writes no recipe file.
    if (recipeTablePresent == 0) return;
    const auto &source = commondev::recipeRecordSource();
    // An unbound source gives an empty record list, and so no recipe rows.
    const commondev::RecipeDevices recipes = commondev::listRecipes(source ? source() : std::vector<QByteArray>{});
    // The recipe triggers come right after the other readers' rows, the recipe devices last,
    // so that the recipe devices form one group of their own.
    for (const DeviceListEntry &entry : recipes.triggers) addDeviceRow(entry);
    // Example: with 15 row records after the triggers and 19 after the recipe devices, the range
    // is start 15, count 4.
    m_recipeRowStart = uint16_t(rowRecords().size());
    for (const DeviceListEntry &entry : recipes.devices) addDeviceRow(entry);
    m_recipeRowCount = uint16_t(rowRecords().size() - m_recipeRowStart);
}

void DeviceListWindow::manageSubWinDevInfo(int subWinType) {
    // The file is truncated before anything is written. If it cannot be opened, nothing else
    // happens, and no selector items are added either.
    QFile file(projectFolder + deviceInfoFileName(subWinType));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    if (subWinType >= BaseScreens && subWinType <= Superimpose2) {
        // The screen count comes from the project information (pages for the base list, windows
        // for the others), not from the number of loaded lists.
        const uint16_t screens =
            projectInfoField<uint16_t>(subWinType == BaseScreens ? offsetof(ProjectInfo, pageCount)
                                                                 : offsetof(ProjectInfo, windowCount));
        file.write(reinterpret_cast<const char *>(&screens), 2);
        // Screen numbers start at 1 while the lists start at index 0. Example: 3 pages with 2
        // loaded lists write the count 3, two filled groups, and a third group holding only a zero
        // count; every screen still gets its selector item.
        for (uint32_t s = 1; s <= screens; ++s) {
            m_selector->addItem(QString::number(s));
            clearRecords();
            if (s - 1 < m_screenDevLists.size()) {
                for (const DeviceListEntry &e : m_screenDevLists[s - 1])
                    addDeviceRow(e);
            }
            writeGrouped(file, records());
        }
    } else if (subWinType == Common) {
        std::vector<WriteRequest> common, recipe;
        const std::vector<WriteRequest> &all = rowRecords();
        for (size_t i = 0; i < all.size(); ++i) {
            // Rows inside the range from start to start plus count go to the recipe file and all
            // others to the common file. Example: start 7, count 3 sends rows 7, 8 and 9.
            const bool isRecipe = i >= m_recipeRowStart && i < size_t(m_recipeRowStart) + m_recipeRowCount;
            (isRecipe ? recipe : common).push_back(all[i]);
        }
        writeGrouped(file, common);
        // The recipe file is opened only when there are recipe rows; otherwise it is left as it
        // is.
        if (m_recipeRowCount != 0) {
            file.close();
            QFile recipeFile(projectFolder + QStringLiteral("recipeDeviceInf.dat"));
            if (recipeFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) writeGrouped(recipeFile, recipe);
        }
    }
}

void DeviceListWindow::addScreenRows(int index) {
    // Rows are added only to an empty table, so choosing the shown screen again does not duplicate
    // them.
    if (model()->rowCount() != 0) return;
    // An index without a loaded list leaves the table empty, but the row texts are still filled.
    if (index >= 0 && size_t(index) < m_screenDevLists.size()) {
        for (const DeviceListEntry &e : m_screenDevLists[size_t(index)])
            addDeviceRow(e);
    }
    fillRowTexts(0);
}

void DeviceListWindow::baseWinSelect(int pageId) {
    // A negative page, such as the panel reporting page 0 through updateDevListWinInf, is ignored.
    if (pageId < 0) return;
    if (pageId != m_storedSelection) {
        // What the panel shows, not how the menu was entered: the corner taps leave no mark.
        if (systemStackShown()) {
            m_selector->setCurrentIndex(m_storedSelection);
            return;
        }
        m_selector->setCurrentIndex(pageId);
        clearRows();
        // The panel is asked to show the page only when monitoring is on and the pick came from
        // the user; selector index 0 is page 1.
        if (deviceMonitorWord() == 1 && !m_following)
            screenControl.requestScreen(uint16_t(pageId + 1), false);
    }
    addScreenRows(pageId);
    m_storedSelection = pageId;
}

void DeviceListWindow::overlap1WinSelect(int pageId) {
    overlap1WinSelect(pageId, 0);
}

void DeviceListWindow::overlap1WinSelect(int pageId, int) {
    const int hide = hideIndex();
    // Any index outside 0 to hide, such as -1 from a panel slot holding no window, means the hide
    // item.
    int p = pageId < 0 || pageId > hide ? hide : pageId;
    // Picking the current window again only refills an empty table; picking hide again does
    // nothing.
    if (p == m_storedSelection) {
        if (p == hide) return;
        addScreenRows(p);
        return;
    }
    if (systemStackShown()) {
        m_selector->setCurrentIndex(m_storedSelection);
        return;
    }
    const int type = m_listKind - 1;
    QWidget *monitor = devmon::monitorWindow().data();
    // Only a pick made while the monitor window is active, and not one that follows the panel,
    // operates the panel's windows.
    if (monitor && QApplication::activeWindow() == monitor && !m_following) {
        const bool close = p == hide;
        // Closing acts on the window that was shown (the stored index plus one); opening uses the
        // picked index plus one.
        const uint16_t window = uint16_t(close ? m_storedSelection + 1 : p + 1);
        const uint8_t operation = close ? kClose : kOpen;
        if (type == Overlap1 || type == Overlap2) {
            // Overlap1 and Overlap2 use window slots 0 and 1; the in-page windows use slots 2 and
            // 3.
            screenLoader.operateOverlapWin(type == Overlap1 ? 0 : 1, operation, window);
        } else {
            const QWidget *holder = parentWidget() ? parentWidget() : this;
            // A refused in-page window operation restores the selector and keeps the stored
            // selection.
            if (!screenLoader.operateSupWin(type == Superimpose1 ? 2 : 3, operation, window,
                                            holder->objectName())) {
                m_selector->setCurrentIndex(m_storedSelection);
                return;
            }
        }
        // A refused in-page operation has returned above: the selection stands as it was.
        if (close) m_storedSelection = hide;
        m_selector->setCurrentIndex(p);
        clearRows();
        // After a close the table stays empty, and the stored selection is already hide.
        if (close) return;
    } else {
        // Following the panel, or a pick made outside the active monitor, only mirrors the
        // selection in the selector and the rows.
        m_selector->setCurrentIndex(p);
        clearRows();
        if (p == hide) {
            m_storedSelection = hide;
            return;
        }
    }
    addScreenRows(p);
    m_storedSelection = p;
}

void DeviceListWindow::updateDevListWinInf() {
    const int type = m_listKind - 1;
    // While this is set, the selection slots mirror the panel's state and never switch screens or
    // windows on it.
    m_following = true;
    switch (type) {
    case BaseScreens:
        baseWinSelect(int(currentPageNumber) - 1);
        break;
    case Overlap1:
    case Overlap2:
        // The slot number minus one becomes a selector index; a slot holding 0 gives -1, and so
        // the hide item.
        overlap1WinSelect(int(popupSlotNumber[size_t(type - Overlap1)]) - 1, m_listKind);
        break;
    case Superimpose1:
    case Superimpose2:
        // With no current page, -1 selects the hide item.
        overlap1WinSelect(currentPage ? int(currentPage->supWinNumber(uint16_t(type - Superimpose1 + 1))) - 1
                                      : -1,
                          m_listKind);
        break;
    default:
        break;
    }
    m_following = false;
}
