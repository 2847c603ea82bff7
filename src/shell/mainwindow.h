#pragma once
// The simulator's one main window: the frameless bezel of the chosen panel model, its active
// areas (drag band, hot spots, function keys) and the panel screen set into it.
#include "platform/framelesswindow.h"

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

class PlcReadThread;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QMovie;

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

private slots:
    void optionWinShow();
    void switchTextShow();
    void messageShow(const QString &str);
    void functionKeyOperate(int keyId);
    void pageSetupManage();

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
    void loadUserPage();
    void resetParameter();
    void stopPollingThread();
    void createActions();
    void updateHotSpotTip(QPoint pos);

    QAction *m_openAct = nullptr;
    QAction *m_startAct = nullptr;
    QAction *m_stopAct = nullptr;
    QAction *m_optionAct = nullptr;
    QAction *m_minimizeAct = nullptr;
    QAction *m_exitAct = nullptr;
    QMenu *m_contextMenu = nullptr;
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
