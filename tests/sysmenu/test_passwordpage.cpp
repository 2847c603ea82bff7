// The password edit page: when the old password is asked, choosing the same or another level,
// the new password typed twice, SET writing only the edited slot of "himitz.jap" and the new
// password logging in at once, an unwritable file that claims no success, and Back.
#include "core/globals.h"
#include "core/params.h"
#include "core/securitystore.h"
#include "support/projectwriter.h"
#include "support/testenv.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/passwordpage.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using S = PasswordEntryState;

namespace {
// Appended after the password table so that fullEditWritesOnlyTheSlot can check, with endsWith and
// a whole-file compare, that SET rewrites one slot in place and keeps every byte past the table.
const QByteArray kTail = "TAIL-AFTER-THE-TABLE";

// A project folder with passwords for levels 2 and 3, a handler name and tag, and a tail
// beyond the 279 bytes; loaded into the security store.
struct PasswordRig {
    PasswordRig() {
        // Globals and the store are reset before the file is written, so no level or slot from an
        // earlier test affects what load() reads back from the new file.
        resetCoreGlobals();
        securityStore.resetAll();
        QDir().mkpath(projectFolder);
        original =
            ProjectWriter::passwordFile({{2, "77"}, {3, "1234"}}, "handler", internalWordTag("HD", 5, 0))
                .data() +
            kTail;
        ProjectWriter(projectFolder).writeRaw(QStringLiteral("himitz.jap"), original);
        securityStore.load();
        systemValues.touchSound = 0;
        // Clicks each row button from LevelRow through CheckRow, so the value buttons that enter()
        // clicks are on show; backClearsAndReturnsToTheMenu checks that Back hides them again.
        for (int row = PasswordPage::LevelRow; row <= PasswordPage::CheckRow; ++row)
            page.button(row)->click();
    }
    ~PasswordRig() { securityStore.resetAll(); }

    // Opens the keypad for a value button, types the digits and ENTER.
    void enter(int id, const QString &digits) {
        page.button(id)->click();
        QVERIFY(keyboard.isVisible());
        QCOMPARE(keyboard.display()->echoMode(),
                 id == PasswordPage::LevelValue ? QLineEdit::Normal : QLineEdit::Password);
        // Key 9 is the keypad's 0 and keys 0 to 8 are the digits 1 to 9, so "1234" presses keys 0,
        // 1, 2, 3.
        for (QChar c : digits)
            QTest::mouseClick(keyboard.key(c == QLatin1Char('0') ? 9 : c.digitValue() - 1), Qt::LeftButton,
                              {}, QPoint(5, 5));
        QTest::mouseClick(keyboard.key(NumKeyBoard::kEnter), Qt::LeftButton, {}, QPoint(5, 5));
        // After ENTER the keypad is hidden and back to Normal echo, so a masked password entry
        // does not leave the next level entry masked.
        QVERIFY(!keyboard.isVisible());
        QCOMPARE(keyboard.display()->echoMode(), QLineEdit::Normal);
    }
    QString text(int id) const { return page.button(id)->text(); }
    QString message() const { return page.messageLine()->text(); }
    QByteArray file() const {
        QFile f(projectFolder + QStringLiteral("himitz.jap"));
        // An unreadable or missing file gives an empty array, and that fails any compare against
        // the original contents.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Members are built in declaration order, so the temporary working folder exists before the
    // keyboard and page are built and is removed only after they are destroyed.
    TempCwd cwd;
    QByteArray original;
    NumKeyBoard keyboard{320};
    PasswordPage page;
};
} // namespace

class PasswordPageTest : public QObject {
    Q_OBJECT
private slots:
    // Only the first row asks: at level 0, level 3 has the stored password "1234". Level 4 has no
    // stored password, and logging in at level 15 or at the target level skips the question.
    void oldPasswordOnlyWhenNeeded_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("asked");
        QTest::newRow("level 0, level with a password") << 0 << 3 << true;
        QTest::newRow("logged in at 15") << 15 << 3 << false;
        QTest::newRow("logged in at the same level") << 3 << 3 << false;
        QTest::newRow("empty slot at level 0") << 0 << 4 << false;
    }
    void oldPasswordOnlyWhenNeeded() {
        QFETCH(int, current);
        QFETCH(int, level);
        QFETCH(bool, asked);
        PasswordRig r;
        // The level is set before the level is typed, because entering the level decides whether
        // the old password is asked.
        securityStore.setCurrentLevel(uint8_t(current));
        r.enter(PasswordPage::LevelValue, QString::number(level));
        QCOMPARE(r.page.level(), level);
        QCOMPARE(r.text(PasswordPage::LevelValue), QString::number(level));
        QCOMPARE(r.page.entryState(), asked ? S::AwaitOld : S::OldNotNeeded);
        // An old password that is not needed shows as eight dashes, and one still awaited shows as
        // an empty field.
        QCOMPARE(r.text(PasswordPage::OldValue), asked ? QString() : QStringLiteral("--------"));
        QCOMPARE(r.message(), asked ? QStringLiteral("Please input old password.")
                                    : QStringLiteral("Please input new password."));
        QVERIFY(r.page.warningIcon()->isVisibleTo(&r.page));
    }

    void fullEditWritesOnlyTheSlot() {
        PasswordRig r;
        // A new password typed before any level is refused and the state stays Idle; level 0 is
        // refused in the same way, since only 1 to 15 is allowed.
        r.enter(PasswordPage::NewValue, QStringLiteral("5"));
        QCOMPARE(r.message(), QStringLiteral("Please input password level."));
        QCOMPARE(r.page.entryState(), S::Idle);
        r.enter(PasswordPage::LevelValue, QStringLiteral("0"));
        QCOMPARE(r.message(), QStringLiteral("Password level from 1 to 15."));
        QCOMPARE(r.page.entryState(), S::Idle);

        r.enter(PasswordPage::LevelValue, QStringLiteral("3"));
        r.enter(PasswordPage::NewValue, QStringLiteral("5")); // ignored before the old password
        QCOMPARE(r.page.entryState(), S::AwaitOld);
        // A wrong old password keeps the page in AwaitOld, so the old password must be typed again
        // before a new one is taken.
        r.enter(PasswordPage::OldValue, QStringLiteral("4321"));
        QCOMPARE(r.message(), QStringLiteral("Input password is wrong.Please input again."));
        QCOMPARE(r.page.entryState(), S::AwaitOld);
        r.enter(PasswordPage::OldValue, QStringLiteral("1234"));
        QCOMPARE(r.page.entryState(), S::OldConfirmed);
        QCOMPARE(r.text(PasswordPage::OldValue), QStringLiteral("********"));

        r.enter(PasswordPage::NewValue, QStringLiteral("555"));
        QCOMPARE(r.page.entryState(), S::NewEntered);
        QCOMPARE(r.message(), QStringLiteral("Please input again."));
        // A check that does not match steps back to OldConfirmed and clears the new password, so
        // both must be typed again.
        r.enter(PasswordPage::CheckValue, QStringLiteral("556"));
        QCOMPARE(r.message(), QStringLiteral("Password not match.Please input again."));
        QCOMPARE(r.page.entryState(), S::OldConfirmed);
        QCOMPARE(r.text(PasswordPage::NewValue), QString());
        r.page.button(PasswordPage::Set)->click(); // not confirmed: nothing
        QCOMPARE(r.message(), QStringLiteral("Password not match.Please input again."));
        QCOMPARE(r.file(), r.original);

        r.enter(PasswordPage::NewValue, QStringLiteral("555"));
        r.enter(PasswordPage::CheckValue, QStringLiteral("555"));
        QCOMPARE(r.page.entryState(), S::Confirmed);
        QCOMPARE(r.message(), QStringLiteral("Please press SET button for writing file."));
        for (int id : {PasswordPage::NewValue, PasswordPage::CheckValue})
            QCOMPARE(r.text(id), QStringLiteral("********"));

        // A successful SET resets the page fully: state Idle, level 0, and every value field
        // empty.
        r.page.button(PasswordPage::Set)->click();
        QCOMPARE(r.message(), QStringLiteral("Setting successful.press BACK button to exit."));
        QCOMPARE(r.page.entryState(), S::Idle);
        QCOMPARE(r.page.level(), 0);
        for (int id = PasswordPage::LevelValue; id <= PasswordPage::CheckValue; ++id)
            QCOMPARE(r.text(id), QString());
        const QByteArray written = r.file();
        QCOMPARE(written.size(), r.original.size());
        QByteArray expected = r.original;
        // The slot for level L starts at byte 1 + 16 × (L − 1): for level 3 that is byte 33. The
        // slot is 16 bytes, here "555" followed by 13 NULs, and the file length stays the same.
        expected.replace(1 + 16 * 2, 16, QByteArray("555") + QByteArray(13, '\0'));
        QCOMPARE(written, expected);
        QVERIFY(written.endsWith(kTail));

        // In effect at once, without a reload; the old one no longer is.
        securityStore.setCurrentLevel(0);
        // A login with a password that matches no slot gives level 0.
        QCOMPARE(securityStore.login(QStringLiteral("1234")), 0);
        QCOMPARE(securityStore.login(QStringLiteral("555")), 3);
    }

    void sameLevelKeepsEntriesAnotherClears() {
        PasswordRig r;
        r.enter(PasswordPage::LevelValue, QStringLiteral("4"));
        r.enter(PasswordPage::NewValue, QStringLiteral("12"));
        QCOMPARE(r.page.entryState(), S::NewEntered);
        // Entering the same level again keeps the new password and its state. Entering another
        // level resets the state: level 5 has no password, so it goes to OldNotNeeded, and the new
        // password is cleared.
        r.enter(PasswordPage::LevelValue, QStringLiteral("4"));
        QCOMPARE(r.page.entryState(), S::NewEntered);
        QCOMPARE(r.text(PasswordPage::NewValue), QStringLiteral("********"));
        r.enter(PasswordPage::LevelValue, QStringLiteral("5"));
        QCOMPARE(r.page.entryState(), S::OldNotNeeded);
        QCOMPARE(r.text(PasswordPage::NewValue), QString());
        r.enter(PasswordPage::CheckValue, QStringLiteral("12")); // no new password any more
        QCOMPARE(r.page.entryState(), S::OldNotNeeded);
    }

    void fifteenDigitsAndASharedPassword() {
        PasswordRig r;
        r.enter(PasswordPage::LevelValue, QStringLiteral("6"));
        // Sixteen digits are typed but only fifteen are kept: the fifteen-digit check is enough to
        // reach Confirmed, and the slot holds those fifteen digits and one NUL.
        r.enter(PasswordPage::NewValue, QStringLiteral("1234567890123456"));
        r.enter(PasswordPage::CheckValue, QStringLiteral("123456789012345"));
        QCOMPARE(r.page.entryState(), S::Confirmed);
        r.page.button(PasswordPage::Set)->click();
        QCOMPARE(r.file().mid(1 + 16 * 5, 16), QByteArray("123456789012345") + '\0');
        QCOMPARE(securityStore.passwordSlot(6), QByteArray("123456789012345"));
        QCOMPARE(securityStore.login(QStringLiteral("123456789012345")), 6);

        // A higher level given a lower level's password: the lower level wins the login.
        securityStore.setCurrentLevel(15);
        r.enter(PasswordPage::LevelValue, QStringLiteral("9"));
        r.enter(PasswordPage::NewValue, QStringLiteral("77"));
        r.enter(PasswordPage::CheckValue, QStringLiteral("77"));
        r.page.button(PasswordPage::Set)->click();
        securityStore.setCurrentLevel(0);
        QCOMPARE(securityStore.login(QStringLiteral("77")), 2);
    }

    void unwritableFileClaimsNoSuccess() {
        PasswordRig r;
        r.enter(PasswordPage::LevelValue, QStringLiteral("4"));
        r.enter(PasswordPage::NewValue, QStringLiteral("88"));
        r.enter(PasswordPage::CheckValue, QStringLiteral("88"));
        const auto imageBefore = securityStore.passwordBlock();
        // Removing the project folder makes the write fail. The page then keeps the Confirmed
        // state and its prompt, and the store's block, slot 4 and logins stay as they were.
        QVERIFY(QDir(projectFolder).removeRecursively());
        r.page.button(PasswordPage::Set)->click();
        QCOMPARE(r.message(), QStringLiteral("Please press SET button for writing file."));
        QCOMPARE(r.page.entryState(), S::Confirmed);
        QVERIFY(securityStore.passwordBlock() == imageBefore);
        QCOMPARE(securityStore.passwordSlot(4), QByteArray());
        QCOMPARE(securityStore.login(QStringLiteral("88")), 0);
        QVERIFY(!QFile::exists(projectFolder + QStringLiteral("himitz.jap")));

        // Once the folder is back, SET writes and succeeds.
        QVERIFY(QDir().mkpath(projectFolder));
        // Because the state stayed Confirmed, pressing SET again once the folder exists writes the
        // file. The new file is 279 bytes long, since the old file and its tail went with the
        // folder.
        r.page.button(PasswordPage::Set)->click();
        QCOMPARE(r.message(), QStringLiteral("Setting successful.press BACK button to exit."));
        QCOMPARE(r.file().size(), 279);
        QCOMPARE(securityStore.login(QStringLiteral("88")), 4);
    }

    void backClearsAndReturnsToTheMenu() {
        PasswordRig r;
        // Six pages with the sixth shown, so the check that Back shows index 0 cannot pass by
        // chance.
        QStackedWidget stack;
        for (int i = 0; i < 6; ++i)
            stack.addWidget(new QWidget);
        stack.setCurrentIndex(5);
        menuLinks().systemStack = [&stack] { return &stack; };
        r.enter(PasswordPage::LevelValue, QStringLiteral("4"));
        r.enter(PasswordPage::NewValue, QStringLiteral("12"));
        r.page.button(PasswordPage::Back)->click();
        // The link is cleared before the checks, because a failing QCOMPARE returns at once and
        // would otherwise leave a lambda that refers to this local stack.
        menuLinks() = {};
        QCOMPARE(stack.currentIndex(), 0);
        QCOMPARE(r.page.entryState(), S::Idle);
        QCOMPARE(r.page.level(), 0);
        QCOMPARE(r.message(), QString());
        QVERIFY(!r.page.warningIcon()->isVisibleTo(&r.page));
        // The four rows are closed: each caption is back on show and each value button is hidden.
        // The value button ids run in sequence from LevelValue.
        for (int row = 0; row < 4; ++row) {
            QVERIFY(!r.page.rowOpen(row));
            QVERIFY(r.page.captionLabel(row)->isVisibleTo(&r.page));
            QVERIFY(!r.page.button(PasswordPage::LevelValue + row)->isVisibleTo(&r.page));
        }
    }
};

QTEST_MAIN(PasswordPageTest)
#include "test_passwordpage.moc"
