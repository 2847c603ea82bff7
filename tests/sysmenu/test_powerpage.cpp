// The Power page as the runtime's login prompt and as a setup page: the prompt over the user
// screen with its verdict for one second, ENTER alone, a wrong password, the gesture without a
// verdict, EXIT, the password panel and Back, and the debounced Save.
#include "core/globals.h"
#include "core/params.h"
#include "core/securitystore.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_userpage.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "screen/panelscreen.h"
#include "support/pixelprobe.h"
#include "support/screenfixture.h"
#include "screen/menuflags.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/powerpage.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <algorithm>

using namespace screenfile;

namespace {
// The verdict box closes after one second, and 3000 ms leaves room for slow runs in the QTRY
// waits.
constexpr int kWaitMs = 3000;

PowerPage *powerPage() {
    // The Power page is the third page of the system stack. Null is returned while no system stack
    // exists.
    return SystemStack ? qobject_cast<PowerPage *>(SystemStack->widget(2)) : nullptr;
}

void press(int id) {
    NumKeyBoard *keyboard = numKeyBoardWindow();
    QTest::mouseClick(keyboard->key(id), Qt::LeftButton, {}, QPoint(5, 5));
}

// Digits, then ENTER ('E') or EXIT ('X') when the text ends with one.
void type(const QString &keys) {
    // Key 9 is the keypad's 0 and keys 0 to 8 are the digits 1 to 9, so "1234E" presses keys 0, 1,
    // 2, 3 and then ENTER.
    for (QChar c : keys) {
        if (c == QLatin1Char('E'))
            press(NumKeyBoard::kEnter);
        else if (c == QLatin1Char('X'))
            press(NumKeyBoard::kExit);
        else
            press(c == QLatin1Char('0') ? 9 : c.digitValue() - 1);
    }
}

// A shown user page 1 (level 0) over a project with passwords for levels 2 and 3.
HMI_UserPage *showUserPage(ScreenFixture &f) {
    f.project.page({1, 1, 0, 0, 0, 0});
    f.writePage(1, ScreenFileWriter().size(800, 600));
    // Returns null if loading, the password write or the screen change fails, so each test checks
    // the result. Level 2's password is "0", which is why ENTER alone, sending 0, logs in at level
    // 2.
    if (!f.load() || !f.project.writePasswords({{2, "0"}, {3, "1234"}})) return nullptr;
    securityStore.load();
    securityStore.setCurrentLevel(0);
    if (!screenLoader.changeScreen(1, 0)) return nullptr;
    return currentPage;
}
} // namespace

class PowerPageTest : public QObject {
    Q_OBJECT
private slots:
    void loginPromptVerdicts_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("startLevel");
        QTest::addColumn<int>("required");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        // Option 2 goes through checkSecurity and shows a verdict, while option 1, the gesture,
        // reports only the level. A wrong password keeps the starting level 1 and reports an
        // error.
        QTest::newRow("right password") << 2 << "1234E" << 0 << 3 << 3 << "Security LEVEL 3,Security Right";
        QTest::newRow("ENTER alone sends 0") << 2 << "E" << 0 << 2 << 2 << "Security LEVEL 2,Security Right";
        QTest::newRow("wrong password keeps the level")
            << 2 << "999E" << 1 << 3 << 1 << "Security LEVEL 1,Security Error";
        QTest::newRow("gesture: no verdict") << 1 << "1234E" << 0 << 15 << 3 << "Security LEVEL 3";
    }
    void loginPromptVerdicts() {
        QFETCH(int, option);
        QFETCH(QString, keys);
        QFETCH(int, startLevel);
        QFETCH(int, required);
        QFETCH(int, level);
        QFETCH(QString, message);
        ScreenFixture f;
        HMI_UserPage *page = showUserPage(f);
        QVERIFY(page && powerPage());
        securityStore.setCurrentLevel(uint8_t(startLevel));
        requiredSecurityLevel = uint8_t(required);
        const int topIndex = TopStack->currentIndex();

        if (option == 2) {
            // Below the required level, checkSecurity answers false and opens the password prompt
            // over the user screen.
            QVERIFY(!page->checkSecurity(uint8_t(required)));
        } else {
            powerPage()->buttonOption(option);
        }
        NumKeyBoard *keyboard = numKeyBoardWindow();
        QVERIFY(keyboard && keyboard->isVisible());
        QCOMPARE(keyboard->display()->echoMode(), QLineEdit::Password);
        QCOMPARE(keyboard->byteNum(), 1);
        QCOMPARE(keyboard->numMax(), 15);
        QCOMPARE(TopStack->currentIndex(), topIndex); // the user screen stays

        type(keys);
        QVERIFY(!keyboard->isVisible());
        QCOMPARE(keyboard->display()->echoMode(), QLineEdit::Normal);
        QCOMPARE(int(securityStore.currentLevel()), level);
        QVERIFY(globalMessageBox && globalMessageBox->isVisible());
        QCOMPARE(globalMessageBox->text(), message);
        // The verdict box has no close button and closes by itself, and after the verdict the page
        // no longer holds the typed password.
        QVERIFY(!globalMessageBox->closeButton()->isVisibleTo(globalMessageBox));
        QVERIFY(!powerPage()->holdsPassword());
        QTRY_VERIFY_WITH_TIMEOUT(globalMessageBox->isHidden(), kWaitMs);
        QCOMPARE(TopStack->currentWidget(), page);
    }

    void exitEndsThePromptWithoutAChange() {
        ScreenFixture f;
        HMI_UserPage *page = showUserPage(f);
        QVERIFY(page);
        requiredSecurityLevel = 3;
        QVERIFY(!page->checkSecurity(3));
        // EXIT closes the keypad with no level change and no message box.
        type(QStringLiteral("1234X"));
        QVERIFY(!numKeyBoardWindow()->isVisible());
        QCOMPARE(int(securityStore.currentLevel()), 0);
        QVERIFY(globalMessageBox->isHidden());
        // The next request is answered again: the prompt let its connection go.
        QVERIFY(!page->checkSecurity(3));
        type(QStringLiteral("1234E"));
        QCOMPARE(int(securityStore.currentLevel()), 3);
        QVERIFY(page->checkSecurity(3));
    }

    void passwordPanelAndBack() {
        ScreenFixture f;
        QVERIFY(showUserPage(f));
        PowerPage *power = powerPage();
        TopStack->setCurrentIndex(0);
        SystemStack->setCurrentIndex(2);
        QVERIFY(power->passwordLabel()->isVisibleTo(power));
        QVERIFY(!power->button(PowerPage::PasswordField)->isVisibleTo(power));
        // The stand-by field, its switch and the wake-up button are all hidden on this page.
        for (int hidden : {PowerPage::StandByField, PowerPage::StandBySwitch, PowerPage::WakeUpButton})
            QVERIFY(!power->button(hidden)->isVisibleTo(power));

        power->button(PowerPage::PasswordSwitch)->click();
        QVERIFY(power->passwordPanelOpen());
        QVERIFY(power->button(PowerPage::PasswordField)->isVisibleTo(power));
        QCOMPARE(power->button(PowerPage::PasswordField)->text(), QStringLiteral("********"));
        QVERIFY(!power->passwordLabel()->isVisibleTo(power));

        // While the keypad is open the page's own buttons do nothing.
        power->button(PowerPage::PasswordField)->click();
        QCOMPARE(power->askedEntry(), int(PowerPage::Password));
        QVERIFY(numKeyBoardWindow()->isVisible());
        // Pressing PASSWORD again while the keypad is open does not close the panel.
        power->button(PowerPage::PasswordSwitch)->click();
        QVERIFY(power->passwordPanelOpen());
        type(QStringLiteral("1234E"));
        QCOMPARE(int(securityStore.currentLevel()), 3);
        // The panel reports only the level, with no Right or Error verdict.
        QCOMPARE(globalMessageBox->text(), QStringLiteral("Security LEVEL 3"));

        // With this set to 0, Back leaves both stacks at index 0, closes the panel and leaves no
        // changed bits.
        powerPageBackToUser = 0;
        power->button(PowerPage::Back)->click();
        QCOMPARE(SystemStack->currentIndex(), 0);
        QCOMPARE(TopStack->currentIndex(), 0);
        QVERIFY(!power->passwordPanelOpen());
        QVERIFY(power->passwordLabel()->isVisibleTo(power));
        QVERIFY(!power->button(PowerPage::PasswordField)->isVisibleTo(power));
        QCOMPARE(int(power->changedBits()), 0);
    }

    // PASSWORD opens a white field with the stars in dark on it, on the black page.
    void passwordFieldPaintsWhiteWithStars() {
        ScreenFixture f;
        QVERIFY(showUserPage(f));
        PowerPage *power = powerPage();
        TopStack->setCurrentIndex(0);
        SystemStack->setCurrentIndex(2);
        power->button(PowerPage::PasswordSwitch)->click();
        const QRect field = power->button(PowerPage::PasswordField)->geometry();
        QCOMPARE(field, QRect(360, 190, 220, 60));
        const QImage image = power->grab(field).toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect all = image.rect();
        // The field is white all along its rim and for most of its face.
        const QRect rim[] = {{0, 0, all.width(), 3}, {0, all.height() - 3, all.width(), 3}};
        for (const QRect &band : rim)
            QCOMPARE(countColour(image, band, Qt::white, 8), band.width() * band.height());
        QVERIFY(countColour(image, all, Qt::white, 8) > all.width() * all.height() * 3 / 4);
        // The stars: dark pixels across the middle, none at the rim.
        int dark = 0, left = all.width(), right = -1;
        // Pixels with a grey level under 96 count as dark, and the leftmost and rightmost dark
        // columns are tracked to measure how wide the stars are.
        for (int y = 0; y < all.height(); ++y)
            for (int x = 0; x < all.width(); ++x)
                if (qGray(image.pixel(x, y)) < 96) {
                    ++dark;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY2(dark > 40, qPrintable(QString::number(dark)));
        // Dark pixels stay more than 10 pixels from each side, and the stars span more than 40
        // pixels.
        QVERIFY(left > 10 && right < all.width() - 10);
        QVERIFY(right - left > 40); // eight stars, not a dot
    }

    void standByAndWakeUpAnswerNotOpened() {
        ScreenFixture f;
        QVERIFY(showUserPage(f));
        Recorder rec;
        // Both options give the same not-opened message, recorded in the order they were pressed.
        powerPage()->pressOption(PowerPage::StandBySwitch);
        powerPage()->pressOption(PowerPage::WakeUpButton);
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("This function is not opened. "),
                                           QStringLiteral("This function is not opened. ")}));
    }

    void saveIsDebounced() {
        ScreenFixture f;
        QVERIFY(showUserPage(f));
        PowerPage *power = powerPage();
        QVERIFY(QDir().mkpath(QStringLiteral("systemInf")));
        const QString file = parameterFilePath();
        // The file is removed first, so finding it afterwards shows that this Save wrote it.
        QFile::remove(file);
        // The hidden minutes field still takes a keypad answer, which Save then stores.
        power->pressOption(PowerPage::StandByField);
        QCOMPARE(numKeyBoardWindow()->display()->echoMode(), QLineEdit::Normal);
        QCOMPARE(numKeyBoardWindow()->numMax(), 999);
        type(QStringLiteral("7E"));
        QCOMPARE(power->standByText(), QStringLiteral("7"));

        power->button(PowerPage::Save)->click();
        // Two quick clicks leave one save pending. Once it is done, the value is stored and the
        // file exists.
        power->button(PowerPage::Save)->click();
        QVERIFY(power->savePending());
        QTRY_VERIFY_WITH_TIMEOUT(!power->savePending(), kWaitMs);
        QCOMPARE(SystemParameters[STANDBY_TIME].value(), QStringLiteral("7"));
        QVERIFY(QFile::exists(file));
        QFile::remove(file);
        // The file is removed and stays absent after 150 ms, which shows that the second click did
        // not start a second write.
        QTest::qWait(150); // a second Setting would write the file again
        QVERIFY(!QFile::exists(file));

        // Once the earlier save has finished, a new click saves again.
        power->button(PowerPage::Save)->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), kWaitMs);
    }
};

QTEST_MAIN(PowerPageTest)
#include "test_powerpage.moc"
