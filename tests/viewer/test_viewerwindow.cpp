// The viewer's main window: the language choice file, the Window menu's numbering, the connect
// dialog's pending connections, the edit actions and the settings it only reads.
#include "boxwatch.h"
#include "viewer/newclient.h"
#include "viewer/viewerwindow.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using viewer::MainWindow;
using viewer::NewClient;

namespace {

// Returns nullptr when no language action carries that name in its data.
QAction *languageAction(MainWindow &window, const QString &name) {
    for (QAction *action : window.languageActions())
        if (action->data().toString() == name) return action;
    return nullptr;
}

// Lists, in action order, the names of the checked language actions.
QStringList checkedLanguages(MainWindow &window) {
    QStringList names;
    for (QAction *action : window.languageActions())
        if (action->isChecked()) names << action->data().toString();
    return names;
}

// A failed open is recorded, but QVERIFY returns only from this helper, so the caller carries on.
void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // A missing file reads as "<missing>", which cannot match any content the cases expect.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestViewerWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // The working folder at start; cleanup returns to it before the temporary folder is removed.
    QString startFolder;

    // Entries of the Window menu after it has been rebuilt for showing.
    QStringList windowEntries(MainWindow &window) {
        // Emitting aboutToShow makes the window rebuild the menu without showing it.
        emit window.windowMenu()->aboutToShow();
        QStringList texts;
        for (QAction *action : window.windowActions())
            if (!action->isSeparator()) texts << action->text();
        return texts;
    }

private slots:
    void initTestCase() {
        // Test mode moves standard locations away from the user's own ones.
        QStandardPaths::setTestModeEnabled(true);
        startFolder = QDir::currentPath();
    }

    void init() {
        // Each case runs in a fresh working folder, with the translations beside it, and fresh settings.
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        QVERIFY(QDir::setCurrent(folder->path()));
        QDir().mkdir("viewerLanguage");
        // The built translations are copied beside each case's working folder. language_zh_CN is
        // left out, so it cannot be loaded.
        const QString built = qEnvironmentVariable("PANELSIM_RUN_DIR") + "/viewerLanguage/";
        for (const char *name : {"language_En", "language_Jp", "language_Big_TW"})
            QVERIFY(QFile::copy(built + name + ".qm", QString("viewerLanguage/") + name + ".qm"));
        // Every case starts with empty settings for this organization and application.
        QSettings("Korvane", "Viewer").clear();
    }

    void cleanup() {
        QSettings("Korvane", "Viewer").clear();
        QDir::setCurrent(startFolder);
        folder.reset();
    }

    void firstStartIsEnglishAndEnglishIsStoredWithoutALineBreak() {
        MainWindow window;
        QCOMPARE(window.windowTitle(), QString("ZvSViewer"));
        QCOMPARE(window.newAction()->text(), QString("&New"));
        // Without a choice file, no language is checked.
        QVERIFY(checkedLanguages(window).isEmpty());
        QCOMPARE(window.languageActions().size(), 4);
        languageAction(window, "language_En")->trigger();
        // The stored choice is exactly the name, with no trailing line break.
        QCOMPARE(readFile("viewerLanguage/index.ini"), QByteArray("language_En"));
        QCOMPARE(checkedLanguages(window), QStringList{"language_En"});
    }

    void languageChoiceLoadsAndSwitches() {
        writeFile("viewerLanguage/index.ini", "language_Jp");
        MainWindow window;
        QCOMPARE(checkedLanguages(window), QStringList{"language_Jp"});
        // The translation applies through an event, so the check retries.
        QTRY_COMPARE(window.reconnectAction()->text(),
                     QString::fromUtf8("\xe5\x86\x8d\xe6\x8e\xa5\xe7\xb6\x9a(&R)"));
        // A translation that cannot be loaded falls back to the untranslated texts; the choice is kept.
        languageAction(window, "language_zh_CN")->trigger();
        QTRY_COMPARE(window.reconnectAction()->text(), QString("&Reconnect"));
        QCOMPARE(readFile("viewerLanguage/index.ini"), QByteArray("language_zh_CN"));
        languageAction(window, "language_Big_TW")->trigger();
        QTRY_COMPARE(window.windowTitle(), QString::fromUtf8("ZvS\xe6\xaa\xa2\xe8\xa6\x96\xe5\x99\xa8"));
    }

    void choiceFileOtherThanAKnownNameLoadsNothing_data() {
        QTest::addColumn<QByteArray>("content");
        // Even a trailing newline makes the content differ from a known name.
        QTest::newRow("trailing line break") << QByteArray("language_Jp\n");
        QTest::newRow("a path") << QByteArray("../../language_Jp");
        QTest::newRow("empty") << QByteArray();
    }

    void choiceFileOtherThanAKnownNameLoadsNothing() {
        QFETCH(QByteArray, content);
        writeFile("viewerLanguage/index.ini", content);
        MainWindow window;
        // The short wait lets any translation that might load take effect before the checks.
        QTest::qWait(20);
        QVERIFY(checkedLanguages(window).isEmpty());
        QCOMPARE(window.reconnectAction()->text(), QString("&Reconnect"));
    }

    void actionsAreDisabledWithoutSubWindows() {
        MainWindow window;
        QVERIFY(!window.reconnectAction()->isEnabled());
        QVERIFY(!window.disconnectAction()->isEnabled());
        emit window.windowMenu()->aboutToShow();
        int entries = 0;
        for (QAction *action : window.windowActions()) {
            if (action->isSeparator()) continue;
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
            ++entries;
        }
        // Without sub-windows, the menu holds only the six fixed entries, all disabled.
        QCOMPARE(entries, 6);
        // The host field starts at the loop-back address.
        QCOMPARE(window.hostEdit()->text(), QString("127.0.0.1"));
    }

    void tenConnectionsAreNumberedWithMnemonicsOnTheFirstNine() {
        QTcpServer panel;
        // A listening server accepts the connections, so every client connects; both panel ports
        // point at it.
        QVERIFY(panel.listen(QHostAddress::LocalHost));
        MainWindow window;
        window.setPanelPorts(panel.serverPort(), panel.serverPort());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (int i = 1; i <= 10; ++i) {
            window.newAction()->trigger();
            QVERIFY(window.connectDialog()->isVisible());
            window.okButton()->click();
            // Each OK adds one sub-window, and the dialog closes once the connection succeeds.
            QTRY_COMPARE(window.mdiArea()->subWindowList().size(), i);
            QVERIFY(!window.connectDialog()->isVisible());
        }
        QStringList expected{"Cl&ose", "Close &All", "&Tile", "&Cascade", "Ne&xt", "Pre&vious"};
        // Only the first nine entries get a digit mnemonic; the tenth is plain.
        for (int i = 1; i <= 9; ++i)
            expected << QString("&%1 127.0.0.1").arg(i);
        expected << "10 127.0.0.1";
        QCOMPARE(windowEntries(window), expected);
        // The active one is ticked, the edit actions follow its connection.
        QAction *last = window.windowActions().last();
        QVERIFY(last->isChecked());
        QVERIFY(window.disconnectAction()->isEnabled());
        // The active client is connected, so only disconnect is offered.
        QVERIFY(!window.reconnectAction()->isEnabled());
    }

    void cancelDestroysTheFailedPendingClients() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        MainWindow window;
        window.setPanelPorts(port, port);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        BoxWatch boxes;
        window.newAction()->trigger();
        window.okButton()->click();
        // Each OK creates a new pending client, and each refused attempt shows its own box.
        QTRY_COMPARE(boxes.texts.size(), 1);
        window.okButton()->click();
        QTRY_COMPARE(boxes.texts.size(), 2);
        // QPointer turns null once its client is destroyed.
        QList<QPointer<NewClient>> pending;
        for (NewClient *client : window.findChildren<NewClient *>())
            pending << client;
        QCOMPARE(pending.size(), 2);
        // A failed pending client is not shown and is not placed in the MDI area.
        QVERIFY(!pending[0]->isVisible());
        window.cancelButton()->click();
        QVERIFY(!window.connectDialog()->isVisible());
        // The clients may be destroyed later than the click, so the check retries.
        QTRY_VERIFY(pending[0].isNull() && pending[1].isNull());
        QVERIFY(window.mdiArea()->subWindowList().isEmpty());
    }

    void editActionsFollowTheConnectionNotTheTitle() {
        // "localhost" ends in t, yet a connected client can be disconnected.
        // Where the name does not lead to the loop-back address, the client would only meet its
        // connection error box.
        const QHostInfo named = QHostInfo::fromName(QStringLiteral("localhost"));
        if (!named.addresses().contains(QHostAddress(QHostAddress::LocalHost)))
            QSKIP("localhost does not name 127.0.0.1 on this machine (no /etc/hosts entry)");
        QTcpServer panel;
        QVERIFY(panel.listen(QHostAddress::LocalHost));
        MainWindow window;
        window.setPanelPorts(panel.serverPort(), panel.serverPort());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.hostEdit()->setText("localhost");
        window.newAction()->trigger();
        window.okButton()->click();
        QTRY_COMPARE(window.mdiArea()->subWindowList().size(), 1);
        QTRY_VERIFY(window.activeClient() != nullptr);
        // Gives the client focus so the edit actions follow it.
        window.activeClient()->setFocus();
        QTRY_VERIFY(window.disconnectAction()->isEnabled());
        QVERIFY(!window.reconnectAction()->isEnabled());

        window.disconnectAction()->trigger();
        // Disconnecting takes effect at once, while reconnecting completes asynchronously.
        QCOMPARE(window.activeClient()->state(), quint8(NewClient::Idle));
        QCOMPARE(window.activeClient()->windowTitle(), QString("localhost--disconnect"));
        QVERIFY(window.reconnectAction()->isEnabled());
        QVERIFY(!window.disconnectAction()->isEnabled());

        window.reconnectAction()->trigger();
        QTRY_VERIFY(window.disconnectAction()->isEnabled());
        QVERIFY(!window.reconnectAction()->isEnabled());
        QCOMPARE(window.activeClient()->windowTitle(), QString("localhost"));
    }

    void positionAndSizeAreReadButNeverStored() {
        {
            MainWindow window;
            // These are the defaults when the settings hold nothing.
            QCOMPARE(window.pos(), QPoint(200, 200));
            QCOMPARE(window.size(), QSize(400, 400));
            window.move(30, 40);
            window.resize(500, 450);
            window.close();
        }
        // Moving, resizing and closing the window stored no key.
        QVERIFY(QSettings("Korvane", "Viewer").allKeys().isEmpty());
        {
            // The scope ends the QSettings object, which writes the values before the window reads
            // them.
            QSettings settings("Korvane", "Viewer");
            settings.setValue("pos", QPoint(50, 60));
            settings.setValue("size", QSize(300, 280));
        }
        MainWindow window;
        QCOMPARE(window.pos(), QPoint(50, 60));
        QCOMPARE(window.size(), QSize(300, 280));
        window.move(70, 80);
        window.close();
        // The move before closing was not stored; the value set earlier stays.
        QCOMPARE(QSettings("Korvane", "Viewer").value("pos").toPoint(), QPoint(50, 60));
    }
};

QTEST_MAIN(TestViewerWindow)
#include "test_viewerwindow.moc"
