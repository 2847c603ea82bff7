/*
 * Declares the viewer's main window as a QMainWindow subclass that holds its widgets, menus and
 * actions through raw pointers, and hands many of them out through inline getters. Private slots
 * answer the menu, dialog and sub-window events. The two signals pass reconnect and disconnect
 * requests to whatever is connected to them. The image and probe ports are plain fields with
 * defaults, which setPanelPorts replaces.
 */
#pragma once
// The viewer's main window: one sub-window per remote panel, the connect dialog, the menus and
// tool bars, the stored window position and the language switch.
#include <QMainWindow>
#include <QString>

// Forward declarations are enough here because the class holds only pointers to these Qt types;
// code that uses the members must include the full headers.
class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QSignalMapper;
class QToolBar;
class QTranslator;

namespace viewer {

// Only declared here: activeClient hands out a pointer to it, so the full type is needed only
// where that pointer is used.
class NewClient;

// The host the connect dialog offers first: this machine.
inline constexpr const char *kDefaultHost = "127.0.0.1";
// Both are relative paths, so they resolve against the process's current directory; the choice
// file sits inside the language folder.
inline constexpr const char *kLanguageFolder = "viewerLanguage/";
inline constexpr const char *kLanguageChoiceFile = "viewerLanguage/index.ini";

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Reached by tests and by the entry point.
    QMdiArea *mdiArea() const { return m_mdiArea; }
    QDialog *connectDialog() const { return m_connectDialog; }
    QLineEdit *hostEdit() const { return m_hostEdit; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QMenu *windowMenu() const { return m_windowMenu; }
    QMenu *editMenu() const { return m_editMenu; }
    QAction *newAction() const { return m_newAct; }
    QAction *reconnectAction() const { return m_reconnectAct; }
    QAction *disconnectAction() const { return m_disconnectAct; }
    QList<QAction *> windowActions() const;
    QList<QAction *> languageActions() const;
    NewClient *activeClient() const;
    // The ports new connections use; tests point them at a fake panel's free ports.
    void setPanelPorts(quint16 imagePort, quint16 probePort) {
        m_imagePort = imagePort;
        m_probePort = probePort;
    }

signals:
    // Neither signal takes an argument, so listeners learn only that a reconnect or disconnect was
    // asked for, not which client it concerns.
    void reconnectSignal();
    void disconnectSignal();

private slots:
    void creatNewConnect();
    void setActiveSubWindow(QWidget *window);
    void addChildSubWin(int id, QWidget *subWin);
    void updateWindowMenu();
    void updateEditMenu();
    void about();
    void reconnectServer();
    void disconnectServer();
    void changeLanguage(QAction *languageAct);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Qt delivers QEvent::LanguageChange to a widget through changeEvent, which matches the stored
    // translator and the retranslate step.
    void changeEvent(QEvent *event) override;

private:
    void createConnectDialog();
    void createActions();
    void createMenus();
    void createToolBars();
    void readSettings();
    void retranslate();
    void loadLanguageChoice();
    void setEditActionsFor(const NewClient *client);

    QMdiArea *m_mdiArea = nullptr;
    QSignalMapper *m_windowMapper = nullptr;
    QMenu *m_connectMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_languageMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QToolBar *m_connectToolBar = nullptr;
    QToolBar *m_editToolBar = nullptr;
    QAction *m_newAct = nullptr;
    QAction *m_exitAct = nullptr;
    QAction *m_reconnectAct = nullptr;
    QAction *m_disconnectAct = nullptr;
    QAction *m_closeAct = nullptr;
    QAction *m_closeAllAct = nullptr;
    QAction *m_tileAct = nullptr;
    QAction *m_cascadeAct = nullptr;
    QAction *m_nextAct = nullptr;
    QAction *m_previousAct = nullptr;
    QAction *m_separatorAct = nullptr;
    QAction *m_aboutAct = nullptr;
    QAction *m_zhCnAct = nullptr;
    QAction *m_bigTwAct = nullptr;
    QAction *m_enAct = nullptr;
    QAction *m_jpAct = nullptr;
    QActionGroup *m_languageGroup = nullptr;
    QDialog *m_connectDialog = nullptr;
    QLabel *m_addressLabel = nullptr;
    QLineEdit *m_hostEdit = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QTranslator *m_translator = nullptr;
    // These defaults stay in use until setPanelPorts replaces them; quint16 limits any value to
    // the range 0 to 65535.
    quint16 m_imagePort = 51008;
    quint16 m_probePort = 51009;
};

} // namespace viewer
