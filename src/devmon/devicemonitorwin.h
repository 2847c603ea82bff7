#pragma once
// The "Device Monitor" tool window beside the panel: seven device lists in an MDI area, the
// monitor-on switch (Connect, Disconnect), the display radix of the values, and the menus and
// arrangements that bring the lists to the front.
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <array>

class DevListBaseInf;
class QAction;
class QComboBox;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

class DeviceMonitorWin : public QMainWindow {
    Q_OBJECT
public:
    enum ActionId {
        ExitAct,
        RegistAct,
        DeleteAct,
        DeleteAllAct,
        ConnectAct,
        DisconnectAct,
        ToolbarAct,
        StatusBarAct,
        ConfigureAct,
        CascadeAct,
        HorizontalAct,
        VerticalAct,
        BaseListAct, // then the six other list actions in sub-window order
        ActionCount = BaseListAct + 7
    };
    static constexpr int kListCount = 7;

    explicit DeviceMonitorWin(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~DeviceMonitorWin() override;

    int displayRadix() const { return m_radix; }
    QMdiArea *mdiArea() const { return m_mdi; }
    QAction *action(int id) const { return m_actions[size_t(id)]; }
    QComboBox *radixSelector() const { return m_radixSelector; }
    QToolBar *toolBar() const { return m_toolBar; }
    QMenu *monitorMenu() const { return m_monitorMenu; }
    QMdiSubWindow *subWindow(int index) const;
    DevListBaseInf *list(int index) const;
    // Puts Connect and Disconnect in step with the monitor-on state (the shell turns monitoring
    // on each time it shows the window).
    void syncConnectActions(bool monitoringOn);

    // Where tiling puts k sub-windows in a W x H area, in tile order: column by column from the
    // left, each column from the top. horizontal: C = floor(sqrt(k)) columns, else rows.
    static QList<QRect> tileRects(int k, int width, int height, bool horizontal);

signals:
    void emitDevValTypeChange(int oldValType, int newValType);
    void emitSubWinInitial(int subWinType);

public slots:
    void switchTextShow();
    void startDeviceListMonitor();
    void stopDeviceListMonitor();
    void toolBarSelect();
    void statusBarSelect();
    void configureDlg();
    void baseListUp();
    void overlap1ListUp();
    void overlap2ListUp();
    void superimpose1ListUp();
    void superimpose2ListUp();
    void commonListUp();
    void freeRegistListUp();
    void setSubWinToUp(int id);
    void cascadeArrangesSubWin();
    void horizontalArrangesSubWin();
    void verticalArrangesSubWin();
    void subWinClose(QWidget *obj);
    void valueTypeSetting(int id);
    void creatSubScreenList(int id);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void listUp(int index);
    void tile(bool horizontal);

    int m_radix = 10;
    QMdiArea *m_mdi = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_monitorMenu = nullptr;
    std::array<QAction *, ActionCount> m_actions{};
    QToolBar *m_toolBar = nullptr;
    QComboBox *m_radixSelector = nullptr;
};
