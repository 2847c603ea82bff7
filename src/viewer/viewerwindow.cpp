/*
 * Runs the main window: an MDI area holds one sub-window per NewClient, and the menus, toolbars
 * and connect dialog act on the active one. OK in the dialog makes a hidden client, which joins
 * the area only when it reports code 1 through connectSuccessful; codes 2 and -1 switch the
 * reconnect and disconnect actions, and -2 deletes the client. The Window menu is rebuilt each
 * time it opens. The chosen language is loaded into one installed translator and saved to a file
 * that is read back at start, and retranslate sets all visible text again on every language
 * change.
 */
#include "viewerwindow.h"

#include "newclient.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalMapper>
#include <QStatusBar>
#include <QToolBar>
#include <QTranslator>

namespace viewer {

namespace {
// Each name serves as an action's data, as the file loaded from the language folder, and as what
// is written to the choice file.
const char *const kLanguageNames[4] = {"language_zh_CN", "language_Big_TW", "language_En", "language_Jp"};
} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    m_translator = new QTranslator(this);
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    // Switching sub-windows refreshes the reconnect and disconnect actions for the newly active
    // client.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::updateEditMenu);
    // The mapper turns a numbered Window-menu action into the sub-window it stands for.
    m_windowMapper = new QSignalMapper(this);
    connect(m_windowMapper, &QSignalMapper::mappedObject, this,
            [this](QObject *object) { setActiveSubWindow(qobject_cast<QWidget *>(object)); });

    // Order matters: the New action connects to the dialog, the menus and toolbars take the
    // actions, and retranslate needs every widget it names, so each step must follow the ones
    // before it.
    createConnectDialog();
    createActions();
    createMenus();
    createToolBars();
    statusBar()->showMessage(tr("Ready"));

    readSettings();

    setWindowIcon(QIcon(QStringLiteral(":/viewer/images/view.png")));
    // The translator is installed empty; loading a saved choice into it afterwards makes Qt post a
    // language change, which brings changeEvent and retranslate round again.
    QCoreApplication::installTranslator(m_translator);
    retranslate();
    loadLanguageChoice();
}

MainWindow::~MainWindow() {
    // The area still reports activations while the widgets beneath are torn down.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    QCoreApplication::removeTranslator(m_translator);
}

void MainWindow::createConnectDialog() {
    m_connectDialog = new QDialog(this, Qt::SubWindow | Qt::Dialog);
    // Window-modal: the dialog blocks only this window while it is open.
    m_connectDialog->setWindowModality(Qt::WindowModal);
    m_connectDialog->setWindowTitle(QStringLiteral("ZR Viewer"));
    m_addressLabel = new QLabel(m_connectDialog);
    m_hostEdit = new QLineEdit(QString::fromLatin1(kDefaultHost), m_connectDialog);
    m_addressLabel->setBuddy(m_hostEdit);
    m_okButton = new QPushButton(m_connectDialog);
    m_cancelButton = new QPushButton(m_connectDialog);
    auto *addressGrid = new QGridLayout;
    addressGrid->addWidget(m_addressLabel, 0, 0);
    addressGrid->addWidget(m_hostEdit, 0, 1);
    auto *buttonGrid = new QGridLayout;
    buttonGrid->addWidget(m_okButton, 0, 0);
    buttonGrid->addWidget(m_cancelButton, 0, 1);
    auto *grid = new QGridLayout(m_connectDialog);
    grid->addLayout(addressGrid, 0, 0);
    grid->addLayout(buttonGrid, 1, 0);
    // Every OK press makes another client. Cancel only closes the dialog here; creatNewConnect
    // adds a second Cancel link for each client.
    connect(m_okButton, &QPushButton::clicked, this, &MainWindow::creatNewConnect);
    connect(m_cancelButton, &QPushButton::clicked, m_connectDialog, &QDialog::close);
}

void MainWindow::createActions() {
    m_newAct = new QAction(QIcon(QStringLiteral(":/viewer/images/new.png")), QString(), this);
    m_newAct->setShortcuts(QKeySequence::New);
    connect(m_newAct, &QAction::triggered, m_connectDialog, &QDialog::show);

    m_exitAct = new QAction(this);
    connect(m_exitAct, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    m_reconnectAct = new QAction(QIcon(QStringLiteral(":/viewer/images/reconnect.png")), QString(), this);
    // Both start disabled and follow the active client once one exists.
    m_reconnectAct->setEnabled(false);
    connect(m_reconnectAct, &QAction::triggered, this, &MainWindow::reconnectServer);

    m_disconnectAct = new QAction(QIcon(QStringLiteral(":/viewer/images/disconnect.png")), QString(), this);
    m_disconnectAct->setEnabled(false);
    connect(m_disconnectAct, &QAction::triggered, this, &MainWindow::disconnectServer);

    m_closeAct = new QAction(this);
    connect(m_closeAct, &QAction::triggered, m_mdiArea, &QMdiArea::closeActiveSubWindow);
    m_closeAllAct = new QAction(this);
    connect(m_closeAllAct, &QAction::triggered, m_mdiArea, &QMdiArea::closeAllSubWindows);
    m_tileAct = new QAction(this);
    connect(m_tileAct, &QAction::triggered, m_mdiArea, &QMdiArea::tileSubWindows);
    m_cascadeAct = new QAction(this);
    connect(m_cascadeAct, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
    m_nextAct = new QAction(this);
    m_nextAct->setShortcuts(QKeySequence::NextChild);
    connect(m_nextAct, &QAction::triggered, m_mdiArea, &QMdiArea::activateNextSubWindow);
    m_previousAct = new QAction(this);
    m_previousAct->setShortcuts(QKeySequence::PreviousChild);
    connect(m_previousAct, &QAction::triggered, m_mdiArea, &QMdiArea::activatePreviousSubWindow);
    m_separatorAct = new QAction(this);
    m_separatorAct->setSeparator(true);

    m_aboutAct = new QAction(this);
    connect(m_aboutAct, &QAction::triggered, this, &MainWindow::about);

    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    // Pointers to the members let one loop make the four actions in the order of kLanguageNames,
    // so index i pairs each action with its name.
    QAction **languageActs[4] = {&m_zhCnAct, &m_bigTwAct, &m_enAct, &m_jpAct};
    for (int i = 0; i < 4; ++i) {
        *languageActs[i] = new QAction(this);
        (*languageActs[i])->setCheckable(true);
        (*languageActs[i])->setData(QString::fromLatin1(kLanguageNames[i]));
        m_languageGroup->addAction(*languageActs[i]);
    }
    connect(m_languageGroup, &QActionGroup::triggered, this, &MainWindow::changeLanguage);
}

void MainWindow::createMenus() {
    m_connectMenu = menuBar()->addMenu(QString());
    m_connectMenu->addAction(m_newAct);
    m_connectMenu->addSeparator();
    m_connectMenu->addAction(m_exitAct);

    m_editMenu = menuBar()->addMenu(QString());
    m_editMenu->addAction(m_reconnectAct);
    m_editMenu->addAction(m_disconnectAct);
    m_editMenu->addSeparator();
    m_languageMenu = m_editMenu->addMenu(QString());
    m_languageMenu->addAction(m_zhCnAct);
    m_languageMenu->addAction(m_bigTwAct);
    m_languageMenu->addAction(m_enAct);

    m_windowMenu = menuBar()->addMenu(QString());
    // Filled once now so the menu is not empty, then again each time it is about to show.
    updateWindowMenu();
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);

    menuBar()->addSeparator();
    m_helpMenu = menuBar()->addMenu(QString());
    m_helpMenu->addAction(m_aboutAct);
}

void MainWindow::createToolBars() {
    m_connectToolBar = addToolBar(QString());
    m_connectToolBar->addAction(m_newAct);
    m_editToolBar = addToolBar(QString());
    m_editToolBar->addAction(m_reconnectAct);
    m_editToolBar->addAction(m_disconnectAct);
}

void MainWindow::readSettings() {
    // Read once; the window never writes them back.
    QSettings settings(QStringLiteral("Korvane"), QStringLiteral("Viewer"));
    // Defaults apply when the keys are absent: position (200, 200) and size 400 × 400.
    const QPoint pos = settings.value(QStringLiteral("pos"), QPoint(200, 200)).toPoint();
    const QSize size = settings.value(QStringLiteral("size"), QSize(400, 400)).toSize();
    move(pos);
    resize(size);
}

void MainWindow::loadLanguageChoice() {
    QFile file(QString::fromLatin1(kLanguageChoiceFile));
    if (!file.open(QIODevice::ReadOnly)) return;
    // The whole file is the name and must match exactly; e.g. a trailing newline matches no
    // action.
    const QString name = QString::fromUtf8(file.readAll());
    file.close();
    // Only one of the known names selects a translation; anything else leaves the texts as they are.
    for (QAction *action : m_languageGroup->actions()) {
        if (action->data().toString() == name) {
            (void)m_translator->load(QString::fromLatin1(kLanguageFolder) + name);
            action->setChecked(true);
            return;
        }
    }
}

QList<QAction *> MainWindow::windowActions() const {
    return m_windowMenu->actions();
}

QList<QAction *> MainWindow::languageActions() const {
    return m_languageGroup->actions();
}

NewClient *MainWindow::activeClient() const {
    // Null when no sub-window is active or its widget is not a NewClient.
    if (QMdiSubWindow *active = m_mdiArea->activeSubWindow())
        return qobject_cast<NewClient *>(active->widget());
    return nullptr;
}

void MainWindow::creatNewConnect() {
    auto *client = new NewClient(this);
    // The client stays hidden and outside the area until it reports its first connection.
    client->hide();
    // Ports are set before the connect, which reads them.
    client->setPorts(m_imagePort, m_probePort);
    connect(client, &NewClient::connectSuccessful, this, &MainWindow::addChildSubWin);
    // While a client is still connecting, Cancel deletes it through deleteClient and code -2; one
    // press removes every client from this dialog that has not yet connected.
    connect(m_cancelButton, &QPushButton::clicked, client, &NewClient::deleteClient);
    client->creatNewConnect(m_hostEdit->text());
}

void MainWindow::setActiveSubWindow(QWidget *window) {
    if (!window) return;
    m_mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(window));
}

void MainWindow::addChildSubWin(int id, QWidget *subWin) {
    auto *client = qobject_cast<NewClient *>(subWin);
    if (!client) return;
    switch (id) {
    case 1: {
        // First connection: the dialog closes and the Cancel link is cut, so a later Cancel cannot
        // delete a client already on screen.
        m_connectDialog->close();
        disconnect(m_cancelButton, &QPushButton::clicked, client, &NewClient::deleteClient);
        QMdiSubWindow *sub = m_mdiArea->addSubWindow(client);
        sub->showMaximized();
        client->show();
        // Its connection is up, so this enables disconnect and disables reconnect.
        setEditActionsFor(client);
        break;
    }
    case 2:
        // A reconnect enables disconnect whichever sub-window is active.
        m_reconnectAct->setEnabled(false);
        m_disconnectAct->setEnabled(true);
        break;
    case -1:
        // A loss changes the actions only when the reporting client sits in the current
        // sub-window; a background client's loss leaves them alone.
        if (m_mdiArea->activeSubWindow() && m_mdiArea->currentSubWindow() &&
            m_mdiArea->currentSubWindow()->widget() == client) {
            m_reconnectAct->setEnabled(true);
            m_disconnectAct->setEnabled(false);
        }
        break;
    case -2:
        disconnect(m_cancelButton, &QPushButton::clicked, client, &NewClient::deleteClient);
        // The client is still inside its own signal: it goes once that has returned.
        client->disconnect(this);
        client->deleteLater();
        break;
    default:
        break;
    }
}

void MainWindow::updateWindowMenu() {
    // Enabling follows whether the active sub-window holds a client.
    const bool hasClient = activeClient() != nullptr;
    for (QAction *action : {m_closeAct, m_closeAllAct, m_tileAct, m_cascadeAct, m_nextAct, m_previousAct})
        action->setEnabled(hasClient);
    m_separatorAct->setVisible(hasClient);

    // clear deletes the numbered actions the menu made itself last time but keeps the fixed ones,
    // which the window owns, so they can be added again.
    m_windowMenu->clear();
    m_windowMenu->addAction(m_closeAct);
    m_windowMenu->addAction(m_closeAllAct);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(m_tileAct);
    m_windowMenu->addAction(m_cascadeAct);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(m_nextAct);
    m_windowMenu->addAction(m_previousAct);
    m_windowMenu->addAction(m_separatorAct);

    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    // This second setting wins: the separator shows whenever any sub-window exists.
    m_separatorAct->setVisible(!windows.isEmpty());
    NewClient *active = activeClient();
    for (int i = 0; i < windows.size(); ++i) {
        QWidget *child = windows.at(i)->widget();
        const QString title = child ? child->windowTitle() : QString();
        // Only the first nine get a mnemonic digit: the fourth reads "&4 title", the tenth "10
        // title".
        const QString text = i < 9 ? tr("&%1 %2").arg(i + 1).arg(title) : tr("%1 %2").arg(i + 1).arg(title);
        QAction *action = m_windowMenu->addAction(text);
        action->setCheckable(true);
        action->setChecked(child != nullptr && child == active);
        // Each numbered action maps to its sub-window, and triggering it activates that one
        // through setActiveSubWindow.
        connect(action, &QAction::triggered, m_windowMapper, qOverload<>(&QSignalMapper::map));
        m_windowMapper->setMapping(action, windows.at(i));
    }
}

void MainWindow::setEditActionsFor(const NewClient *client) {
    if (!client) {
        m_reconnectAct->setEnabled(false);
        m_disconnectAct->setEnabled(false);
        return;
    }
    // The client's own state decides, not its title: a host name may itself end in "t".
    const bool connected = client->isConnected();
    m_reconnectAct->setEnabled(!connected);
    m_disconnectAct->setEnabled(connected);
}

void MainWindow::updateEditMenu() {
    setEditActionsFor(activeClient());
}

void MainWindow::about() {
    auto *box = new QMessageBox(this);
    // The box deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("About ZvSViewer"));
    box->setText(tr("Monitor the actions of the existent Server by the network"));
    box->setIconPixmap(windowIcon().pixmap(QSize(64, 64)));
    box->addButton(tr("OK"), QMessageBox::AcceptRole);
    box->exec();
}

void MainWindow::reconnectServer() {
    NewClient *client = activeClient();
    if (!client) return;
    // Linking the signal only for the emit makes just the active client reconnect; in the same
    // thread the slot runs before emit returns, and the link is cut at once.
    connect(this, &MainWindow::reconnectSignal, client, &NewClient::reconnectToServer);
    emit reconnectSignal();
    disconnect(this, &MainWindow::reconnectSignal, client, &NewClient::reconnectToServer);
}

void MainWindow::disconnectServer() {
    // The actions switch before the client is looked up, so they change even with no active
    // client.
    m_reconnectAct->setEnabled(true);
    m_disconnectAct->setEnabled(false);
    NewClient *client = activeClient();
    if (!client) return;
    connect(this, &MainWindow::disconnectSignal, client, &NewClient::disconnectFromServer);
    emit disconnectSignal();
    disconnect(this, &MainWindow::disconnectSignal, client, &NewClient::disconnectFromServer);
}

void MainWindow::changeLanguage(QAction *languageAct) {
    // Loading into the installed translator posts the language change that retranslates the
    // window; nothing here calls retranslate directly.
    const QString name = languageAct->data().toString();
    // A failed load leaves the translator empty, so the untranslated texts apply.
    (void)m_translator->load(QString::fromLatin1(kLanguageFolder) + name);
    // The choice is written whole and replaces the file; if the file cannot be opened, the choice
    // holds for this run only.
    QFile file(QString::fromLatin1(kLanguageChoiceFile));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(name.toUtf8());
        file.close();
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // Every close is accepted; nothing, settings included, is saved on the way out.
    event->accept();
}

void MainWindow::changeEvent(QEvent *event) {
    // Language changes arrive here once a translator is installed or loaded.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QMainWindow::changeEvent(event);
}

void MainWindow::retranslate() {
    setWindowTitle(tr("ZvSViewer"));
    m_newAct->setText(tr("&New"));
    m_newAct->setStatusTip(tr("Create a new connect"));
    m_exitAct->setText(tr("E&xit"));
    // Shortcuts pass through tr too, so a translation can change the key bindings.
    m_exitAct->setShortcut(QKeySequence(tr("Ctrl+Q")));
    m_exitAct->setStatusTip(tr("Exit the application"));
    m_reconnectAct->setText(tr("&Reconnect"));
    m_reconnectAct->setShortcut(QKeySequence(tr("Ctrl+R")));
    m_reconnectAct->setStatusTip(tr("Connect with the server again"));
    m_disconnectAct->setText(tr("&Disconnect"));
    m_disconnectAct->setShortcut(QKeySequence(tr("Ctrl+D")));
    m_disconnectAct->setStatusTip(tr("Disconnect a client from the server"));
    m_closeAct->setText(tr("Cl&ose"));
    m_closeAct->setShortcut(QKeySequence(tr("Ctrl+F4")));
    m_closeAct->setStatusTip(tr("Close the active window"));
    m_closeAllAct->setText(tr("Close &All"));
    m_closeAllAct->setStatusTip(tr("Close all the windows"));
    m_tileAct->setText(tr("&Tile"));
    m_tileAct->setStatusTip(tr("Tile the windows"));
    m_cascadeAct->setText(tr("&Cascade"));
    m_cascadeAct->setStatusTip(tr("Cascade the windows"));
    m_nextAct->setText(tr("Ne&xt"));
    m_nextAct->setStatusTip(tr("Move the focus to the next window"));
    m_previousAct->setText(tr("Pre&vious"));
    m_previousAct->setStatusTip(tr("Move the focus to the previous window"));
    m_aboutAct->setText(tr("&About"));
    m_aboutAct->setStatusTip(tr("Show the application's About box"));
    // The source texts, spaces included, are the keys translations are looked up by; editing one
    // leaves it untranslated until the translation files are changed to match.
    m_zhCnAct->setText(tr("Chinese Simplified "));
    m_zhCnAct->setStatusTip(tr("Change System Language into Chinese Simplified"));
    m_bigTwAct->setText(tr("Chinese Tranditional"));
    m_bigTwAct->setStatusTip(tr("Change System Language into Chinese Tranditional"));
    m_enAct->setText(tr("English"));
    m_enAct->setStatusTip(tr("Change System Language into English"));
    m_jpAct->setText(tr("Japanese"));
    m_jpAct->setStatusTip(tr("Change System Language into Japanese"));

    m_connectMenu->setTitle(tr("&Connect"));
    m_editMenu->setTitle(tr("&Edit"));
    m_languageMenu->setTitle(tr("&Language"));
    m_languageMenu->menuAction()->setStatusTip(tr("System Language Setup"));
    m_windowMenu->setTitle(tr("&Window"));
    m_helpMenu->setTitle(tr("&Help"));
    m_connectToolBar->setWindowTitle(tr("Connect"));
    m_editToolBar->setWindowTitle(tr("Edit"));

    // The dialog's title, set once in createConnectDialog, is not among the texts retranslated.
    m_addressLabel->setText(tr("address:"));
    m_okButton->setText(tr("Ok"));
    m_cancelButton->setText(tr("Cancel"));
}

} // namespace viewer
