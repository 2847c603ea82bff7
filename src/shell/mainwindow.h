#pragma once
// The simulator's one main window: the frameless bezel of the chosen panel model, its active
// areas (drag band, hot spots, function keys) and the panel screen set into it.
#include "shell/framelesswindow.h"

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

class PlcReadThread;
class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMenu;
class QMessageBox;
class QMovie;
class QPrinter;
class QProcess;
class QTimer;
class QToolBar;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~MainWindow() override;

    // The options dialog's first OK: creates the main window, shows it and builds the panel screen.
    static MainWindow *showNewMainWindow();
    // Places `widget` centred over `reference`, kept on the desktop, and shows it.
    static void showCentered(QWidget *reference, QWidget *widget);

    bool projectLoaded() const { return m_projectLoaded != 0; }
    void setProjectLoaded(bool loaded) { m_projectLoaded = loaded ? 1 : 0; }
    // Bit 0: a hot-spot tip is up.
    uint8_t flagByte() const { return m_flagByte; }
    // Receives the key codes of bezel function-key clicks (press, then release).
    void setFunctionKeyReceiver(std::function<void(int)> receiver) {
        m_functionKeyReceiver = std::move(receiver);
    }
    QMdiArea *mdiArea() const { return m_mdiArea; }
    QLabel *runLamp() const { return m_runLamp; }
    QMenu *contextMenu() const { return m_contextMenu; }
    QAction *openAction() const { return m_openAct; }
    QAction *startAction() const { return m_startAct; }
    QAction *stopAction() const { return m_stopAct; }
    QAction *snapShotAction() const { return m_snapShotAct; }
    QAction *deviceMonitorAction() const { return m_deviceMonitorAct; }
    QAction *viewerAction() const { return m_viewerAct; }
    QAction *languageAction(int languageIndex) const;
    QMessageBox *aboutBox() const { return m_aboutBox; }
    QProcess *viewerProcess() const { return m_viewerProcess; }
    QTimer *deviceMonitorTimer() const { return m_deviceMonitorTimer; }
    bool deviceMonitorShown() const { return m_deviceMonitorShown != 0; }
    bool viewerStarted() const { return m_viewerStarted != 0; }

    // The actions behind the file and print dialogs, so a caller can name the file or printer.
    // The snapshot's format follows the name's suffix; a failed save is not reported.
    bool saveSnapshot(const QString &fileName);
    PlcReadThread *plcReadThread() const { return m_plcReadThread.get(); }
    bool startupMessageDone() const { return m_startupMessageDone != 0; }

    // The open road after the file dialog: checks the chosen name, remembers its folder, stops
    // the simulation, releases a loaded project's runtime and starts the unpacking thread.
    void openPackage(const QString &path);

public slots:
    void interfaceFunction(int funId);
    void reSelectMainWinFrame();
    void openZvProgram();
    void transferProjectEnd();
    void showUserPage();
    void messageBoxManage();
    void startExecuteUserPg();
    void stopExecuteUserPg();
    void monitorStateRunning();
    void monitorStateStopping();
    void startDeviceMonitor();
    void checkCurrentSysLanguage(int id);
    void pageSetupManage();
    void printPreview(QPrinter *printer);

signals:
    void changeSystemLanguage(int id);

private slots:
    void optionWinShow();
    void switchTextShow();
    void messageShow(const QString &str);
    void functionKeyOperate(int keyId);
    void about();
    void snapShotManage();
    void printPreviewManage();
    void printManage();
    void startUpViewer();
    void startUpServer();
    void linkCompanyWeb();
    void openHelpIndex();
    void selectSysLanChSmp();
    void selectSysLanChTrd();
    void selectSysLanEng();
    void selectSysLanJap();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The flag byte's value while a released project's objects still wait for their reset.
    static constexpr uint8_t kReloadMark = 0x02;

    void loadUserPage();
    void resetParameter();
    // A loaded project stopped for good: actions off, run-state "no project", polling stopped.
    void stopLoadedProject();
    // Whatever is loaded, or half loaded, goes: no page is left on screen or in the loader.
    void releaseProject();
    // The screen and actions as before any project: panel hidden, Start and Stop off.
    void showNoProject();
    // The panel screen out of sight, with the MDI sub-window that holds it.
    void hidePanelScreen();
    // A package that cannot be loaded: the old project goes, and the panel says why (an empty
    // text: a warning box says it, and no panel message stays).
    void refusePackage(const QString &panelText);
    // Start refused: the checkable actions show the state the simulation is really in.
    void showRunActions();
    void stopPollingThread();
    void createActions();
    void createMenus();
    // The Viewer text from the viewer process: not running 0, starting or running 1.
    void refreshViewerFlag();
    void setDeviceMonitorText();
    void setViewerText();
    void updateHotSpotTip(QPoint pos);

    QAction *m_openAct = nullptr;
    QAction *m_startAct = nullptr;
    QAction *m_stopAct = nullptr;
    QAction *m_optionAct = nullptr;
    QAction *m_minimizeAct = nullptr;
    QAction *m_exitAct = nullptr;
    QAction *m_snapShotAct = nullptr;
    QAction *m_pageSetupAct = nullptr;
    QAction *m_printPreviewAct = nullptr;
    QAction *m_printAct = nullptr;
    QAction *m_deviceMonitorAct = nullptr;
    QAction *m_viewerAct = nullptr;
    QAction *m_chTrdAct = nullptr;
    QAction *m_chSmpAct = nullptr;
    QAction *m_englishAct = nullptr;
    QAction *m_japaneseAct = nullptr;
    QActionGroup *m_languageGroup = nullptr;
    QAction *m_helpIndexAct = nullptr;
    QAction *m_aboutAct = nullptr;
    QAction *m_webAct = nullptr;
    QMenu *m_projectMenu = nullptr;
    QMenu *m_simulatorMenu = nullptr;
    QMenu *m_toolMenu = nullptr;
    QMenu *m_languageMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_contextMenu = nullptr;
    QToolBar *m_projectToolBar = nullptr;
    QToolBar *m_simulatorToolBar = nullptr;
    QMessageBox *m_aboutBox = nullptr;
    uint8_t m_deviceMonitorShown = 0;
    uint8_t m_viewerStarted = 0;
    uint8_t m_textsShown = 0;
    QTimer *m_deviceMonitorTimer = nullptr;
    QProcess *m_viewerProcess = nullptr;
    QMovie *m_logoMovie = nullptr;
    QLabel *m_logoLabel = nullptr;
    QLabel *m_runLamp = nullptr;
    uint8_t m_flagByte = 0;
    uint8_t m_projectLoaded = 0;
    uint8_t m_startupMessageDone = 0;
    std::unique_ptr<PlcReadThread> m_plcReadThread;
    QMdiArea *m_mdiArea = nullptr;
    platform::WindowDragger m_dragger;
    std::function<void(int)> m_functionKeyReceiver;
};

extern QPointer<MainWindow> mainWindow;

// The folder the viewer program is started from: the simulator's own folder unless set.
extern QString viewerProgramFolder;
inline constexpr const char *kViewerProgramName = "ZvSViewer";
QString viewerProgramPath();
