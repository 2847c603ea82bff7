/*
 * Prepares the application between its creation and the event loop. Helpers here pick and install
 * the translation, set the panel font with fallbacks, and show the splash. runStartup fixes the
 * order of the remaining steps. It records the instance identity and screen size, clears stale
 * instance folders, shows the splash, creates the shared segments and binds the services. Only
 * then does it read the system ini and parameters, whose language index picks the translation. The
 * option dialog and a hidden global message box come last.
 */
#include "shell/startup.h"

#include "core/commentstore.h"
#include "core/globals.h"
#include "core/instancefolders.h"
#include "core/params.h"
#include "core/segments.h"
#include "core/servicebindings.h"
#include "screen/desktopalerts.h"
#include "screen/hmi_messagebox.h"
#include "shell/mainwindow.h"
#include "shell/optiondialog.h"
#include "sysmenu/languagepage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

QString languageFileName(int languageIndex) {
    static const char *const names[] = {"/language_Big_TW", "/language_zh_CN", "/language_En",
                                        "/language_Jp"};
    // Indexes 0 to 3 map to the four names; -1 or 4 gives an empty name.
    if (languageIndex < 0 || languageIndex > 3) return {};
    return QStringLiteral("sys_language/") + QLatin1String(names[languageIndex]);
}

QTranslator &appTranslator() {
    // The system menu's language page loads the same one.
    return systemTranslator();
}

bool installTranslation(int languageIndex) {
    const QString name = languageFileName(languageIndex);
    // False when the index is out of range or the file does not load; otherwise the result of
    // installing it.
    if (name.isEmpty() || !appTranslator().load(name)) return false;
    return installSystemTranslator();
}

bool installApplicationFont() {
    // addApplicationFont returns -1 when the file cannot be registered, and the substitution list
    // then stands in for the family.
    const bool registered = QFontDatabase::addApplicationFont(QString::fromLatin1(kPanelFontFile)) >= 0;
    if (!registered) {
        QFont::insertSubstitutions(QString::fromLatin1(kPanelFontFamily),
                                   {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing TW"),
                                    QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    }
    QFont font;
    font.setFamily(QString::fromLatin1(kPanelFontFamily));
    // The family is set as the application font either way; the return value reports only the
    // registration.
    QApplication::setFont(font);
    return registered;
}

// Returns ownership to the caller; the timer only hides the label, it does not delete it.
std::unique_ptr<QLabel> showSplash(int hideAfterMs) {
    auto splash = std::make_unique<QLabel>();
    splash->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    splash->setGeometry(240, 200, 800, 480);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QPoint screenCentre = screen->geometry().center();
        const QPoint labelCentre = splash->rect().center();
        const int x = screenCentre.x() - labelCentre.x();
        // The label is 800x480, so its rect centre is (399,239). On a 1920x1080 screen with centre
        // (959,539), x = 560 and y = (539-239)*0.75 = 225, which puts the label above the true
        // centre.
        const int y = static_cast<int>((screenCentre.y() - labelCentre.y()) * 0.75);
        splash->move(x, y);
    }
    splash->setWindowFlags(Qt::FramelessWindowHint);
    splash->setWindowIcon(QIcon(QStringLiteral(":/icon/ZV.ico")));
    splash->show();
    // The label is the timer's context, so the hide never fires on a label already destroyed.
    QTimer::singleShot(hideAfterMs, splash.get(), &QWidget::hide);
    return splash;
}

StartupObjects::~StartupObjects() = default;

std::unique_ptr<StartupObjects> runStartup() {
    auto objects = std::make_unique<StartupObjects>();
    installDesktopAlerts();
    setInstanceIdentity(QCoreApplication::applicationPid());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        desktopWidth = static_cast<uint16_t>(screen->geometry().width());
        // The width is taken from the primary screen's geometry, but the height from its virtual
        // geometry.
        desktopHeight = static_cast<uint16_t>(screen->virtualGeometry().height());
    }
    currentFolder = QDir::currentPath();
    cleanStaleInstances(QStringLiteral("project/"));
    objects->splash = showSplash(kStartupDialogDelayMs);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/ZV.ico")));
    QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    createSharedSegments();
    bindCoreServices();
    readSystemIni();
    readSystemParameter();
    // The language index is read here, so the translation can only follow readSystemParameter.
    installTranslation(commentStore.languageIndex());
    installApplicationFont();
    OptionDialog *dialog = new OptionDialog();
    // The dialog has no parent; the global pointer is what reaches it later.
    optionDialog = dialog;
    dialog->setGeometry(240, 200, 320, 380);
    // The dialog appears after the same delay after which the splash hides, so it takes the
    // splash's place.
    QTimer::singleShot(kStartupDialogDelayMs, dialog, &QWidget::show);
    // Panel messages raised before the main window exists still need a box to land in.
    globalMessageBox = new HMI_MessageBox(nullptr);
    globalMessageBox->hide();
    return objects;
}
