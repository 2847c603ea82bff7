// The demo driven into the panel's own system menu and back: the hidden five-tap gesture shows
// the menu, its Run button returns to page 1 with the simulation running again; the page that
// needs security level 1 asks for the login on the menu's keypad and opens after it. With
// PANELSIM_SCREENSHOT_DIR set, the window is saved before and after Run (for a look under Xvfb).
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/operating/hmi_button.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_userpage.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "screen/panelscreen.h"
#include "support/shellfixture.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/numkeyboard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {
constexpr int kWaitMs = 5000;

void saveScreenshot(QWidget *window, const char *name) {
    const QString dir = qEnvironmentVariable("PANELSIM_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    window->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}
HMI_Button *buttonAt(QWidget *page, QPoint pos) {
    for (QObject *child : page->children())
        if (auto *button = dynamic_cast<HMI_Button *>(child); button && button->pos() == pos) return button;
    return nullptr;
}

void click(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}
} // namespace

class DemoMenuTest : public QObject {
    Q_OBJECT
private slots:
    void gestureShowsTheMenuAndRunReturnsToPageOne() {
        const QString package = qEnvironmentVariable("PANELSIM_RUN_DIR") + QStringLiteral("/demo.emu0");
        QVERIFY2(QFileInfo::exists(package), qPrintable(package));
        ShellFixture shell;
        QVERIFY(shell.open(package));
        QVERIFY(shell.window()->projectLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(currentPage && currentPage->isVisible(), kWaitMs);
        // The load's "OS is initial..." notice goes by itself first.
        QTRY_VERIFY_WITH_TIMEOUT(!panelMessageBox || panelMessageBox->isHidden(), kWaitMs);
        HMI_UserPage *page1 = currentPage;
        QCOMPARE(page1->pageNumber(), uint16_t(1));

        for (int i = 0; i < 5; ++i)
            QTest::mousePress(page1, Qt::LeftButton, {}, QPoint(8, 8));
        auto *menu = qobject_cast<MenuWindow *>(menuWindow);
        QVERIFY(menu);
        QCOMPARE(TopStack->currentIndex(), 0);
        QCOMPARE(SystemStack->currentWidget(), static_cast<QWidget *>(menu));
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWaitMs);
        QCOMPARE(currentPageNumber, uint16_t(0));
        QVERIFY(menu->menuTimerId() != 0);
        QCOMPARE(runState(), int32_t(RunStopped)); // the simulation rests while the menu shows
        saveScreenshot(shell.window(), "menu.png");

        QPushButton *run = menu->button(MenuWindow::kRunId);
        QTest::mouseClick(run, Qt::LeftButton, {}, QPoint(run->width() / 2, run->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(page1->isVisible(), kWaitMs);
        QCOMPARE(TopStack->currentWidget(), static_cast<QWidget *>(page1));
        QCOMPARE(currentPageNumber, uint16_t(1));
        QVERIFY(pageTimerId != 0);
        QCOMPARE(menu->menuTimerId(), 0);
        QCOMPARE(runState(), int32_t(RunRunning));
        saveScreenshot(shell.window(), "page1.png");
    }

    void guardedPageOpensAfterTheLogin() {
        const QString package = qEnvironmentVariable("PANELSIM_RUN_DIR") + QStringLiteral("/demo.emu0");
        ShellFixture shell;
        QVERIFY(shell.open(package));
        QTRY_VERIFY_WITH_TIMEOUT(currentPage && currentPage->isVisible(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!panelMessageBox || panelMessageBox->isHidden(), kWaitMs);
        HMI_UserPage *page1 = currentPage;
        QCOMPARE(int(securityStore.currentLevel()), 0);
        HMI_Button *toPage5 = buttonAt(page1, QPoint(456, 446));
        QVERIFY(toPage5);

        // Refused: page 1 stays and the keypad asks for the password, masked.
        click(toPage5);
        NumKeyBoard *keyboard = numKeyBoardWindow();
        QVERIFY(keyboard);
        QTRY_VERIFY_WITH_TIMEOUT(keyboard->isVisible(), kWaitMs);
        QCOMPARE(currentPageNumber, uint16_t(1));
        QCOMPARE(TopStack->currentWidget(), static_cast<QWidget *>(page1));
        QCOMPARE(keyboard->display()->echoMode(), QLineEdit::Password);
        for (int i = 0; i < 4; ++i)
            click(keyboard->key(0)); // "1"
        saveScreenshot(shell.window(), "login.png");
        click(keyboard->key(NumKeyBoard::kEnter));
        QVERIFY(!keyboard->isVisible());
        QCOMPARE(int(securityStore.currentLevel()), 1);
        QVERIFY(panelMessageBox && panelMessageBox->isVisible());
        QCOMPARE(panelMessageBox->text(), QStringLiteral("Security LEVEL 1,Security Right"));
        QTRY_VERIFY_WITH_TIMEOUT(panelMessageBox->isHidden(), kWaitMs);

        // The touch again: the page shows.
        click(toPage5);
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(5), kWaitMs);
        QCOMPARE(int(currentPage->securityLevel()), 1);
        QTRY_VERIFY_WITH_TIMEOUT(currentPage->isVisible(), kWaitMs);
        saveScreenshot(shell.window(), "page5.png");
    }
};

QTEST_MAIN(DemoMenuTest)
#include "test_demomenu.moc"
