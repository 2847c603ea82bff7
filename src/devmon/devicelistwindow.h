#pragma once
// One device list of the device monitor for a kind of screen (base screens, the two pop-up
// windows, the two in-page windows) or for the common objects: a screen selector above the
// table, the per-screen device lists behind it, following the panel while monitoring runs.
#include "devmon/devlistbaseinf.h"

#include <QString>
#include <vector>

class QComboBox;
class QLabel;

class DeviceListWindow : public DevListBaseInf {
    Q_OBJECT
public:
    enum ListType { BaseScreens, Overlap1, Overlap2, Superimpose1, Superimpose2, Common };

    explicit DeviceListWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~DeviceListWindow() override;

    QComboBox *selector() const { return m_selector; }
    QLabel *selectorLabel() const { return m_label; }
    const std::vector<ScreenDevList> &screenDevLists() const { return m_screenDevLists; }
    uint8_t listKind() const { return m_listKind; }
    uint16_t recipeRowStart() const { return m_recipeRowStart; }
    uint16_t recipeRowCount() const { return m_recipeRowCount; }
    int storedSelection() const { return m_storedSelection; }

    // The file a list type writes its devices to, in the project folder.
    static QString deviceInfoFileName(int listType);

public slots:
    void setTextInf();
    void subWinCreat(int subWinType);
    void manageSubWinDevInfo(int subWinType);
    void updateDevListWinInf();
    void baseWinSelect(int pageId);
    void overlap1WinSelect(int pageId, int selectType);
    void overlap1WinSelect(int pageId);

private:
    void addScreenRows(int index);
    // The common objects' devices from the project's files and the recipe table, in list order.
    void readCommonDevices();
    int hideIndex() const;

    uint16_t m_recipeRowStart = 0;
    uint16_t m_recipeRowCount = 0;
    std::vector<ScreenDevList> m_screenDevLists;
    QLabel *m_label = nullptr;
    QComboBox *m_selector = nullptr;
    uint8_t m_listKind = 0;
    int m_storedSelection = 0; // wide enough for every selector index
    bool m_following = false;  // the list follows the panel: it never operates the panel then
};
