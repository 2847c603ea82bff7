#pragma once
// The simulator's one main window: the frameless bezel of the chosen panel model, its active
// areas (drag band, hot spots, function keys) and the panel screen set into it.
#include "platform/framelesswindow.h"

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>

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

public slots:
    void interfaceFunction(int funId);
    void reSelectMainWinFrame();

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

private:
    void createActions();
    void updateHotSpotTip(QPoint pos);

    QAction *m_optionAct = nullptr;
    QAction *m_minimizeAct = nullptr;
    QAction *m_exitAct = nullptr;
    QMenu *m_contextMenu = nullptr;
    QMovie *m_logoMovie = nullptr;
    QLabel *m_logoLabel = nullptr;
    QLabel *m_runLamp = nullptr;
    uint8_t m_flagByte = 0;
    uint8_t m_projectLoaded = 0;
    QMdiArea *m_mdiArea = nullptr;
    platform::WindowDragger m_dragger;
    std::function<void(int)> m_functionKeyReceiver;
};

extern QPointer<MainWindow> mainWindow;
