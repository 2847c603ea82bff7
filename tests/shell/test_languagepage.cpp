// The language switch of the system menu's language page, which the simulator's language menu
// drives too: the stored LANGUAGE value and saved file, the restart in the chosen language, Back,
// the beep, a reload of the active language, missing files, and the page in the new language.
#include "core/globals.h"
#include "core/params.h"
#include "screen/panelscreen.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "support/shellfixture.h"
#include "sysmenu/commpages.h"
#include "sysmenu/languagepage.h"
#include "sysmenu/switchbutton.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>

namespace {
// A tiny translation whose texts are marked, so a re-translation shows.
const char kMarkedTs[] = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context><name>LanguagePage</name>
<message><source>Language</source><translation>[T]Language</translation></message>
<message><source>English</source><translation>[T]English</translation></message>
</context>
<context><name>CommPage</name>
<message><source>10140</source><translation>[T]saving</translation></message>
</context>
</TS>
)";

// Writes the marked translation to marked.ts in the working directory and compiles it with
// lrelease into qmPath; returns true only when the file was written and lrelease exited with code
// 0.
bool compileMarked(const QString &qmPath) {
    QFile ts(QStringLiteral("marked.ts"));
    if (!ts.open(QIODevice::WriteOnly) || ts.write(kMarkedTs) < 0) return false;
    ts.close();
    // lrelease is taken from the binaries folder of the Qt in use, not from PATH.
    const QString lrelease = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
    return QProcess::execute(lrelease,
                             {QStringLiteral("-silent"), ts.fileName(), QStringLiteral("-qm"), qmPath}) == 0;
}

// Counts the language changes a widget receives.
class ChangeCounter : public QObject {
public:
    // LanguageChange events seen so far.
    int changes = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::LanguageChange) ++changes;
        // Returning false lets each event go on to the page as usual.
        return false;
    }
};

// Three rounds of event processing, so posted LanguageChange events and the work they post are
// done before any check.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

LanguagePage *stackPage() {
    // The language page is widget 4 of SystemStack; without a stack, or with another widget there,
    // this gives null.
    return SystemStack ? qobject_cast<LanguagePage *>(SystemStack->widget(4)) : nullptr;
}
} // namespace

class LanguagePageTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        // No translation is left for the next test (an empty name loads nothing).
        (void)systemTranslator().load(QString());
        settle();
    }

    void englishIsStoredSavedAndComesBackAfterARestart() {
        ShellFixture shell;
        // panelTypeNumber 8 makes the page save to systemInf/system8.ini.
        QVERIFY(shell.cwd.write("systemInf/system8.ini", ""));
        panelTypeNumber = "8";
        // The real English translation from the simulator's run folder, so the saving notice shows
        // its English text.
        QVERIFY(QFile::copy(qEnvironmentVariable("PANELSIM_RUN_DIR") + "/sys_language/language_En.qm",
                            "sys_language/language_En.qm"));
        // Button 3 stores 2 in the first character and keeps the rest, so "0x" becomes "2x".
        SystemParameters[LANGUAGE].set("0x");
        LanguagePage *page = stackPage();
        QVERIFY(page);
        systemValues.touchSound = 1;
        page->button(3)->click();
        QCOMPARE(SystemParameters[LANGUAGE].value(), QStringLiteral("2x"));
        // The saved line ends in CR LF.
        QVERIFY(shell.cwd.read("systemInf/system8.ini").contains("LANGUAGE=2x\r\n"));
        QCOMPARE(page->translationPath(), QStringLiteral("sys_language//language_En"));
        QCOMPARE(shell.recorder.beeps.size(), std::size_t(1));
        settle();
        QCOMPARE(qobject_cast<CommPage *>(SystemStack->widget(3))->savingNotice(),
                 QStringLiteral("Saving the settings, please wait..."));
        // A restart reads LANGUAGE and loads the same file.
        (void)systemTranslator().load(QString());
        QVERIFY(readSystemParameter());
        // The restart loads the translation for the index read from the file.
        QVERIFY(installTranslation(systemValues.languageIndex));
        QCOMPARE(QCoreApplication::translate("CommPage", "10140"),
                 QStringLiteral("Saving the settings, please wait..."));
    }

    void backOnlyReturnsToTheMenu() {
        ShellFixture shell;
        QVERIFY(shell.cwd.write("systemInf/system8.ini", ""));
        panelTypeNumber = "8";
        SystemParameters[LANGUAGE].set("1");
        // The file as it was, to prove that Back leaves it untouched.
        const QByteArray before = shell.cwd.read("systemInf/system8.ini");
        SystemStack->setCurrentIndex(4);
        // Button 0 is Back: it goes to page 0 of the stack and loads no translation.
        stackPage()->button(0)->click();
        QCOMPARE(SystemStack->currentIndex(), 0);
        QCOMPARE(SystemParameters[LANGUAGE].value(), QStringLiteral("1"));
        QCOMPARE(shell.cwd.read("systemInf/system8.ini"), before);
        QVERIFY(stackPage()->translationPath().isEmpty());
    }

    void simulatorMenuSwitchBeepsAndReloadsTheActiveLanguage() {
        ShellFixture shell;
        QVERIFY(shell.cwd.write("systemInf/system8.ini", ""));
        panelTypeNumber = "8";
        // The marked file is placed under the English name, so switching to English shows the
        // "[T]" texts.
        QVERIFY(compileMarked(QStringLiteral("sys_language/language_En.qm")));
        systemValues.touchSound = 1;
        ChangeCounter counter;
        LanguagePage *page = stackPage();
        page->installEventFilter(&counter);
        // The simulator's language menu goes through the main window's signal; index 3 is English
        // here.
        emit shell.window()->changeSystemLanguage(3);
        QCOMPARE(shell.recorder.beeps.size(), std::size_t(1));
        settle();
        // The page follows the new language, and the menu is back.
        QCOMPARE(page->title()->text(), QStringLiteral("[T]Language"));
        QCOMPARE(page->button(3)->caption(), QStringLiteral("[T]English"));
        QCOMPARE(SystemStack->currentIndex(), 0);
        const int first = counter.changes;
        QVERIFY(first >= 1);
        // The same language once more: loaded again, re-translated again, saved again.
        QFile::remove("systemInf/system8.ini");
        emit shell.window()->changeSystemLanguage(3);
        settle();
        QVERIFY(counter.changes > first);
        QVERIFY(shell.cwd.read("systemInf/system8.ini").contains("LANGUAGE=2"));
        QCOMPARE(page->title()->text(), QStringLiteral("[T]Language"));
    }

    void missingFilesShowSourceTextsAndStillSave() {
        ShellFixture shell;
        QVERIFY(shell.cwd.write("systemInf/system8.ini", ""));
        panelTypeNumber = "8";
        // Only English has a file; switching to another language afterwards shows what happens
        // when a file is missing.
        QVERIFY(compileMarked(QStringLiteral("sys_language/language_En.qm")));
        LanguagePage *page = stackPage();
        page->LanguageSwitch(3);
        settle();
        QCOMPARE(page->title()->text(), QStringLiteral("[T]Language"));
        // Japanese has no file here.
        page->LanguageSwitch(4);
        settle();
        QCOMPARE(page->title()->text(), QStringLiteral("Language"));
        QCOMPARE(page->button(3)->caption(), QStringLiteral("English"));
        // With no file, the page falls back to its source texts yet still saves LANGUAGE=3, and
        // shows no message box.
        QVERIFY(shell.cwd.read("systemInf/system8.ini").contains("LANGUAGE=3"));
        QVERIFY(shell.recorder.boxes.empty());
    }
};

QTEST_MAIN(LanguagePageTest)
#include "test_languagepage.moc"
