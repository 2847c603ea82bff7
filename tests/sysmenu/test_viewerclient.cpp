// The remote-screen page against a fake panel on loopback: the entry panel's layout and octets
// through the keypad, pictures whole, in pieces and back to back, bad headers, touches byte for
// byte, the probe and the error boxes that bring the entry panel back.
#include "core/params.h"
#include "core/screengeometry.h"
#include "support/fakepanel.h"
#include "support/testenv.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/viewerclient.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {
// Used only by connectPage's wait for Connected; the QTRY checks keep Qt Test's own timeout.
constexpr int kWaitMs = 10000;

// Counts the palette changes of a widget: one for each picture that became its background.
class PaletteCounter : public QObject {
public:
    // Goes up by one for each PaletteChange event the watched widget receives.
    int count = 0;
    // Returns false so the event still reaches the page; the counter only watches.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::PaletteChange) ++count;
        return false;
    }
};

// Wraps every source text of the ViewerClient context in angle brackets, so a test can tell
// retranslated labels from the plain ones.
class WordTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override {
        // An empty result for any other context makes Qt keep that context's source text.
        if (qstrcmp(context, "ViewerClient") != 0) return {};
        return QStringLiteral("<") + QString::fromLatin1(source) + QStringLiteral(">");
    }
    // Reports itself non-empty although it loads no translation file.
    bool isEmpty() const override { return false; }
};

// The server takes a free loopback port, the number is kept and the server closes, so nothing
// listens there; returns 0 when listening fails.
quint16 freeClosedPort() {
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost)) return 0;
    const quint16 port = closed.serverPort();
    closed.close();
    return port;
}

// Reads a pixel of the picture set as the page's Window brush texture, not of the painted page.
QColor background(const ViewerClient &page, int x, int y) {
    return page.palette().brush(QPalette::Window).textureImage().pixelColor(x, y);
}
} // namespace

// Each test builds its own page through makePage or connectPage, and cleanup tears it all down so
// no test sees another's stack, links or screen size.
class TestViewerClient : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    // Collects the message boxes and beeps that the tests read through boxes() and rec->beeps.
    std::unique_ptr<Recorder> rec;
    std::unique_ptr<QStackedWidget> stack;
    std::unique_ptr<NumKeyBoard> keyboard;
    std::unique_ptr<FakePanel> panel;
    std::unique_ptr<ViewerClient> page;

    // The page on a system stack of ten pages, not yet connected.
    void makePage(QSize screen = {800, 480}) {
        // The screen size is set before anything is built, so the page lays itself out against it.
        setScreenSize(quint16(screen.width()), quint16(screen.height()));
        // Touch sound is on; the keypad test expects recorded beeps.
        systemValues.touchSound = 1;
        cwd = std::make_unique<TempCwd>();
        rec = std::make_unique<Recorder>();
        stack = std::make_unique<QStackedWidget>();
        for (int i = 0; i < 10; ++i)
            stack->addWidget(new QWidget);
        // The stack starts at index 5; backLeavesForTheSpecialFunctionPage checks that Back moves
        // it to 8.
        stack->setCurrentIndex(5);
        // The page reaches the system stack only through this link, and the lambda returns
        // whatever stack the fixture holds when it is called.
        menuLinks().systemStack = [this] { return stack.get(); };
        keyboard = std::make_unique<NumKeyBoard>(screen.width());
        page = std::make_unique<ViewerClient>();
        page->resize(screen);
    }

    // The page connected to the fake panel through its default loopback address.
    bool connectPage() {
        makePage();
        panel = std::make_unique<FakePanel>();
        if (!panel->ok()) return false;
        // The page dials the fake panel's two ports instead of its defaults.
        page->setPorts(panel->imagePort, panel->probePort);
        page->show();
        page->button(ViewerClient::Connect)->click();
        // True once the page reports Connected within kWaitMs; false on a timeout or when the fake
        // panel did not start.
        return QTest::qWaitFor([this] { return page->state() == ViewerClient::Connected; }, kWaitMs);
    }

    // Clicks one keypad key per character: 'X' is Exit, 'E' is Enter, '0' is key 9 and any other
    // digit d is key d − 1, so "10E" clicks keys 0, 9 and Enter.
    void typeOnKeypad(const QString &keys) {
        for (QChar c : keys) {
            int id = NumKeyBoard::kEnter;
            if (c == QLatin1Char('X'))
                id = NumKeyBoard::kExit;
            else if (c != QLatin1Char('E'))
                id = c == QLatin1Char('0') ? 9 : c.digitValue() - 1;
            keyboard->key(id)->click();
        }
    }

    // Each recorded box as "caption: text", the form the tests compare against.
    QStringList boxes() const {
        QStringList shown;
        for (const RecordedBox &box : rec->boxes)
            shown << box.caption + QStringLiteral(": ") + box.text;
        return shown;
    }

    // The state that follows any error box: idle, entry panel visible and enabled, check timer
    // stopped; the image socket is waited for because its close can finish later.
    void verifyEntryPanelBack() {
        QCOMPARE(page->state(), quint8(ViewerClient::Idle));
        QVERIFY(!page->entryPanel()->isHidden());
        QVERIFY(page->entryPanel()->isEnabled());
        QVERIFY(!page->checkTimer()->isActive());
        QTRY_COMPARE(page->imageSocket()->state(), QAbstractSocket::UnconnectedState);
    }

private slots:
    // The page goes first, while the panel, keypad and stack it may use still exist; the links are
    // cleared before the stack goes, so the system-stack lambda never hands a destroyed stack to a
    // later test; the screen size is restored last.
    void cleanup() {
        page.reset();
        panel.reset();
        keyboard.reset();
        menuLinks() = {};
        stack.reset();
        rec.reset();
        cwd.reset();
        resetScreenGeometry();
    }

    void entryPanelLaidOutInScaledUnits_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QList<QRect>>("rects"); // panel, title, host label, Back, octets 1-4, Connect
        // At 800 wide the rectangles are the base units; in the 600 row only x values and widths
        // change, each the 800 value times 0.75 truncated, e.g. 225 → 168.75 → 168 and 650 → 487.5
        // → 487, while y and heights stay because both screens are 480 tall.
        QTest::newRow("800 x 480") << QSize(800, 480)
                                   << QList<QRect>{{0, 0, 800, 360},  {0, 0, 225, 45},   {75, 105, 175, 45},
                                                   {650, 0, 150, 45}, {275, 90, 87, 52}, {387, 90, 87, 52},
                                                   {499, 90, 87, 52}, {611, 90, 87, 52}, {473, 180, 225, 52}};
        // 45 x 1.875 = 84.375 is truncated at each step: 206, 290, 374, 458, 542; 542 - 187.5 = 354.
        QTest::newRow("600 x 480") << QSize(600, 480)
                                   << QList<QRect>{{0, 0, 600, 360},  {0, 0, 168, 45},   {56, 105, 131, 45},
                                                   {487, 0, 112, 45}, {206, 90, 65, 52}, {290, 90, 65, 52},
                                                   {374, 90, 65, 52}, {458, 90, 65, 52}, {354, 180, 168, 52}};
    }

    void entryPanelLaidOutInScaledUnits() {
        QFETCH(QSize, screen);
        QFETCH(QList<QRect>, rects);
        makePage(screen);
        // The geometries are gathered in the order of the rects column; the loop relies on the ids
        // running Back, the four octets (ids 1 to 4, as used below), then Connect.
        QList<QRect> shown{page->entryPanel()->geometry(), page->titleLabel()->geometry(),
                           page->hostLabel()->geometry()};
        for (int id = ViewerClient::Back; id <= ViewerClient::Connect; ++id)
            shown << page->button(id)->geometry();
        QCOMPARE(shown, rects);

        QCOMPARE(page->titleLabel()->text(), QString("Viewer"));
        QCOMPARE(page->titleLabel()->frameShape(), QFrame::Box);
        QCOMPARE(page->hostLabel()->text(), QString("Host Ip"));
        QCOMPARE(page->button(ViewerClient::Back)->text(), QString("Back"));
        QCOMPARE(page->button(ViewerClient::Connect)->text(), QString("Connect"));
        QStringList octets;
        for (int id = 1; id <= 4; ++id)
            octets << page->button(id)->text();
        // The default address is loopback.
        QCOMPARE(octets.join('.'), QString("127.0.0.1"));
        QVERIFY(page->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(page->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(page->state(), quint8(ViewerClient::Idle));
        // Nothing connects until Connect is pressed.
        QVERIFY(page->imageSocket() == nullptr && page->probeSocket() == nullptr &&
                page->checkTimer() == nullptr);

        // Installing and removing a translator each cause a language change, and QTRY waits for
        // the page to retranslate its labels from it.
        WordTranslator words;
        QCoreApplication::installTranslator(&words);
        QTRY_COMPARE(page->titleLabel()->text(), QString("<Viewer>"));
        QCOMPARE(page->button(ViewerClient::Connect)->text(), QString("<Connect>"));
        QCoreApplication::removeTranslator(&words);
        QTRY_COMPARE(page->titleLabel()->text(), QString("Viewer"));
    }

    void octetThreeTakesTheKeypadAnswer() {
        makePage();
        page->show();
        // The page emits this signal to hand the keypad its limits, once per octet press.
        QSignalSpy limits(page.get(), &ViewerClient::keyBoard_InputInf);
        page->button(3)->click();
        QVERIFY(keyboard->isVisible());
        QCOMPARE(limits.size(), 1);
        // One octet accepts 0 to 255; the other two values are compared as the keypad stores them.
        QCOMPARE(
            (QList<int>{keyboard->numMin(), keyboard->numMax(), keyboard->byteNum(), keyboard->keyType()}),
            (QList<int>{0, 255, 0, 1}));
        // Keys 0, 9 and Enter.
        typeOnKeypad("10E");
        QCOMPARE(page->button(3)->text(), QString("10"));
        QVERIFY(!keyboard->isVisible());

        // An empty answer (the keypad's Exit) leaves the octet as it was.
        page->button(3)->click();
        // A "7" and then Exit: the typed digit is dropped.
        typeOnKeypad("7X");
        QCOMPARE(page->button(3)->text(), QString("10"));
        QVERIFY(!keyboard->isVisible());
        // The page no longer listens to the keypad: a later answer changes nothing.
        emit keyboard->enterPress("99");
        QCOMPARE(page->button(3)->text(), QString("10"));
        // The keypad presses are heard, and the first beep is checked for its tone and length.
        QVERIFY(!rec->beeps.empty());
        QCOMPARE(rec->beeps.front().frequencyHz, 4000);
        QCOMPARE(rec->beeps.front().durationMs, 150);

        // Connect joins the four octets; nothing listens there, so the refusal is shown.
        page->setPorts(freeClosedPort(), freeClosedPort());
        page->button(ViewerClient::Connect)->click();
        // The host comes from the four octets as they stand when Connect is pressed.
        QCOMPARE(page->hostText(), QString("127.0.10.1"));
        // The refusal box, compared as its caption and text.
        QTRY_COMPARE(boxes(), QStringList{"10604: 10607"});
        verifyEntryPanelBack();
    }

    void backLeavesForTheSpecialFunctionPage() {
        makePage();
        QSignalSpy quit(page.get(), &ViewerClient::quitViewer);
        page->button(ViewerClient::Back)->click();
        QCOMPARE(quit.size(), 1);
        // Back moved the stack from its starting index 5 to 8.
        QCOMPARE(stack->currentIndex(), 8);
        // The page's own index is not on this stack: disconnecting stays where the stack is.
        page->disconnectFromServer();
        QCOMPARE(stack->currentIndex(), 8);
        QVERIFY(!page->entryPanel()->isHidden());
    }

    void connectingHidesTheEntryPanelAndShowsPictures() {
        QVERIFY(connectPage());
        QVERIFY(page->entryPanel()->isHidden());
        QVERIFY(!page->entryPanel()->isEnabled());
        // Once connected, the check timer runs every 3000 ms while the entry panel is hidden and
        // disabled.
        QCOMPARE(page->checkTimer()->interval(), 3000);
        QVERIFY(page->checkTimer()->isActive());

        // Format 4 says 32-bit pixels; the page reads 5-6-5 whatever the format says.
        QCOMPARE(panel->command("picture565 40 30 80 4 ff0000"), QString());
        QTRY_COMPARE(page->palette().brush(QPalette::Window).textureImage().size(), QSize(40, 30));
        QCOMPARE(background(*page, 39, 29), QColor(Qt::red));
        // The picture is the page's background from its top-left, repeated where the page is larger.
        const QImage shot = page->grab().toImage();
        QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::red));
        // (45, 35) lies outside the 40 × 30 picture, so the red there comes from the repetition.
        QCOMPARE(shot.pixelColor(45, 35), QColor(Qt::red));
        QVERIFY(boxes().isEmpty());
    }

    void pictureInPiecesIsDrawnOnlyWhenComplete() {
        QVERIFY(connectPage());
        PaletteCounter pictures;
        page->installEventFilter(&pictures);
        // A 2 x 2 picture of lines 6 bytes long: 24 bytes of header, then 12 of pixels.
        const QString header = "00000005"
                               "0000000c"
                               "00000002"
                               "00000002"
                               "00000006"
                               "00000007";
        // 46 hex digits are 23 bytes, one short of the 24-byte header: the page must leave them
        // unread in the socket and expect no pixels yet.
        QCOMPARE(panel->command("raw " + header.left(46)), QString());
        QTRY_COMPARE(page->imageSocket()->bytesAvailable(), qint64(23));
        QCOMPARE(page->pendingByteCount(), quint32(0));
        QCOMPARE(panel->command("raw " + header.mid(46)), QString());
        // With the last header byte the page takes in the header and waits for 12 pixel bytes, the
        // byte-count field 0x0c, which is also 2 lines × 6 bytes.
        QTRY_COMPARE(page->pendingByteCount(), quint32(12));
        // Blue, green, padding; then white, black, padding.
        QCOMPARE(panel->command("raw 1f00e0070000"), QString());
        // Only one of the two lines has come, so its 6 bytes stay in the socket and nothing is
        // drawn.
        QTRY_COMPARE(page->imageSocket()->bytesAvailable(), qint64(6));
        QCOMPARE(pictures.count, 0);
        QCOMPARE(panel->command("raw ffff00000000"), QString());
        // The second line completes the 12 bytes: exactly one picture is drawn and nothing stays
        // pending.
        QTRY_COMPARE(pictures.count, 1);
        QCOMPARE(page->pendingByteCount(), quint32(0));
        QCOMPARE(background(*page, 0, 0), QColor(Qt::blue));
        QCOMPARE(background(*page, 1, 0), QColor(Qt::green));
        QCOMPARE(background(*page, 0, 1), QColor(Qt::white));
        QCOMPARE(background(*page, 1, 1), QColor(Qt::black));

        // Two messages in one segment are both drawn, in turn.
        QCOMPARE(panel->command("picture565 4 4 8 7 00ff00 ff00ff"), QString());
        QTRY_COMPARE(pictures.count, 3);
        QCOMPARE(background(*page, 3, 3), QColor(Qt::magenta));
        // Both messages were read, with no bytes left over.
        QCOMPARE(page->imageSocket()->bytesAvailable(), qint64(0));
        QCOMPARE(page->state(), quint8(ViewerClient::Connected));
    }

    void badHeadersEndTheViewingThroughTheErrorBox_data() {
        QTest::addColumn<QString>("header");
        // Header fields in order: count, byte count, width, height, bytes a line, format; here
        // only the count is off, 4 rather than 5.
        QTest::newRow("count 4") << "header 4 160 40 2 80 7";
        // 79 bytes a line is under 2 × 40.
        QTest::newRow("line shorter than two bytes a pixel") << "header 5 158 40 2 79 7";
        // 159 bytes is under 2 lines × 80.
        QTest::newRow("fewer bytes than the lines") << "header 5 159 40 2 80 7";
        // Width 4097 with 8194-byte lines, which keeps two bytes a pixel, so the width alone is
        // refused.
        QTest::newRow("wider than allowed") << "header 5 8194 4097 1 8194 7";
        // The byte count is the largest 32-bit value, above 4096 lines × 8192 bytes; the width and
        // line length pass on their own.
        QTest::newRow("over the cap") << "header 5 4294967295 4096 4096 8192 7";
    }

    void badHeadersEndTheViewingThroughTheErrorBox() {
        QFETCH(QString, header);
        QVERIFY(connectPage());
        QCOMPARE(panel->command(header), QString());
        QTRY_COMPARE(boxes(),
                     QStringList{"10604: The following error occurred: the picture header is not valid."});
        verifyEntryPanelBack();
        // Nothing of the bad picture stays pending, and the background is a plain brush again with
        // no picture texture.
        QCOMPARE(page->pendingByteCount(), quint32(0));
        QCOMPARE(page->palette().brush(QPalette::Window).style(), Qt::SolidPattern);
    }

    void pressesAreSentOnlyWhileConnected() {
        makePage();
        panel = std::make_unique<FakePanel>();
        QVERIFY(panel->ok());
        page->setPorts(panel->imagePort, panel->probePort);
        page->show();
        // Still idle: the press while the connection is being made sends nothing.
        page->button(ViewerClient::Connect)->click();
        // This press comes while the page is still connecting, and the expected list holds no
        // touch for (9, 9).
        QTest::mousePress(page.get(), Qt::LeftButton, {}, QPoint(9, 9));
        QTRY_COMPARE(page->state(), quint8(ViewerClient::Connected));
        QTest::mousePress(page.get(), Qt::LeftButton, {}, QPoint(320, 10));
        QTest::mouseRelease(page.get(), Qt::LeftButton, {}, QPoint(700, 400));
        // Two touches of three 32-bit words in hex: a word that differs between press and release,
        // then x and y, e.g. 0x140 = 320 and 0x0a = 10 for the press, 0x2bc = 700 and 0x190 = 400
        // for the release.
        const QString expected = "000a0001"
                                 "00000140"
                                 "0000000a"
                                 "000a0002"
                                 "000002bc"
                                 "00000190";
        // QTRY because the touches reach the panel through the socket and its own thread.
        QTRY_COMPARE(panel->command("touches"), expected);
    }

    void probeKeepsTheViewingAndARefusedOneEndsIt() {
        QVERIFY(connectPage());
        // A short interval so several probes run within the wait.
        page->checkTimer()->setInterval(50);
        // Waits until the second field of the panel's "accepted" reply reaches 2.
        QTRY_VERIFY(panel->command("accepted").section(' ', 1, 1).toInt() >= 2);
        QTRY_COMPARE(page->state(), quint8(ViewerClient::Connected));
        QVERIFY(boxes().isEmpty());

        // The panel now refuses the probe, which ends the viewing with the same box as a refused
        // connect.
        QCOMPARE(panel->command("refuse"), QString());
        QTRY_COMPARE(boxes(), QStringList{"10604: 10607"});
        verifyEntryPanelBack();
    }

    void panelClosingTheConnectionIsShown() {
        QVERIFY(connectPage());
        QCOMPARE(panel->command("close"), QString());
        // The panel closing the connection gives its own box, different from the refusal one.
        QTRY_COMPARE(boxes(), QStringList{"10604: 10605"});
        verifyEntryPanelBack();
        // Connect again reaches the panel afresh.
        page->button(ViewerClient::Connect)->click();
        QTRY_COMPARE(page->state(), quint8(ViewerClient::Connected));
        // The panel counts its connections on its own thread, a moment after the page sees them.
        QTRY_COMPARE(panel->command("accepted").section(' ', 0, 0), QString("2"));
    }
};

QTEST_MAIN(TestViewerClient)
#include "test_viewerclient.moc"
